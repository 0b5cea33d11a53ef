// No save of Lumidoc goes over another listed file: cmdSave refuses with a box naming the file, writes
// nothing, keeps the page as it is and does not move on; loading a multi-page entry makes no copy over
// such a file either. A save in place and a save onto the entry's own earlier output still write.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CorrectorTestSupport.h"
#include "SaveRig.h"
#include "TestSupport.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

struct TSetUp {
    const char* how;
    std::map<std::string, int> files;  // file (below the test folder) and its number of pages
    std::vector<std::string> links;    // "name>target": a symbolic link; "name=target": a hard link
    std::vector<std::string> listed;
    TListMode mode;
    std::string source, save;  // folders below the test folder; save "" for in place
    int entry;                 // the entry saved
    std::string output;        // where it goes
};

class ListedOutputTest : public ::testing::Test, protected test::TSaveRig {
protected:
    test::TTempDir dir;
    fs::path root;  // the folder of the case at hand

    std::string At(const std::string& name) const { return (root / name).string(); }
    std::string Folder(const std::string& name) const { return name.empty() ? "" : At(name) + "/"; }

    // A folder of its own for Case, with its files and links; the list emptied.
    void MakeFiles(const TSetUp& c) {
        root = dir.Path() / c.how;
        list.RemoveAll();
        boxes.Texts.clear();
        for (const auto& [name, pages] : c.files) {
            fs::create_directories(fs::path(At(name)).parent_path());
            test::WriteTiff(At(name), pages, pxBilevel, pages * 10);
        }
        for (const std::string& link : c.links) {
            const auto at = link.find_first_of(">=");
            const fs::path name = At(link.substr(0, at)), target = At(link.substr(at + 1));
            if (link[at] == '>')
                fs::create_symlink(target, name);
            else
                fs::create_hard_link(target, name);
        }
    }
    // Lists the files of Case and loads its entry.
    void ListAndLoad(const TSetUp& c) {
        std::vector<std::string> paths;
        for (const std::string& name : c.listed) paths.push_back(At(name));
        list.Add(paths);
        list.SetMode(c.mode);
        SourceFolder = Folder(c.source);
        SaveFolder = Folder(c.save);
        list.SetCurrent(c.entry);
        nav.GoToFile(10);
    }
    // Every file of the case's folder with its bytes.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> contents;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && !e.is_symlink()) contents[e.path().string()] = test::ReadAll(e.path().string());
        return contents;
    }
};

// The three ways a listed file was lost before, and the same file reached under other names. The entry's
// page is turned (a new page in the left pane) and saved twice: each time a box says which file it would
// have replaced, nothing on disk changes, the turned page stays and the list stays at the entry.
TEST_F(ListedOutputTest, ASaveOverAnotherListedFileIsRefusedWithABoxAndChangesNothing) {
    const TSetUp cases[] = {
        {"single files, save folder the folder of one", {{"s/0/p.tif", 1}, {"s/p.tif", 1}}, {},
         {"s/0/p.tif", "s/p.tif"}, lmFiles, "s/0", "s", 0, "s/p.tif"},
        {"a folder scan listing its save folder, the last entry", {{"t/p.tif", 1}, {"t/out/p.tif", 1}}, {},
         {"t/out/p.tif", "t/p.tif"}, lmFolder, "t", "t/out", 1, "t/out/p.tif"},
        {"the save folder spelled with a dot", {{"s/0/p.tif", 1}, {"s/p.tif", 1}}, {}, {"s/0/p.tif", "s/p.tif"},
         lmFiles, "s/0", "s/.", 0, "s/./p.tif"},
        {"the listed file a hard link to the output", {{"s/0/p.tif", 1}, {"s/p.tif", 1}}, {"s/h.tif=s/p.tif"},
         {"s/0/p.tif", "s/h.tif"}, lmFiles, "s/0", "s", 0, "s/p.tif"},
        {"the listed file a symbolic link to the output", {{"s/0/p.tif", 1}, {"s/p.tif", 1}}, {"s/l.tif>s/p.tif"},
         {"s/0/p.tif", "s/l.tif"}, lmFiles, "s/0", "s", 0, "s/p.tif"},
        {"multi-page files of different page counts", {{"s/0/p.tif", 3}, {"s/p.tif", 2}}, {},
         {"s/0/p.tif", "s/p.tif"}, lmFiles, "s/0", "s", 0, "s/p.tif"},
    };
    for (const TSetUp& c : cases) {
        SCOPED_TRACE(c.how);
        MakeFiles(c);
        const std::map<std::string, std::string> before = Contents();
        ListAndLoad(c);
        EXPECT_EQ(Contents(), before) << "loading the entry wrote nothing";
        const std::string listedName = At(c.listed[c.entry == 0 ? 1 : 0]);
        const std::unique_ptr<TTiffGraphic> turned = test::NumberedPage(7, pxBilevel, 48, 64);
        left.AssignGraphic(*turned);
        for (int press = 0; press < 2; ++press) save.Run(left.Graphic(), false);
        const std::string box = ListedOutputText(At(c.output), listedName);
        EXPECT_EQ(boxes.Texts, std::vector<std::string>(2, box));
        EXPECT_EQ(Contents(), before);
        EXPECT_EQ(list.Current(), c.entry);
        EXPECT_TRUE(test::SamePixels(left.Graphic(), *turned));
    }
}

// What Lumidoc did before goes on: a save in place (the file listed once, twice, or under a second
// spelling) and a save onto the entry's own earlier output (the save folder's copy, not listed).
TEST_F(ListedOutputTest, ASaveInPlaceOrOntoItsOwnEarlierOutputStillWrites) {
    const TSetUp cases[] = {
        {"in place, no save folder", {{"s/0/p.tif", 1}, {"s/p.tif", 1}}, {}, {"s/0/p.tif", "s/p.tif"}, lmFiles,
         "s/0", "", 1, "s/p.tif"},
        {"in place, the save folder its own folder", {{"s/0/p.tif", 1}, {"s/p.tif", 1}}, {},
         {"s/0/p.tif", "s/p.tif"}, lmFiles, "s/0", "s", 1, "s/p.tif"},
        {"in place, the file listed twice", {{"s/p.tif", 1}}, {}, {"s/p.tif", "s/p.tif"}, lmFiles, "s", "", 0,
         "s/p.tif"},
        {"in place, the file listed under a second spelling", {{"s/p.tif", 1}}, {}, {"s/./p.tif", "s/p.tif"},
         lmFiles, "s", "s", 0, "s/p.tif"},
        {"onto its own earlier output", {{"s/p.tif", 1}, {"s/q.tif", 1}, {"out/p.tif", 1}}, {},
         {"s/p.tif", "s/q.tif"}, lmFiles, "s", "out", 0, "out/p.tif"},
        {"onto its own earlier output, a folder scan", {{"t/a/p.tif", 1}, {"out/a/p.tif", 1}}, {}, {"t/a/p.tif"},
         lmFolder, "t", "out", 0, "out/a/p.tif"},
    };
    for (const TSetUp& c : cases) {
        SCOPED_TRACE(c.how);
        MakeFiles(c);
        ListAndLoad(c);
        const std::unique_ptr<TTiffGraphic> turned = test::NumberedPage(7, pxBilevel, 48, 64);
        left.AssignGraphic(*turned);
        save.Run(left.Graphic(), false);
        for (const std::string& text : boxes.Texts) EXPECT_EQ(text, "마지막 이미지입니다.");
        TTiffGraphic written;
        written.LoadFromFile(At(c.output));
        EXPECT_TRUE(test::SamePixels(written, *turned));
    }
}

}  // namespace
}  // namespace lumi

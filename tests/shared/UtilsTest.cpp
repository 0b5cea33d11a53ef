// The helpers of the shared unit: message box by kind, field splitter, file-type tests, image-file
// listing and folder-tree copy.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "image/Errors.h"
#include "platform/BusyCursor.h"
#include "shared/Utils.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, so any nested path can be created in one call, then writes a
// one-character file.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Sorts a copy, so comparisons ignore the order in which files were listed.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Replaces the message box for one test and records what was asked.
class TMsgBoxRecorder {
public:
    // The hook records each text and kind and always returns answer. The hook it replaces is kept
    // for the destructor.
    explicit TMsgBoxRecorder(int answer) {
        previous_ = SetMsgBoxHook([this, answer](const std::string& text, TMsgKind kind) {
            Texts.push_back(text);
            Kinds.push_back(kind);
            return answer;
        });
    }
    // Putting the earlier hook back ends the capture of this, so the hook never outlives the
    // recorder.
    ~TMsgBoxRecorder() { SetMsgBoxHook(previous_); }
    std::vector<std::string> Texts;
    std::vector<TMsgKind> Kinds;

private:
    TMsgBoxHook previous_;
};

// MsgBox passes text and kind to the hook and returns its answer. Kinds 7 and -1 return -1 without
// calling the hook.
TEST(MsgBoxTest, GoesThroughTheHookAndRefusesUnknownKinds) {
    TMsgBoxRecorder box(idYes);
    EXPECT_EQ(MsgBox("변환작업을 모두 마쳤습니다.", mkYesNo), idYes);
    ASSERT_EQ(box.Texts.size(), 1u);
    EXPECT_EQ(box.Texts[0], "변환작업을 모두 마쳤습니다.");
    EXPECT_EQ(box.Kinds[0], mkYesNo);
    EXPECT_EQ(MsgBox("x", 7), -1);
    EXPECT_EQ(MsgBox("x", -1), -1);
    EXPECT_EQ(box.Texts.size(), 1u);  // nothing shown for a bad kind
}

// N counts from 1, and an empty field between two separators gives "". N of 0, or past the last
// field, also gives "". A trailing separator yields one empty last field, so "a," #2 is "" and #3
// is past the end.
TEST(GetTokenTest, SplitsAtOneSeparator) {
    struct TCase {
        const char* Text;
        char Separator;
        int N;
        const char* Expected;
    } cases[] = {
        {"12,34,,56", ',', 1, "12"}, {"12,34,,56", ',', 2, "34"}, {"12,34,,56", ',', 3, ""},
        {"12,34,,56", ',', 4, "56"}, {"12,34,,56", ',', 5, ""},   {"12,34,,56", ',', 0, ""},
        {"a|b", '|', 2, "b"},        {"a|b", '|', 3, ""},         {"", '|', 1, ""},
        {"a,", ',', 2, ""},          {"a,", ',', 3, ""},          {"only", ',', 1, "only"},
        {"/스캔/|/출력/", '|', 2, "/출력/"},
    };
    // The trace labels a failure with the text and field number of the failing case.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " #" + std::to_string(c.N));
        EXPECT_EQ(GetToken(c.Text, c.Separator, c.N), c.Expected);
    }
}

// The test ignores case and looks only at the extension of the file name. It passes when that
// extension contains the type's text, so "tifx" matches but "jpe" and a bare "pdf" do not.
TEST(FileTypeTest, LooksForTheTextInTheExtension) {
    EXPECT_TRUE(IsTifFile("x.TIFF"));
    EXPECT_TRUE(IsTifFile("/a/x.tif"));
    EXPECT_FALSE(IsTifFile("tif.txt"));
    EXPECT_FALSE(IsTifFile("/a.tif/x"));  // a dot in a folder name is no extension
    EXPECT_TRUE(IsTifFile("x.tifx"));     // contained, not equal
    EXPECT_TRUE(IsJpgFile("x.JPEG"));
    EXPECT_TRUE(IsJpgFile("x.jpg"));
    EXPECT_FALSE(IsJpgFile("x.jpe"));
    EXPECT_TRUE(IsPdfFile("문서.PDF"));
    EXPECT_FALSE(IsPdfFile("pdf"));
}

// The flat listing keeps hidden files and checks the last extension only, so png, ".bak" and the
// folder named "folder.tif" are left out. Each entry is the folder string plus the file name.
TEST(ListImageFilesTest, ListsImageFilesWithTheirFullPath) {
    test::TTempDir dir;
    const fs::path root = dir.Path();
    Touch(root / "a.TIF");
    Touch(root / "b.png");
    Touch(root / "c.pdf");
    Touch(root / ".hidden.jpeg");
    Touch(root / "e.tiff.bak");
    Touch(root / "sub" / "d.jpg");
    fs::create_directories(root / "folder.tif");  // a folder is never listed
    const std::string folder = root.string() + "/";

    std::vector<std::string> flat;
    ListImageFiles(flat, folder, false);
    EXPECT_EQ(Sorted(flat), Sorted({folder + ".hidden.jpeg", folder + "a.TIF", folder + "c.pdf"}));

    std::vector<std::string> deep{"kept"};
    // The recursive listing appends to what the list held: "kept" plus four files makes 5. The
    // busy cursor count is back to 0 afterwards.
    ListImageFiles(deep, folder, true);
    EXPECT_EQ(deep.front(), "kept");
    EXPECT_EQ(deep.size(), 5u);
    EXPECT_NE(std::find(deep.begin(), deep.end(), folder + "sub/d.jpg"), deep.end());
    EXPECT_EQ(TBusyCursor::Count(), 0);

    std::vector<std::string> none;
    // A missing folder adds nothing and throws nothing.
    ListImageFiles(none, folder + "missing/", true);
    EXPECT_TRUE(none.empty());
}

TEST(ListImageFilesTest, ALinkBackIntoTheTreeIsListedOnce) {
    test::TTempDir dir;
    const fs::path root = dir.Path();
    Touch(root / "a" / "p1.tif");
    // "up" points back to root and "loop" is a second route into a, yet p1.tif must appear only
    // once.
    fs::create_directory_symlink(root, root / "a" / "up");    // back to the top
    fs::create_directory_symlink(root / "a", root / "loop");  // a second way into a
    std::vector<std::string> list;
    ListImageFiles(list, root.string() + "/", true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].ends_with("p1.tif"));
}

TEST(MirrorFoldersTest, RecreatesTheTreeButNotTheDestination) {
    test::TTempDir dir;
    const fs::path scan = dir.Path() / "scan";
    fs::create_directories(scan / "A" / "B");
    fs::create_directories(scan / "C");
    Touch(scan / "A" / "p1.tif");
    fs::create_directories(scan / "out");

    // The destination lies inside the source; its tree is recreated there without descending into
    // out itself and without copying files.
    MirrorFolders(scan.string() + "/", (scan / "out").string() + "/");
    EXPECT_TRUE(fs::is_directory(scan / "out" / "A" / "B"));
    EXPECT_TRUE(fs::is_directory(scan / "out" / "C"));
    EXPECT_FALSE(fs::exists(scan / "out" / "out"));
    EXPECT_FALSE(fs::exists(scan / "out" / "A" / "p1.tif"));  // files are not copied
    EXPECT_EQ(TBusyCursor::Count(), 0);
}

TEST(MirrorFoldersTest, DestinationDeeperInsideTheSource) {
    test::TTempDir dir;
    const fs::path scan = dir.Path() / "scan";
    fs::create_directories(scan / "A" / "out");
    // Only A is mirrored; the destination's own path is skipped both inside the copy and at the
    // top.
    MirrorFolders(scan.string() + "/", (scan / "A" / "out").string() + "/");
    EXPECT_TRUE(fs::is_directory(scan / "A" / "out" / "A"));
    EXPECT_FALSE(fs::exists(scan / "A" / "out" / "A" / "out"));
    EXPECT_FALSE(fs::exists(scan / "A" / "out" / "out"));
}

TEST(MirrorFoldersTest, AFolderThatCannotBeMadeEndsTheRun) {
    test::TTempDir dir;
    const fs::path scan = dir.Path() / "scan";
    fs::create_directories(scan / "A");
    fs::create_directories(dir.Path() / "out");
    // A plain file at the folder's place makes the create fail, which throws EWriteError. The busy
    // cursor count must still return to 0.
    Touch(dir.Path() / "out" / "A");  // a file where the folder belongs
    EXPECT_THROW(MirrorFolders(scan.string() + "/", (dir.Path() / "out").string() + "/"), EWriteError);
    EXPECT_EQ(TBusyCursor::Count(), 0);
    // A missing source does nothing.
    EXPECT_NO_THROW(MirrorFolders((dir.Path() / "none").string() + "/", (dir.Path() / "out").string() + "/"));
}

}  // namespace
}  // namespace lumi

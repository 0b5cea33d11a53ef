// A page is saved only under the entry it was read from. Through the main window (offscreen) on copies
// of real files: a load that fails (a file the readers refuse, a save folder that went away) empties
// both panes, both status lines name the entry, and Space then writes nothing and says why. On the
// model: a page while the panes hold another entry's pages is not saved either.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <map>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "corrector/F_ViewTrans.h"
#include "corrector/Saving.h"
#include "shared/SelectDir.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

const std::string kNothingToSave = "저장할 이미지가 없습니다.";
const std::string kNotThisEntry = "현재 파일의 이미지가 아니므로 저장하지 않았습니다.";
const std::string kOpenFailed = "파일 열기중 문제가 발생했습니다. 아래 파일을 확인하세요.";

// Every file below Folder with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().string()] = test::ReadAll(e.path().string());
    return files;
}

class SaveEntryTest : public test::TWindowTest {
protected:
    // A writable copy of a corpus file.
    std::string Copy(const std::string& corpusName, const std::string& as) {
        const std::string path = dir.File(as);
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(test::CorpusDir() / corpusName, path, fs::copy_options::overwrite_existing);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        return path;
    }
};

TEST_F(SaveEntryTest, AFailedLoadLeavesNothingToSaveUnderTheEntry) {
    LUMI_REQUIRE_CORPUS();
    const std::string readable = "libtiff/miniswhite-1c-1b.tiff";
    const std::string refused = "libtiff/test_float64_predictor2_le_lzw.tif";  // 64-bit float samples
    struct TCase {
        const char* Name;
        const char* Second;     // the corpus file of the second entry
        bool WithSaveFolder;    // else overwrite mode
        bool FolderGoes;        // the save folder is removed before Down and made again before Space
    } cases[] = {
        {"unreadable, overwrite mode", refused.c_str(), false, false},
        {"unreadable, with a save folder", refused.c_str(), true, false},
        {"save folder removed between the entries", readable.c_str(), true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(dir.Path());
        fs::create_directories(dir.Path());
        const std::string a = Copy(readable, "a.tif");
        const std::string b = Copy(c.Second, "b.tif");
        saveFolder = c.WithSaveFolder ? dir.File("out") + "/" : "";
        if (c.WithSaveFolder) Copy(readable, "out/a.tif");  // an earlier output: the right pane shows a page
        boxes.Texts.clear();

        TFViewTrans w;
        w.show();
        w.AddFiles({a, b});
        ASSERT_FALSE(w.RightPane().IsEmpty());
        ASSERT_TRUE(w.SelectPane(TPaneSide::Right));
        w.ListBox1->setFocus();
        if (c.FolderGoes) fs::remove_all(saveFolder);
        boxes.Texts.clear();

        QTest::keyClick(w.ListBox1, Qt::Key_Down);
        ASSERT_EQ(boxes.Texts.size(), 1u);
        EXPECT_EQ(boxes.Texts[0].rfind(kOpenFailed + "\n\n" + b + "\n", 0), 0u) << boxes.Texts[0];
        EXPECT_EQ(w.List.Current(), 1);
        EXPECT_TRUE(w.LeftPane().IsEmpty());
        EXPECT_TRUE(w.RightPane().IsEmpty()) << "no page of the entry before";
        EXPECT_TRUE(w.Panel1->text().contains("b.tif(1/1, 2/2)")) << w.Panel1->text().toStdString();
        EXPECT_TRUE(w.Label1->text().contains("b.tif(1/1, 2/2)")) << w.Label1->text().toStdString();

        if (c.FolderGoes) fs::create_directories(saveFolder);
        const auto before = FilesBelow(dir.Path());
        boxes.Texts.clear();
        QTest::keyClick(w.ListBox1, Qt::Key_Space);
        EXPECT_EQ(boxes.Texts, std::vector<std::string>{kNothingToSave});
        EXPECT_TRUE(FilesBelow(dir.Path()) == before) << "nothing written, the unreadable file byte for byte";
        EXPECT_EQ(w.List.Current(), 1);

        // K empties the list, and with it both panes and both status lines.
        QTest::keyClick(w.ListBox1, Qt::Key_K);
        EXPECT_EQ(w.List.Count(), 0);
        EXPECT_TRUE(w.Panel1->text().isEmpty()) << w.Panel1->text().toStdString();
        EXPECT_TRUE(w.Label1->text().isEmpty()) << w.Label1->text().toStdString();
    }
}

struct TQuietHost : INavigationHost {
    void DropSelectionAndUndo() override {}
    void ShowPaneStatus(int, const std::string&) override {}
};

TEST(SaveEntry, APageOfAnotherEntryIsNotSaved) {
    test::TTempDir dir;
    test::TFoldersScope folders("", "");
    test::TMsgBoxRecorder boxes;
    test::WriteTiff(dir.File("a.tif"), 1, pxBilevel, 1);
    test::WriteTiff(dir.File("b.tif"), 1, pxBilevel, 2);
    const auto before = FilesBelow(dir.Path());
    TFileList list;
    TGraphicPane left, right;
    TQuietHost host;
    TNavigator nav(list, left, right, host);
    TSaveCommand save(nav, list, left, right);
    list.Add({dir.File("a.tif"), dir.File("b.tif")});
    nav.GoToFile(0);
    ASSERT_EQ(nav.LoadedEntry(), dir.File("a.tif"));

    list.SetCurrent(1);  // the current entry moved without a load: the panes still hold a.tif
    save.Run(left.Graphic(), false);
    save.Run(right.Graphic(), true);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>(2, kNotThisEntry));
    EXPECT_TRUE(FilesBelow(dir.Path()) == before);

    TDibGraphic empty;  // an empty page, also with no entry at all
    list.RemoveAll();
    boxes.Texts.clear();
    save.Run(empty, false);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{kNothingToSave});
}

}  // namespace
}  // namespace lumi

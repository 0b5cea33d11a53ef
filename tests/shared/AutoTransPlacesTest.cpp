// Where the batch window writes each listed file, and that it writes it once: a list run after a watch
// keeps the list's own layout, one file listed under two names is done once over the original (where a
// second turn would damage it) and once for each name into a save folder, a file added to a folder list
// leaves the folder's layout, no run writes two files to one output nor one over a listed original it
// could not correct, and a resumed run put into another place says where each part went.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TestSupport.h"
#include "batch/F_AutoTrans.h"
#include "core/ExternalTool.h"
#include "shared/AutoTransSupport.h"
#include "shared/BatchList.h"

using namespace lumi;
using namespace lumi::test;
namespace fs = std::filesystem;

namespace {

const std::string kAllDone = "변환작업을 모두 마쳤습니다.";

QStringList Paths(std::initializer_list<std::string> paths) {
    QStringList list;
    for (const std::string& p : paths) list << QString::fromStdString(p);
    return list;
}

}  // namespace

// Two p.tif in two sub-folders: written flat, one lands over the other.
TEST_F(TWindowFixture, AListRunAfterAWatchWritesWhatItWroteBefore) {
    for (const char* sub : {"src/x", "src/y", "src/scans"}) fs::create_directories(dir.Path() / sub);
    for (const char* name : {"src/x/p.tif", "src/y/p.tif"}) WriteBilevelTiff(dir.File(name), 1);
    const std::string src = dir.File("src") + "/";
    // The watched folder lies below the list's source folder: its files still go flat.
    TFoldersByCaption folders(dir.File("src"), dir.File("src/scans"), dir.File("out"));
    Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(form.FileListBox->count(), 2);
    form.StartButton->click();
    ASSERT_EQ(messages.Last(), kAllDone);
    fs::remove_all(dir.Path() / "out/x");
    fs::remove_all(dir.Path() / "out/y");

    form.WatchButton->click();
    ASSERT_TRUE(WaitUntil([&] { return form.StopExitButton->text() == QStringLiteral("중 지"); }));
    WriteBilevelTiff(dir.File("src/scans/n.tif"), 1);
    ASSERT_TRUE(WaitUntil([&] { return FirstPageWidth(dir.File("out/n.tif")) == 90; })) << "a watched file, flat";
    form.WatchButton->click();  // the watch ends
    ASSERT_EQ(form.FolderMonitor, nullptr);
    EXPECT_EQ(form.ListMode, lmFolder);
    EXPECT_EQ(SourceFolder, src);

    messages.Shown.clear();
    form.StartButton->click();
    EXPECT_EQ(messages.Shown, std::vector<std::string>{kAllDone});
    for (const char* name : {"out/x/p.tif", "out/y/p.tif"}) EXPECT_EQ(FirstPageWidth(dir.File(name)), 90) << name;
    EXPECT_FALSE(fs::exists(dir.Path() / "out/p.tif"));
    EXPECT_FALSE(fs::exists(dir.Path() / "out/scans/n.tif"));
}

// In overwrite mode with a 90-degree step a file done twice is turned by 180 degrees: a.tif (120 x 90)
// must end 90 wide. However its other names reach the list, each is listed and reads back turned once:
// a name whose result would go over the done file (a symbolic link, a path through a linked folder) is
// not done again, and the symbolic link stays a link; a hard link, which the first save left as the old
// file, is corrected as a file of its own.
TEST(AutoTransFileIdentity, OneFileListedUnderTwoNamesIsDoneOnce) {
    struct TCase {
        const char* how;
        std::function<void(TFAutoTrans&, const TTempDir&)> add;
        std::vector<std::string> names;  // as listed
    };
    const auto addFiles = [](TFAutoTrans& form, QStringList files) {
        form.ChooseFiles = [files](const QString&) { return files; };
        Key(form.FileListBox, Qt::Key_O);
    };
    const std::vector<TCase> cases = {
        {"O with the file and a symbolic link to it",
         [&](TFAutoTrans& form, const TTempDir& d) { addFiles(form, Paths({d.File("s/link.tif"), d.File("s/a.tif")})); },
         {"s/a.tif", "s/link.tif"}},
        {"O with the file, then O with a hard link to it",
         [&](TFAutoTrans& form, const TTempDir& d) {
             addFiles(form, Paths({d.File("s/a.tif")}));
             addFiles(form, Paths({d.File("s/hard.tif")}));
         },
         {"s/a.tif", "s/hard.tif"}},
        {"O with the file, then O with it through a linked folder",
         [&](TFAutoTrans& form, const TTempDir& d) {
             addFiles(form, Paths({d.File("s/a.tif")}));
             addFiles(form, Paths({d.File("alias/a.tif")}));
         },
         {"alias/a.tif", "s/a.tif"}},
        {"Ctrl+O of the folder that holds the file and both links",
         [&](TFAutoTrans& form, const TTempDir&) { Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier); },
         {"s/a.tif", "s/hard.tif", "s/link.tif"}},
        {"the list file naming the file and its links", nullptr, {"alias/a.tif", "s/a.tif", "s/link.tif"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.how);
        TTempDir d;
        fs::create_directory(d.Path() / "s");
        WriteBilevelTiff(d.File("s/a.tif"), 1);
        fs::create_symlink("a.tif", d.Path() / "s/link.tif");
        fs::create_hard_link(d.Path() / "s/a.tif", d.Path() / "s/hard.tif");
        fs::create_directory_symlink(d.Path() / "s", d.Path() / "alias");
        TMessages messages;
        messages.QuestionAnswer = idYes;  // no save folder: Yes to writing over the originals
        TFoldersByCaption folders(d.File("s"), "", "");  // every save-folder choice cancelled
        SourceFolder.clear();
        SaveFolder.clear();
        if (!c.add)
            WriteBatchListFile(BatchListFile(), {d.File("s/link.tif"), d.File("alias/a.tif"), d.File("s/a.tif")},
                               "", d.File("s") + "/", lmFiles);
        auto form = std::make_unique<TFAutoTrans>();
        form->show();
        if (c.add) c.add(*form, d);
        form->StepButtons[9]->click();
        EXPECT_EQ(form->FileListBox->count(), static_cast<int>(c.names.size()));
        form->StartButton->click();
        EXPECT_EQ(messages.Last(), kAllDone);
        for (const std::string& name : c.names) EXPECT_EQ(FirstPageWidth(d.File(name)), 90) << name << " turned once";
        EXPECT_TRUE(fs::is_symlink(d.Path() / "s/link.tif"));
        form.reset();
        SourceFolder.clear();
        SaveFolder.clear();
    }
}

// Into a save folder every name of one file has an output of its own, and the source is left as it was.
TEST(AutoTransFileIdentity, EveryNameOfOneFileHasItsOwnOutputInASaveFolder) {
    struct TCase {
        const char* how;
        std::function<void(TFAutoTrans&, const TTempDir&)> add;
        std::vector<std::string> outputs;
    };
    const std::vector<TCase> cases = {
        {"Ctrl+O of a folder holding the file, a hard link and a symbolic link to it",
         [](TFAutoTrans& form, const TTempDir&) { Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier); },
         {"out/x/p.tif", "out/y/q.tif", "out/y/l.tif"}},
        {"O with the file and a hard link to it",
         [](TFAutoTrans& form, const TTempDir& d) {
             form.ChooseFiles = [&d](const QString&) { return Paths({d.File("src/x/p.tif"), d.File("src/y/q.tif")}); };
             Key(form.FileListBox, Qt::Key_O);
         },
         {"out/p.tif", "out/q.tif"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.how);
        TTempDir d;
        for (const char* sub : {"src/x", "src/y", "out"}) fs::create_directories(d.Path() / sub);
        WriteBilevelTiff(d.File("src/x/p.tif"), 1);
        fs::create_hard_link(d.Path() / "src/x/p.tif", d.Path() / "src/y/q.tif");
        fs::create_symlink("../x/p.tif", d.Path() / "src/y/l.tif");
        const std::string source = ReadAll(d.File("src/x/p.tif"));
        TMessages messages;
        TFoldersByCaption folders(d.File("src"), "", d.File("out"));
        SourceFolder.clear();
        SaveFolder = d.File("out") + "/";
        auto form = std::make_unique<TFAutoTrans>();
        form->show();
        c.add(*form, d);
        form->StepButtons[9]->click();
        form->StartButton->click();
        EXPECT_EQ(messages.Last(), kAllDone);
        for (const std::string& out : c.outputs) EXPECT_EQ(FirstPageWidth(d.File(out)), 90) << out;
        EXPECT_EQ(ReadAll(d.File("src/x/p.tif")), source) << "the source untouched";
        EXPECT_TRUE(fs::is_symlink(d.Path() / "src/y/l.tif"));
        form.reset();
        SourceFolder.clear();
        SaveFolder.clear();
    }
}

// A name listed before its file existed, that became another name of a listed file before the run.
TEST_F(TWindowFixture, ANameThatBecameALinkToADoneFileIsNotDoneAgain) {
    WriteBilevelTiff(dir.File("a.tif"), 1);
    SaveFolder.clear();
    messages.QuestionAnswer = idYes;
    TFolderAnswer cancel("");
    List({"a.tif", "b.tif"});
    ASSERT_EQ(form.FileListBox->count(), 2);
    fs::create_symlink("a.tif", dir.Path() / "b.tif");
    form.StartButton->click();
    EXPECT_EQ(messages.Last(), kAllDone);
    EXPECT_EQ(FirstPageWidth(dir.File("a.tif")), 90) << "turned once";
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "b.tif"));
}

// A run to out stopped after its first file, resumed into another place: the end box says where each
// part went, and the overwrite question, asked while the run is paused, says so before.
TEST_F(TWindowFixture, AResumedRunPutIntoAnotherPlaceSaysWhereEachPartWent) {
    struct TCase {
        const char* how;
        std::function<void()> elsewhere;  // while paused
        std::string secondPlace;          // as the end box names it
        bool asked;                       // the overwrite question came when Start was pressed
    };
    fs::create_directory(dir.Path() / "out2");
    const std::vector<TCase> cases = {
        {"out removed, the chooser cancelled and Yes to overwriting",
         [&] {
             fs::remove_all(dir.Path() / "out");
             messages.QuestionAnswer = idYes;
             SetSelectFolderHook([](const QString&, const QString&) { return QString(); });
         },
         "2개는 원본파일 자리에", true},
        {"P picking another folder",
         [&] {
             TFolderAnswer out2(dir.File("out2"));
             Key(form.FileListBox, Qt::Key_P);
         },
         "2개는 " + dir.File("out2") + "/ 폴더에", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.how);
        fs::create_directories(dir.Path() / "out");
        SaveFolder = dir.File("out") + "/";
        for (const char* name : {"a.tif", "b.tif", "c.tif"}) WriteBilevelTiff(dir.File(name), 1);
        form.N79Click(form.RemoveAllItem);
        List({"a.tif", "b.tif", "c.tif"});
        SaveFolder = dir.File("out") + "/";
        {
            TDuringFile stop(form, "a.tif", [&] { form.StopExitButton->click(); });
            form.StartButton->click();
        }
        ASSERT_EQ(form.Engine().Place.Count(), 1);
        c.elsewhere();
        messages.Shown.clear();
        form.StartButton->click();
        SetSelectFolderHook(nullptr);
        std::vector<std::string> expected;
        if (c.asked)
            expected.push_back("저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다.\n앞서 변환한 1개는 " +
                               dir.File("out") + "/ 폴더에 저장했고, 예를 누르면 남은 파일은 원본파일 자리에 저장합니다.");
        expected.push_back(kAllDone + "\n변환한 파일을 1개는 " + dir.File("out") + "/ 폴더에, " + c.secondPlace +
                           " 나누어 저장했습니다.");
        EXPECT_EQ(messages.Shown, expected);
        EXPECT_TRUE(form.Engine().Place.Empty());
    }
}

// Two sub-folders hold a p.tif: written flat, the second lands over the first.
TEST_F(TWindowFixture, AFileAddedToAFolderListLeavesTheFoldersLayout) {
    struct TCase {
        const char* how;
        std::function<void()> add;
    };
    const std::vector<TCase> cases = {
        {"the add button", [&] { form.AddFilesButton->click(); }},
        {"the O key", [&] { Key(form.FileListBox, Qt::Key_O); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].how);
        const std::string root = dir.File("r" + std::to_string(i)) + "/";
        for (const char* sub : {"src/s1", "src/s2/deep", "more", "out"}) fs::create_directories(root + sub);
        for (const char* name : {"src/a.tif", "src/s1/p.tif", "src/s2/deep/q.tif", "src/s2/p.tif", "src/s1/n.tif",
                                 "more/c.tif"})
            WriteBilevelTiff(root + name, 1);
        // A folder list as Lumidoc hands it over; the save folder's sub-folders are not made yet.
        form.N79Click(form.RemoveAllItem);
        for (const char* name : {"src/a.tif", "src/s1/p.tif", "src/s2/deep/q.tif", "src/s2/p.tif"})
            form.AddFileEntry(root + name);
        form.ListMode = lmFolder;
        SourceFolder = root + "src/";
        SaveFolder = root + "out/";
        // One file from outside the source folder, one from inside it not listed yet.
        form.ChooseFiles = [&](const QString&) { return Paths({root + "more/c.tif", root + "src/s1/n.tif"}); };
        cases[i].add();
        ASSERT_EQ(form.FileListBox->count(), 6);
        EXPECT_EQ(form.ListMode, lmFolder);
        messages.Shown.clear();
        form.StartButton->click();
        EXPECT_EQ(messages.Shown, std::vector<std::string>{kAllDone});
        for (const char* out : {"out/a.tif", "out/s1/p.tif", "out/s2/deep/q.tif", "out/s2/p.tif", "out/s1/n.tif",
                                "out/c.tif"})
            EXPECT_EQ(FirstPageWidth(root + out), 90) << out;
        for (const char* flat : {"out/p.tif", "out/q.tif", "out/n.tif"}) EXPECT_FALSE(fs::exists(root + flat)) << flat;
    }
}

TEST_F(TWindowFixture, TheAddKeysAddNothingWhereTheirButtonsAreGreyed) {
    fs::create_directory(dir.Path() / "src");
    WriteBilevelTiff(dir.File("src/a.tif"), 1);
    WriteBilevelTiff(dir.File("c.tif"), 1);
    TFoldersByCaption folders(dir.File("src"), "", dir.File("out"));
    Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(form.AddFilesButton->isEnabled());
    int asked = 0;
    form.ChooseFiles = [&](const QString&) {
        ++asked;
        return Paths({dir.File("c.tif")});
    };
    Key(form.FileListBox, Qt::Key_O);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(form.FileListBox->count(), 1);
    EXPECT_EQ(form.ListMode, lmFolder);

    // Ctrl+O with its button greyed: no second folder takes the first one's place as the source folder.
    ASSERT_FALSE(form.AddFolderButton->isEnabled());
    fs::create_directory(dir.Path() / "other");
    WriteBilevelTiff(dir.File("other/b.tif"), 1);
    const std::string source = SourceFolder;
    {
        TFoldersByCaption others(dir.File("other"), "", dir.File("out"));
        Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier);
    }
    EXPECT_EQ(form.FileListBox->count(), 1);
    EXPECT_EQ(SourceFolder, source);
}

// The first file of each case has one page, the second three; out/p.tif, written before the run with two
// pages, must end holding the first file's page turned, and the second file must be named as not saved.
TEST_F(TWindowFixture, NoRunWritesTwoFilesToOneOutput) {
    struct TCase {
        const char* how;
        const char* first;
        const char* second;
        std::function<void(const std::string& root)> run;
    };
    const auto addBoth = [&](const std::string& root, const char* first, const char* second) {
        form.ChooseFiles = [=](const QString&) { return Paths({root + first, root + second}); };
        Key(form.FileListBox, Qt::Key_O);
    };
    const std::vector<TCase> cases = {
        {"one run over single files", "x/p.tif", "y/p.tif",
         [&](const std::string& root) {
             addBoth(root, "x/p.tif", "y/p.tif");
             form.StartButton->click();
         }},
        {"stopped after the first file and resumed", "x/p.tif", "y/p.tif",
         [&](const std::string& root) {
             addBoth(root, "x/p.tif", "y/p.tif");
             {
                 TDuringFile stop(form, "p.tif", [&] { form.StopExitButton->click(); });
                 form.StartButton->click();
             }
             ASSERT_EQ(form.Engine().Place.Count(), 1);
             form.StartButton->click();
         }},
        {"a folder list with a file from outside it added", "more/p.tif", "src/p.tif",
         [&](const std::string& root) {
             form.AddFileEntry(root + "src/p.tif");
             form.ListMode = lmFolder;
             SourceFolder = root + "src/";
             form.ChooseFiles = [&](const QString&) { return Paths({root + "more/p.tif"}); };
             Key(form.FileListBox, Qt::Key_O);
             form.StartButton->click();
         }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.how);
        const std::string root = dir.File("r" + std::to_string(i)) + "/";
        for (const char* sub : {"x", "y", "src", "more"}) fs::create_directories(root + sub);
        WriteBilevelTiff(root + c.first, 1);
        WriteBilevelTiff(root + c.second, 3);
        const std::string second = ReadAll(root + c.second);
        WriteBilevelTiff(dir.File("out/p.tif"), 2);
        form.N79Click(form.RemoveAllItem);
        SaveFolder = dir.File("out") + "/";
        messages.Shown.clear();
        c.run(root);
        EXPECT_EQ(messages.Shown,
                  std::vector<std::string>{"변환작업을 마쳤지만 변환하지 못한 파일이 있습니다.\n\n저장 위치가 다른 파일과 "
                                           "겹쳐 저장하지 않은 파일: 1개\n" +
                                           root + c.second + " (저장 위치: " + dir.File("out/p.tif") +
                                           ", 먼저 저장한 파일: " + root + c.first + ")"});
        EXPECT_EQ(PageCount(dir.File("out/p.tif")), 1) << "the first file's result";
        EXPECT_EQ(FirstPageWidth(dir.File("out/p.tif")), 90);
        EXPECT_EQ(ReadAll(root + c.second), second);
        EXPECT_TRUE(form.Engine().Place.Empty());
    }
}

// An output that names another listed file still to be corrected is not written: that original would be
// lost before the run reads it. Single files with the save folder the folder of one of them: x/0/p.tif
// goes to x/p.tif, which is listed after it; by the end the run has converted x/p.tif, and says so.
TEST_F(TWindowFixture, NoOutputGoesOverAListedFileStillToBeCorrected) {
    const std::string root = dir.File("s") + "/";
    fs::create_directories(root + "0");
    WriteBilevelTiff(root + "0/p.tif", 1);
    WriteBilevelTiff(root + "p.tif", 3);
    const std::string inner = ReadAll(root + "0/p.tif");
    SaveFolder = root;
    form.ChooseFiles = [&](const QString&) { return Paths({root + "0/p.tif", root + "p.tif"}); };
    Key(form.FileListBox, Qt::Key_O);
    messages.Shown.clear();
    form.StartButton->click();
    EXPECT_EQ(messages.Shown,
              std::vector<std::string>{"변환작업을 마쳤지만 변환하지 못한 파일이 있습니다.\n\n저장 위치가 다른 파일과 "
                                       "겹쳐 저장하지 않은 파일: 1개\n" +
                                       root + "0/p.tif (저장 위치: " + root + "p.tif, 이번 작업에서 변환한 목록의 파일: " +
                                       root + "p.tif)"});
    EXPECT_EQ(PageCount(root + "p.tif"), 3) << "its own pages, corrected in place";
    EXPECT_EQ(FirstPageWidth(root + "p.tif"), 90);
    EXPECT_EQ(ReadAll(root + "0/p.tif"), inner);
}

// A folder scan whose save folder lies inside the scanned folder lists earlier outputs beside the
// originals. Ctrl+O of r/ into r/out/ with r/out/z/p.tif, an earlier output: the run refuses r/z/p.tif,
// whose output is that listed file, and converts r/out/z/p.tif into r/out/out/z/p.tif; the end box names
// it as a file the run has converted, not as an original still to be converted.
TEST_F(TWindowFixture, ARefusedOutputThatTheRunHasConvertedIsNamedSo) {
    const std::string root = dir.File("r") + "/";
    fs::create_directories(root + "z");
    fs::create_directories(root + "out/z");
    WriteBilevelTiff(root + "z/p.tif", 1);
    WriteBilevelTiff(root + "out/z/p.tif", 2);
    const std::string original = ReadAll(root + "z/p.tif");
    const std::string earlier = ReadAll(root + "out/z/p.tif");
    TFoldersByCaption folders(dir.File("r"), "", dir.File("r/out"));
    Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(form.FileListBox->count(), 2);
    messages.Shown.clear();
    form.StartButton->click();
    EXPECT_EQ(messages.Shown,
              std::vector<std::string>{"변환작업을 마쳤지만 변환하지 못한 파일이 있습니다.\n\n저장 위치가 다른 파일과 "
                                       "겹쳐 저장하지 않은 파일: 1개\n" +
                                       root + "z/p.tif (저장 위치: " + root + "out/z/p.tif, 이번 작업에서 변환한 "
                                       "목록의 파일: " + root + "out/z/p.tif)"});
    EXPECT_EQ(PageCount(root + "out/out/z/p.tif"), 2) << "the earlier output, converted";
    EXPECT_EQ(ReadAll(root + "out/z/p.tif"), earlier);
    EXPECT_EQ(ReadAll(root + "z/p.tif"), original);
}

// A listed original that the run could not correct is still an original: the next Start writes no other
// file's result over it. Single files into out/, the list holding out/p.tif (which fails) and x/p.tif
// (whose output is out/p.tif): the first Start stops at out/p.tif, the second names x/p.tif as not saved.
TEST_F(TWindowFixture, NoOutputGoesOverAListedOriginalTheRunCouldNotCorrect) {
    struct TCase {
        const char* how;
        std::function<void(const std::string& path)> write;
        const char* failure;  // the heading of the end box's section that names out/p.tif
        std::function<void()> steps;
    };
    const std::vector<TCase> cases = {
        {"a valid TIFF the readers refuse",
         [&](const std::string& path) {
             // ZSTD compression, where the tool can write it; else half of a TIFF file.
             const std::string plain = dir.File("plain.tif");
             WriteBilevelTiff(plain, 1);
             const std::string tiffcp = FindTool("tiffcp");
             if (tiffcp.empty() || !RunTool({tiffcp, "-c", "zstd", plain, path})) {
                 const std::string whole = ReadAll(plain);
                 std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() / 2);
             }
         },
         "읽기 오류로 변환하지 못한 파일", [] {}},
        {"a page that fails at a step",
         [&](const std::string& path) {
             // At 60000 dpi an A4 paper is far larger than any page may be: the paper-size step refuses it.
             WriteTiffPages(path, 1, [](int, TTiffGraphic& page) {
                 page.NewImage(120, 90, pxBilevel, nullptr, 60000, 60000);
                 page.Canvas().FillRect({0, 0, 120, 90});
             });
         },
         "보정 중 오류로 변환하지 못한 파일",
         [&] {
             form.PaperSizeCombo->setCurrentIndex(0);  // A4
             form.StepButtons[5]->click();
         }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.how);
        const std::string root = dir.File("r" + std::to_string(i)) + "/";
        fs::create_directories(root + "out");
        fs::create_directories(root + "x");
        const std::string original = root + "out/p.tif";
        const std::string other = root + "x/p.tif";
        c.write(original);
        WriteBilevelTiff(other, 1);
        const std::string originalBytes = ReadAll(original);
        const std::string otherBytes = ReadAll(other);
        c.steps();
        SaveFolder = root + "out/";
        form.ChooseFiles = [&](const QString&) { return Paths({original, other}); };
        Key(form.FileListBox, Qt::Key_O);
        messages.Shown.clear();
        form.StartButton->click();
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0].rfind("파일을 처리하지 못해 작업을 멈췄습니다. 시작을 누르면 다음 파일부터 이어서 "
                                          "합니다.\n" + original + "\n\n",
                                          0),
                  0u)
            << messages.Shown[0];
        form.StartButton->click();
        ASSERT_EQ(messages.Shown.size(), 2u);
        const std::string& end = messages.Shown[1];
        EXPECT_EQ(end.rfind("변환작업을 마쳤지만 변환하지 못한 파일이 있습니다.\n\n" + std::string(c.failure) + ": 1개\n" +
                                original + " (오류: ",
                            0),
                  0u)
            << end;
        EXPECT_TRUE(end.ends_with("\n\n저장 위치가 다른 파일과 겹쳐 저장하지 않은 파일: 1개\n" + other + " (저장 위치: " +
                                  original + ", 아직 변환하지 않은 원본파일: " + original + ")"))
            << end;
        EXPECT_EQ(ReadAll(original), originalBytes) << "the original, as it was";
        EXPECT_EQ(ReadAll(other), otherBytes);
        EXPECT_TRUE(form.Engine().Place.Empty());
        form.N79Click(form.RemoveAllItem);
    }
}

// A listed file is known by what its name holds when an output is chosen, not when the run first looked:
// out/p.tif replaced by another file while the run is paused is still a listed original. a/q.tif's output
// out/q.tif was there before the run, so the run has looked at the listed files before it was stopped.
TEST_F(TWindowFixture, AListedFileReplacedDuringAPauseIsNotWrittenOver) {
    for (const char* sub : {"a", "b"}) fs::create_directories(dir.Path() / sub);
    WriteBilevelTiff(dir.File("a/q.tif"), 1);
    WriteBilevelTiff(dir.File("b/p.tif"), 1);
    WriteBilevelTiff(dir.File("out/p.tif"), 2);
    WriteBilevelTiff(dir.File("out/q.tif"), 1);
    const std::string bBytes = ReadAll(dir.File("b/p.tif"));
    form.ChooseFiles = [&](const QString&) {
        return Paths({dir.File("a/q.tif"), dir.File("b/p.tif"), dir.File("out/p.tif")});
    };
    Key(form.FileListBox, Qt::Key_O);
    {
        TDuringFile stop(form, "q.tif", [&] { form.StopExitButton->click(); });
        form.StartButton->click();
    }
    ASSERT_EQ(form.Engine().Place.Count(), 1);
    // Another scan takes out/p.tif's place: a new file under the listed name.
    WriteBilevelTiff(dir.File("new.tif"), 3);
    fs::rename(dir.Path() / "new.tif", dir.Path() / "out/p.tif");
    const std::string replaced = ReadAll(dir.File("out/p.tif"));
    messages.Shown.clear();
    form.StartButton->click();
    EXPECT_EQ(messages.Shown,
              std::vector<std::string>{"변환작업을 마쳤지만 변환하지 못한 파일이 있습니다.\n변환한 파일을 1개는 " +
                                       dir.File("out") + "/ 폴더에, 1개는 원본파일 자리에 나누어 저장했습니다.\n\n"
                                       "저장 위치가 다른 파일과 겹쳐 저장하지 않은 파일: 1개\n" +
                                       dir.File("b/p.tif") + " (저장 위치: " + dir.File("out/p.tif") +
                                       ", 이번 작업에서 변환한 목록의 파일: " + dir.File("out/p.tif") + ")"});
    EXPECT_EQ(PageCount(dir.File("out/p.tif")), 3) << "the new file, corrected in place";
    EXPECT_EQ(FirstPageWidth(dir.File("out/p.tif")), 90);
    EXPECT_EQ(ReadAll(dir.File("b/p.tif")), bBytes);
}

// Where the batch window writes each listed file, and that it writes it once: a list run after a watch
// keeps the list's own layout, one file listed under two names is done once (over the original, where a
// second turn would damage it), and a resumed run put into another place says where each part went.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "TestSupport.h"
#include "batch/F_AutoTrans.h"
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
// must end 90 wide. However its other names reach the list, it is listed and done once, and the
// symbolic link stays a link.
TEST(AutoTransFileIdentity, OneFileListedUnderTwoNamesIsDoneOnce) {
    struct TCase {
        const char* how;
        std::function<void(TFAutoTrans&, const TTempDir&)> add;
    };
    const auto addFiles = [](TFAutoTrans& form, QStringList files) {
        form.ChooseFiles = [files](const QString&) { return files; };
        Key(form.FileListBox, Qt::Key_O);
    };
    const std::vector<TCase> cases = {
        {"O with the file and a symbolic link to it",
         [&](TFAutoTrans& form, const TTempDir& d) { addFiles(form, Paths({d.File("s/link.tif"), d.File("s/a.tif")})); }},
        {"O with the file, then O with a hard link to it",
         [&](TFAutoTrans& form, const TTempDir& d) {
             addFiles(form, Paths({d.File("s/a.tif")}));
             addFiles(form, Paths({d.File("s/hard.tif")}));
         }},
        {"O with the file, then O with it through a linked folder",
         [&](TFAutoTrans& form, const TTempDir& d) {
             addFiles(form, Paths({d.File("s/a.tif")}));
             addFiles(form, Paths({d.File("alias/a.tif")}));
         }},
        {"Ctrl+O of the folder that holds the file and both links",
         [&](TFAutoTrans& form, const TTempDir&) { Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier); }},
        {"the list file naming the file and its links", nullptr},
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
        EXPECT_EQ(form->FileListBox->count(), 1);
        form->StartButton->click();
        EXPECT_EQ(messages.Last(), kAllDone);
        EXPECT_EQ(FirstPageWidth(d.File("s/a.tif")), 90) << "turned once";
        EXPECT_TRUE(fs::is_symlink(d.Path() / "s/link.tif"));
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

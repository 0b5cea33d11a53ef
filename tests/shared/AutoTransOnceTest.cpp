// The batch window does every listed file once: a path is listed once however it is added, a file
// added while a run is paused or under way is done in it and none is done twice, a paused run refuses
// a watch and keeps the layout it started with, and a folder run makes the sub-folders its files need.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "TestSupport.h"
#include "batch/F_AutoTrans.h"
#include "shared/AutoTransSupport.h"

using namespace lumi;
using namespace lumi::test;
namespace fs = std::filesystem;

namespace {

const std::string kAllDone = "변환작업을 모두 마쳤습니다.";

}  // namespace

// In overwrite mode a file done twice is turned twice: every file must end turned once.
TEST_F(TWindowFixture, EveryListedFileIsDoneOnceWhateverIsAddedMeanwhile) {
    for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif"}) WriteBilevelTiff(dir.File(name), 1);
    SaveFolder.clear();
    messages.QuestionAnswer = idYes;
    TFolderAnswer cancel("");  // every save-folder question: cancelled, then Yes to overwriting
    List({"b.tif", "c.tif"});
    {
        TDuringFile stop(form, "b.tif", [&] { form.StopExitButton->click(); });
        form.StartButton->click();
    }
    ASSERT_EQ(form.Engine().Place.Count(), 1) << "paused after b";

    // While paused, a file that sorts before the one done last; during the resumed run, one more.
    form.ChooseFiles = [&](const QString&) { return QStringList{QString::fromStdString(dir.File("a.tif"))}; };
    Key(form.FileListBox, Qt::Key_O);
    {
        TDuringFile add(form, "c.tif", [&] { form.AddFileEntry(dir.File("d.tif")); });
        form.StartButton->click();
    }
    for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif"})
        EXPECT_EQ(FirstPageWidth(dir.File(name)), 90) << name << " turned once";
    EXPECT_EQ(messages.Last(), kAllDone);
    EXPECT_TRUE(form.Engine().Place.Empty());
}

TEST_F(TWindowFixture, APathIsListedOnceHoweverItIsAdded) {
    fs::create_directory(dir.Path() / "src");
    WriteBilevelTiff(dir.File("src/a.tif"), 1);
    const QString a = QString::fromStdString(dir.File("src/a.tif"));
    form.ChooseFiles = [&](const QString&) { return QStringList{a, a}; };
    Key(form.FileListBox, Qt::Key_O);
    Key(form.FileListBox, Qt::Key_O);
    {
        TFoldersByCaption folders(dir.File("src"), "", dir.File("out"));
        Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier);
        Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier);
    }
    form.AddFileEntry(dir.File("src/./a.tif"));
    EXPECT_EQ(form.FileListBox->count(), 1);
    form.StartButton->click();
    EXPECT_EQ(messages.Last(), kAllDone);
    EXPECT_EQ(FirstPageWidth(dir.File("out/a.tif")), 90);
}

// Two p.tif in two sub-folders: written flat, one would overwrite the other.
TEST_F(TWindowFixture, APausedFolderRunRefusesAWatchAndKeepsItsLayout) {
    for (const char* sub : {"src/a", "src/b", "more", "watched"}) fs::create_directories(dir.Path() / sub);
    for (const char* name : {"src/a/p.tif", "src/b/p.tif", "more/c.tif"}) WriteBilevelTiff(dir.File(name), 1);
    TFoldersByCaption folders(dir.File("src"), dir.File("watched"), dir.File("out"));
    Key(form.FileListBox, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(form.FileListBox->count(), 2);
    {
        TDuringFile stop(form, "p.tif", [&] { form.StopExitButton->click(); });
        form.StartButton->click();
    }
    ASSERT_EQ(form.Engine().Place.Count(), 1);

    messages.Shown.clear();
    form.WatchButton->click();
    EXPECT_EQ(messages.Shown, std::vector<std::string>{"작업을 일시 중단했으므로 폴더 감시를 시작할 수 없습니다. "
                                                       "시작을 눌러 남은 파일을 마친 뒤 감시하세요."});
    EXPECT_EQ(form.FolderMonitor, nullptr);
    EXPECT_FALSE(form.WatchButton->isChecked());
    EXPECT_EQ(form.ListMode, lmFolder);

    // A file added while paused, from outside the source folder, goes into the save folder itself; the
    // paused run stays a folder run.
    form.AddFileEntry(dir.File("more/c.tif"));
    form.StartButton->click();
    EXPECT_EQ(messages.Last(), kAllDone);
    for (const char* name : {"out/a/p.tif", "out/b/p.tif", "out/c.tif"})
        EXPECT_EQ(FirstPageWidth(dir.File(name)), 90) << name;
    EXPECT_FALSE(fs::exists(dir.Path() / "out/p.tif"));
}

// A folder list handed over by Lumidoc, whose save folder never had the source's sub-folders made.
TEST_F(TWindowFixture, AFolderRunMakesTheSubFoldersItsFilesNeed) {
    for (const char* sub : {"src/a", "src/b/deeper"}) fs::create_directories(dir.Path() / sub);
    for (const char* name : {"src/a/p.tif", "src/b/deeper/p.tif"}) {
        WriteBilevelTiff(dir.File(name), 1);
        form.AddFileEntry(dir.File(name));
    }
    SourceFolder = dir.File("src") + "/";
    form.ListMode = lmFolder;
    form.StartButton->click();
    EXPECT_EQ(messages.Shown, std::vector<std::string>{kAllDone});
    EXPECT_EQ(FirstPageWidth(dir.File("out/a/p.tif")), 90);
    EXPECT_EQ(FirstPageWidth(dir.File("out/b/deeper/p.tif")), 90);
}

TEST_F(TWindowFixture, AFilePassedOverIsNoFileDone) {
    WriteBilevelTiff(dir.File("a.tif"), 1);
    List({"a.tif", "gone.tif"});
    form.StartButton->click();
    EXPECT_EQ(messages.Last(), "변환작업을 마쳤지만 변환하지 못한 파일이 있습니다.\n\n찾지 못했거나 읽지 못한 파일: 1개\n" +
                                   dir.File("gone.tif") + " (없음)");
}

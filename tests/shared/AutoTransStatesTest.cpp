// The batch window's states as an operator meets them: the save box, file errors and files passed
// over, the save folder that goes missing, a run and a watch that must not overlap, the end of a
// watch, the list order, a refused list file and the window's position.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "batch/F_AutoTrans.h"
#include "shared/AutoTransSupport.h"
#include "shared/BatchList.h"

using namespace lumi;
using namespace lumi::test;

// The save box is unticked and no save folder is set, so this run is the one that could overwrite
// the originals; only the unchanged bytes of a.tif show that nothing was written.
TEST_F(TWindowFixture, ClearingTheSaveBoxStopsAllWriting) {
    WriteBilevelTiff(dir.File("a.tif"), 2);
    const std::string before = ReadAll(dir.File("a.tif"));
    List({"a.tif"});
    SaveFolder.clear();
    form.SaveCheck->click();
    ASSERT_FALSE(form.SaveCheck->isChecked());
    {
        TFolderAnswer cancel("");  // no save folder: the results would overwrite the originals
        // Yes is the answer that would allow overwriting the original when no folder is chosen, so
        // the check below rests on the save box alone.
        messages.QuestionAnswer = idYes;
        form.StartButton->click();
    }
    EXPECT_EQ(messages.Shown.back(), "변환작업을 모두 마쳤습니다.");
    // Compared byte for byte against the copy read before the run.
    EXPECT_EQ(ReadAll(dir.File("a.tif")), before);
}

// The list mixes a good file, a text file with a .tif name, a path that does not exist and a
// second good file, so the run meets each kind of failure in order.
TEST_F(TWindowFixture, AFileErrorEndsTheRunThereAndStartResumesWithTheNextFile) {
    WriteBilevelTiff(dir.File("a.tif"), 1);
    WriteBilevelTiff(dir.File("d.tif"), 1);
    std::ofstream(dir.File("b.tif")) << "a text file named like a TIFF";
    List({"a.tif", "b.tif", "c-missing.tif", "d.tif"});

    form.StartButton->click();
    // Only one box appears because the run stops at b.tif; the missing c-missing.tif is not
    // reported until the run reaches its end.
    ASSERT_EQ(messages.Shown.size(), 1u);
    const std::string& error = messages.Shown[0];
    // It says that Start goes on with the next file, and which stage failed before the library's reason.
    EXPECT_EQ(error.rfind("파일을 처리하지 못해 작업을 멈췄습니다. 시작을 누르면 다음 파일부터 이어서 합니다.\n" +
                              dir.File("b.tif") + "\n\n파일을 읽는 중에 오류가 났습니다.\nCannot load \"" +
                              dir.File("b.tif") + "\" as TIFF: TIFF",
                          0),
              0u)
        << error;
    EXPECT_TRUE(Idle());
    // Two entries are still pending after the stop, c-missing.tif and d.tif, and the second Start
    // resumes from them.
    EXPECT_EQ(form.Engine().Place.Count(), 2);
    EXPECT_TRUE(FileExists(dir.File("out/a.tif")));
    // A file that failed to read leaves nothing in the save folder.
    EXPECT_FALSE(FileExists(dir.File("out/b.tif")));

    // The second Start skips the missing file, converts d.tif and then shows the end report with
    // both failures grouped.
    form.StartButton->click();
    ASSERT_EQ(messages.Shown.size(), 2u);
    const std::string& end = messages.Shown[1];
    // The file that failed is listed under its cause (it could not be read), apart from the one missing.
    EXPECT_EQ(end.rfind("변환작업을 마쳤지만 변환하지 못한 파일이 있습니다.\n\n찾지 못했거나 읽지 못한 파일: 1개\n" +
                            dir.File("c-missing.tif") + " (없음)\n\n읽기 오류로 변환하지 못한 파일: 1개\n" +
                            dir.File("b.tif") + " (오류: Cannot load \"" + dir.File("b.tif") + "\" as TIFF: TIFF",
                        0),
              0u)
        << end;
    // These two looser checks still find each entry if the report's layout around them changes.
    EXPECT_NE(end.find(dir.File("b.tif") + " (오류: "), std::string::npos) << end;
    EXPECT_NE(end.find(dir.File("c-missing.tif") + " (없음)"), std::string::npos) << end;
    EXPECT_TRUE(FileExists(dir.File("out/d.tif")));
    EXPECT_TRUE(Idle());
    // With every entry handled, nothing is left for a later Start to resume.
    EXPECT_EQ(form.Engine().Place.Count(), 0);
}

// The save folder points below the private folder at a path that was never created.
TEST_F(TWindowFixture, ASaveFolderThatWentMissingIsAnErrorAndNothingIsWritten) {
    WriteBilevelTiff(dir.File("a.tif"), 1);
    const std::string before = ReadAll(dir.File("a.tif"));
    List({"a.tif"});
    SaveFolder = dir.File("unplugged") + "/";
    {
        TFolderAnswer cancel("");  // Start asks for a folder; the operator cancels and declines overwriting
        form.StartButton->click();
    }
    // The default answer No to the overwrite question leads to the missing-folder error, and the
    // original is left untouched.
    ASSERT_EQ(messages.Shown.size(), 2u);
    EXPECT_EQ(messages.Shown[0], "저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다.");
    EXPECT_EQ(messages.Shown[1], "저장 폴더가 없습니다. 아무 파일도 저장하지 않았습니다.\n" + SaveFolder);
    EXPECT_EQ(ReadAll(dir.File("a.tif")), before);
    EXPECT_TRUE(Idle());

    // From no save folder at all, No is no overwriting either.
    SaveFolder.clear();
    messages.Shown.clear();
    {
        TFolderAnswer cancel("");
        form.StartButton->click();
    }
    // With the folder already empty, the second box asks the operator to choose a folder rather
    // than naming one that is missing.
    EXPECT_EQ(messages.Shown, (std::vector<std::string>{"저장폴더를 지정하지 않으면 원본파일에 덮어쓰기를 합니다.",
                                                        "저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요."}));
    EXPECT_TRUE(ReadAll(dir.File("a.tif")) == before);
    EXPECT_TRUE(SaveFolder.empty());
    EXPECT_TRUE(Idle());
}

// A zero-interval timer fires while the run is processing events, so the stop, the Ctrl+R and the
// watch click all happen mid-run.
TEST_F(TWindowFixture, AStoppedRunThatIsFinishingItsFileStartsNoWatch) {
    WriteBilevelTiff(dir.File("a.tif"), 3);
    WriteBilevelTiff(dir.File("b.tif"), 1);
    std::filesystem::create_directory(dir.Path() / "watched");
    List({"a.tif", "b.tif"});
    bool stopped = false;
    bool busyAfterStop = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The work is done once, and only after the run has become busy.
        if (stopped || !form.Busy()) return;
        stopped = true;
        form.StopExitButton->click();  // stop: the file under way is still finished
        // Busy must still be true right after the stop, because the file under way is finished
        // first.
        busyAfterStop = form.Busy();
        TFolderAnswer answer(dir.File("watched"));
        Key(form.FileListBox, Qt::Key_R, Qt::ControlModifier);
        form.WatchButton->click();
    });
    poll.start(0);
    form.StartButton->click();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(busyAfterStop);
    // Neither Ctrl+R nor the watch button may start a watch while the stopped run is still busy.
    EXPECT_EQ(form.FolderMonitor, nullptr) << "no watch started while the run's file was corrected";
    EXPECT_FALSE(form.WatchButton->isChecked());
    // a.tif was finished, so only b.tif is left pending.
    EXPECT_EQ(form.Engine().Place.Count(), 1);
    EXPECT_EQ(form.StopExitButton->text(), QStringLiteral("종 료"));
}

TEST_F(TWindowFixture, StoppingAWatchDuringAWatchedFileKeepsStartDisabledUntilTheFileIsDone) {
    std::filesystem::create_directory(dir.Path() / "watched");
    {
        // The watch asks for the folder to watch, then for the save folder.
        int asked = 0;
        // The counter makes the first dialog get the folder to watch and every later one get the
        // save folder.
        SetSelectFolderHook([&](const QString&, const QString&) {
            return QString::fromStdString(dir.File(asked++ == 0 ? "watched" : "out"));
        });
        form.WatchButton->click();
        // The hook is cleared right away because it captures the local counter by reference.
        SetSelectFolderHook(nullptr);
    }
    // The stop button's label changes once the watch is running, and the test waits for that
    // rather than assuming it happens at once.
    ASSERT_TRUE(WaitUntil([&] { return form.StopExitButton->text() == QStringLiteral("중 지"); }));
    EXPECT_EQ(form.FileLabel->text(), QStringLiteral("감시 중: %1/").arg(QString::fromStdString(dir.File("watched"))));

    bool stopped = false;
    bool startEnabledWhileBusy = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Nothing is done until a watched file is being processed.
        if (!form.Busy()) return;
        if (!stopped) {
            stopped = true;
            form.StopExitButton->click();  // stops the watch
            form.StartButton->click();     // refused: the watched file is still being corrected
        }
        // This is checked on every tick while busy, so Start being enabled even briefly during the
        // file fails the test.
        startEnabledWhileBusy = startEnabledWhileBusy || form.StartButton->isEnabled();
    });
    poll.start(0);
    // The file is written elsewhere and renamed in, so the watch sees it whole in one step.
    WriteBilevelTiff(dir.File("staged.tif"), 3);
    std::filesystem::rename(dir.File("staged.tif"), dir.File("watched/new.tif"));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(dir.File("out/new.tif")); }));
    // The watch was stopped during new.tif, yet the file is still finished before the window goes
    // idle.
    ASSERT_TRUE(WaitUntil([&] { return !form.Busy(); }));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(startEnabledWhileBusy);
    EXPECT_EQ(form.FolderMonitor, nullptr);
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(form.WatchButton->isChecked());
    EXPECT_TRUE(messages.Shown.empty()) << "the list was empty, nothing ran";
}

// Three ways a watch ends are checked: a cancelled folder choice, nothing when a second choice is
// cancelled, and the watched folder vanishing.
TEST_F(TWindowFixture, EveryEndOfAWatchLeavesTheWindowIdleWithTheButtonUp) {
    {
        TFolderAnswer cancel("");
        form.WatchButton->click();
    }
    EXPECT_FALSE(form.WatchButton->isChecked()) << "a cancelled folder choice";
    EXPECT_EQ(form.FolderMonitor, nullptr);

    std::filesystem::create_directory(dir.Path() / "watched");
    {
        TFolderAnswer answer(dir.File("watched"));
        form.WatchButton->click();
    }
    ASSERT_TRUE(WaitUntil([&] { return form.StopExitButton->text() == QStringLiteral("중 지"); }));
    // The folder is kept so the test can check that a cancelled Ctrl+R does not replace it.
    const QString watchedFolder = form.WatchFolder;
    {
        TFolderAnswer cancel("");  // Ctrl+R asks for another folder; cancelled, the watch goes on
        Key(form.FileListBox, Qt::Key_R, Qt::ControlModifier);
    }
    EXPECT_NE(form.FolderMonitor, nullptr);
    EXPECT_TRUE(form.WatchButton->isChecked());
    EXPECT_EQ(form.WatchFolder, watchedFolder);
    // Deleting the watched folder ends the watch without any click, and a box reports it.
    std::filesystem::remove_all(dir.Path() / "watched");
    ASSERT_TRUE(WaitUntil([&] { return form.FolderMonitor == nullptr; }));
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(form.WatchButton->isChecked());
    EXPECT_TRUE(form.FileLabel->text().isEmpty());
    ASSERT_FALSE(messages.Shown.empty());
    EXPECT_EQ(messages.Shown.back().rfind("감시하던 폴더를 더 이상 볼 수 없어 감시를 마쳤습니다.", 0), 0u);
}

// The list file is first a symbolic link, which the window refuses, and then a real file whose
// entries are sorted.
TEST(AutoTransStart, TheListIsOrderedWithoutRegardToCaseAndARefusedListFileIsReported) {
    TTempDir dir;
    {
        TMessages messages;
        WriteBatchListFile(dir.File("real.tmp"), {"/s/b.tif", "/s/A.tif", "/s/a2.tif", "/s/C.tif"}, "", "", 1);
        // BatchListFile() is made a link to a real list, and the test expects the window to refuse
        // to read it.
        std::filesystem::create_symlink(dir.File("real.tmp"), BatchListFile());
        TFAutoTrans form;
        form.show();
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0].rfind("작업 목록 파일을 읽지 않았습니다.\n" + BatchListFile(), 0), 0u);
        EXPECT_EQ(form.FileListBox->count(), 0);
        // The link is removed so the second half can write a real list file at the same path.
        std::filesystem::remove(BatchListFile());
    }
    WriteBatchListFile(BatchListFile(), {"/s/b.tif", "/s/A.tif", "/s/a2.tif", "/s/C.tif"}, "", "", 1);
    TFAutoTrans form;
    form.show();
    // An entry added after start-up takes its sorted place rather than going to the end.
    form.AddFileEntry("/s/B1.tif");
    QStringList order;
    for (int i = 0; i < form.FileListBox->count(); ++i) order << form.FileListBox->item(i)->text();
    // Case is ignored, so A comes before a2 and b before B1, with C last.
    EXPECT_EQ(order, (QStringList{"/s/A.tif", "/s/a2.tif", "/s/b.tif", "/s/B1.tif", "/s/C.tif"}));
}

// Each case saves a position, opens a window and checks where it lands, then checks that closing
// saves the same point again.
TEST(AutoTransStart, TheSavedPositionIsRestoredAndKeptOnTheScreen) {
    // The cases are built from the primary screen's available area, so they fit whatever screen
    // the tests run on.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct TCase {
        QPoint Saved;
        QPoint Expected;
    } cases[] = {
        {{120, 40}, {120, 40}},
        {{area.right() + 500, area.bottom() + 500}, {}},  // off the screen: brought back onto it
        {{-3000, 40}, {area.left(), 40}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Saved.x()) + "," + std::to_string(c.Saved.y()));
        SaveFormPos("FAutoTrans", TPoint{c.Saved.x(), c.Saved.y()});
        TFAutoTrans form;
        form.show();
        const QRect placed = form.geometry();
        // A default QPoint is null, so the off-screen case only checks containment and no exact
        // point.
        if (!c.Expected.isNull()) {
            EXPECT_EQ(placed.topLeft(), c.Expected);
        }
        EXPECT_TRUE(area.contains(placed.topLeft())) << placed.x() << "," << placed.y();
        // The whole frame must fit only when the area is at least 30 pixels taller than the
        // window; on smaller screens only the top-left corner is checked.
        if (area.height() >= placed.height() + 30) {
            EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
        }
        form.close();
        TPoint saved;
        LoadFormPos("FAutoTrans", saved);
        // Whatever the window was moved to is what was saved on close, not the point saved before.
        EXPECT_EQ(QPoint(saved.X, saved.Y), placed.topLeft()) << "what is restored is what is saved";
    }
}

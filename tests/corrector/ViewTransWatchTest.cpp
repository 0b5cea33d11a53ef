// Folder watching in the main window (offscreen): files that arrive in the watched folder join the
// list, the switch never shows a watch that is not running.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "tests/TiffPages.h"
#include "corrector/F_ViewTrans.h"
#include "image/Canvas.h"
#include "image/TiffGraphic.h"
#include "shared/FileMonitor.h"
#include "shared/SelectDir.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

using C = TCommandId;
namespace fs = std::filesystem;

class ViewTransWatchTest : public ::testing::Test {
protected:
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    test::TMsgBoxRecorder boxes;
    std::vector<QString> answers;  // what the folder chooser answers, in turn
    std::vector<QString> captions;

    void SetUp() override {
        SaveFolders();  // a window starts without a save folder
        SetSelectFolderHook([this](const QString&, const QString& caption) {
            captions.push_back(caption);
            if (answers.empty()) return QString();
            QString answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
    }
    void TearDown() override { SetSelectFolderHook(nullptr); }

    std::vector<std::string> Paths(const TFViewTrans& w) const {
        std::vector<std::string> paths;
        for (int i = 0; i < w.List.Count(); ++i) paths.push_back(w.List.Path(i));
        return paths;
    }
    // Writes a file as a scanner would: created, written, closed.
    static void Arrive(const std::string& path) {
        if (path.ends_with(".tif"))
            test::WriteTiff(path, 1);
        else
            std::ofstream(path) << "not an image";
    }
};

TEST_F(ViewTransWatchTest, NewTiffAndJpegFilesJoinTheListOthersAreOnlySeen) {
    const std::string watched = dir.File("scans") + "/";
    const std::string out = dir.File("out") + "/";
    fs::create_directories(watched);
    fs::create_directories(out);
    Arrive(watched + "a.tif");  // there before the watch: never added
    answers = {QString::fromStdString(watched), QString::fromStdString(out)};
    TFViewTrans w;
    w.RunCommand(C::cmdWatchFolder);
    ASSERT_TRUE(w.FolderMonitor);
    EXPECT_TRUE(w.Action(C::cmdWatchFolder)->isChecked());
    EXPECT_EQ(captions, (std::vector<QString>{"감시할 폴더 선택", "변환한 파일을 저장할 폴더 선택"}));
    EXPECT_EQ(SaveFolder, out);
    ASSERT_TRUE(test::WaitUntil([&] { return std::ranges::count(w.WatchSnapshot, "a.tif") == 1; }));

    Arrive(watched + "c.pdf");
    Arrive(watched + "b.tif");
    ASSERT_TRUE(test::WaitUntil([&] { return w.List.Count() == 1; }));
    EXPECT_EQ(Paths(w), std::vector<std::string>{watched + "b.tif"});
    EXPECT_EQ(w.List.Mode(), lmFiles) << "the save folder chosen for the watch holds the outputs";
    EXPECT_TRUE(std::ranges::count(w.WatchSnapshot, "c.pdf") == 1);

    // Several files at once: each is taken at its own notice, the list stays sorted.
    for (const char* name : {"e.tif", "d.TIF", "f.jpg"}) Arrive(watched + name);
    std::ofstream(watched + "f.jpg") << "x";  // written again: still one entry
    ASSERT_TRUE(test::WaitUntil([&] { return w.List.Count() == 4; }));
    QTest::qWait(50);
    EXPECT_EQ(Paths(w), (std::vector<std::string>{watched + "b.tif", watched + "d.TIF", watched + "e.tif", watched + "f.jpg"}));

    // Released: the watcher is gone, new files are not taken.
    w.RunCommand(C::cmdWatchFolder);
    EXPECT_FALSE(w.FolderMonitor);
    Arrive(watched + "g.tif");
    QTest::qWait(100);
    EXPECT_EQ(w.List.Count(), 4);
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(ViewTransWatchTest, AFileThatArrivesWhileTheSaveFolderIsChosenIsListed) {
    const std::string watched = dir.File("scans") + "/";
    const std::string out = dir.File("out") + "/";
    fs::create_directories(watched);
    fs::create_directories(out);
    Arrive(watched + "a.tif");  // there before the watch folder was chosen: never added
    SetSelectFolderHook([&](const QString&, const QString& caption) {
        if (caption == QStringLiteral("감시할 폴더 선택")) return QString::fromStdString(watched);
        Arrive(watched + "b.tif");  // the scanner goes on while the operator picks the save folder
        return QString::fromStdString(out);
    });
    TFViewTrans w;
    w.RunCommand(C::cmdWatchFolder);
    ASSERT_TRUE(w.FolderMonitor);
    ASSERT_TRUE(test::WaitUntil([&] { return w.List.Count() == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(Paths(w), std::vector<std::string>{watched + "b.tif"});
    Arrive(watched + "c.tif");  // and the watch goes on as before
    ASSERT_TRUE(test::WaitUntil([&] { return w.List.Count() == 2; }));
    EXPECT_EQ(Paths(w), (std::vector<std::string>{watched + "b.tif", watched + "c.tif"}));
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(ViewTransWatchTest, AFileWhoseNameIsNotUtf8IsListedAsItsBytes) {
    const std::string watched = dir.File("scans") + "/";
    fs::create_directories(watched);
    const std::string legacy = "\xb0\xa1\xb3\xaa.tif";  // "가나" in the legacy Korean encoding
    Arrive(watched + "a" + legacy);  // there before the watch: seen, never added
    answers = {QString::fromStdString(watched), QString::fromStdString(watched)};
    TFViewTrans w;
    w.RunCommand(C::cmdWatchFolder);
    ASSERT_TRUE(w.FolderMonitor);
    QTest::qWait(100);
    Arrive(watched + legacy);
    Arrive(watched + "b.tif");
    ASSERT_TRUE(test::WaitUntil([&] { return w.List.Count() == 2; }));
    EXPECT_EQ(Paths(w), (std::vector<std::string>{watched + "b.tif", watched + legacy}));
    EXPECT_TRUE(boxes.Texts.empty());
}

// Names are one only where the file system says so: C.TIF beside c.tif is a file of its own, listed,
// and saved to its own output.
TEST_F(ViewTransWatchTest, ANameThatDiffersFromASeenOneOnlyInCaseIsANewFile) {
    const std::string watched = dir.File("scans") + "/";
    const std::string out = dir.File("out") + "/";
    fs::create_directories(watched);
    fs::create_directories(out);
    const auto page = [](const std::string& path, int width, int height) {
        test::WriteTiffPages(path, 1, [=](int, TTiffGraphic& p) {
            p.NewImage(width, height, pxBilevel, nullptr, 300, 300);
            p.Canvas().FillRect({0, 0, width, height});
        });
    };
    answers = {QString::fromStdString(watched), QString::fromStdString(out)};
    TFViewTrans w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.RunCommand(C::cmdWatchFolder);
    ASSERT_TRUE(w.FolderMonitor);
    QTest::qWait(100);
    page(watched + "c.tif", 120, 90);
    ASSERT_TRUE(test::WaitUntil([&] { return w.List.Count() == 1; }));
    page(watched + "C.TIF", 200, 50);
    ASSERT_TRUE(test::WaitUntil([&] { return w.List.Count() == 2; }));
    std::vector<std::string> listed = Paths(w);
    std::ranges::sort(listed);
    EXPECT_EQ(listed, (std::vector<std::string>{watched + "C.TIF", watched + "c.tif"}));

    // Each entry turned a quarter and saved (Space goes on to the next entry): two outputs, each of its
    // own page.
    QTest::keyClick(w.ListBox1, Qt::Key_Home);
    for (int entry = 0; entry < 2; ++entry) {
        QTest::keyClick(w.ListBox1, Qt::Key_1);
        QTest::keyClick(w.ListBox1, Qt::Key_Space);
    }
    TTiffGraphic small, wide;
    ASSERT_NO_THROW(small.LoadFromFile(out + "c.tif"));
    ASSERT_NO_THROW(wide.LoadFromFile(out + "C.TIF"));
    EXPECT_EQ(std::make_pair(small.Width(), small.Height()), std::make_pair(90, 120));
    EXPECT_EQ(std::make_pair(wide.Width(), wide.Height()), std::make_pair(50, 200));
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"마지막 이미지입니다."}) << "Space past the last entry";
}

TEST_F(ViewTransWatchTest, TheSwitchIsOffWheneverNothingIsWatched) {
    TFViewTrans w;
    // The folder choice cancelled: no watcher, the switch off, no save-folder question.
    w.RunCommand(C::cmdWatchFolder);
    EXPECT_FALSE(w.FolderMonitor);
    EXPECT_FALSE(w.Action(C::cmdWatchFolder)->isChecked());
    EXPECT_EQ(captions.size(), 1u);

    // A folder that cannot be watched, and one that goes away while watched: the message, switch off.
    const std::string gone = dir.File("gone") + "/";
    const std::string vanishing = dir.File("vanishing") + "/";
    fs::create_directories(vanishing);
    for (const std::string& folder : {gone, vanishing}) {
        SCOPED_TRACE(folder);
        boxes.Texts.clear();
        answers = {QString::fromStdString(folder), QString::fromStdString(dir.Path().string() + "/")};
        w.RunCommand(C::cmdWatchFolder);
        EXPECT_TRUE(w.Action(C::cmdWatchFolder)->isChecked());
        if (folder == vanishing) fs::remove_all(vanishing);  // before or after the watch began: the same
        ASSERT_TRUE(test::WaitUntil([&] { return !w.FolderMonitor; }));
        EXPECT_FALSE(w.Action(C::cmdWatchFolder)->isChecked());
        EXPECT_EQ(boxes.Texts, std::vector<std::string>{"폴더 감시를 시작할 수 없습니다."});
    }
}

TEST_F(ViewTransWatchTest, CodeThirtyMakesTheInactivePaneFollowTheActiveOne) {
    LUMI_REQUIRE_CORPUS();
    const std::string scan = dir.File("feyn.tif");
    fs::copy_file(test::CorpusDir() / "scans" / "feyn.tif", scan);
    TFViewTrans w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, test::kHangMs));
    w.AddFiles({scan});  // no save folder: the output is the file itself, shown on the right too
    w.ApplyZoom(TFitMode::Original);
    QCoreApplication::processEvents();  // the panes settle at their size
    w.ImageScrollBox1->SetVertScrollPos(700);
    w.ImageScrollBox1->SetHorzScrollPos(300);
    ASSERT_EQ(w.ImageScrollBox1->VertScrollPos(), 700);
    QCoreApplication::postEvent(&w, new TFormNotifyEvent(30));
    ASSERT_TRUE(test::WaitUntil([&] { return w.ImageScrollBox2->VertScrollPos() == 700; }));
    EXPECT_EQ(w.ImageScrollBox2->HorzScrollPos(), 300);
}

}  // namespace
}  // namespace lumi

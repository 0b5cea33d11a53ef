// The join dialog on the offscreen platform: the trim fields, the run's messages, Esc, one run at a time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "PageToolFixtures.h"
#include "corrector/tools/F_TwoInOne.h"
#include "shared/Utils.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using namespace lumi::test;

class TwoInOneDialogTest : public ::testing::Test, protected TToolFolders {
protected:
    TMessages messages;
};

TEST_F(TwoInOneDialogTest, TwoInOneTrimsEscAndMissingSaveFolder) {
    const std::string a = In("a.tif"), b = In("b.tif");
    WriteTiff(a, pxBilevel, {1}, tcGroup4);
    WriteTiff(b, pxBilevel, {2}, tcGroup4);
    TJoinFolders folders{dir.File("in/"), ""};
    QPointer<TFTwoInOne> dialog = new TFTwoInOne({a, b}, [&] { return folders; });
    dialog->show();
    QTest::keyClicks(dialog->LeftTrimEdit(), "a1b.2-");
    EXPECT_EQ(dialog->LeftTrimEdit()->text(), QStringLiteral("01.2"));  // "0" was there

    dialog->RightTrimEdit()->setText(QStringLiteral("3"));
    dialog->Run();
    EXPECT_EQ(messages.Shown, std::vector<std::string>{"저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요."});
    EXPECT_FALSE(fs::exists(dir.File("out")));

    folders.SaveFolder = OutFolder();  // chosen in the main window while the dialog is open
    dialog->LeftTrimEdit()->setText(QStringLiteral("4"));
    dialog->Run();
    EXPECT_EQ(messages.Shown.back(), "작업을 완료했습니다.");
    EXPECT_EQ(ReadPages(dir.File("out/b.tif"))[0]->Width(), 96 + 96 - 4 - 3);
    EXPECT_EQ(dialog->ProgressBar()->value(), 0);

    // Esc only closes (and the dialog frees itself).
    fs::remove(dir.File("out/b.tif"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(fs::exists(dir.File("out/b.tif")));
}

// A one-page TIFF followed by a JPEG: the run goes on to join the next pair, and its end names the pair
// that could not be joined and why.
TEST_F(TwoInOneDialogTest, APairOfTwoFormatsIsNamedAndTheRunGoesOn) {
    const std::string a = In("a.tif"), b = In("b.jpg"), c = In("c.tif"), d = In("d.tif");
    WriteTiff(a, pxBilevel, {1}, tcGroup4);
    WriteJpeg(b, 2);
    WriteTiff(c, pxBilevel, {3}, tcGroup4);
    WriteTiff(d, pxBilevel, {4}, tcGroup4);
    auto* dialog = new TFTwoInOne({a, b, c, d}, [&] { return TJoinFolders{dir.File("in/"), OutFolder()}; });
    dialog->show();
    dialog->Run();
    EXPECT_EQ(messages.Shown, (std::vector<std::string>{
                                  "형식이 다른 두 파일은 붙일 수 없어 다음 파일은 만들지 않았습니다.\n" + a + " + " + b,
                                  "작업을 완료했습니다."}));
    EXPECT_TRUE(fs::exists(dir.File("out/d.tif")));
    EXPECT_FALSE(fs::exists(dir.File("out/b.jpg")));
    dialog->close();
}

TEST_F(TwoInOneDialogTest, OneRunAtATimeAndClosingWaitsForTheRun) {
    std::vector<std::string> files;
    for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif"}) {
        files.push_back(In(name));
        WriteTiff(files.back(), pxBilevel, {1}, tcGroup4);
    }
    const TJoinFolders folders{dir.File("in/"), OutFolder()};
    QPointer<TFTwoInOne> first = new TFTwoInOne(files, [&] { return folders; });
    QPointer<TFTwoInOne> second = new TFTwoInOne(files, [&] { return folders; });
    first->show();
    second->show();
    bool secondRan = true;
    // While the first run lets the message queue run: a second run and a close of the first dialog.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(TFTwoInOne::AnyRunning());
        EXPECT_FALSE(first->RunButton()->isEnabled());
        second->Run();
        secondRan = !messages.Shown.empty();
        first->close();
        EXPECT_FALSE(first.isNull());
    });
    first->Run();
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(TFTwoInOne::AnyRunning());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());  // closed once its run had stopped
    EXPECT_TRUE(fs::exists(dir.File("out/b.tif")));
    EXPECT_FALSE(fs::exists(dir.File("out/d.tif")));  // the run stopped after the page at hand
    delete second.data();
}

}  // namespace
}  // namespace lumi

// The join dialog on the offscreen platform: the trim fields, the run's messages, Esc.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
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

}  // namespace
}  // namespace lumi

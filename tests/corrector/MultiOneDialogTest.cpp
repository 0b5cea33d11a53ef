// The merge, split and convert dialog on the offscreen platform: its controls reach the engine, and an
// error shows its message and closes the dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "PageToolFixtures.h"
#include "corrector/tools/F_MultiOne.h"
#include "shared/Utils.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using namespace lumi::test;

class MultiOneDialogTest : public ::testing::Test, protected TToolFolders {
protected:
    TMessages messages;
};

TEST_F(MultiOneDialogTest, MultiOneMergesAndReportsAnError) {
    const std::string a = In("a.tif"), b = In("b.tif");
    WriteTiff(a, pxBilevel, {1}, tcGroup4);
    WriteTiff(b, pxBilevel, {2, 3}, tcGroup4);
    TFMultiOne merge(TMultiOneMode::Merge, {{a, b}, dir.File("in/"), OutFolder()});
    EXPECT_EQ(merge.windowTitle(), QStringLiteral("하나의 파일로 합치기"));
    EXPECT_EQ(merge.LocationEdit()->text().toStdString(), OutFolder());
    merge.TiffChoice()->setChecked(true);
    QTest::mouseClick(merge.StartButton(), Qt::LeftButton);
    EXPECT_EQ(merge.StatusLabel()->text(), QStringLiteral("작업을 마쳤습니다."));
    EXPECT_EQ(NumbersIn(MergeOutputName(OutFolder(), dir.File("in/"), TMergeFormat::Tiff)),
              (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(messages.Shown.empty());

    // Split below a save folder whose sub-folder is missing: the error message, then the dialog closes.
    TFMultiOne split(TMultiOneMode::Split, {{b}, dir.File("in/"), dir.File("gone/")});
    split.show();
    split.Start();
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_TRUE(messages.Shown[0].starts_with("변환중 오류가 발생했습니다."));
    EXPECT_FALSE(split.isVisible());
}

}  // namespace
}  // namespace lumi

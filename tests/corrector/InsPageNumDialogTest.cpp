// The page-number dialog on the offscreen platform: its settings kept in "ipn", the preview and the run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "PageToolFixtures.h"
#include "corrector/tools/F_InsPageNum.h"
#include "corrector/view/ImageScrollBox.h"
#include "shared/OutputPath.h"
#include "shared/Utils.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using namespace lumi::test;

// Adds a message recorder to the tool folders. messages.Shown holds the text of each message the
// dialog shows, so a test can count the messages or compare them word for word.
class InsPageNumDialogTest : public ::testing::Test, protected TToolFolders {
protected:
    TMessages messages;
};

TEST_F(InsPageNumDialogTest, InsPageNumKeepsItsSettingsAndStamps) {
    const std::string a = In("a.tif");
    WriteTiff(a, pxBilevel, {1, 1}, tcGroup4);
    TPageNumberSettings stored;
    stored.Pattern = "p. {P}, ok";
    stored.Size = "20";
    stored.Right = true;
    stored.Center = false;
    // The settings are saved before the dialog exists, so the values checked below can only have
    // come from what the dialog read back when it was built.
    SaveIpn(IpnValue(stored));

    const auto page = NumberedPage(pxBilevel, 1, 600, 400);
    TInsPageNumInput input;
    input.Files = {a};
    input.ListMode = lmFolder;
    input.SourceFolder = dir.File("in/");
    input.SaveFolder = OutFolder();
    input.Page = page.get();
    {
        // The dialog has its own scope, so it is closed and destroyed before the stored value is
        // read back after the block.
        TFInsPageNum dialog(input);
        dialog.show();
        const TPageNumberSettings shown = dialog.Settings();
        EXPECT_EQ(shown.Pattern, stored.Pattern);
        EXPECT_EQ(shown.Size, "20");
        EXPECT_TRUE(shown.Right);
        EXPECT_FALSE(shown.Center);
        EXPECT_FALSE(shown.FontName.empty());  // the stored "굴림체" is no font here: one that is

        dialog.Preview();
        const TDibGraphic& previewed = dialog.PreviewView()->Graphic();
        ASSERT_EQ(previewed.Width(), 600);
        // Counts the pixels darker than 128 in rows 200..399 of the 600 x 400 preview. More than
        // 20 shows the preview drew the number there and did not leave the page blank.
        int dark = 0;
        for (int y = 200; y < 400; ++y)
            for (int x = 0; x < 600; ++x) dark += Luminance(previewed.GetPixel(x, y)) < 128;
        EXPECT_GT(dark, 20);

        // A pattern without {P} is refused: the run shows one message and no output file appears.
        dialog.PatternEdit()->setText(QStringLiteral("no number"));
        dialog.Run();
        EXPECT_EQ(messages.Shown.size(), 1u);
        EXPECT_FALSE(fs::exists(dir.File("out/a.tif")));
        dialog.PatternEdit()->setText(QStringLiteral("- {P} -"));
        // The click goes through the real button. a.tif was written with two pages, so the stamped
        // output must hold both of them.
        QTest::mouseClick(dialog.RunButton(), Qt::LeftButton);
        EXPECT_EQ(ReadPages(dir.File("out/a.tif")).size(), 2u);
        dialog.close();
    }
    // The value left in "ipn" carries the last pattern typed and the Right flag stored at the
    // start. The dialog therefore saved its edit together with the settings it did not change.
    TPageNumberSettings reread;
    ParseIpn(LoadIpn().value_or(""), reread);
    EXPECT_EQ(reread.Pattern, "- {P} -");
    EXPECT_TRUE(reread.Right);
}

// The tool never stamps its own inputs: without a save folder, or with one that is gone, a run writes
// nothing and asks for a save folder; the scans stay byte for byte as they were.
TEST_F(InsPageNumDialogTest, WithoutASaveFolderNothingIsWritten) {
    LUMI_REQUIRE_CORPUS();
    const std::string scan = In("feyn.tif"), photo = In("photo.jpg");
    fs::copy_file(CorpusDir() / "scans/feyn.tif", scan);
    fs::copy_file(CorpusDir() / "scans/1555.007.jpg", photo);
    const std::string scanBefore = ReadAll(scan), photoBefore = ReadAll(photo);
    const auto page = NumberedPage(pxBilevel, 1, 600, 400);
    // Two cases: an empty save folder, and a folder under the test folder that was never created.
    for (const std::string& saveFolder : {std::string(), dir.File("removed/")}) {
        SCOPED_TRACE("save folder \"" + saveFolder + "\"");
        messages.Shown.clear();
        TInsPageNumInput input;
        input.Files = {scan, photo};
        input.ListMode = lmFiles;
        input.SourceFolder = dir.File("in/");
        input.SaveFolder = saveFolder;
        input.Page = page.get();
        TFInsPageNum dialog(input);
        dialog.show();
        // Both inputs are listed as single files with the source folder set, so only the missing
        // save folder can stop the run.
        QTest::mouseClick(dialog.RunButton(), Qt::LeftButton);
        EXPECT_EQ(messages.Shown, std::vector<std::string>{"저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요."});
        EXPECT_TRUE(ReadAll(scan) == scanBefore);
        EXPECT_TRUE(ReadAll(photo) == photoBefore);
        // Only the two copied inputs remain in "in": nothing stamped was written beside them.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("in")), fs::directory_iterator{}), 2);
        // The run does not create the missing save folder either.
        EXPECT_FALSE(fs::exists(dir.File("removed")));
        dialog.close();
    }
}

}  // namespace
}  // namespace lumi

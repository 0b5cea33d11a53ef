// cmdSave over the list model and two panes: the compression written (checked with tiffinfo), the move
// on, the page stored back into a multi-page output, and a failed write that touches nothing.

#include "corrector/Saving.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CorrectorTestSupport.h"
#include "FileSizeLimit.h"
#include "SaveRig.h"
#include "TestSupport.h"
#include "core/ExternalTool.h"
#include "image/Errors.h"
#include "image/Transforms.h"
#include "platform/BusyCursor.h"
#include "tests/TiffCompressionCases.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

class SaveTest : public ::testing::Test, protected test::TSaveRig {
protected:
    test::TTempDir dir;
    std::string out;

    void SetUp() override {
        out = dir.File("out") + "/";
        fs::create_directory(out);
        SourceFolder = dir.Path().string() + "/";
        SaveFolder = out;
        list.SetMode(lmFiles);
        right.OnBeforeSave = [this](TDibGraphic& image) { save.PrepareForSave(image); };
    }
    static std::string Compression(const std::string& path) {
        const auto info = test::RunTool({"tiffinfo", path});
        if (!info) return "";
        const auto at = info->find("Compression Scheme: ");
        return at == std::string::npos ? "" : info->substr(at + 20, info->find('\n', at) - at - 20);
    }
};

TEST_F(SaveTest, LeftPageIsWrittenWithTheChosenCompressionAndTheNextEntryLoads) {
    if (test::FindTool("tiffinfo").empty()) GTEST_SKIP() << "tiffinfo not installed";
    test::WriteTiff(dir.File("a.tif"), 1);
    test::WriteTiff(dir.File("b.tif"), 1);
    list.Add({dir.File("a.tif"), dir.File("b.tif")});
    nav.GoToFile(0);
    ASSERT_TRUE(right.IsEmpty());

    struct TCase {
        int setting;
        const char* scheme;
    };
    const TCase cases[] = {{30, "CCITT Group 4"}, {20, "CCITT Group 3"}, {70, "LZW"}, {50, "CCITT Group 4"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.setting);
        list.SetCurrent(0);
        nav.GoToFile(10);
        save.TiffCompression = c.setting;
        save.Run(left.Graphic(), false);
        EXPECT_EQ(Compression(out + "a.tif"), c.scheme);
        EXPECT_EQ(list.Current(), 1);
    }
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(SaveTest, FailedWriteLeavesTheFileAndStays) {
    SaveFolder = "";  // overwrite mode: the target is the source itself
    test::WriteTiff(dir.File("colour.tif"), 1, pxRgb24);
    test::WriteTiff(dir.File("next.tif"), 1);
    const std::string before = test::ReadAll(dir.File("colour.tif"));
    list.Add({dir.File("colour.tif"), dir.File("next.tif")});
    nav.GoToFile(0);
    save.TiffCompression = 30;  // Group 4, which a colour page cannot take: it keeps its own
    {
        test::TFileSizeLimit full(static_cast<rlim_t>(before.size() / 2));  // the disk fills during the write
        EXPECT_NE(test::MessageOf([&] { save.Run(right.Graphic(), true); }), "");
    }
    EXPECT_TRUE(test::ReadAll(dir.File("colour.tif")) == before);
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(TBusyCursor::Count(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 3);
}

TEST_F(SaveTest, MultiPageEntryIsRewrittenWithTheStoredPage) {
    test::WriteTiff(dir.File("three.tif"), 3);
    list.Add({dir.File("three.tif")});
    nav.GoToFile(0);
    nav.GoToFile(+1);
    ASSERT_EQ(left.PageIndex(), 2);
    const std::unique_ptr<TTiffGraphic> corrected = test::NumberedPage(7);
    save.Run(*corrected, false);  // a page corrected in the left pane
    EXPECT_EQ(left.PageIndex(), 3);
    EXPECT_EQ(right.PageIndex(), 3);

    TGraphicPane written;
    written.LoadFile(out + "three.tif");
    ASSERT_EQ(written.PageCount(), 3);
    const int expected[] = {1, 7, 3};
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(test::PageNumberOf(written.Page(i)), expected[i - 1]) << i;

    save.Run(right.Graphic(), true);  // the last page of the last entry: written, then the message
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"마지막 이미지입니다."});
    EXPECT_EQ(right.PageIndex(), 3);
}

// Saving page 1 of a TIFF, one page or many, turned by 180 degrees in the left pane (which gives it a
// new image's default compression) writes every page: under F = 10 each with the compression of the
// source's page, under a chosen one each page whose format takes it, the others as the source.
TEST_F(SaveTest, EachPageOfATiffKeepsOrTakesItsCompression) {
    if (test::FindTool("tiffinfo").empty()) GTEST_SKIP() << "tiffinfo not installed";
    const auto& cases = test::TiffCases();
    const auto nameOf = [](std::size_t i, int f) {
        return "case" + std::to_string(i) + "-" + std::to_string(f) + ".tif";
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (const int f : test::CompressionSettings()) {
            test::WriteTiffCase(dir.File(nameOf(i, f)), cases[i]);
            list.Add({dir.File(nameOf(i, f))});
        }
    int entry = 0;
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (const int f : test::CompressionSettings()) {
            SCOPED_TRACE(std::string(cases[i].What) + ", F = " + std::to_string(f));
            ASSERT_EQ(list.Path(entry), dir.File(nameOf(i, f)));
            list.SetCurrent(entry);
            nav.GoToFile(10);
            const bool multiPage = cases[i].Pages.size() > 1;
            ASSERT_EQ(left.PageCount(), multiPage ? static_cast<int>(cases[i].Pages.size()) : 0);
            TRotateTransform turn;
            turn.Angle = 180.0;
            turn.Apply(left.Graphic());
            save.TiffCompression = f;
            EXPECT_EQ(test::MessageOf([&] { save.Run(left.Graphic(), false); }), "");
            EXPECT_EQ(test::TiffCompressions(out + nameOf(i, f)), cases[i].Shown.at(f));
            if (multiPage)
                EXPECT_EQ(right.PageIndex(), 2) << "saved and moved on";
            else
                EXPECT_EQ(list.Current(), entry + 1) << "saved and moved on";
            ++entry;
        }
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(SaveTest, EmptyImageSavesNothing) {
    TDibGraphic empty;
    save.Run(empty, false);
    EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
}  // namespace lumi

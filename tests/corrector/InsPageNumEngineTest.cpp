// Page numbers: the "ipn" value, the pattern, the size and place of the number, and the run over files
// and pages with its outputs.

#include <gtest/gtest.h>

#include <filesystem>

#include "FileSizeLimit.h"
#include "PageToolFixtures.h"
#include "corrector/tools/InsPageNumEngine.h"
#include "corrector/tools/ToolRunError.h"
#include "corrector/tools/StampText.h"
#include "image/Canvas.h"
#include "shared/OutputPath.h"
#include "shared/Utils.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using namespace lumi::test;

// Draws the number N as a full box N x 3 pixels wide and 10 high, so pages can be read back.
class TBoxRenderer : public IStampRenderer {
public:
    // Reads the number from the first digit onward. "- 12 -" gives 12 and a 36 x 10 mask, and text
    // with no digit gives 1 and a 3 x 10 mask. A minus sign before the digits is not read. Every
    // coverage byte is 255, which makes a fully inked box.
    TTextMask Render(const TStampFont&, const std::string& text) const override {
        const auto digits = text.find_first_of("0123456789");
        const int n = digits == std::string::npos ? 1 : std::stoi(text.substr(digits));
        TTextMask mask;
        mask.Width = 3 * n;
        mask.Height = 10;
        mask.Coverage.assign(static_cast<std::size_t>(mask.Width) * mask.Height, 255);
        return mask;
    }
};

// The width of the dark run on the row of the box (rows 50..59 of a 64-row page at Y = 90 %, bottom).
int StampOf(const TDibGraphic& page) {
    // Reads the row 5 pixels above 90 % of the height: for 64 rows, 64 * 90 / 100 = 57, so row 52.
    // Dividing the dark count by 3 turns the box width back into the number, as long as the whole
    // box lies on the page.
    const int y = page.Height() * 90 / 100 - 5;
    int dark = 0;
    for (int x = 0; x < page.Width(); ++x) dark += Luminance(page.GetPixel(x, y)) < 128;
    return dark / 3;
}

// Returns one number per page, in page order, as read back from the file at path.
std::vector<int> StampsIn(const std::string& path) {
    std::vector<int> stamps;
    for (const auto& page : ReadPages(path)) stamps.push_back(StampOf(*page));
    return stamps;
}

TEST(InsPageNumSettingsTest, IpnValueRoundTrip) {
    const TPageNumberSettings defaults;
    // The default value lists every field in order, separated by commas. The pattern sits among
    // the fields, which is why the round trip below puts commas inside the pattern.
    EXPECT_EQ(IpnValue(defaults), "굴림체,10,U,U,U,U,U,D,U,U,D,50,90,- {P} -,1,1,0");

    TPageNumberSettings edited;
    edited.FontName = "NanumGothic";
    edited.Bold = edited.StrikeOut = edited.Right = edited.Top = true;
    edited.Center = edited.Bottom = false;
    edited.Pattern = "p. {P}, of 10, ok";  // commas in the pattern come back whole
    edited.First = "7";
    edited.Start = 1;
    TPageNumberSettings read;
    // Parsing the written value into a fresh object must give back every edited field.
    ParseIpn(IpnValue(edited), read);
    EXPECT_EQ(read, edited);

    TPageNumberSettings untouched = edited;
    // An empty value changes nothing: every field keeps its earlier value.
    ParseIpn("", untouched);
    EXPECT_EQ(untouched, edited);

    TPageNumberSettings odd;
    // Malformed fields: a lower-case "d", an "x" where a flag is expected, and "two" in the field
    // read as Start.
    ParseIpn("F,12,d,D,x,U,U,D,U,U,D,5,9,{P},1,2,two", odd);
    EXPECT_FALSE(odd.Bold);  // "D" exactly
    EXPECT_TRUE(odd.Italic);
    EXPECT_EQ(odd.Start, 0);  // not an integer

    // The value saved to "ipn" must come back from LoadIpn unchanged.
    SaveIpn(IpnValue(edited));
    ASSERT_TRUE(LoadIpn());
    EXPECT_EQ(*LoadIpn(), IpnValue(edited));
}

TEST(InsPageNumSettingsTest, PatternIsPlainText) {
    const struct {
        const char* pattern;
        long long number;
        const char* text;
    } cases[] = {
        {"- {P} -", 12, "- 12 -"},
        {"{P}/{P}", 3, "3/{P}"},
        {"100% {P}", 4, "100% 4"},
        {"%s %n %d {P}", 5, "%s %n %d 5"},
        {"쪽 {P}", -2, "쪽 -2"},
    };
    // Only the first {P} is replaced. A "%" and printf-style sequences stay as they are, and a
    // negative number keeps its sign.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(PageNumberText(c.pattern, c.number), c.text);
    }
    std::string shown;
    // The hook captures the message text instead of showing a box. The previous hook is put back
    // at the end so later tests are not affected.
    const auto previous = SetMsgBoxHook([&](const std::string& text, TMsgKind) {
        shown = text;
        return idOk;
    });
    EXPECT_TRUE(CheckPattern("a{P}"));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(CheckPattern("page"));
    EXPECT_EQ(shown, "표시문자열에는 {P} 이 반드시 포함되어야 {P} 이 페이지 숫자로 반영됩니다.");
    SetMsgBoxHook(previous);
}

TEST(InsPageNumGeometryTest, SizeAndPlace) {
    TPageNumberSettings s;
    // Size 10 on a 300 dpi preview: 10 x Trunc(300 / 30 + 0.5) = 100 points, 133 pixels at 96 dpi.
    EXPECT_EQ(StampFontOf(s, 300, 96).PixelHeight, 133);
    // A size that is not a number falls back to 16: 16 x 10 = 160 points, and 160 x 96 / 72 =
    // 213.3, truncated to 213.
    s.Size = "x";
    EXPECT_EQ(StampFontOf(s, 300, 96).PixelHeight, 213);  // 16 x 10 points
    // A resolution of 0 still gives a height of 1 pixel, never 0.
    EXPECT_EQ(StampFontOf(s, 0, 96).PixelHeight, 1);
    // A huge size is held to at most 4000 pixels, even at 1200 dpi.
    s.Size = "99999";
    EXPECT_LE(StampFontOf(s, 1200, 96).PixelHeight, 4000);

    // The page is 2480 x 3508 and the mask is 200 x 133. The point is X % and Y % of the page,
    // truncated: 50 % gives x 1240, and 90 % gives y 3157.2, so 3157. Center puts the box half its
    // width left of x, Left starts it at x, and Right ends it there (10 %: 248 - 200 = 48). Top
    // starts the box at y (5 %: 175) and Bottom ends it at y.
    const struct {
        const char* what;
        TStampPlacement placement;
        TRect box;
    } cases[] = {
        {"centred, above the point", {50, 90, THorzAlign::Center, TVertAlign::Bottom}, {1240 - 100, 3157 - 133, 1340, 3157}},
        {"right of the point's left", {50, 90, THorzAlign::Left, TVertAlign::Top}, {1240, 3157, 1440, 3290}},
        {"left of the point", {10, 5, THorzAlign::Right, TVertAlign::Top}, {48, 175, 248, 308}},
        {"odd width centres on Trunc(W / 2)", {50, 50, THorzAlign::Center, TVertAlign::Top}, {1240 - 100, 1754, 1340, 1887}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the odd case uses width 201. Its left edge is 1240 - Trunc(201 / 2) = 1140, so the
        // right edge moves one pixel, to 1341.
        const int width = std::string(c.what).starts_with("odd") ? 201 : 200;
        TRect expected = c.box;
        if (width == 201) expected.Right += 1;
        EXPECT_EQ(StampRect(2480, 3508, width, 133, c.placement), expected);
    }
}

// Uses the Qt renderer with a real font. Every dark pixel must fall inside the box StampRect gives
// for the mask's own size, and more than 50 must be there. So the ink neither spills past the box
// nor goes missing.
TEST(InsPageNumGeometryTest, RealFontInkStaysInItsBox) {
    TTiffGraphic page;
    page.NewImage(600, 400, pxBilevel, nullptr, 300, 300);
    page.Fill(kWhite);
    const TQtStampRenderer renderer;
    TStampFont font;
    font.Name = "NanumGothic";
    font.PixelHeight = 40;
    const TStampPlacement placement{50, 90, THorzAlign::Center, TVertAlign::Bottom};
    const TTextMask mask = renderer.Render(font, "- 12 -");
    ASSERT_GT(mask.Width, 20);
    const TRect box = StampRect(600, 400, mask.Width, mask.Height, placement);
    DrawPageNumber(page, "- 12 -", font, placement, renderer);
    int inside = 0, outside = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) {
            if (Luminance(page.GetPixel(x, y)) >= 128) continue;
            const bool in = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

// Each Run builds a fresh engine over the shared progress counter and the box renderer, so the
// stamped numbers can be read back with StampsIn.
class InsPageNumRunTest : public ::testing::Test, protected TToolFolders {
protected:
    TCountingProgress progress;
    TBoxRenderer renderer;
    TStampJob job;

    // The placement is centred at 50 %, 90 % and bottom-aligned, so the row that StampOf reads
    // crosses every box.
    void SetUp() override { job.Placement = {50, 90, THorzAlign::Center, TVertAlign::Bottom}; }
    // Sets the save folder, source folder and list mode together. The save folder is created first
    // and given a trailing slash.
    void SaveTo(const std::string& folder, int listMode) {
        fs::create_directories(dir.File(folder));
        job.SaveFolder = dir.File(folder) + "/";
        job.SourceFolder = dir.File("in/");
        job.ListMode = listMode;
    }
    std::string Out(const std::string& name) { return dir.File("out/" + name); }
    TStampResult Run() { return TStampEngine(progress, renderer).Run(job); }
};

// Numbering runs on across files: three TIFF pages, one JPEG page and two PDF pages take 1 to 6.
// NextNumber is the number after the last, and progress counts pages, not files.
TEST_F(InsPageNumRunTest, NumbersRunOnAcrossFilesAndPages) {
    const std::string a = In("a.tif"), b = In("b.jpg"), c = In("c.pdf");
    WriteTiff(a, pxBilevel, {1, 1, 1}, tcGroup4);
    WriteJpeg(b, 1);
    WritePdf(c, pxGray256, {1, 1});
    job.Files = {a, b, c};
    SaveTo("out", lmFolder);
    job.Save.JpegQuality = 90;
    const auto result = Run();
    EXPECT_EQ(result.Written, (std::vector<std::string>{Out("a.tif"), Out("b.jpg"), Out("c.pdf")}));
    EXPECT_EQ(StampsIn(Out("a.tif")), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(StampsIn(Out("b.jpg")), std::vector<int>{4});
    EXPECT_EQ(StampsIn(Out("c.pdf")), (std::vector<int>{5, 6}));
    EXPECT_EQ(result.NextNumber, 7);
    EXPECT_EQ(progress.Maximum, 6);
    EXPECT_EQ(progress.Position, 6);
    // The JPEG quality is checked in the written file only where ImageMagick's identify is
    // available to read it.
    if (!HaveTools({"identify"})) GTEST_SKIP() << "ImageMagick identify not installed";
    EXPECT_EQ(RunTool({"identify", "-format", "%Q", Out("b.jpg")}).value_or(""), "90");
}

TEST_F(InsPageNumRunTest, StartAtTheCurrentEntryWithAStep) {
    std::vector<std::string> files;
    for (const char* name : {"1.tif", "2.tif", "3.tif", "4.tif", "5.tif"}) {
        files.push_back(In(name));
        WriteTiff(files.back(), pxBilevel, {1}, tcGroup4);
    }
    job.Files = files;
    // StartEntry 2 begins at the third file, so 1.tif and 2.tif get no output. Step 2 numbers the
    // three pages 1, 3 and 5.
    job.StartEntry = 2;
    job.Step = 2;
    SaveTo("out", lmFolder);
    const auto result = Run();
    ASSERT_EQ(result.Written.size(), 3u);
    EXPECT_FALSE(fs::exists(Out("2.tif")));
    EXPECT_EQ(StampsIn(Out("3.tif")), std::vector<int>{1});
    EXPECT_EQ(StampsIn(Out("4.tif")), std::vector<int>{3});
    EXPECT_EQ(StampsIn(Out("5.tif")), std::vector<int>{5});
}

// One TIFF holds three pages: bilevel Group 4, grey Deflate and bilevel LZW. With 10, each page
// keeps its own compression. With 70, every page comes out LZW. With 30, the bilevel pages take
// Group 4 and the grey page keeps its own.
TEST_F(InsPageNumRunTest, EachTiffPageTakesTheChosenOrItsOwnCompression) {
    if (!HaveTools({"tiffinfo"})) GTEST_SKIP() << "tiffinfo not installed";
    const std::string mixed = In("mixed.tif");
    auto p1 = NumberedPage(pxBilevel, 1), p2 = NumberedPage(pxGray256, 1), p3 = NumberedPage(pxBilevel, 1);
    p1->SetCompression(tcGroup4);
    p2->SetCompression(tcZLib);
    p3->SetCompression(tcLzw);
    WriteTiff(mixed, {p1.get(), p2.get(), p3.get()});
    job.Files = {mixed};
    SaveTo("out", lmFolder);
    job.Save.TiffCompression = 10;  // as the source
    Run();
    EXPECT_EQ(TiffCompressions(Out("mixed.tif")), (std::vector<std::string>{"CCITT Group 4", "Deflate", "LZW"}));
    fs::remove(Out("mixed.tif"));
    job.Save.TiffCompression = 70;
    Run();
    EXPECT_EQ(TiffCompressions(Out("mixed.tif")), (std::vector<std::string>{"LZW", "LZW", "LZW"}));
    // Group 4 where the page can take it; the grey page keeps its own (as read from the output).
    job.Save.TiffCompression = 30;
    Run();
    EXPECT_EQ(TiffCompressions(Out("mixed.tif")), (std::vector<std::string>{"CCITT Group 4", "LZW", "CCITT Group 4"}));
}

// In folder mode each output keeps its path below the source folder. The two p.tif files therefore
// go to out/x and out/y, numbered 1 and 2, and neither is stamped twice.
TEST_F(InsPageNumRunTest, OutputsKeepSubFoldersAndNeverStampAnotherEntrysOutput) {
    const std::string x = In("x/p.tif"), y = In("y/p.tif");
    WriteTiff(x, pxBilevel, {1}, tcGroup4);
    WriteTiff(y, pxBilevel, {1}, tcGroup4);
    job.Files = {x, y};
    SaveTo("out", lmFolder);
    fs::create_directories(Out("x"));
    fs::create_directories(Out("y"));
    Run();
    EXPECT_EQ(StampsIn(Out("x/p.tif")), std::vector<int>{1});
    EXPECT_EQ(StampsIn(Out("y/p.tif")), std::vector<int>{2});

    // Single files of the same name share one output: the second is left out and reported.
    fs::remove_all(dir.File("out"));
    SaveTo("out", lmFiles);
    const auto result = Run();
    EXPECT_EQ(result.Skipped, std::vector<std::string>{y});
    EXPECT_EQ(StampsIn(Out("p.tif")), std::vector<int>{1});
}

TEST_F(InsPageNumRunTest, NeverWritesOverItsInputs) {
    const std::string a = In("a.tif"), b = In("b.tif");
    WriteTiff(a, pxBilevel, {1}, tcGroup4);
    WriteTiff(b, pxBilevel, {1}, tcGroup4);
    const std::string before = ReadAll(a);
    job.Files = {a, b};

    // Overwrite mode: no run at all.
    EXPECT_THROW(Run(), std::logic_error);
    // A save folder that does not exist is refused the same way, before any file is touched.
    job.SaveFolder = dir.File("gone/");
    EXPECT_THROW(Run(), std::logic_error);
    EXPECT_EQ(ReadAll(a), before);

    // A save folder whose rule keeps the input path (no list source): every entry is left out.
    SaveTo("out", lmNone);
    const auto result = Run();
    EXPECT_EQ(result.Skipped, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(result.Written.empty());
    EXPECT_EQ(ReadAll(a), before);

    // The save folder is the source folder: the same.
    job.SaveFolder = dir.File("in/");
    job.ListMode = lmFiles;
    EXPECT_EQ(Run().Skipped, (std::vector<std::string>{a, b}));
    EXPECT_EQ(ReadAll(a), before);
}

TEST_F(InsPageNumRunTest, AFailedSaveLeavesTheEarlierOutput) {
    const std::string grey = In("g.tif");
    WriteTiff(grey, pxGray256, {1}, tcLzw);
    job.Files = {grey};
    SaveTo("out", lmFolder);
    // An earlier two-page output already sits where the run will write.
    WriteTiff(Out("g.tif"), pxGray256, {2}, tcLzw);
    const std::string before = ReadAll(Out("g.tif"));
    {
        test::TFileSizeLimit full(static_cast<rlim_t>(before.size() / 2));  // the disk fills during the write
        EXPECT_THROW(Run(), EToolRunError);
    }
    // The failed run leaves the earlier output byte for byte, and no other file is left in "out".
    EXPECT_EQ(ReadAll(Out("g.tif")), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("out")), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace lumi

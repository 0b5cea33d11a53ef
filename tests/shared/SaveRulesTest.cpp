// Save rules: compression and quality from the settings, the resolution floor, and writing a single
// page or a multi-page file so that a failed write never costs the file that was there.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "image/Errors.h"
#include "image/JpegGraphic.h"
#include "image/PdfGraphic.h"
#include "image/TiffGraphic.h"
#include "image/Transforms.h"
#include "shared/SaveRules.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using enum TCompressionRule;

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts the entries in a folder. The save tests use it to see that no temporary file is left
// beside the output.
std::size_t FilesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

// A page whose rows carry its number, so pages can be told apart after a round trip.
std::unique_ptr<TTiffGraphic> Page(TImageFormat format, int number, int width = 64, int height = 48) {
    // Each page is at 200 dpi. Byte x of row y is (x * 7 + y + number * 31) & 0xFF, so byte 0 of
    // row 0 is 31 on page 1 and 62 on page 2.
    auto page = std::make_unique<TTiffGraphic>();
    page->NewImage(width, height, format, nullptr, 200, 200);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = page->ScanLine(y);
        for (int x = 0; x < page->BytesPerScanLine(); ++x) row[x] = static_cast<std::uint8_t>((x * 7 + y + number * 31) & 0xFF);
    }
    return page;
}

// Compares only the bytes the pixels use, (Width * BitCount + 7) / 8 per row, so row padding never
// counts. A bilevel row of 64 pixels compares 8 bytes.
bool SamePixels(const TDibGraphic& a, const TDibGraphic& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.ImageFormat() != b.ImageFormat()) return false;
    const int bytes = (a.Width() * a.BitCount() + 7) / 8;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(bytes)) != 0) return false;
    return true;
}

// Builds save settings from a compression number, a rule and an optional source page. Everything
// else keeps TSaveSettings' defaults.
TSaveSettings Settings(int f, TCompressionRule rule, const TDibGraphic* source = nullptr) {
    TSaveSettings s;
    s.TiffCompression = f;
    s.Rule = rule;
    s.SourcePage = source;
    return s;
}

TEST(SaveRulesTest, CompressionOfTheSetting) {
    struct TCase {
        int Setting;
        std::optional<TTiffCompression> Exact;
        std::optional<TTiffCompression> Decade;
    } cases[] = {
        {10, std::nullopt, std::nullopt}, {20, tcGroup3_2D, tcGroup3_2D}, {30, tcGroup4, tcGroup4},
        {40, tcZLib, tcZLib},             {50, tcJpeg, tcJpeg},           {60, tcPackbits, tcPackbits},
        {70, tcLzw, tcLzw},               {25, std::nullopt, tcGroup3_2D}, {79, std::nullopt, tcLzw},
        {80, std::nullopt, std::nullopt}, {0, std::nullopt, std::nullopt}, {-20, std::nullopt, std::nullopt},
    };
    // Under the exact rule only 20 to 70 in steps of ten name a compression. Under the decade rule
    // any number in those decades does, so 25 gives Group 3 2-D and 79 gives LZW. 10, 80, 0 and
    // negatives give none under either rule.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Setting);
        EXPECT_EQ(TiffCompressionOfSetting(c.Setting, crExact), c.Exact);
        EXPECT_EQ(TiffCompressionOfSetting(c.Setting, crDecade), c.Decade);
    }
    TEnvSettings env;
    env.TiffCompression = 40;
    env.JpegQuality = 90;
    // SaveSettingsOf copies the compression number and JPEG quality from the program settings and
    // records the rule.
    const TSaveSettings s = SaveSettingsOf(env, crDecade);
    EXPECT_EQ(s.TiffCompression, 40);
    EXPECT_EQ(s.JpegQuality, 90);
    EXPECT_EQ(s.Rule, crDecade);
}

TEST(SaveRulesTest, PreparingATiffPage) {
    auto bw = Page(pxBilevel, 1);
    // 20 names Group 3 2-D, which a bilevel page accepts.
    PrepareImageForSave(*bw, Settings(20, crExact));
    EXPECT_EQ(bw->Compression(), tcGroup3_2D);

    // A compression the page's format refuses leaves it its own, in both programs.
    bw->SetCompression(tcGroup4);
    // JPEG cannot hold a bilevel page, so the page keeps Group 4 under both rules, and preparing
    // does not throw.
    for (const TCompressionRule rule : {crExact, crDecade}) {
        EXPECT_NO_THROW(PrepareImageForSave(*bw, Settings(50, rule)));
        EXPECT_EQ(bw->Compression(), tcGroup4);
    }
    auto grey = Page(pxGray256, 1);
    PrepareImageForSave(*grey, Settings(50, crExact));
    EXPECT_EQ(grey->Compression(), tcJpeg);
    // Group 4 cannot hold grey, so the grey page keeps the JPEG it had.
    EXPECT_NO_THROW(PrepareImageForSave(*grey, Settings(30, crDecade)));
    EXPECT_EQ(grey->Compression(), tcJpeg);

    // "As the source" and a refused choice: the source page's compression where the format takes it.
    auto source = Page(pxBilevel, 2);
    source->SetCompression(tcLzw);
    // With an LZW source page: 10 means as the source and gives LZW. 15 names nothing under the
    // exact rule and also falls back to the source. 30 names Group 4, which fits the bilevel page
    // and wins over the source.
    for (const int f : {10, 15, 30}) {
        bw->SetCompression(tcPackbits);
        PrepareImageForSave(*bw, Settings(f, crExact, source.get()));
        EXPECT_EQ(bw->Compression(), f == 30 ? tcGroup4 : tcLzw) << f;
    }
    bw->SetCompression(tcPackbits);
    // Under the decade rule with setting 10 and no source page, preparing leaves the page's
    // PackBits alone.
    PrepareImageForSave(*bw, Settings(10, crDecade));  // no source page, never read: unchanged
    EXPECT_EQ(bw->Compression(), tcPackbits);
}

// A one-page file turned by a step keeps the compression it was read with where the setting gives
// none the page can take, though the turn gave the page a new image's default.
TEST(SaveRulesTest, TurnedPageKeepsTheCompressionItWasReadWith) {
    // Each case writes and reads a file, so the page carries the compression it was read with.
    test::TTempDir dir;
    struct TCase {
        TImageFormat Format;
        TTiffCompression Read;
        int Setting;
        TTiffCompression Written;
    } cases[] = {
        {pxGray256, tcLzw, 10, tcLzw},   {pxGray256, tcLzw, 30, tcLzw},   {pxGray256, tcLzw, 40, tcZLib},
        {pxRgb24, tcJpeg, 10, tcJpeg},   {pxRgb24, tcJpeg, 20, tcJpeg},   {pxRgb24, tcJpeg, 60, tcPackbits},
        {pxBilevel, tcLzw, 10, tcLzw},   {pxBilevel, tcLzw, 50, tcLzw},   {pxColor256, tcZLib, 30, tcZLib},
    };
    // Where the setting names a compression the format accepts, that one is written: 40 gives ZLib
    // for grey, 60 gives PackBits for colour. Otherwise the compression read from the file comes
    // back; grey with 30 keeps LZW, since Group 4 cannot hold grey.
    for (const TCase& c : cases) {
        for (const TCompressionRule rule : {crExact, crDecade}) {
            SCOPED_TRACE(std::string(ImageFormatName(c.Format)) + ", F = " + std::to_string(c.Setting) +
                         (rule == crExact ? ", Lumidoc" : ", Lumirun"));
            auto written = Page(c.Format, 1);
            written->SetCompression(c.Read);
            written->SaveToFile(dir.File("in.tif"));
            TTiffGraphic page;
            page.LoadFromFile(dir.File("in.tif"));
            TRotateTransform turn;
            turn.Angle = 180.0;
            turn.Apply(page);
            // The premise must hold: if the turn had kept the compression, the cases would prove
            // nothing.
            ASSERT_NE(page.Compression(), c.Read) << "the turn rebuilt the page";
            // Lumirun prepares the page itself; Lumidoc a copy, by its left pane's page.
            std::unique_ptr<TTiffGraphic> copy = Page(c.Format, 2);
            // Under the decade rule the turned page itself is prepared with no source. Under the
            // exact rule another page is prepared with the turned page as its source. Either way
            // the expected value is the compression read from the file, not the turned page's
            // current one, so the page must keep it apart from its current compression.
            TTiffGraphic& target = rule == crDecade ? page : *copy;
            PrepareImageForSave(target, Settings(c.Setting, rule, rule == crExact ? &page : nullptr));
            EXPECT_EQ(target.Compression(), c.Written);
        }
    }
}

TEST(SaveRulesTest, ResolutionFloorIs72PerAxis) {
    auto page = Page(pxBilevel, 1);
    // Each axis is raised alone: 50 becomes 72 while 300 stays.
    page->SetXDpi(50);
    page->SetYDpi(300);
    RaiseResolutionFloor(*page);
    EXPECT_EQ(page->XDpi(), 72);
    EXPECT_EQ(page->YDpi(), 300);
    page->SetYDpi(71);
    RaiseResolutionFloor(*page);
    EXPECT_EQ(page->XDpi(), 72);
    EXPECT_EQ(page->YDpi(), 72);
}

TEST(SaveRulesTest, SingleTiffPageWithTheChosenCompression) {
    test::TTempDir dir;
    const std::string path = dir.File("p1.tif");
    auto page = Page(pxBilevel, 1);
    // The page is written straight to path. Exactly one file in the folder afterwards means no
    // temporary file was left.
    SaveSingleImage(*page, path, Settings(20, crExact));

    TTiffGraphic back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Compression(), tcGroup3_2D);
    EXPECT_TRUE(SamePixels(back, *page));
    EXPECT_EQ(FilesIn(dir.Path()), 1u);

    // A plain image is written through a TIFF copy.
    TDibGraphic plain;
    plain.NewImage(10, 10, pxGray256, nullptr, 100, 100);
    SaveSingleImage(plain, path, Settings(70, crExact));
    back.LoadFromFile(path);
    EXPECT_EQ(back.Compression(), tcLzw);
    EXPECT_EQ(back.ImageFormat(), pxGray256);

    // tiffinfo checks the compression actually written into the file. The skip comes after the
    // checks above, so those still count when it is missing.
    if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "tiffinfo not installed";
    SaveSingleImage(*page, path, Settings(20, crExact));
    const std::string info = dir.File("info.txt");
    ASSERT_EQ(std::system(("tiffinfo '" + path + "' > '" + info + "' 2>&1").c_str()), 0);
    const std::string text = ReadAll(info);
    EXPECT_NE(text.find("CCITT Group 3"), std::string::npos) << text;
    EXPECT_NE(text.find("2-d encoding"), std::string::npos) << text;
}

TEST(SaveRulesTest, MultiPageTiffKeepsPageOrderAndEditedPage) {
    test::TTempDir dir;
    const std::string path = dir.File("three.tif");
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    pages.push_back(Page(pxBilevel, 1));
    pages.push_back(Page(pxGray256, 2));
    pages.push_back(Page(pxRgb24, 3));
    // The page callback takes indexes from 0, while GetFrame below counts frames from 1.
    SaveTiffPages(3, [&](int i) -> TDibGraphic& { return *pages[i]; }, path, Settings(10, crExact));

    // Loaded with all its frames, page 2 edited and the whole file written again.
    TTiffGraphic file;
    file.SetLoadAllFrames(true);
    file.LoadFromFile(path);
    ASSERT_EQ(file.GetFrameCount(), 3);
    auto edited = Page(pxGray256, 9);
    file.GetFrame(2).Assign(edited.get());
    // Setting 40 under the decade rule names ZLib, which all three formats accept, so every frame
    // is written in ZLib.
    SaveAllPages(file, path, Settings(40, crDecade));

    TTiffGraphic back;
    back.SetLoadAllFrames(true);
    back.LoadFromFile(path);
    ASSERT_EQ(back.GetFrameCount(), 3);
    EXPECT_TRUE(SamePixels(back.GetFrame(1), *pages[0]));
    EXPECT_TRUE(SamePixels(back.GetFrame(2), *edited));
    EXPECT_TRUE(SamePixels(back.GetFrame(3), *pages[2]));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(static_cast<TTiffGraphic&>(back.GetFrame(i)).Compression(), tcZLib);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// A page of a multi-page TIFF never makes the save fail for its compression: a chosen one it cannot
// take, or a source page's one of another format, leaves it its own.
TEST(SaveRulesTest, MultiPagePagesKeepTheirOwnWhereTheSettingCannotApply) {
    test::TTempDir dir;
    const std::string path = dir.File("mixed.tif");
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    pages.push_back(Page(pxBilevel, 1));
    pages.push_back(Page(pxGray256, 2));
    pages[1]->SetCompression(tcLzw);
    const TPageAccess page = [&](int i) -> TDibGraphic& { return *pages[i]; };
    const auto compressions = [&] {
        TTiffGraphic back;
        back.SetLoadAllFrames(true);
        back.LoadFromFile(path);
        std::vector<TTiffCompression> result;
        for (int k = 1; k <= back.GetFrameCount(); ++k)
            result.push_back(static_cast<TTiffGraphic&>(back.GetFrame(k)).Compression());
        return result;
    };
    // Group 4 fits the bilevel first page. The grey second page cannot take it and keeps its LZW.
    SaveTiffPages(2, page, path, Settings(30, crExact));
    EXPECT_EQ(compressions(), (std::vector<TTiffCompression>{tcGroup4, tcLzw}));
    SaveTiffPages(2, page, path, Settings(50, crDecade));  // Lumirun's JPEG: not on black and white
    EXPECT_EQ(compressions(), (std::vector<TTiffCompression>{tcGroup4, tcJpeg}));
    // Saving leaves the caller's page pixels as they were built.
    EXPECT_TRUE(SamePixels(*pages[0], *Page(pxBilevel, 1)));

    // "As the source": each page takes its source page's compression where its format allows it.
    std::vector<std::unique_ptr<TTiffGraphic>> sources;
    sources.push_back(Page(pxBilevel, 1));
    sources.push_back(Page(pxBilevel, 2));
    sources[0]->SetCompression(tcLzw);
    // Page 2's source is bilevel Group 3 2-D, which a grey page cannot take, so page 2 keeps its
    // own PackBits. SourcePages gives each page its own source page, beside the single SourcePage.
    sources[1]->SetCompression(tcGroup3_2D);  // page 2 has turned grey since
    TSaveSettings asSource = Settings(10, crExact, sources[1].get());
    asSource.SourcePages = [&](int i) -> const TDibGraphic* { return i < 2 ? sources[i].get() : nullptr; };
    pages[1]->SetCompression(tcPackbits);
    SaveTiffPages(2, page, path, asSource);
    // Page 1 takes LZW from its source, while page 2 keeps PackBits.
    EXPECT_EQ(compressions(), (std::vector<TTiffCompression>{tcLzw, tcPackbits}));

    // A corrected page stored back into its frame: the frame keeps its compression where it can.
    TTiffGraphic frame;
    frame.NewImage(8, 8, pxBilevel, nullptr, 200, 200);
    frame.SetCompression(tcLzw);
    // StorePage copies the corrected page's pixels into the frame. A bilevel page into a bilevel
    // frame keeps the frame's LZW.
    StorePage(frame, *Page(pxBilevel, 3));
    EXPECT_EQ(frame.Compression(), tcLzw);
    EXPECT_TRUE(SamePixels(frame, *Page(pxBilevel, 3)));
    frame.SetCompression(tcGroup4);
    StorePage(frame, *Page(pxRgb24, 3));
    EXPECT_EQ(frame.Compression(), tcPackbits);  // Group 4 cannot hold colour: a new image's default
}

TEST(SaveRulesTest, MultiPageOutputStartsAsACopyOfTheSource) {
    test::TTempDir dir;
    const std::string input = dir.File("in.tif");
    const std::string output = dir.File("out.tif");
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    for (int i = 1; i <= 3; ++i) pages.push_back(Page(pxBilevel, i));
    const TPageAccess source = [&](int i) -> TDibGraphic& { return *pages[i]; };
    SaveTiffPages(3, source, input, Settings(10, crExact));

    // An output that is the input itself is never prepared, and the call returns false.
    EXPECT_FALSE(PrepareMultiPageOutput(input, input));
    // A missing output is made as a byte-for-byte copy of the input, and the call returns true.
    EXPECT_TRUE(PrepareMultiPageOutput(input, output));
    EXPECT_EQ(ReadAll(output), ReadAll(input));
    // An output with the input's page count is left as it is, so edits already saved there survive
    // the next preparation.
    EXPECT_FALSE(PrepareMultiPageOutput(input, output));  // same page count: kept

    // Page 2 edited and saved: pages 1 and 3 as copied, page 2 as edited.
    TTiffGraphic right;
    right.SetLoadAllFrames(true);
    right.LoadFromFile(output);
    auto edited = Page(pxBilevel, 8);
    right.GetFrame(2).Assign(edited.get());
    SaveAllPages(right, output, Settings(10, crExact));
    TTiffGraphic back;
    back.SetLoadAllFrames(true);
    back.LoadFromFile(output);
    ASSERT_EQ(back.GetFrameCount(), 3);
    EXPECT_TRUE(SamePixels(back.GetFrame(1), *pages[0]));
    EXPECT_TRUE(SamePixels(back.GetFrame(2), *edited));
    EXPECT_TRUE(SamePixels(back.GetFrame(3), *pages[2]));
    EXPECT_FALSE(PrepareMultiPageOutput(input, output));  // edited, same count: kept

    // Another page count, or a damaged output: copied again.
    SaveTiffPages(2, source, output, Settings(10, crExact));
    EXPECT_TRUE(PrepareMultiPageOutput(input, output));
    EXPECT_EQ(ReadAll(output), ReadAll(input));
    // An output that cannot be read as a TIFF is also copied again.
    std::ofstream(output, std::ios::trunc) << "not a TIFF";
    EXPECT_TRUE(PrepareMultiPageOutput(input, output));
    EXPECT_EQ(ReadAll(output), ReadAll(input));
    // Only the input and the output remain; no temporary file was left.
    EXPECT_EQ(FilesIn(dir.Path()), 2u);
}

// command -v succeeds only when the tool is found on the shell's path.
bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// Standard output of a reference tool.
std::string RunTool(const std::string& command, const test::TTempDir& dir) {
    const std::string out = dir.File("tool-output.txt");
    // A failing command returns "(failed) " and its output, so a comparison against expected text
    // fails and shows the tool's message.
    if (std::system((command + " > '" + out + "' 2>&1").c_str()) != 0) return "(failed) " + ReadAll(out);
    return ReadAll(out);
}

TEST(SaveRulesTest, JpegTakesTheQualitySetting) {
    TJpegGraphic jpeg;
    // The quality is clamped to 1 through 100: 0 and -5 become 1, and 300 becomes 100.
    for (auto [setting, expected] : {std::pair{90, 90}, {1, 1}, {100, 100}, {0, 1}, {300, 100}, {-5, 1}}) {
        TSaveSettings s;
        s.JpegQuality = setting;
        PrepareImageForSave(jpeg, s);
        EXPECT_EQ(jpeg.Quality, expected) << setting;
    }

    test::TTempDir dir;
    auto page = Page(pxGray256, 1, 200, 150);
    TSaveSettings s;
    s.JpegQuality = 90;
    SaveSingleImage(*page, dir.File("q90.jpg"), s);  // a TIFF page written through a JPEG copy
    s.JpegQuality = 20;
    SaveSingleImage(*page, dir.File("q20.jpg"), s);
    // The same image at quality 20 must give a smaller file than at 90.
    EXPECT_GT(fs::file_size(dir.File("q90.jpg")), fs::file_size(dir.File("q20.jpg")));
    TJpegGraphic back;
    back.LoadFromFile(dir.File("q90.jpg"));
    EXPECT_EQ(back.Width(), 200);

    if (!HaveTool("identify")) GTEST_SKIP() << "ImageMagick identify not installed";
    // identify's %Q prints the quality estimated from the file's quantisation tables.
    EXPECT_EQ(RunTool("identify -format %Q '" + dir.File("q90.jpg") + "'", dir), "90");
    EXPECT_EQ(RunTool("identify -format %Q '" + dir.File("q20.jpg") + "'", dir), "20");
}

TEST(SaveRulesTest, LowJpegResolutionTakesTheExifOne) {
    if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
    test::TTempDir dir;
    const std::string path = dir.File("scan.jpg");
    TJpegGraphic source;
    // The file is written at 72 dpi, then exiftool stores an EXIF resolution of 300 in it.
    source.NewImage(40, 30, pxGray256, nullptr, 72, 72);
    source.SaveToFile(path);
    ASSERT_EQ(RunTool("exiftool -q -overwrite_original -EXIF:XResolution=300 -EXIF:YResolution=300 "
                  "-EXIF:ResolutionUnit=inches '" + path + "'", dir), "");

    struct TCase {
        std::uint16_t X, Y, ExpectedX, ExpectedY;
    } cases[] = {{72, 72, 300, 300}, {150, 96, 300, 300}, {150, 150, 150, 150}, {400, 50, 400, 300}};
    // The axes are not judged apart. 150 is kept beside 150 but raised to 300 beside 96. 400,
    // above the EXIF 300, stays beside a 50 that is raised.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "x" + std::to_string(c.Y));
        TJpegGraphic image;
        image.LoadFromFile(path);
        image.SetXDpi(c.X);
        image.SetYDpi(c.Y);
        ApplyExifResolution(image, path);
        EXPECT_EQ(image.XDpi(), c.ExpectedX);
        EXPECT_EQ(image.YDpi(), c.ExpectedY);
    }
    // Not a JPEG image: left alone.
    auto tiff = Page(pxGray256, 1);
    tiff->SetXDpi(72);
    // Only a JPEG image takes the EXIF resolution. A TIFF page given the same path stays at 72.
    ApplyExifResolution(*tiff, path);
    EXPECT_EQ(tiff->XDpi(), 72);
}

TEST(SaveRulesTest, MultiPagePdfIsWrittenAtOnce) {
    test::TTempDir dir;
    const std::string path = dir.File("two.pdf");
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    pages.push_back(Page(pxBilevel, 1));
    pages.push_back(Page(pxBilevel, 2));
    // SavePdfPages takes no save settings; the pages are written as they are.
    SavePdfPages(2, [&](int i) -> TDibGraphic& { return *pages[i]; }, path);

    TPdfGraphic file;
    file.SetLoadAllFrames(true);
    file.LoadFromFile(path);
    ASSERT_EQ(file.GetFrameCount(), 2);
    auto edited = Page(pxBilevel, 7);
    file.GetFrame(2).Assign(edited.get());
    // The whole PDF is rewritten with page 2 edited. The bilevel pixels must survive the round
    // trip.
    SaveAllPages(file, path, Settings(30, crDecade));

    TPdfGraphic back;
    back.SetLoadAllFrames(true);
    back.LoadFromFile(path);
    ASSERT_EQ(back.GetFrameCount(), 2);
    EXPECT_TRUE(SamePixels(back.GetFrame(1), *pages[0]));
    EXPECT_TRUE(SamePixels(back.GetFrame(2), *edited));
    EXPECT_EQ(FilesIn(dir.Path()), 1u);

    // Frames of another class go to a PDF name through PDF pages as well.
    TTiffGraphic tiff;
    SaveTiffPages(2, [&](int i) -> TDibGraphic& { return *pages[i]; }, dir.File("two.tif"), Settings(10, crExact));
    tiff.SetLoadAllFrames(true);
    tiff.LoadFromFile(dir.File("two.tif"));
    // Frames loaded from a TIFF and saved to a .pdf name come out as a PDF with the same page
    // count.
    SaveAllPages(tiff, dir.File("from-tiff.pdf"), Settings(10, crExact));
    back.LoadFromFile(dir.File("from-tiff.pdf"));
    EXPECT_EQ(back.GetFrameCount(), 2);

    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    const std::string check = RunTool("qpdf --check '" + path + "'", dir);
    // The check passes only when qpdf reports no syntax or stream errors.
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
}

// The file that was there before a failed save.
class FailedSaveTest : public ::testing::Test {
protected:
    // Each test starts with out.tif holding one bilevel page. ExpectOriginalKept then demands the
    // same bytes, and that out.tif is the only file in the folder.
    void SetUp() override {
        path_ = dir_.File("out.tif");
        Page(pxBilevel, 5)->SaveToFile(path_);
        original_ = ReadAll(path_);
        ASSERT_FALSE(original_.empty());
    }
    void ExpectOriginalKept() {
        EXPECT_EQ(ReadAll(path_), original_);
        EXPECT_EQ(FilesIn(dir_.Path()), 1u) << "a temporary file was left";
    }
    test::TTempDir dir_;
    std::string path_;
    std::string original_;
};

using test::TFileSizeLimit;

TEST_F(FailedSaveTest, DiskFullDuringASinglePage) {
    auto big = Page(pxRgb24, 1, 800, 600);
    {
        // The limit lasts only for this block, so it has ended before the checks run.
        TFileSizeLimit limit(4096);
        // 800 by 600 colour is far more than 4096 bytes, so the write fails part way. The save
        // throws, and out.tif must still hold its first bytes.
        EXPECT_THROW(SaveSingleImage(*big, path_, Settings(60, crExact)), std::runtime_error);
    }
    ExpectOriginalKept();
}

TEST_F(FailedSaveTest, DiskFullDuringALaterPage) {
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    pages.push_back(Page(pxBilevel, 1));
    // The small first page fits under the limit, so the failure comes only after a page has
    // already been written.
    pages.push_back(Page(pxRgb24, 2, 800, 600));
    {
        TFileSizeLimit limit(8192);
        EXPECT_THROW(SaveTiffPages(2, [&](int i) -> TDibGraphic& { return *pages[i]; }, path_, Settings(60, crExact)),
                     std::runtime_error);
    }
    ExpectOriginalKept();
}

TEST_F(FailedSaveTest, DiskFullDuringAPdf) {
    // The fixture's TIFF is replaced by a one-page PDF that becomes the original, so the
    // single-file count refers to the PDF.
    path_ = dir_.File("out.pdf");
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    pages.push_back(Page(pxBilevel, 1));
    SavePdfPages(1, [&](int i) -> TDibGraphic& { return *pages[i]; }, path_);
    fs::remove(dir_.File("out.tif"));
    original_ = ReadAll(path_);
    pages.push_back(Page(pxRgb24, 2, 800, 600));
    {
        TFileSizeLimit limit(8192);
        EXPECT_THROW(SavePdfPages(2, [&](int i) -> TDibGraphic& { return *pages[i]; }, path_), std::runtime_error);
    }
    ExpectOriginalKept();
}

TEST_F(FailedSaveTest, PageSourceFailsPartWay) {
    auto first = Page(pxBilevel, 1);
    // The page source throws on the second page, after the first has been handed out, so the save
    // fails midway.
    const auto page = [&](int i) -> TDibGraphic& {
        if (i == 1) throw EReadError("page 2 cannot be read");
        return *first;
    };
    EXPECT_THROW(SaveTiffPages(3, page, path_, Settings(10, crExact)), EReadError);
    ExpectOriginalKept();
}

TEST_F(FailedSaveTest, FolderThatDoesNotExist) {
    auto page = Page(pxBilevel, 1);
    // A missing folder gives EFOpenError for a single page and for pages alike. The folder is not
    // created and no file is left behind.
    EXPECT_THROW(SaveSingleImage(*page, dir_.File("missing/out.tif"), Settings(10, crExact)), EFOpenError);
    EXPECT_THROW(SaveTiffPages(1, [&](int) -> TDibGraphic& { return *page; }, dir_.File("missing/out.tif"),
                               Settings(10, crExact)),
                 EFOpenError);
    ExpectOriginalKept();
}

}  // namespace
}  // namespace lumi

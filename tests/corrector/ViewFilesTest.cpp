// The document view's page files: loading one or all pages, a failed load, the EXIF resolution of a
// JPEG, and saves that never lose the file on disk.

#include <gtest/gtest.h>

#include <QTest>
#include <QImage>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "core/ExternalTool.h"
#include "core/JpegTestSupport.h"
#include "corrector/view/ImageScrollBox.h"
#include "image/Errors.h"
#include "image/JpegGraphic.h"
#include "image/TiffGraphic.h"
#include "shared/DibClipboard.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

using test::MessageOf;
using test::ReadBytes;
using test::TTempDir;

// Builds a 300 x 300 view and waits until it is exposed, so zoom and scroll bars are worked out
// against a real viewport; fit to page is set after the view is shown.
std::unique_ptr<TImageScrollBox> MakeView() {
    auto view = std::make_unique<TImageScrollBox>();
    view->resize(300, 300);
    view->show();
    // EXPECT rather than ASSERT because the helper returns a value; a timeout records a failure
    // and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::kHangMs));
    view->SetZoomMode(zmFitToPage);
    return view;
}

// A TIFF of Count 1-bit pages, page i being 100 + i pixels wide.
void WriteTiffPages(const std::string& name, int count) {
    // Pages count from 1: the first creates the file and each later one is appended, so a count of
    // 3 gives pages 101, 102 and 103 pixels wide.
    for (int i = 1; i <= count; ++i) {
        TTiffGraphic page;
        page.NewImage(100 + i, 80, pxBilevel, nullptr, 300, 300);
        page.Fill(kWhite);
        if (i == 1)
            page.SaveToFile(name);
        else
            page.AppendToFile(name);
    }
}

TEST(ViewFiles, LoadsOneOrAllPages) {
    TTempDir dir;
    const std::string three = dir.File("three.tif");
    const std::string one = dir.File("one.tif");
    WriteTiffPages(three, 3);
    WriteTiffPages(one, 1);
    auto view = MakeView();
    int newGraphics = 0;
    // Counts each call of the hook, to check below how many loads and page changes raise it.
    view->OnNewGraphic = [&newGraphics](TDibGraphic&) { ++newGraphics; };

    view->LoadFile(three);
    EXPECT_EQ(view->PageCount(), 3);
    // PageIndex counts from 1: index 1 is the 101-pixel first page.
    EXPECT_EQ(view->PageIndex(), 1);
    EXPECT_EQ(view->Graphic().Width(), 101);
    EXPECT_EQ(view->FileName(), three);
    EXPECT_FALSE(view->DisplayGraphic().IsEmpty());
    view->SetPageIndex(3);
    EXPECT_EQ(view->Graphic().Width(), 103);
    // Pages(n) is 1-based as well: Pages(2) is the 102-pixel page, while page 3 stays the one
    // shown.
    EXPECT_EQ(view->Pages(2).Width(), 102);

    view->LoadFile(one);
    // A one-page file leaves PageCount at 0, not 1: it opens as a single image.
    EXPECT_EQ(view->PageCount(), 0);  // one image, no frames
    // The second argument loads only that page (page 2, 102 wide), which again counts as one image
    // with no frames.
    view->LoadFile(three, 2);
    EXPECT_EQ(view->PageCount(), 0);
    EXPECT_EQ(view->Graphic().Width(), 102);
    // Three LoadFile calls give three calls of the hook; SetPageIndex(3) between them did not
    // raise it.
    EXPECT_EQ(newGraphics, 3);
}

TEST(ViewFiles, FailedLoadLeavesAnEmptyViewOnScreen) {
    TTempDir dir;
    const std::string good = dir.File("good.tif");
    WriteTiffPages(good, 1);
    std::vector<std::uint8_t> bytes = ReadBytes(good);
    // Halving the bytes gives a truncated TIFF; the second bad name below is a file that does not
    // exist.
    bytes.resize(bytes.size() / 2);
    const std::string cut = dir.File("cut.tif");
    test::WriteBytes(cut, bytes);

    for (const std::string& bad : {cut, dir.File("missing.tif")}) {
        SCOPED_TRACE(bad);
        auto view = MakeView();
        // A good page is loaded first so the test can tell that the failed load does not leave the
        // previous page on screen.
        view->LoadFile(good);
        ASSERT_FALSE(view->DisplayGraphic().IsEmpty());
        bool told = false;
        // The hook records whether the graphic it receives is empty; a failed load must still call
        // it with an empty page.
        view->OnNewGraphic = [&told](TDibGraphic& g) { told = g.IsEmpty(); };
        EXPECT_ANY_THROW(view->LoadFile(bad));
        EXPECT_TRUE(view->Graphic().IsEmpty());
        EXPECT_TRUE(view->DisplayGraphic().IsEmpty());  // not the previous page
        EXPECT_FALSE(view->HorzScrollBarVisible());
        EXPECT_TRUE(told);
        // The file name stays that of the last good load after a failed one.
        EXPECT_EQ(view->FileName(), good);
    }
}

TEST(ViewFiles, JpegTakesTheExifResolutionWithinItsRange) {
    // The test needs exiftool on the path to write EXIF tags; without it the test is skipped, not
    // failed.
    if (test::FindTool("exiftool").empty()) GTEST_SKIP() << "exiftool not installed";
    TTempDir dir;
    struct TCase {
        const char* name;
        int exif;
        int xDpi, yDpi;
    };
    // The JPEG's own resolution is 72 x 300. With EXIF 200 on both axes the loaded page reports
    // 200 horizontally and 300 vertically; with EXIF 70000, above 65535, both stay at 72 and 300.
    for (const TCase& c : {TCase{"EXIF 200 over 72 x 300", 200, 200, 300},
                           TCase{"EXIF beyond 65535 is ignored", 70000, 72, 300}}) {
        SCOPED_TRACE(c.name);
        TJpegGraphic jpeg;
        jpeg.NewImage(64, 48, pxGray256, nullptr, 72, 300);
        jpeg.Fill(kWhite);
        jpeg.SetXDpi(72);
        jpeg.SetYDpi(300);
        const std::string name = dir.File(std::to_string(c.exif) + ".jpg");
        jpeg.SaveToFile(name);
        const std::string res = std::to_string(c.exif);
        // -overwrite_original rewrites the file in place without leaving a backup beside it, and
        // -q keeps the tool quiet.
        ASSERT_TRUE(test::RunTool({"exiftool", "-q", "-overwrite_original", "-EXIF:XResolution=" + res,
                                   "-EXIF:YResolution=" + res, name}));
        auto view = MakeView();
        view->LoadFile(name);
        EXPECT_EQ(view->Graphic().XDpi(), c.xDpi);
        EXPECT_EQ(view->Graphic().YDpi(), c.yDpi);
    }
}

TEST(ViewFiles, SaveWritesThePageWithItsAnnotationText) {
    TTempDir dir;
    auto view = MakeView();
    TDibGraphic page;
    page.NewImage(40, 30, pxBilevel, nullptr, 300, 300);
    page.Fill(kWhite);
    view->AssignGraphic(page);
    view->SetAnnotationText("note");
    std::string tag;
    // The hook receives the writer object; the .tif name makes it a TTiffGraphic, and dynamic_cast
    // on a reference throws std::bad_cast if it is not.
    view->OnBeforeSave = [&tag](TImageScrollBox*, TDibGraphic& writer) {
        tag = dynamic_cast<TTiffGraphic&>(writer).GetUserTag1();
    };
    const std::string name = dir.File("out.tif");
    view->SaveToFile(name);
    // The annotation text set on the view reaches the writer as its user tag 1 before the file is
    // written.
    EXPECT_EQ(tag, "note");
    EXPECT_EQ(view->FileName(), name);
    TTiffGraphic back;
    back.LoadFromFile(name);
    EXPECT_EQ(back.Width(), 40);
}

TEST(ViewFiles, FailedSaveLeavesTheFileByteForByte) {
    TTempDir dir;
    auto view = MakeView();
    TDibGraphic page;
    page.NewImage(40, 30, pxRgb24, nullptr, 300, 300);
    page.Fill(kWhite);
    view->AssignGraphic(page);
    const std::string name = dir.File("kept.tif");
    // The file on disk holds two 1-bit pages, while the view holds one 40 x 30 true-colour page
    // that was assigned, not loaded.
    WriteTiffPages(name, 2);
    const std::vector<std::uint8_t> before = ReadBytes(name);

    // First failure: the hook throws before anything is written, and its message reaches the
    // caller unchanged.
    view->OnBeforeSave = [](TImageScrollBox*, TDibGraphic&) { throw EVadodovaError("refused"); };
    EXPECT_EQ(MessageOf([&] { view->SaveToFile(name); }), "refused");
    view->OnBeforeSave = [](TImageScrollBox*, TDibGraphic& writer) {
        // Second failure: Group 4 compression asked for on a 24-bit page, expected to make the
        // save throw.
        dynamic_cast<TTiffGraphic&>(writer).SetCompression(tcGroup4);  // not for a colour page
    };
    EXPECT_THROW(view->SaveToFile(name), EVadodovaError);
    // Third failure: the view has no frames, so saving all pages fails on frame 1.
    EXPECT_EQ(MessageOf([&] { view->SaveAllPagesToFile(name); }), "Frame 1 does not exist");
    // After all three failures the file holds exactly the bytes it had before.
    EXPECT_EQ(ReadBytes(name), before);
    // AssignGraphic set no file name and none of the failed saves set one.
    EXPECT_EQ(view->FileName(), "");
    // Only kept.tif remains in the folder: no partial or temporary file survives a failed save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left

    // An unknown extension is refused with a message, and no file of that name is created.
    EXPECT_EQ(MessageOf([&] { view->SaveToFile(dir.File("page.xyz")); }),
              "Graphic files of .xyz format are not supported or not registered");
    EXPECT_FALSE(std::filesystem::exists(dir.File("page.xyz")));
}

TEST(ViewFiles, SaveAllPagesWritesEveryPage) {
    TTempDir dir;
    const std::string source = dir.File("three.tif");
    WriteTiffPages(source, 3);
    auto view = MakeView();
    view->LoadFile(source);
    const std::string out = dir.File("copy.tif");
    view->SaveAllPagesToFile(out);
    // Saving all pages to another name keeps the loaded file's name on the view.
    EXPECT_EQ(view->FileName(), source);
    view->LoadFile(out);
    EXPECT_EQ(view->PageCount(), 3);
    EXPECT_EQ(view->Pages(3).Width(), 103);
    // tiffinfo is optional; when present it must list one TIFF directory for each of the three
    // pages.
    if (!test::FindTool("tiffinfo").empty()) {
        const auto info = test::RunTool({"tiffinfo", out});
        ASSERT_TRUE(info);
        std::size_t directories = 0;
        // Each search starts one past the last match, so every occurrence is counted once.
        for (std::size_t p = info->find("TIFF Directory"); p != std::string::npos;
             p = info->find("TIFF Directory", p + 1))
            ++directories;
        EXPECT_EQ(directories, 3u);
    }
}

// A 3 x 2 GIF written by ImageMagick: red, lime, blue over white, black, red (Qt reads GIFs as true
// colour).
constexpr unsigned char kTinyGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf2, 0x04, 0x00, 0x00, 0x00, 0x00,
    0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x03, 0x04, 0x18, 0x32, 0x04, 0x91, 0x00, 0x3b};

// The temporary stream is destroyed at the end of the statement, so the file is complete and
// closed before the next line reads it.
void WriteBytes(const std::string& name, const void* bytes, std::size_t size) {
    std::ofstream(name, std::ios::binary).write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// Row Y of a page as $00RRGGBB values.
std::vector<std::uint32_t> RowColors(const TDibGraphic& page, int y) {
    std::vector<std::uint32_t> row;
    // ToUInt gives each pixel as 0x00RRGGBB, the form of the expected rows in the cases below.
    for (int x = 0; x < page.Width(); ++x) row.push_back(ToUInt(page.GetPixel(x, y)));
    return row;
}

TEST(ViewFiles, OtherPictureFormatsOpenThroughQtsReader) {
    TTempDir dir;
    // True colour with a transparent pixel (laid on white) and a resolution of 300 dpi.
    QImage rgba(3, 2, QImage::Format_ARGB32);
    rgba.fill(qRgb(10, 20, 30));
    // A fully transparent pixel, expected back as white 0xFFFFFF because it is laid on white.
    rgba.setPixel(1, 0, qRgba(0, 0, 0, 0));
    rgba.setPixel(2, 1, qRgb(255, 0, 0));
    // 11811 dots per metre times 0.0254 metres per inch is 300 dots per inch.
    rgba.setDotsPerMeterX(11811);
    rgba.setDotsPerMeterY(11811);
    ASSERT_TRUE(rgba.save(QString::fromStdString(dir.File("rgba.png"))));
    // Black and white with its two colours, 200 dpi.
    QImage mono(9, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // fill(0) makes every pixel index 0, white in this table; only pixel (8, 1) is set to index 1,
    // black. Nine columns make a row span two bytes.
    mono.fill(0);
    mono.setPixel(8, 1, 1);
    // 7874 dots per metre times 0.0254 is 200 dots per inch.
    mono.setDotsPerMeterX(7874);
    mono.setDotsPerMeterY(7874);
    ASSERT_TRUE(mono.save(QString::fromStdString(dir.File("mono.bmp"))));
    // Eight bits with a colour table.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 128), qRgb(200, 100, 0), qRgb(1, 2, 3)});
    // Pixel 0 takes index 1, (200, 100, 0) = 0xC86400; pixel 1 takes index 0, (0, 0, 128) =
    // 0x000080. The third table entry is unused.
    indexed.setPixel(0, 0, 1);
    indexed.setPixel(1, 0, 0);
    ASSERT_TRUE(indexed.save(QString::fromStdString(dir.File("indexed.png"))));
    WriteBytes(dir.File("tiny.gif"), kTinyGif, sizeof kTinyGif);

    const struct {
        const char* Name;
        TImageFormat Format;
        std::vector<std::vector<std::uint32_t>> Rows;
        // Only XDpi is checked against it.
        int Dpi;  // 0: not checked
    } cases[] = {
        {"rgba.png", pxRgb24, {{0x0A141E, 0xFFFFFF, 0x0A141E}, {0x0A141E, 0x0A141E, 0xFF0000}}, 300},
        {"mono.bmp", pxBilevel, {std::vector<std::uint32_t>(9, 0xFFFFFF), {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000}}, 200},
        {"indexed.png", pxColor256, {{0xC86400, 0x000080}}, 0},
        {"tiny.gif", pxRgb24, {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xFF0000}}, 0},
    };
    auto view = MakeView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = dir.File(c.Name);
        std::vector<int> progress;
        // Records each percent the reader reports; the vector is made anew for each file, so each
        // load is checked alone against 0, 25, 90, 100.
        view->OnReadWriteProgress = [&progress](const void*, std::uint8_t percent) { progress.push_back(percent); };
        view->LoadFile(name);
        const TDibGraphic& g = view->Graphic();
        EXPECT_EQ(g.ImageFormat(), c.Format);
        ASSERT_EQ(g.Height(), static_cast<int>(c.Rows.size()));
        for (int y = 0; y < g.Height(); ++y) EXPECT_EQ(RowColors(g, y), c.Rows[static_cast<std::size_t>(y)]) << y;
        if (c.Dpi) {
            EXPECT_EQ(g.XDpi(), c.Dpi);
        }
        // A single picture has no frames, so PageCount is 0 as for a one-page TIFF.
        EXPECT_EQ(view->PageCount(), 0);
        EXPECT_EQ(view->FileName(), name);
        // At fit to page these pictures are smaller than the 300 x 300 view and fit to page never
        // enlarges, so the display is as wide as the image.
        EXPECT_EQ(view->DisplayWidth(), g.Width()) << "shown";
        EXPECT_EQ(progress, (std::vector<int>{0, 25, 90, 100}));
    }
}

// A 1-bit PNG (grey, 0 black) and a BMP whose colour table is (white, black) both come to Qt with white at
// index 0: they open with black at 0, so the page shows, smooths and saves as it looks.
TEST(ViewFiles, OneBitPicturesWithWhiteFirstShowSmoothAndSaveAsTheyLook) {
    // Needs ImageMagick's convert to write the 1-bit grey PNG and to read pixels back.
    if (test::FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    TTempDir dir;
    // 40 x 20, white with a black square at columns 10..19, rows 5..14.
    const std::string png = dir.File("grey.png");
    ASSERT_TRUE(test::RunTool({"convert", "-size", "40x20", "xc:white", "-fill", "black", "-draw",
                               "rectangle 10,5 19,14", "-depth", "1", "-define", "png:color-type=0",
                               "-define", "png:bit-depth=1", png}));
    QImage mono(40, 20, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Index 0 is white in this table and the square takes index 1, black: white first, like the
    // grey PNG.
    mono.fill(0);
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 20; ++x) mono.setPixel(x, y, 1);
    const std::string bmp = dir.File("table.bmp");
    ASSERT_TRUE(mono.save(QString::fromStdString(bmp)));

    auto view = MakeView();
    // At original size the 40 x 20 page shows pixel for pixel, so display pixels can be compared
    // with image pixels.
    view->SetZoomMode(zmOriginalSize);
    for (const std::string& name : {png, bmp}) {
        SCOPED_TRACE(name);
        // Smoothing is turned off before each load because the previous file left it on.
        view->SetAntiAliased(false);
        view->LoadFile(name);
        const TDibGraphic& g = view->Graphic();
        ASSERT_EQ(g.ImageFormat(), pxBilevel);
        // The colour table comes out reversed from the files: black at index 0, white at index 1.
        EXPECT_EQ(g.GetPixelIndex(0, 0), 1) << "white at index 1";
        EXPECT_EQ(g.GetPixel(15, 10), kBlack);
        EXPECT_EQ(g.GetPixel(30, 10), kWhite);

        // Turning smoothing on rebuilds the display copy; (15, 10) lies inside the square and (30,
        // 10) in white far from it, so both stay pure.
        view->SetAntiAliased(true);  // the smoothed display
        const TDibGraphic& shown = view->DisplayGraphic();
        ASSERT_EQ(shown.Width(), 40);
        EXPECT_EQ(shown.GetPixel(15, 10), kBlack);
        EXPECT_EQ(shown.GetPixel(30, 10), kWhite);

        // Saved as a TIFF, ImageMagick reads the same pixels as from the picture itself.
        const std::string tif = dir.File("out.tif");
        view->SaveToFile(tif);
        // convert writes raw 8-bit grey to stdout, one byte per pixel in row order: 40 * 20 = 800
        // bytes, and offset 10 * 40 + 15 is pixel (15, 10) inside the square.
        const auto expected = test::RunTool({"convert", name, "-depth", "8", "gray:-"});
        const auto saved = test::RunTool({"convert", tif, "-depth", "8", "gray:-"});
        ASSERT_TRUE(expected && saved);
        ASSERT_EQ(expected->size(), 40u * 20u);
        EXPECT_EQ(static_cast<std::uint8_t>((*expected)[10 * 40 + 15]), 0) << "the square is black";
        // The saved TIFF must read back byte for byte like the source picture.
        EXPECT_EQ(*saved, *expected);
    }
}

TEST(ViewFiles, APictureNoReaderTakesLeavesAnEmptyView) {
    TTempDir dir;
    auto view = MakeView();
    WriteTiffPages(dir.File("page.tif"), 1);
    view->LoadFile(dir.File("page.tif"));
    // Bytes with no picture format behind them, under an extension no reader takes.
    const std::string junk = "not a picture at all";
    WriteBytes(dir.File("page.xyz"), junk.data(), junk.size());
    EXPECT_EQ(MessageOf([&] { view->LoadFile(dir.File("page.xyz")); }),
              "Graphic files of .xyz format are not supported or not registered");
    EXPECT_TRUE(view->Graphic().IsEmpty());
    EXPECT_TRUE(view->DisplayGraphic().IsEmpty());
    // The file name stays that of the last good load.
    EXPECT_EQ(view->FileName(), dir.File("page.tif"));

    // A PNG cut short after its header.
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir.File("whole.png"))));
    const std::vector<std::uint8_t> whole = ReadBytes(dir.File("whole.png"));
    // Only the first 40 bytes are kept: the file ends right after its header, so the load throws
    // EInvalidGraphic.
    WriteBytes(dir.File("cut.png"), whole.data(), 40);
    view->LoadFile(dir.File("whole.png"));
    EXPECT_THROW(view->LoadFile(dir.File("cut.png")), EInvalidGraphic);
    EXPECT_TRUE(view->Graphic().IsEmpty());
    EXPECT_EQ(view->FileName(), dir.File("whole.png"));
}

// PNG, BMP and GIF made by ImageMagick from corpus pages show the pixels ImageMagick reads from them.
TEST(ViewFiles, PicturesShowWhatImageMagickReads) {
    // Needs the test corpus and ImageMagick; either missing skips the test.
    LUMI_REQUIRE_CORPUS();
    if (test::FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    TTempDir dir;
    auto view = MakeView();
    // Three corpus pages, each written as PNG, BMP and GIF: nine loads into the same view.
    for (const char* source : {"rgb-3c-8b.tiff", "palette-1c-8b.tiff", "miniswhite-1c-1b.tiff"})
        for (const char* extension : {".png", ".bmp", ".gif"}) {
            const std::string name = dir.File(std::string(source) + extension);
            SCOPED_TRACE(name);
            ASSERT_TRUE(test::RunTool({"convert", (test::CorpusDir() / "libtiff" / source).string(), name}));
            // rgb:- gives three bytes per pixel in row order, so pixel i is at column i % Width
            // and row i / Width.
            const auto expected = test::RunTool({"convert", name, "-depth", "8", "rgb:-"});
            ASSERT_TRUE(expected);
            view->LoadFile(name);
            const TDibGraphic& g = view->Graphic();
            const std::size_t pixels = static_cast<std::size_t>(g.Width()) * static_cast<std::size_t>(g.Height());
            ASSERT_EQ(expected->size(), 3 * pixels);
            const auto byte = [&](std::size_t at) {
                return static_cast<std::uint32_t>(static_cast<std::uint8_t>((*expected)[at]));
            };
            std::size_t differing = 0;
            for (std::size_t i = 0; i < pixels; ++i) {
                const int x = static_cast<int>(i % static_cast<std::size_t>(g.Width()));
                const int y = static_cast<int>(i / static_cast<std::size_t>(g.Width()));
                // The three bytes are packed as 0xRRGGBB to match ToUInt; each mismatch adds 1 to
                // the count.
                differing += ToUInt(g.GetPixel(x, y)) != (byte(3 * i) << 16 | byte(3 * i + 1) << 8 | byte(3 * i + 2));
            }
            EXPECT_EQ(differing, 0u);
        }
}

TEST(ViewFiles, ShowsARealScanAtFitToPage) {
    LUMI_REQUIRE_CORPUS();
    auto view = MakeView();
    view->LoadFile((test::CorpusDir() / "scans" / "feyn.tif").string());
    const TDibGraphic& g = view->Graphic();
    ASSERT_FALSE(g.IsEmpty());
    // At fit to page the display copy fits inside the viewport on both axes.
    EXPECT_LE(view->DisplayWidth(), view->viewport()->width());
    EXPECT_LE(view->DisplayHeight(), view->viewport()->height());
    // One side fills its direction; the zoom's rounding may leave the last pixel of it.
    EXPECT_TRUE(view->viewport()->width() - view->DisplayWidth() <= 1 ||
                view->viewport()->height() - view->DisplayHeight() <= 1);
    int dark = 0;
    const TDibGraphic& d = view->DisplayGraphic();
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) dark += ToUInt(d.GetPixel(x, y)) == 0;
    EXPECT_GT(dark, 100);  // the text shows
}

}  // namespace
}  // namespace lumi

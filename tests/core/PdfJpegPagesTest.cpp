// PDF pages coded as JPEG: grey and colour pages written through the JPEG writer, DCT pages read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "JpegTestSupport.h"
#include "PdfTestSupport.h"
#include "image/PdfGraphic.h"
#include "image/PdfJpeg.h"
#include "image/PnmGraphic.h"

using namespace lumi;
using namespace lumi::pdftest;

TEST(PdfJpegPages, WrittenGreyAndColourPagesPassTheReferenceTools) {
    if (!HaveTool("qpdf") || !HaveTool("pdfimages")) GTEST_SKIP() << "qpdf or pdfimages not installed";
    CheckWrittenPage(pxGray16, "jpeg", "gray", 200);
    CheckWrittenPage(pxGray256, "jpeg", "gray", 150);
    CheckWrittenPage(pxColor16, "jpeg", "rgb", 100);
    CheckWrittenPage(pxColor256, "jpeg", "rgb", 300);
    CheckWrittenPage(pxRgb24, "jpeg", "rgb", 72);
}

// Four 150x80 pages in bilevel, 256-grey, 24-bit and 16-colour formats, all from seed 5, are saved
// as one PDF and read back with every frame loaded.
TEST(PdfJpegPages, MixedPagesReadBackInTheirFormats) {
    lumi::test::TTempDir dir;
    std::vector<std::unique_ptr<TDibGraphic>> pages;
    for (TImageFormat f : {pxBilevel, pxGray256, pxRgb24, pxColor16}) {
        pages.push_back(std::make_unique<TDibGraphic>());
        RandomPage(*pages.back(), 150, 80, f, 5);
    }
    TPdfGraphic vehicle;
    // The page callback ignores its first argument and maps a zero-based page index straight onto
    // the pages vector; the count of 4 must match its size.
    vehicle.SaveMultiPage(dir.File("mixed.pdf"), 4,
                          [&](void*, int index) { return pages[static_cast<std::size_t>(index)].get(); }, nullptr);
    if (HaveTool("qpdf")) {
        EXPECT_EQ(RunTool("qpdf --check " + Quote(dir.File("mixed.pdf"))), 0);
    }
    TPdfGraphic back;
    back.SetLoadAllFrames(true);
    back.LoadFromFile(dir.File("mixed.pdf"));
    ASSERT_EQ(back.GetFrameCount(), 4);
    // Frames are numbered from 1, so frame 1 is pages[0]; only this bilevel page is compared pixel
    // for pixel, while the grey page is checked within a tolerance below.
    EXPECT_TRUE(SamePixels(back.GetFrame(1), *pages[0]));
    // The 16-colour page is expected back as 24-bit RGB, not in its palette format.
    const TImageFormat expected[] = {pxBilevel, pxGray256, pxRgb24, pxRgb24};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.GetFrame(i + 1).ImageFormat(), expected[i]) << "page " << i + 1;
        EXPECT_EQ(back.GetFrame(i + 1).Width(), 150);
        EXPECT_EQ(back.GetFrame(i + 1).XDpi(), 300);
    }
    // JPEG at quality 80 keeps a smooth grey ramp close.
    const TDibGraphic& grey = back.GetFrame(2);
    // Columns 0, 17, ... 136 of row 40 are sampled (nine columns), and each may differ from the
    // source by up to 12 levels.
    for (int x = 0; x < 150; x += 17) EXPECT_NEAR(grey.ScanLine(40)[x], pages[1]->ScanLine(40)[x], 12);

    // Appending a grey page to the file re-codes the old pages and adds the new one last.
    TPdfGraphic extra;
    // A 50x60 grey page from its own seed, so its height of 60 tells it apart from the four
    // earlier pages.
    RandomPage(extra, 50, 60, pxGray256, 9);
    extra.AppendToFile(dir.File("mixed.pdf"));
    TPdfGraphic five;
    five.SetLoadAllFrames(true);
    five.LoadFromFile(dir.File("mixed.pdf"));
    ASSERT_EQ(five.GetFrameCount(), 5);
    // After the append, page 1 is still pixel-identical and the new page is frame 5.
    EXPECT_TRUE(SamePixels(five.GetFrame(1), *pages[0]));
    EXPECT_EQ(five.GetFrame(5).Height(), 60);
}

namespace {

// Builds a JPEG filled with one sample value, using the same colour space for input and coding,
// and returns the file's bytes as a string; they are read before the temporary directory goes out
// of scope.
std::string JpegOf(int width, int height, int components, J_COLOR_SPACE space, std::uint8_t sample) {
    lumi::test::TTempDir dir;
    const std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * components, sample);
    lumi::test::WriteJpegCodedAs(dir.File("page.jpg"), width, height, components, space, space, samples);
    const std::vector<std::uint8_t> bytes = lumi::test::ReadBytes(dir.File("page.jpg"));
    return {bytes.begin(), bytes.end()};
}

}  // namespace

// A PDF's CMYK samples are ink amounts (the library keeps the Adobe marker's colour transform); a /Decode
// of [1 0 ...] inverts them, as it inverts grey and colour samples.
TEST(PdfJpegPages, CmykAndInvertedPagesFollowTheDecodeArray) {
    // Each case gives the component count, the JPEG colour space, the single sample value, an
    // optional /Decode entry and the colour every pixel should read as.
    struct Case {
        const char* name;
        int components;
        J_COLOR_SPACE space;
        std::uint8_t sample;
        const char* decode;
        TRgbQuadColor expected;
    };
    const Case cases[] = {
        {"CMYK no ink", 4, JCS_CMYK, 0, "", kWhite},
        {"CMYK full ink", 4, JCS_CMYK, 255, "", kBlack},
        {"CMYK inverted, no ink", 4, JCS_CMYK, 255, "/Decode [1 0 1 0 1 0 1 0]", kWhite},
        {"CMYK inverted, full ink", 4, JCS_CMYK, 0, "/Decode [1 0 1 0 1 0 1 0]", kBlack},
        {"grey inverted", 1, JCS_GRAYSCALE, 0, "/Decode [1 0]", kWhite},
        {"grey", 1, JCS_GRAYSCALE, 0, "/Decode [0 1]", kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The PDF colour space follows the component count, so a 4-component case is always
        // /DeviceCMYK.
        const std::string space = c.components == 4 ? "/DeviceCMYK" : "/DeviceGray";
        const std::string file =
            OnePage("/Width 24 /Height 16 /BitsPerComponent 8 /ColorSpace " + space + " /Filter /DCTDecode " + c.decode,
                    JpegOf(24, 16, c.components, c.space, c.sample))
                .Classic();
        TPdfGraphic g;
        ASSERT_NO_THROW(LoadPage(g, file, 1));
        ASSERT_EQ(g.Width(), 24);
        // Two opposite corners and a middle pixel are enough, since every sample in the page is
        // the same.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{23, 15}, std::pair{11, 7}})
            EXPECT_EQ(ToUInt(g.GetPixel(x, y)), ToUInt(c.expected)) << x << "," << y;
    }
}

// The same CMYK picture as ImageMagick writes it and img2pdf wraps it, against poppler's drawing.
TEST(PdfJpegPages, CmykPageReadsAsTheReferenceRendererDrawsIt) {
    // The test skips, rather than fails, when any of the three external tools is missing.
    for (const char* tool : {"convert", "img2pdf", "pdftoppm"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " not installed";
    lumi::test::TTempDir dir;
    const std::string jpg = dir.File("cmyk.jpg"), pdf = dir.File("cmyk.pdf");
    ASSERT_EQ(RunTool("convert -size 64x48 gradient:white-'#C03070' -colorspace CMYK -quality 95 " + Quote(jpg)), 0);
    ASSERT_EQ(RunTool("img2pdf " + Quote(jpg) + " -o " + Quote(pdf)), 0);
    TPdfGraphic page;
    page.LoadFromFile(pdf);
    // pdftoppm is asked for exactly the page's pixel size so that the two images can be compared
    // pixel by pixel.
    const std::string drawing = Output("pdftoppm -scale-to-x 64 -scale-to-y 48 " + Quote(pdf));
    TMemoryStream ppm(drawing.data(), drawing.size());
    TPnmGraphic drawn;
    drawn.LoadImage(ppm, 1);
    ASSERT_EQ(page.Width(), drawn.Width());
    ASSERT_EQ(page.Height(), drawn.Height());
    // Holds the largest difference in any channel over all pixels, so a single bad pixel is enough
    // to fail the bound.
    int worst = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) {
            const TRgbQuadColor a = page.GetPixel(x, y), b = drawn.GetPixel(x, y);
            worst = std::max({worst, std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                              std::abs(BlueOf(a) - BlueOf(b))});
        }
    // The renderer's CMYK conversion is not the plain subtraction; a black page would differ by 255.
    EXPECT_LE(worst, 64);
}

TEST(PdfJpegPages, DamagedScanDataIsAnErrorNamingThePage) {
    TDibGraphic source;
    RandomPage(source, 120, 90, pxRgb24, 3);
    const std::vector<std::uint8_t> whole = WritePdfJpeg(source);
    // Keeps the first two thirds of the written bytes; for a 3000-byte file, 2000 remain.
    std::string cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
    // Appends the JPEG end-of-image marker so the data ends properly but its scan data is cut
    // short.
    cut += "\xFF\xD9";
    TPdfGraphic g;
    EXPECT_EQ(MessageOf([&] {
                  LoadPage(g,
                           OnePage("/Width 120 /Height 90 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
                                   cut)
                               .Classic(),
                           1);
              }),
              "PDF page 1: Corrupt JPEG data: premature end of data segment");
    // A failed page leaves the graphic empty rather than partly loaded.
    EXPECT_TRUE(g.IsEmpty());
}

// When all pages are loaded, a file with no PDF structure gives the reader's own message, which
// names no page.
TEST(PdfGraphic, DamagedFileLoadedWithAllPagesGivesTheReadersError) {
    TPdfGraphic g;
    g.SetLoadAllFrames(true);
    EXPECT_EQ(MessageOf([&] { LoadPage(g, "%PDF-1.4\nno structure here\n%%EOF\n", 1); }),
              "The file is not a readable PDF file");
}

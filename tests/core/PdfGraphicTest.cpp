/*
 * Checks TPdfGraphic as a reader of PDF pages and as a writer of PDF files, using corpus files,
 * PDFs built in memory with TPdfBuilder, OnePage and the hostile helpers, and the external tools
 * pdftoppm, pdfimages and qpdf. Reading tests load a page through LoadPage, LoadFromFile or
 * LoadFromStream. They compare the page's format, size, resolution and pixels with expected values
 * or with a tool's output. Refusals are matched on the text MessageOf captures; a graphic given a
 * 3-pixel-wide image by NewImage beforehand shows whether a failed load left it untouched. Writing
 * tests save through SaveToStream, AppendToFile, AppendToStream, SaveMultiPage and
 * SaveAllFramesToFile, inspect the file's bytes, and read it back to compare pixels with
 * SamePixels. A test that needs a tool skips itself, or the part that uses it, when the tool is
 * not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "image/PdfGraphic.h"
#include "image/PnmGraphic.h"
#include "bench/load/HostilePdfs.h"

using namespace lumi;
using lumi::pdftest::OnePage;
using lumi::pdftest::TPdfBuilder;
using namespace lumi::pdftest;
namespace fs = std::filesystem;


// --- reading ---------------------------------------------------------------------------------------------

TEST(PdfGraphic, FaxPagesReadAsTheReferenceRendererDrawsThem) {
    LUMI_REQUIRE_CORPUS();
    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
    lumi::test::TTempDir dir;
    struct Case {
        const char* file;
        int pages;
    };
    // Three single-page fax files and one five-page file; only the five-page file is read through
    // its frames.
    for (const Case& c : {Case{"ccitt.pdf", 1}, Case{"epson.pdf", 1}, Case{"kcs.pdf", 1},
                          Case{"2_column_crop_input.pdf", 5}}) {
        TPdfGraphic pdf;
        pdf.SetLoadAllFrames(true);
        pdf.LoadFromFile(Corpus(c.file));
        // std::max lets a frame count of 0 stand for the one page the graphic itself holds.
        ASSERT_EQ(std::max(1, pdf.GetFrameCount()), c.pages) << c.file;
        for (int page = 1; page <= c.pages; ++page) {
            SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(page));
            // Frames are numbered from 1. A one-page file is read from the graphic itself rather
            // than from a frame.
            TDibGraphic& g = c.pages > 1 ? pdf.GetFrame(page) : pdf;
            EXPECT_EQ(g.ImageFormat(), pxBilevel);
            EXPECT_EQ(g.XDpi(), 300);
            EXPECT_EQ(g.YDpi(), 300);
            const std::string out = dir.File("ref");
            // pdftoppm renders only this page, in monochrome, scaled to exactly the decoded page's
            // width and height so the two images line up for comparison.
            ASSERT_EQ(RunTool("pdftoppm -mono -f " + std::to_string(page) + " -l " + std::to_string(page) +
                              " -scale-to-x " + std::to_string(g.Width()) + " -scale-to-y " +
                              std::to_string(g.Height()) + " " + Quote(Corpus(c.file)) + " " + Quote(out)),
                      0);
            // pdftoppm chooses the output name itself, so the single .pbm in the temporary folder
            // is looked up. Removing it afterwards stops the next page from finding a stale file.
            std::string name;
            for (const auto& e : fs::directory_iterator(dir.Path()))
                if (e.path().extension() == ".pbm") name = e.path().string();
            TPnmGraphic reference;
            reference.LoadFromFile(name);
            fs::remove(name);
            ASSERT_EQ(reference.Width(), g.Width());
            ASSERT_EQ(reference.Height(), g.Height());
            // A renderer and a decoder may disagree on a few edge pixels, so the block difference
            // only has to stay under 0.005 rather than be zero.
            EXPECT_LT(BlockDifference(g, reference), 0.005);
        }
    }
}

// Fax pages, BlackIs1 (ccitt.pdf) or not, hold exactly the pixels pdfimages extracts.
TEST(PdfGraphic, FaxPagesHoldThePixelsOfTheExtractedImages) {
    LUMI_REQUIRE_CORPUS();
    if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages not installed";
    lumi::test::TTempDir dir;
    for (const char* file : {"ccitt.pdf", "epson.pdf", "kcs.pdf"}) {
        SCOPED_TRACE(file);
        TPdfGraphic pdf;
        pdf.LoadFromFile(Corpus(file));
        // pdfimages extracts the images of page 1 only; the first image it writes is fax-000.pbm
        // in the temporary folder.
        ASSERT_EQ(RunTool("pdfimages -f 1 -l 1 " + Quote(Corpus(file)) + " " + Quote(dir.File("fax"))), 0);
        TPnmGraphic reference;
        reference.LoadFromFile(dir.File("fax-000.pbm"));
        ASSERT_EQ(reference.Width(), pdf.Width());
        ASSERT_EQ(reference.Height(), pdf.Height());
        // Every pixel is compared and the mismatches are counted, so a failure reports how many
        // pixels differ instead of stopping at the first.
        int differ = 0;
        for (int y = 0; y < pdf.Height(); ++y)
            for (int x = 0; x < pdf.Width(); ++x) differ += pdf.GetPixel(x, y) != reference.GetPixel(x, y);
        EXPECT_EQ(differ, 0);
        // Removed so that the next file's extraction cannot be confused with a leftover.
        fs::remove(dir.File("fax-000.pbm"));
    }
}

// palette.pdf must read as a 256-colour palette image and aspect.pdf as 24-bit RGB, each holding
// exactly the pixels pdfimages extracts.
TEST(PdfGraphic, FlatePagesReadWithTheColoursOfTheExtractedImages) {
    LUMI_REQUIRE_CORPUS();
    if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages not installed";
    lumi::test::TTempDir dir;
    for (const auto& [file, format] : {std::pair{"palette.pdf", pxColor256}, std::pair{"aspect.pdf", pxRgb24}}) {
        SCOPED_TRACE(file);
        TPdfGraphic pdf;
        pdf.LoadFromFile(Corpus(file));
        EXPECT_EQ(pdf.ImageFormat(), format);
        // pdfimages writes colour images as .ppm; x-000.ppm is the first image of page 1.
        ASSERT_EQ(RunTool("pdfimages -f 1 -l 1 " + Quote(Corpus(file)) + " " + Quote(dir.File("x"))), 0);
        TPnmGraphic reference;
        reference.LoadFromFile(dir.File("x-000.ppm"));
        ASSERT_EQ(reference.Width(), pdf.Width());
        ASSERT_EQ(reference.Height(), pdf.Height());
        // ASSERT stops at the first wrong pixel, so a mismatch yields one failure instead of one
        // per pixel.
        for (int y = 0; y < pdf.Height(); ++y)
            for (int x = 0; x < pdf.Width(); ++x)
                ASSERT_EQ(pdf.GetPixel(x, y), reference.GetPixel(x, y)) << x << "," << y;
    }
    // aspect.pdf has unequal resolutions, which must be kept apart: 200 dpi across and 100 down.
    TPdfGraphic aspect;
    aspect.LoadFromFile(Corpus("aspect.pdf"));
    EXPECT_EQ(aspect.XDpi(), 200);
    EXPECT_EQ(aspect.YDpi(), 100);
}

// The factory picks TPdfGraphic from the extension even in mixed case. IsValidFormat still refuses
// a well-formed one-page PDF, so content sniffing never selects PDF, while ImageCount still counts
// the page.
TEST(PdfGraphic, RegisteredForPdfAndNeverRecognisedByContent) {
    const std::unique_ptr<TDibGraphic> g = CreateDibGraphicFromFileName("scan.Pdf");
    EXPECT_STREQ(g->ClassName(), "TPdfGraphic");
    const std::string file = OnePage(kG4Entries, "xx").Classic();
    TMemoryStream stream(file.data(), file.size());
    EXPECT_FALSE(g->IsValidFormat(stream));
    EXPECT_EQ(g->ImageCount(stream), 1);
}

// Each failing load must leave the 3 x 2 grey image from NewImage untouched; messages are matched
// as substrings.
TEST(PdfGraphic, UnreadablePagesAndFilesRaiseAndKeepTheImage) {
    LUMI_REQUIRE_CORPUS();
    TPdfGraphic g;
    g.NewImage(3, 2, pxGray256, nullptr, 100, 100);
    struct Case {
        const char* file;
        int page;
        const char* message;
    };
    // ccitt.pdf has a single page, so page 0 and page 2 are both out of range.
    for (const Case& c : {Case{"skew.pdf", 1, "JBIG2"}, Case{"trivial.pdf", 1, "holds no image"},
                          Case{"invalid.pdf", 1, "not a readable PDF"}, Case{"ccitt.pdf", 0, "does not exist"},
                          Case{"ccitt.pdf", 2, "does not exist"}}) {
        SCOPED_TRACE(c.file);
        TFileStream stream(Corpus(c.file), TFileMode::fmOpenRead);
        EXPECT_NE(MessageOf([&] { g.LoadImage(stream, c.page); }).find(c.message), std::string::npos);
        EXPECT_EQ(g.Width(), 3);
        EXPECT_EQ(g.ImageFormat(), pxGray256);
    }
    TFileStream invalid(Corpus("invalid.pdf"), TFileMode::fmOpenRead);
    // Counting the pages of an unreadable file gives 0 instead of raising.
    EXPECT_EQ(g.ImageCount(invalid), 0);
}

// Object streams and linearisation change how the file is laid out but not its pages, so each
// rewrite must decode to the original's pixels.
TEST(PdfGraphic, FilesRemadeByQpdfReadTheSamePixels) {
    LUMI_REQUIRE_CORPUS();
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    lumi::test::TTempDir dir;
    for (const char* name : {"epson.pdf", "palette.pdf"}) {
        TPdfGraphic original;
        original.LoadFromFile(Corpus(name));
        for (const char* option : {"--object-streams=generate", "--linearize"}) {
            SCOPED_TRACE(std::string(name) + " " + option);
            // Both options write to the same path; qpdf overwrites it each time.
            const std::string remade = dir.File(name);
            ASSERT_EQ(RunTool(std::string("qpdf ") + option + " " + Quote(Corpus(name)) + " " + Quote(remade)), 0);
            TPdfGraphic again;
            again.LoadFromFile(remade);
            EXPECT_TRUE(SamePixels(original, again));
        }
    }
}

TEST(PdfGraphic, ImageCodingsColourSpacesAndPolarity) {
    // Four grey levels, black to white, that every grey coding below must decode to.
    const std::string grey8 = std::string("\x00\x40\x80\xff", 4);
    std::string rle;  // RunLength: 3 literal bytes, then 1 repeated once more, then end
    rle += '\x02';
    rle += grey8.substr(0, 3);
    // As a length byte, 0xff means 257 − 255 = 2 copies of the next byte, here 0xff. The data thus
    // decode to 00 40 80 ff ff, one byte more than the 4-byte row, and 0x80 ends the data.
    rle += '\xff';
    rle += '\xff';
    rle += '\x80';
    const std::string pngRows = std::string("\x01\x00\x40\x40\x7f", 5);  // Sub filter of the same row
    struct Case {
        const char* name;
        std::string entries;
        std::string data;
        TImageFormat format;
        std::vector<TRgbQuadColor> row;
    };
    const TRgbQuadColor g40 = MakeRgbQuad(0x40, 0x40, 0x40), g80 = MakeRgbQuad(0x80, 0x80, 0x80);
    const std::vector<TRgbQuadColor> greyRow = {kBlack, g40, g80, kWhite};
    // Worked decodes for the cases below. The PNG row is tagged 1 (Sub), so each byte adds the
    // decoded byte before it: 00, 00+40=40, 40+40=80, 80+7f=ff. Decode [1 0] maps a level v to 255
    // − v, so 40 becomes bf and 80 becomes 7f. The one-bit byte 0x50 is 0101: black, white, black,
    // white. The mask byte 0x30 is 0011, and 0 paints black. The indexed byte 0x10 holds index 1,
    // then index 0.
    const Case cases[] = {
        {"grey, no filter", "/Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", grey8, pxGray256,
         greyRow},
        {"grey, Flate", "/Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode",
         lumi::pdftest::Deflate(grey8), pxGray256, greyRow},
        {"grey, Flate with PNG predictor",
         "/Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode "
         "/DecodeParms << /Predictor 11 /Columns 4 >>",
         lumi::pdftest::Deflate(pngRows), pxGray256, greyRow},
        {"grey, RunLength", "/Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /RunLengthDecode",
         rle, pxGray256, greyRow},
        {"grey, Decode 1 0", "/Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [1 0]", grey8,
         pxGray256, {kWhite, MakeRgbQuad(0xbf, 0xbf, 0xbf), MakeRgbQuad(0x7f, 0x7f, 0x7f), kBlack}},
        {"1 bit, Flate", "/Width 4 /Height 1 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /FlateDecode",
         lumi::pdftest::Deflate(std::string("\x50", 1)), pxBilevel, {kBlack, kWhite, kBlack, kWhite}},
        {"image mask", "/Width 4 /Height 1 /ImageMask true", std::string("\x30", 1), pxBilevel,
         {kBlack, kBlack, kWhite, kWhite}},
        {"RGB", "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB", "\x10\x20\x30\xf0\xe0\xd0",
         pxRgb24, {MakeRgbQuad(0x10, 0x20, 0x30), MakeRgbQuad(0xf0, 0xe0, 0xd0)}},
        {"indexed 4 bit",
         "/Width 2 /Height 1 /BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 1 <102030 A0B0C0>]",
         std::string("\x10", 1), pxColor16, {MakeRgbQuad(0xa0, 0xb0, 0xc0), MakeRgbQuad(0x10, 0x20, 0x30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPdfGraphic g;
        // ASSERT_NO_THROW ends the test on a raise, because the pixel checks that follow would be
        // meaningless.
        ASSERT_NO_THROW(LoadPage(g, OnePage(c.entries, c.data).Classic(), 1));
        EXPECT_EQ(g.ImageFormat(), c.format);
        // Width is checked first so that GetPixel is never asked for a pixel past the decoded row.
        ASSERT_EQ(g.Width(), static_cast<int>(c.row.size()));
        for (std::size_t x = 0; x < c.row.size(); ++x)
            EXPECT_EQ(g.GetPixel(static_cast<int>(x), 0), c.row[x]) << "x " << x;
    }

    // An image whose Flate data inflates far past its size is inflated only as far as its rows go.
    TPdfGraphic bomb;
    // 8 << 20 is 8 MiB of zeros, which deflates to a small stream; the 4 x 1 grey image needs only
    // 4 bytes of it.
    const std::string zeros = lumi::pdftest::Deflate(std::string(8 << 20, '\0'));
    EXPECT_NO_THROW(
        LoadPage(bomb, OnePage("/Width 4 /Height 1 /BitsPerComponent 8 /Filter /FlateDecode", zeros).Classic(), 1));
    EXPECT_EQ(bomb.Width(), 4);
    // One whose data ends early is refused, and says which page.
    EXPECT_EQ(MessageOf([&] {
                  // A 40 x 10 grey image needs 400 bytes, but "abc" inflates to 3. rfind from
                  // position 0 checks that the message begins with the page prefix.
                  LoadPage(bomb,
                           OnePage("/Width 40 /Height 10 /BitsPerComponent 8 /Filter /FlateDecode",
                                   lumi::pdftest::Deflate("abc"))
                               .Classic(),
                           1);
              }).rfind("PDF page 1: ", 0),
              0u);
    EXPECT_TRUE(bomb.IsEmpty());
}

TEST(PdfGraphic, ShortPalettesAndImagesInsideFormsAreRefusedSayingWhy) {
    // Each case appends its hival and lookup to this prefix: a 2 x 1 image with one 8-bit index
    // per pixel.
    const std::string indexed = "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB ";
    // The indices 0 and 1, so the second colour of the palette is used.
    const std::string twoPixels("\x00\x01", 2);
    // A page that draws form 6, which draws what Form holds.
    const auto throughForm = [&](const std::string& formResources, const std::string& formContent) {
        TPdfBuilder b = OnePage("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", twoPixels);
        // The page is replaced by one whose content, object 4 (7 bytes: "/Fm0 Do"), draws form 6
        // rather than the image.
        b.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R "
                       "/Resources << /XObject << /Fm0 6 0 R >> >> >>";
        b.Objects[4] = "<< /Length 7 >>\nstream\n/Fm0 Do\nendstream";
        // The form's /Length is taken from its content, so any content can be passed in.
        b.Objects[6] = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] " + formResources + " /Length " +
                       std::to_string(formContent.size()) + " >>\nstream\n" + formContent + "\nendstream";
        return b;
    };
    // The lookup stream holds 3 bytes, but hival 1 needs 2 × 3 = 6, so it holds one whole colour.
    TPdfBuilder lookupStream = OnePage(indexed + "1 7 0 R]", twoPixels);
    lookupStream.Objects[7] = "<< /Length 3 >>\nstream\nabc\nendstream";
    // The lookup stored as a string object of its own, literal or hexadecimal.
    TPdfBuilder literalObject = OnePage(indexed + "1 7 0 R]", twoPixels);
    literalObject.Objects[7] = "(\\000\\000\\000\\377\\(\\))";
    TPdfBuilder hexObject = OnePage(indexed + "1 7 0 R]", twoPixels);
    hexObject.Objects[7] = "<000000 FF2829>";
    // Form 6 draws form 8. Form 8's resources are indirect object 9, whose XObjects are indirect
    // object 10, naming image 5 as /Im0. The image is therefore two forms deep and reachable only
    // through references.
    TPdfBuilder nestedForms = throughForm("/Resources << /XObject << /Fm1 8 0 R >> >>", "/Fm1 Do");
    nestedForms.Objects[8] = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources 9 0 R /Length 7 >>\n"
                             "stream\n/Im0 Do\nendstream";
    nestedForms.Objects[9] = "<< /XObject 10 0 R >>";
    nestedForms.Objects[10] = "<< /Im0 5 0 R >>";
    struct Case {
        const char* name;
        std::string file;
        const char* message;  // empty: the page reads
    };
    // Worked counts: hival 255 means 256 colours, while <000000 FFFFFF> holds 6 bytes, which is 2
    // colours. The literal (\000\000\000\377\377) holds 5 bytes, so only one full colour of the 2
    // that hival 1 asks for.
    const Case cases[] = {
        {"palette of 2 of 256 colours", OnePage(indexed + "255 <000000 FFFFFF>]", twoPixels).Classic(),
         "PDF page 1: the image's palette is damaged: it holds 2 of its 256 colours"},
        {"palette string a byte short", OnePage(indexed + "1 (\\000\\000\\000\\377\\377)]", twoPixels).Classic(),
         "PDF page 1: the image's palette is damaged: it holds 1 of its 2 colours"},
        {"palette stream short", lookupStream.Classic(),
         "PDF page 1: the image's palette is damaged: it holds 1 of its 2 colours"},
        {"palette of hex digits ending in one digit", OnePage(indexed + "1 <000000 FFFFF>]", twoPixels).Classic(), ""},
        {"palette of hex digits and other characters", OnePage(indexed + "1 <000000 FFzzFF>]", twoPixels).Classic(),
         "PDF page 1: the image's palette is damaged: its hexadecimal string holds a character that is not a "
         "hexadecimal digit"},
        {"palette as a literal string object", literalObject.Classic(), ""},
        {"palette as a hexadecimal string object", hexObject.Classic(), ""},
        {"image inside a form", throughForm("/Resources << /XObject << /Im0 5 0 R >> >>", "/Im0 Do").Classic(),
         "PDF page 1: the image is drawn inside a form, which is not read"},
        {"image inside a form inside a form", nestedForms.Classic(),
         "PDF page 1: the image is drawn inside a form, which is not read"},
        {"form without an image", throughForm("", "0 0 1 1 re f").Classic(),
         "PDF page 1 holds no image that can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPdfGraphic g;
        g.NewImage(3, 2, pxGray256, nullptr, 100, 100);
        EXPECT_EQ(MessageOf([&] { LoadPage(g, c.file, 1); }), c.message);
        // A refused page keeps the 3-wide preset; a page that reads becomes the 2-wide image.
        EXPECT_EQ(g.Width(), *c.message ? 3 : 2);
    }
    // The last colour of a palette whose hexadecimal string ends in one digit has that digit then 0.
    TPdfGraphic odd;
    // cases[3] is the palette whose hex string ends in FFFFF. The lone last digit is the high
    // nibble of the final byte, which gives FF FF F0 for index 1.
    LoadPage(odd, cases[3].file, 1);
    EXPECT_EQ(odd.GetPixel(1, 0), MakeRgbQuad(0xff, 0xff, 0xf0));
    // A string object gives its bytes, escapes and all: the second colour is FF 28 29 either way.
    for (const Case& c : {cases[5], cases[6]}) {
        SCOPED_TRACE(c.name);
        TPdfGraphic g;
        LoadPage(g, c.file, 1);
        // Index 0 is the lookup's first three bytes, all zero.
        EXPECT_EQ(g.GetPixel(0, 0), MakeRgbQuad(0, 0, 0));
        EXPECT_EQ(g.GetPixel(1, 0), MakeRgbQuad(0xff, 0x28, 0x29));
    }
}

// A form drawn by every page, whose XObjects are many and hold an image: each page is refused as soon
// as the page itself, and a load of all pages is refused at the first page, looking at no page after it
// (here the second page's palette is a damaged Flate stream, which would raise on its own).
TEST(PdfGraphic, AFormDrawnByEveryPageIsRefusedAtTheFirstPage) {
    // The page has 200 pages and a form with 2000 XObject entries. 1999 of the entries name the
    // empty form 7, and only the last, /Im, names image 5.
    constexpr int kPages = 200, kEntries = 2000;
    TPdfBuilder b = OnePage("/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray", std::string(64, '\x80'));
    b.Objects[4] = "<< /Length 7 >>\nstream\n/Fm0 Do\nendstream";
    b.Objects[7] = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream";
    std::string entries;
    for (int i = 0; i + 1 < kEntries; ++i) entries += "/X" + std::to_string(i) + " 7 0 R ";
    entries += "/Im 5 0 R";
    b.Objects[6] = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << " + entries +
                   " >> >> /Length 6 >>\nstream\n/Im Do\nendstream";
    // Object 9, the palette of page 2's image, claims /FlateDecode but holds plain text, so
    // reading it raises.
    const std::string damaged = "not a Flate stream";
    b.Objects[8] = "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                   "/ColorSpace [/Indexed /DeviceRGB 1 9 0 R] /Length 2 >>\nstream\nab\nendstream";
    b.Objects[9] = "<< /Filter /FlateDecode /Length " + std::to_string(damaged.size()) + " >>\nstream\n" + damaged +
                   "\nendstream";
    // Object 10 is page 2's content, which draws image 8 directly rather than through the form.
    b.Objects[10] = "<< /Length 7 >>\nstream\n/Im0 Do\nendstream";
    std::string kids;
    // The pages are objects 100 to 299. Only i == 1, the second page, draws its own image.
    for (int i = 0; i < kPages; ++i) {
        const int number = 100 + i;
        kids += std::to_string(number) + " 0 R ";
        // The second page draws its own image; every other page draws the form.
        b.Objects[number] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] " +
                            std::string(i == 1 ? "/Contents 10 0 R /Resources << /XObject << /Im0 8 0 R"
                                               : "/Contents 4 0 R /Resources << /XObject << /Fm0 6 0 R") +
                            " >> >> >>";
    }
    // The template's page, object 3, is dropped because the page tree now lists objects 100
    // onwards only.
    b.Objects.erase(3);
    b.Objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
    const std::string file = b.Classic();

    TPdfGraphic all;
    all.SetLoadAllFrames(true);
    TMemoryStream stream(file.data(), file.size());
    // Loading all pages stops at page 1 and keeps no frame. Had page 2 been looked at, the message
    // would be its Flate error instead.
    EXPECT_EQ(MessageOf([&] { all.LoadFromStream(stream); }),
              "PDF page 1: the image is drawn inside a form, which is not read");
    EXPECT_EQ(all.GetFrameCount(), 0);
    TPdfGraphic last;
    // Loaded alone, the last page gives its own number, 200, in the message.
    EXPECT_EQ(MessageOf([&] { LoadPage(last, file, kPages); }),
              Format("PDF page %d: the image is drawn inside a form, which is not read", kPages));
    TPdfGraphic second;
    // Page 2 loaded alone does reach the damaged palette, which shows the data really raises.
    EXPECT_EQ(MessageOf([&] { LoadPage(second, file, 2); }), "Flate stream is damaged");
}

// A 2 x 1 image on a rotated page comes out 1 x 2. The first pixel is black for 90 and white for
// −90, so the two turns go opposite ways.
TEST(PdfGraphic, RotationAndResolution) {
    const std::string entries = "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray";
    for (const auto& [rotate, firstPixel] : {std::pair{"/Rotate 90", kBlack}, std::pair{"/Rotate -90", kWhite}}) {
        TPdfGraphic g;
        LoadPage(g, OnePage(entries, std::string("\x00\xff", 2), rotate).Classic(), 1);
        ASSERT_EQ(g.Width(), 1) << rotate;
        ASSERT_EQ(g.Height(), 2);
        EXPECT_EQ(g.GetPixel(0, 0), firstPixel) << rotate;
    }
    // 2 pixels over 72 points is 2 dpi, over 1 point 144 dpi; a resolution that rounds to 0 is clamped.
    struct Case {
        const char* box;
        int dpi;
    };
    // The width in points is the box's right minus its left, so [10 0 11 72] is 1 point like [0 0
    // 1 72]. 2 pixels over 9999999 points rounds to 0 dpi and is raised to 1.
    for (const Case& c : {Case{"[0 0 72 72]", 2}, Case{"[0 0 1 72]", 144}, Case{"[10 0 11 72]", 144},
                          Case{"[0 0 9999999 72]", 1}}) {
        TPdfBuilder b = OnePage(entries, std::string("\x00\xff", 2));
        // Only the MediaBox changes from the template's page, so only the width in points varies
        // between cases.
        b.Objects[3] = std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + c.box +
                       " /Resources << /XObject << /Im0 5 0 R >> >> >>";
        TPdfGraphic g;
        LoadPage(g, b.Classic(), 1);
        EXPECT_EQ(g.XDpi(), c.dpi) << c.box;
    }
    // 70000 pixels over 1 point is 70000 × 72 = 5,040,000 dpi, far beyond 65535. The result must
    // stay high instead of wrapping to a small value.
    TPdfBuilder b = OnePage("/Width 70000 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                            std::string(70000, '\x80'));
    b.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 72] /Resources << /XObject << /Im0 5 0 R >> >> >>";
    TPdfGraphic wide;
    LoadPage(wide, b.Classic(), 1);
    EXPECT_GE(wide.XDpi(), 65534) << "clamped, not wrapped";
}

// --- writing ---------------------------------------------------------------------------------------------

TEST(PdfGraphic, OnePageFileLayout) {
    // The page reads back at 300 dpi below: 2480 / 300 × 72 = 595.2 and 3508 / 300 × 72 = 841.92
    // points. That gives the box and the cm matrix of 595 by 842.
    TPdfGraphic g;
    RandomPage(g, 2480, 3508, pxBilevel, 7);
    const std::string file = SaveToText(g);
    // 13 bytes: the 8-byte version, three bytes above 127 that mark the file as binary, then CR
    // LF.
    EXPECT_EQ(file.substr(0, 13), std::string("%PDF-1.3\xFF\xFE\xFD\r\n"));
    EXPECT_NE(file.find("/MediaBox [0 0 595 842]"), std::string::npos);
    EXPECT_NE(file.find("595 0 0 842 0 0 cm"), std::string::npos);
    EXPECT_NE(file.find("/Im7 Do"), std::string::npos);
    // Object 6 is a stream whose length is 51 bytes.
    EXPECT_NE(file.find("6 0 obj\r\n<</Length 51\r\n"), std::string::npos);
    EXPECT_NE(file.find("/Size 8\r\n/Root 5 0 R\r\n/Info 1 0 R"), std::string::npos);
    EXPECT_NE(file.find("/Producer (Norvale Lumidoc)"), std::string::npos);
    // /K -1 is the CCITT parameter for Group 4, so the bilevel page is coded as Group 4.
    EXPECT_NE(file.find("/K -1 >>]"), std::string::npos);
    // Every cross-reference line is 20 bytes and startxref names the "xref" line; objects stand where listed.
    const std::size_t xref = file.rfind("xref\r\n0 8\r\n");
    ASSERT_NE(xref, std::string::npos);
    const std::size_t start = file.rfind("startxref\r\n");
    EXPECT_EQ(std::stoul(file.substr(start + 11)), xref);
    // Entry 0 heads the free list and names no object, so only entries 1 to 7 are checked to point
    // at "n 0 obj".
    for (int n = 0; n < 8; ++n) {
        const std::string line = file.substr(xref + 11 + 20 * n, 20);
        EXPECT_EQ(line.substr(18), "\r\n");
        if (n > 0) {
            EXPECT_EQ(file.substr(std::stoul(line.substr(0, 10)), std::to_string(n).size() + 6),
                      std::to_string(n) + " 0 obj");
        }
    }
    EXPECT_EQ(file.substr(file.size() - 7), "%%EOF\r\n");

    // Read back: the same pixels at 300 dpi.
    TPdfGraphic back;
    LoadPage(back, file, 1);
    EXPECT_TRUE(SamePixels(g, back));
    EXPECT_EQ(back.XDpi(), 300);
    EXPECT_EQ(back.YDpi(), 300);

    // Into a stream at position 100: the same objects, positions counted from the PDF's first byte.
    TMemoryStream m;
    m.WriteBuffer(std::string(100, ' ').data(), 100);
    g.SaveToStream(m);
    // Dropping the 100 leading spaces leaves a file that parses only if every offset was counted
    // from where the PDF began.
    const std::string shifted(m.Data().begin() + 100, m.Data().end());
    TPdfGraphic again;
    LoadPage(again, shifted, 1);
    EXPECT_TRUE(SamePixels(g, again));
}

// CheckWrittenPage covers a single bilevel page. The rest writes three pages, 125, 126 and 127
// pixels wide, through the page callback.
TEST(PdfGraphic, WrittenBlackAndWhitePagesPassTheReferenceTools) {
    if (!HaveTool("qpdf") || !HaveTool("pdfimages")) GTEST_SKIP() << "qpdf or pdfimages not installed";
    CheckWrittenPage(pxBilevel, "ccitt", "gray", 300);

    // A multi-page file passes too; the page source is asked for each page once, in order.
    lumi::test::TTempDir dir;
    TPdfGraphic vehicle;
    std::vector<std::unique_ptr<TDibGraphic>> pages;
    for (unsigned seed : {5u, 6u, 7u}) {
        pages.push_back(std::make_unique<TDibGraphic>());
        RandomPage(*pages.back(), 120 + static_cast<int>(seed), 80, pxBilevel, seed);
    }
    std::vector<int> asked;
    // The callback is given a page index and returns the page to write; the pages stay owned by
    // the vector.
    vehicle.SaveMultiPage(dir.File("multi.pdf"), 3,
                          [&](void*, int index) {
                              asked.push_back(index);
                              return pages[static_cast<std::size_t>(index)].get();
                          },
                          nullptr);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
    // A zero exit from qpdf --check is taken as the written file passing.
    EXPECT_EQ(RunTool("qpdf --check " + Quote(dir.File("multi.pdf"))), 0);
    TPdfGraphic back;
    back.SetLoadAllFrames(true);
    back.LoadFromFile(dir.File("multi.pdf"));
    ASSERT_EQ(back.GetFrameCount(), 3);
    // Frames count from 1 while the vector counts from 0.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SamePixels(back.GetFrame(i + 1), *pages[static_cast<std::size_t>(i)]));
}

TEST(PdfGraphic, AllFramesAppendAndZeroResolution) {
    lumi::test::TTempDir dir;
    TPdfGraphic two;
    two.SetLoadAllFrames(true);
    {
        TPdfGraphic a, b;
        RandomPage(a, 64, 40, pxBilevel, 1);
        RandomPage(b, 48, 30, pxBilevel, 2);
        TMemoryStream m;
        a.SaveToStream(m);
        const std::string one(m.Data().begin(), m.Data().end());
        const std::string name = dir.File("two.pdf");
        // a is written as a whole file and then b is appended, so the file must hold both pages
        // with a first.
        std::ofstream(name, std::ios::binary) << one;
        b.AppendToFile(name);
        two.LoadFromFile(name);
        ASSERT_EQ(two.GetFrameCount(), 2);
        EXPECT_TRUE(SamePixels(two.GetFrame(1), a));
        EXPECT_TRUE(SamePixels(two.GetFrame(2), b));
    }
    // Frame 2 is made current before all frames are saved, and saving must leave it current.
    two.SetCurrentFrame(2);
    const std::string name = dir.File("frames.pdf");
    two.SaveAllFramesToFile(name);
    EXPECT_EQ(two.CurrentFrame(), 2);
    std::ifstream in(name, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    // The pages are objects 4 and 8, four objects apart, and two pages give /Size 12 against 8 for
    // one.
    EXPECT_NE(file.find("/Kids [\r\n4 0 R\r\n8 0 R\r\n]\r\n/Count 2"), std::string::npos);
    EXPECT_NE(file.find("/Size 12\r\n/Root 3 0 R"), std::string::npos);

    // Appending to an empty stream: one page numbered like a multi-page file.
    TPdfGraphic page;
    RandomPage(page, 16, 16, pxBilevel, 4);
    TMemoryStream empty;
    // An empty stream holds no PDF to append to, so a fresh file is written, but with the
    // multi-page numbering: Root 3, page 4, Size 8.
    page.AppendToStream(empty);
    const std::string appended(empty.Data().begin(), empty.Data().end());
    EXPECT_NE(appended.find("/Kids [\r\n4 0 R\r\n]"), std::string::npos);
    EXPECT_NE(appended.find("/Size 8\r\n/Root 3 0 R"), std::string::npos);

    // A rewrite shorter than the old file leaves no tail.
    TMemoryStream longer;
    longer.WriteBuffer(appended.data(), appended.size());
    // 50000 '%' bytes follow a complete one-page file. The append must find that page (/Count 2)
    // and rewrite the stream shorter than the junk alone, cutting the junk off.
    longer.WriteBuffer(std::string(50000, '%').data(), 50000);
    page.AppendToStream(longer);
    EXPECT_LT(longer.Size(), 50000);
    const std::string rewritten(longer.Data().begin(), longer.Data().end());
    EXPECT_EQ(rewritten.substr(rewritten.size() - 7), "%%EOF\r\n");
    EXPECT_NE(rewritten.find("/Count 2"), std::string::npos);

    // Appending to a file that is no readable PDF raises and leaves it as it was.
    const std::string junk = dir.File("junk.pdf");
    std::ofstream(junk, std::ios::binary) << "not a pdf at all";
    // EPdfError is raised, and the file's bytes are then read back to show they are unchanged.
    EXPECT_THROW(page.AppendToFile(junk), EPdfError);
    std::ifstream j(junk, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(j), {}), "not a pdf at all");

    // A resolution of 0 is taken as 72 dpi; an image without frames is one page.
    TPdfGraphic zero;
    RandomPage(zero, 100, 50, pxBilevel, 6);
    // Zero pixels per metre counts as 72 dpi, so 100 x 50 pixels make a box of 100 by 50 points.
    zero.SetXPelsPerMeter(0);
    zero.SetYPelsPerMeter(0);
    TMemoryStream z;
    zero.SaveAllFramesToStream(z);
    const std::string zfile(z.Data().begin(), z.Data().end());
    EXPECT_NE(zfile.find("/MediaBox [0 0 100 50]"), std::string::npos);
    EXPECT_NE(zfile.find("/Count 1"), std::string::npos);
}

// Flate rows with each PNG filter (inflated a row at a time) and with the TIFF predictor (read by the TIFF
// codec) read as the same rows stored without a filter.
// A memory stream that counts the bytes read from it.
class TCountingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // Adds only the bytes the base Read actually delivered, which can be fewer than asked near the
    // end of the data.
    std::size_t Read(void* buffer, std::size_t count) override {
        const std::size_t n = TMemoryStream::Read(buffer, count);
        BytesRead += n;
        return n;
    }
    // Running total over every read of the stream's life; nothing resets it.
    std::size_t BytesRead = 0;
};

TEST(PdfGraphic, AllPagesAreReadFromOneReadingOfTheFile) {
    lumi::test::TTempDir dir;
    constexpr int kPages = 12;
    std::vector<std::unique_ptr<TDibGraphic>> pages;
    // Twelve bilevel pages, 40 to 51 pixels wide, each with its own seed, so every frame can be
    // told apart.
    for (int i = 0; i < kPages; ++i) {
        pages.push_back(std::make_unique<TDibGraphic>());
        RandomPage(*pages.back(), 40 + i, 24, pxBilevel, static_cast<unsigned>(i + 1));
    }
    TPdfGraphic writer;
    writer.SaveMultiPage(dir.File("many.pdf"), kPages,
                         [&](void*, int index) { return pages[static_cast<std::size_t>(index)].get(); }, nullptr);
    std::ifstream in(dir.File("many.pdf"), std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};

    TCountingStream stream(file.data(), file.size());
    TPdfGraphic all;
    all.SetLoadAllFrames(true);
    all.LoadFromStream(stream);
    ASSERT_EQ(all.GetFrameCount(), kPages);
    for (int i = 0; i < kPages; ++i) EXPECT_TRUE(SamePixels(all.GetFrame(i + 1), *pages[static_cast<std::size_t>(i)]));
    // Counted, checked against the count and read: a few times the file, never once per page.
    EXPECT_LE(stream.BytesRead, 3 * file.size());

    // A page that cannot be read ends the load; the pages before it stay.
    std::string damaged = file;
    // Finds the third /Width in the file and breaks its key. The expected message places that
    // /Width on page 3.
    const std::size_t third = damaged.find("/Width", damaged.find("/Width", damaged.find("/Width") + 1) + 1);
    damaged.replace(third, 6, "/Wxxxx");
    TMemoryStream broken(damaged.data(), damaged.size());
    TPdfGraphic some;
    some.SetLoadAllFrames(true);
    EXPECT_EQ(MessageOf([&] { some.LoadFromStream(broken); }), "PDF page 3 holds no image that can be read");
    // Pages 1 and 2, read before the failure, remain as frames.
    EXPECT_EQ(some.GetFrameCount(), 2);
}

TEST(PdfGraphic, FlatePredictorsReadAsThePlainRows) {
    const int width = 37, height = 6;
    // 37 RGB pixels at 3 bytes each make 111 bytes per row.
    const std::size_t rowBytes = 3 * width;
    std::string plain;
    std::mt19937 rng(11);
    for (std::size_t i = 0; i < rowBytes * height; ++i) plain += static_cast<char>(rng() % 256);
    // Bytes left of a row's start or above the first row count as 0, as the PNG predictors define.
    const auto at = [&](int y, int i) -> int {
        return y < 0 || i < 0 ? 0 : static_cast<std::uint8_t>(plain[y * rowBytes + static_cast<std::size_t>(i)]);
    };
    std::string png;  // row y uses filter y % 5
    for (int y = 0; y < height; ++y) {
        // Rows 0 to 5 use filters 0, 1, 2, 3, 4, 0, that is None, Sub, Up, Average, Paeth, then
        // None again.
        const int type = y % 5;
        png += static_cast<char>(type);
        for (int i = 0; i < static_cast<int>(rowBytes); ++i) {
            // Left and upper-left lie 3 bytes back, at the same colour component of the previous
            // pixel.
            const int left = at(y, i - 3), up = at(y - 1, i), upLeft = at(y - 1, i - 3);
            int pred = 0;
            if (type == 1) pred = left;
            if (type == 2) pred = up;
            // Average takes the floor of the sum over two.
            if (type == 3) pred = (left + up) / 2;
            if (type == 4) {
                const int pa = std::abs(up - upLeft), pb = std::abs(left - upLeft), pc = std::abs(left + up - 2 * upLeft);
                // Paeth picks the neighbour nearest to left + up − upLeft, with ties going to
                // left, then to up.
                pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
            }
            // The char cast keeps the difference modulo 256, as PNG stores it.
            png += static_cast<char>(at(y, i) - pred);
        }
    }
    std::string horizontal;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < static_cast<int>(rowBytes); ++i) horizontal += static_cast<char>(at(y, i) - at(y, i - 3));
    const std::string rgb = "/Width 37 /Height 6 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
    TPdfGraphic expected;
    // The reference is the same bytes stored with no filter.
    LoadPage(expected, OnePage(rgb, plain).Classic(), 1);
    struct Case {
        const char* name;
        std::string parms;
        std::string rows;
    };
    // Predictor 15 means PNG with a filter tag on each row; predictor 2 is TIFF horizontal
    // differencing.
    const Case cases[] = {
        {"PNG filters", "/DecodeParms << /Predictor 15 /Colors 3 /Columns 37 >>", png},
        {"TIFF predictor", "/DecodeParms << /Predictor 2 /Colors 3 /Columns 37 >>", horizontal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPdfGraphic g;
        ASSERT_NO_THROW(LoadPage(g, OnePage(rgb + "/Filter /FlateDecode " + c.parms, Deflate(c.rows)).Classic(), 1));
        EXPECT_TRUE(SamePixels(g, expected));
    }
    // A predictor whose rows are not the image's is refused, the image kept.
    const Case refused[] = {
        {"columns", "/DecodeParms << /Predictor 15 /Colors 3 /Columns 36 >>",
         "PDF page 1: the predictor's 36 columns do not agree with the image's width of 37"},
        {"colours", "/DecodeParms << /Predictor 2 /Colors 1 /Columns 37 >>",
         "PDF page 1: the predictor's 1 colours do not agree with the image's 3 components"},
    };
    // Columns 36 disagrees with the width of 37, and Colors 1 disagrees with the three DeviceRGB
    // components. Each is refused while the 3-wide preset survives.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        TPdfGraphic g;
        g.NewImage(3, 2, pxGray256, nullptr, 100, 100);
        EXPECT_EQ(MessageOf([&] { LoadPage(g, OnePage(rgb + "/Filter /FlateDecode " + c.parms, Deflate(png)).Classic(), 1); }),
                  c.rows);
        EXPECT_EQ(g.Width(), 3);
    }
}

// A page is read as one image: a page whose content draws several is refused, never shown as its first.
TEST(PdfGraphic, PagesDrawingSeveralImagesAreRefused) {
    const std::string strip = "/Type /XObject /Subtype /Image /Width 100 /Height 16 /BitsPerComponent 8 "
                              "/ColorSpace /DeviceGray /Filter /FlateDecode";
    // Six strips of grey, the first white, each drawn in its own band of the page.
    // ContentsValue: how the page names its content stream (object 4).
    const auto sixStrips = [&](const std::string& content, bool flate, const std::string& contentsValue = "4 0 R") {
        // The template's image object is removed. The page is rebuilt to draw objects 10 to 15,
        // with form 20 also listed.
        TPdfBuilder b = OnePage("", "");
        b.Objects.erase(5);
        std::string names;
        for (int i = 0; i < 6; ++i) {
            // Each strip is 100 x 16 grey bytes, at levels 255, 215, 175, 135, 95 and 55 for
            // strips 0 to 5.
            const std::string data = Deflate(std::string(1600, static_cast<char>(255 - 40 * i)));
            names += "/Im" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R ";
            b.Objects[10 + i] = "<< " + strip + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                                "\nendstream";
        }
        b.Objects[20] = "<< /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream";
        b.Objects[21] = "[4 0 R]";  // an array of content streams stored as an object of its own
        names += "/Fm0 20 0 R";
        b.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 96] /Contents " + contentsValue + " /Resources << /XObject << " +
                       names + " >> >> >>";
        // With flate set, the content stream is deflated and marked as Flate, so the images can be
        // counted only after inflating it.
        const std::string body = flate ? Deflate(content) : content;
        b.Objects[4] = std::string("<< ") + (flate ? "/Filter /FlateDecode " : "") + "/Length " +
                       std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
        return b.Classic();
    };
    std::string six;
    // Strip i is scaled to 72 x 16 points and placed at height 80 − 16i: 80, 64, 48, 32, 16, 0,
    // filling the 96-point page.
    for (int i = 0; i < 6; ++i) six += "q 72 0 0 16 0 " + std::to_string(80 - 16 * i) + " cm /Im" + std::to_string(i) + " Do Q\n";
    struct Case {
        const char* name;
        std::string file;
        const char* message;  // empty: the page reads
    };
    // Drawing /Im0 twice counts as two images, as does an inline image between BI and EI. In the
    // last case only /Im0 is drawn as an image: /Fm0 is a form, and names inside a literal string,
    // a hexadecimal string or after % are not operators.
    const Case cases[] = {
        {"six strips", sixStrips(six, false), "PDF page 1 draws 6 images; only pages of one image are read"},
        {"six strips, Flate content", sixStrips(six, true), "PDF page 1 draws 6 images; only pages of one image are read"},
        {"one image drawn twice", sixStrips("/Im0 Do q 1 0 0 1 0 16 cm /Im0 Do Q", false),
         "PDF page 1 draws 2 images; only pages of one image are read"},
        {"an image and an inline image", sixStrips("/Im0 Do BI /W 1 /H 1 /BPC 8 /CS /G ID \x80" "Do EI Q", false),
         "PDF page 1 draws 2 images; only pages of one image are read"},
        {"contents as an array object", sixStrips(six, false, "21 0 R"),
         "PDF page 1 draws 6 images; only pages of one image are read"},
        {"contents as an array", sixStrips(six, false, "[4 0 R]"),
         "PDF page 1 draws 6 images; only pages of one image are read"},
        {"one image, a form, names in text", sixStrips("/Im0 Do /Fm0 Do BT (/Im1 Do) Tj <2F496D32> Tj ET % /Im3 Do", false), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPdfGraphic g;
        g.NewImage(3, 2, pxGray256, nullptr, 100, 100);
        EXPECT_EQ(MessageOf([&] { LoadPage(g, c.file, 1); }), c.message);
        // A page that reads is strip 0, 100 pixels wide.
        EXPECT_EQ(g.Width(), *c.message ? 3 : 100);
    }
    // The reference tool sees the six images of the page.
    if (HaveTool("pdfimages")) {
        lumi::test::TTempDir dir;
        const std::string name = dir.File("six.pdf");
        std::ofstream(name, std::ios::binary) << cases[0].file;
        const std::string list = Output("pdfimages -list " + Quote(name));
        // pdfimages -list prints two heading lines and then one line per image, so 8 lines mean 6
        // images.
        EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2 + 6) << list;
    }
}

// A page that draws a grey image (object 5) and then a red one (object 6) is never read as the grey one, by
// any spelling of its names or its resources: each route is refused, as the page of two images it is (the
// reference tool lists both), or as one whose images cannot be counted. Pages of one image whose names are
// escaped read that image.
TEST(PdfGraphic, APageOfTwoImagesIsNeverReadAsOneWhateverItsNamesSpell) {
    // The page's /Resources entries, content and further entries; objects besides.
    const auto page = [](const std::string& resources, const std::string& content,
                         std::map<int, std::string> objects = {}, const std::string& pageEntries = "") {
        // Object 4 is the content, 5 the grey image and 6 the red one; the caller's extra objects
        // go in alongside them.
        hostile::AddPages(objects, 1, "/MediaBox [0 0 8 8] " + pageEntries + " /Contents 4 0 R /Resources << " +
                                          resources + " >>");
        objects[4] = hostile::Stream("", content);
        objects[5] = hostile::GreyImage(128);
        objects[6] = hostile::ColourImage(255, 0, 0);
        return hostile::ClassicPdf(objects);
    };
    const auto form = [](const std::string& entries, const std::string& content) {
        return hostile::Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] " + entries, content);
    };
    // Forms 10 on, each drawing the next, the last the red image; the page draws the grey one and the first.
    const auto nested = [&](int forms) {
        std::map<int, std::string> objects;
        // Form 10 + i names the next form as /Fm, and the last form names the red image as /Im1,
        // so n forms put the red image n levels deep.
        for (int i = 0; i < forms; ++i)
            objects[10 + i] = form("/Resources << /XObject << " +
                                       (i + 1 < forms ? "/Fm " + std::to_string(11 + i) + " 0 R" : std::string("/Im1 6 0 R")) +
                                       " >> >>",
                                   i + 1 < forms ? "/Fm Do" : "/Im1 Do");
        return page("/XObject << /Im0 5 0 R /Fm 10 0 R >>", "/Im0 Do /Fm Do", objects);
    };
    const std::string both = "/XObject << /Im0 5 0 R /Im1 6 0 R >>";
    const std::string draw = "q 8 0 0 8 0 0 cm /Im0 Do Q q 8 0 0 8 0 0 cm /Im1 Do Q";
    const std::string drawOne = "q 8 0 0 8 0 0 cm /Im0 Do Q";
    const std::string longName(300, 'N');
    const std::string two = "PDF page 1 draws 2 images; only pages of one image are read";
    const std::string inForm = "PDF page 1: the image is drawn inside a form, which is not read";
    const std::string uncounted = ", so the images it draws cannot be counted";
    struct Case {
        const char* name;
        std::string file;
        std::string message;  // empty: the page reads the grey image
        int listed;           // images the reference tool lists
    };
    // In a PDF name, #31 escapes "1", so /Im#31 is /Im1. Likewise /#42 is /B and /Im#30 is /Im0,
    // while /Im#3 stops one hex digit short. Eight nested forms are still followed, while nine
    // exceed the depth of 8. A listed count of 0 marks files never given to pdfimages.
    const Case cases[] = {
        {"drawn name escaped", page(both, "/Im0 Do /Im#31 Do"), two, 2},
        {"key escaped", page("/XObject << /Im0 5 0 R /Im#31 6 0 R >>", draw), two, 2},
        {"form without resources", page("/XObject << /Im0 5 0 R /Im1 6 0 R /Fm0 7 0 R >>", "/Im0 Do /Fm0 Do",
                                        {{7, form("", "/Im1 Do")}}),
         inForm, 2},
        {"eight nested forms", nested(8), inForm, 2},
        {"nine nested forms", nested(9), "PDF page 1: its forms nest more than 8 deep" + uncounted, 2},
        {"a comment holding >> in the XObjects", page("/XObject << /Im0 5 0 R % >>\n/Im1 6 0 R >>", draw), two, 2},
        {"a string holding >> in the XObjects", page("/XObject << /Im0 5 0 R /Note (>>) /Im1 6 0 R >>", draw), two, 2},
        {"a name of 300 bytes", page("/XObject << /Im0 5 0 R /" + longName + " 6 0 R >>", "/Im0 Do /" + longName + " Do"),
         two, 2},
        {"XObjects in a pattern's resources first",
         page("/Pattern << /P0 << /PatternType 1 /Resources << /XObject << /Im0 5 0 R >> >> >> >> " + both, draw), two, 2},
        {"XObjects elsewhere in the page first",
         page(both, draw, {}, "/PieceInfo << /A << /Private << /XObject << /Im0 5 0 R >> >> >> >>"), two, 2},
        {"resources elsewhere in the page first",
         page(both, draw, {}, "/PieceInfo << /A << /Private << /Resources << /XObject << /Im0 5 0 R >> >> >> >> >>"), two,
         2},
        {"XObjects that cannot be read whole", page("/XObject 8 0 R", draw, {{8, "<< /Im0 5 0 R /Im1 { 6 0 R } >>"}}),
         "PDF page 1: its XObject resources cannot be read whole" + uncounted, 0},
        {"a name drawn with a broken escape", page(both, "/Im0 Do /Im#3 Do"),
         "PDF page 1: its content draws a name that cannot be read" + uncounted, 0},
        {"one image drawn as /#42", page("/XObject << /B 5 0 R >>", "q 8 0 0 8 0 0 cm /#42 Do Q"), "", 1},
        {"one image listed as /Im#30", page("/XObject << /Im#30 5 0 R >>", drawOne), "", 1},
        {"one image and a form without resources drawing nothing",
         page("/XObject << /Im0 5 0 R /Fm0 7 0 R >>", drawOne + " /Fm0 Do", {{7, form("", "0 0 1 1 re f")}}), "", 1},
        {"one image and a name the XObjects do not list", page(both, drawOne + " /Im2 Do"), "", 1},
    };
    lumi::test::TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPdfGraphic g;
        EXPECT_EQ(MessageOf([&] { LoadPage(g, c.file, 1); }), c.message);
        if (c.message.empty()) {
            // A page that reads must hold the grey image at level 128, never the red one.
            ASSERT_EQ(g.Width(), 8);
            EXPECT_EQ(Luminance(g.GetPixel(3, 3)), 128);
        }
        // Files whose images cannot be counted are not checked against pdfimages, nor is any file
        // when the tool is missing.
        if (c.listed == 0 || !HaveTool("pdfimages")) continue;
        const std::string name = dir.File("route.pdf");
        std::ofstream(name, std::ios::binary) << c.file;
        const std::string list = Output("pdfimages -list " + Quote(name));
        EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2 + c.listed) << list;
    }
}

// A page is the image its content draws, whatever its resources list first: pages sharing one /Resources
// of three images each read their own, alone or all at once, as the reference renderer draws them.
TEST(PdfGraphic, EachPageReadsTheImageItsContentDraws) {
    // Three pages share one /Resources listing three images. Each page's content draws a different
    // image, at grey 40, 120 and 200.
    const std::string shared = hostile::PagesSharingResourcesOfThreeImages();
    const int levels[] = {40, 120, 200};
    // Returns −1 for an empty page so that a missing image matches no level; the width is checked
    // either way.
    const auto levelOf = [](const TDibGraphic& page) {
        EXPECT_EQ(page.Width(), 8);
        return page.IsEmpty() ? -1 : static_cast<int>(Luminance(page.GetPixel(3, 3)));
    };
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        TPdfGraphic page;
        LoadPage(page, shared, k);
        EXPECT_EQ(levelOf(page), levels[k - 1]);
    }
    TPdfGraphic all;
    all.SetLoadAllFrames(true);
    TMemoryStream stream(shared.data(), shared.size());
    all.LoadFromStream(stream);
    ASSERT_EQ(all.GetFrameCount(), 3);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(levelOf(all.GetFrame(k)), levels[k - 1]) << k;
    // Resources listing /A and then /B, the content drawing /B only.
    TPdfGraphic second;
    LoadPage(second, hostile::PageDrawingItsSecondResource(), 1);
    EXPECT_EQ(levelOf(second), 200);

    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
    lumi::test::TTempDir dir;
    const std::string name = dir.File("shared.pdf");
    std::ofstream(name, std::ios::binary) << shared;
    for (int k = 1; k <= 3; ++k) {
        const std::string page = std::to_string(k);
        // With -gray and no output root, pdftoppm writes the page as PGM to standard output; its
        // last byte is the grey of the page's last pixel.
        const std::string grey = Output("pdftoppm -gray -r 72 -f " + page + " -l " + page + " " + Quote(name));
        ASSERT_GE(grey.size(), 64u);
        EXPECT_EQ(static_cast<std::uint8_t>(grey.back()), levels[k - 1]) << "pdftoppm, page " << k;
    }
}

// A JPEG holds at most 65500 pixels a side: a longer grey or colour page is refused in our words before
// the JPEG writer is asked; a black-and-white page of any length is coded as Group 4.
TEST(PdfGraphic, APageTooLongForAJpegIsRefusedSayingSo) {
    struct Case {
        TImageFormat format;
        int width, height;
        const char* message;  // empty: written
    };
    // The limit is 65500 pixels a side. 65501 across or 100000 down is refused, while 65500 itself
    // is written. A bilevel page 100000 long is written because it is coded as Group 4, not JPEG.
    const Case cases[] = {
        {pxGray256, 1, 100000,
         "A page of 1 x 100000 pixels is too large for a JPEG page of a PDF: at most 65500 pixels a side"},
        {pxRgb24, 65501, 1, "A page of 65501 x 1 pixels is too large for a JPEG page of a PDF: at most 65500 pixels a side"},
        {pxColor256, 1, 65500, ""},
        {pxBilevel, 1, 100000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TPdfGraphic g;
        g.NewImage(c.width, c.height, c.format, nullptr, 300, 300);
        TMemoryStream m;
        EXPECT_EQ(MessageOf([&] { g.SaveToStream(m); }), c.message);
        // A refused case wrote nothing, so there is nothing to read back.
        if (*c.message) continue;
        TPdfGraphic back;
        LoadPage(back, std::string(m.Data().begin(), m.Data().end()), 1);
        // Reading back checks that the long side survived the round trip.
        EXPECT_EQ(back.Height(), c.height);
    }
}

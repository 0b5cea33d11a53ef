/*
 * Checks the PDF reader against corpus files and against small files built in memory. Each file
 * goes through Parse first, then ReadPageInfo for a page, then GetPageInfo to copy out what that
 * read found. Page queries are only meaningful after a successful Parse. The built files start
 * from a one-page file whose page draws one image and change a single thing at a time: image
 * dictionaries, stream lengths, page trees, cross-reference and object streams, malformed
 * structures and PNG predictors. One test also changes the bytes of the same stream object between
 * parses.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "image/PdfParser.h"

using namespace lumi;
using lumi::pdftest::OnePage;
using lumi::pdftest::TPdfBuilder;

namespace {

// The outcome of one parse: whether Parse succeeded, the page count it reported, whether page 0
// could be read, and that page's details, which stay default when Parse failed.
struct TParsed {
    bool ok = false;
    int pages = 0;
    bool page0 = false;
    TPdfPageInfo info;
};

// The page count is taken even when Parse fails, but page 0 is only queried after a successful
// parse.
TParsed ParseText(const std::string& file) {
    TMemoryStream stream(file.data(), file.size());
    TPDFParser parser;
    TParsed r;
    r.ok = parser.Parse(stream);
    r.pages = parser.PageCount();
    if (r.ok) {
        r.page0 = parser.ReadPageInfo(0);
        parser.GetPageInfo(0, r.info);
    }
    return r;
}

// Same steps as ParseText but reading a file on disk, so corpus files take the same path as built
// ones.
TParsed ParseFile(const std::string& path) {
    TFileStream stream(path, TFileMode::fmOpenRead);
    TPDFParser parser;
    TParsed r;
    r.ok = parser.Parse(stream);
    r.pages = parser.PageCount();
    if (r.ok) {
        r.page0 = parser.ReadPageInfo(0);
        parser.GetPageInfo(0, r.info);
    }
    return r;
}

// An 8 by 2 one-bit grey image under the CCITT fax filter with K -1; cases below expect
// compression code 4 for it and add one dictionary or page key on top.
const std::string kG4 = "/Width 8 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray "
                        "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 8 >>";

}  // namespace

// Each row gives the page count and, for page 0, the image size, compression code, bits per pixel,
// MediaBox upper corner and MinIsBlack; no file in the table is rotated.
TEST(PdfParser, CorpusFilesGiveTheirPagesAndImages) {
    LUMI_REQUIRE_CORPUS();
    struct Case {
        const char* file;
        int pages;
        int width, height, compression, bpp, x1, y1;
        bool minIsBlack;
    };
    const Case cases[] = {
        {"ccitt.pdf", 1, 2550, 3300, 4, 1, 612, 792, true},  // BlackIs1 true
        {"epson.pdf", 1, 2480, 3507, 4, 1, 595, 841, false},  // nested page node, indirect /Rotate
        {"kcs.pdf", 1, 1914, 930, 4, 1, 459, 223, false},
        {"2_column_crop_input.pdf", 5, 2550, 3301, 4, 1, 612, 792, false},
        {"aspect.pdf", 1, 1000, 400, 32946, 24, 360, 288, false},   // colour space by reference
        {"palette.pdf", 1, 640, 682, 32946, 8, 480, 512, false},    // indexed, linearized
        {"skew.pdf", 1, 2550, 3300, 0, 0, 612, 792, false},         // JBIG2: no coding of ours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TParsed r = ParseFile((lumi::test::CorpusDir() / "pdf" / c.file).string());
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.pages, c.pages);
        EXPECT_TRUE(r.page0);
        EXPECT_EQ(r.info.Width, c.width);
        EXPECT_EQ(r.info.Height, c.height);
        EXPECT_EQ(r.info.Compression, c.compression);
        EXPECT_EQ(r.info.BitsPerPixel, c.bpp);
        EXPECT_EQ(r.info.X1, c.x1);
        EXPECT_EQ(r.info.Y1, c.y1);
        EXPECT_EQ(r.info.Rotate, 0);
        EXPECT_EQ(r.info.MinIsBlack, c.minIsBlack);
    }
    // Checked apart from the table: 256 palette entries of three bytes give 768, and the parser
    // reports predictor 15 for this image.
    const TParsed palette = ParseFile((lumi::test::CorpusDir() / "pdf" / "palette.pdf").string());
    EXPECT_EQ(palette.info.Palette.size(), 256u * 3);
    EXPECT_EQ(palette.info.Predictor, 15);

    // A file whose first page draws no image still parses but gives no page info, while an invalid
    // file must fail Parse itself.
    const TParsed trivial = ParseFile((lumi::test::CorpusDir() / "pdf" / "trivial.pdf").string());
    EXPECT_TRUE(trivial.ok);
    EXPECT_FALSE(trivial.page0) << "a page without an image";
    EXPECT_FALSE(ParseFile((lumi::test::CorpusDir() / "pdf" / "invalid.pdf").string()).ok);
}

TEST(PdfParser, FilesRemadeWithObjectStreamsOrLinearizedReadTheSame) {
    LUMI_REQUIRE_CORPUS();
    // The exit status of qpdf --version decides whether the tool is there; without it the test is
    // skipped, not failed.
    if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf not installed";
    lumi::test::TTempDir dir;
    // Each file is rewritten by qpdf with object streams, linearization or both, and the rewrite
    // must give the same page count and page 0 details, including stream length and palette, as
    // the source.
    for (const char* name : {"ccitt", "epson", "2_column_crop_input", "palette", "aspect", "kcs"}) {
        const std::string source = (lumi::test::CorpusDir() / "pdf" / (std::string(name) + ".pdf")).string();
        const TParsed original = ParseFile(source);
        for (const char* option : {"--object-streams=generate", "--linearize",
                                   "--linearize --object-streams=generate"}) {
            SCOPED_TRACE(std::string(name) + " " + option);
            // The output name does not depend on the option, so each rewrite replaces the previous
            // one in the temporary directory.
            const std::string remade = dir.File(std::string(name) + ".pdf");
            // Paths are wrapped in single quotes so the shell passes each as one argument; any
            // nonzero exit status from qpdf fails the case.
            ASSERT_EQ(std::system(("qpdf " + std::string(option) + " '" + source + "' '" + remade + "'").c_str()), 0);
            const TParsed r = ParseFile(remade);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.pages, original.pages);
            ASSERT_TRUE(r.page0);
            EXPECT_EQ(r.info.Width, original.info.Width);
            EXPECT_EQ(r.info.Height, original.info.Height);
            EXPECT_EQ(r.info.Compression, original.info.Compression);
            EXPECT_EQ(r.info.BitsPerPixel, original.info.BitsPerPixel);
            EXPECT_EQ(r.info.Length, original.info.Length);
            EXPECT_EQ(r.info.Palette, original.info.Palette);
        }
    }
}

// Each case builds a one-page file from image entries and optional page keys and checks the
// compression code, bits per pixel, rotation and MinIsBlack the parser derives. The CCITT rows
// show K choosing the code: K -1 gives 4, K 0 or no K gives 2, a positive K gives 3.
TEST(PdfParser, ImageDictionaryDetails) {
    struct Case {
        const char* name;
        std::string entries;
        std::string pageExtra;
        int compression, bpp, rotate;
        bool minIsBlack;
    };
    const Case cases[] = {
        {"G4", kG4, "", 4, 1, 0, false},
        {"K 0", "/Width 8 /Height 2 /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K 0 >>", "", 2, 1,
         0, false},
        {"no K", "/Width 8 /Height 2 /BitsPerComponent 1 /Filter /CCITTFaxDecode", "", 2, 1, 0, false},
        {"K 4", "/Width 8 /Height 2 /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K 4 >>", "", 3, 1,
         0, false},
        {"BlackIs1", kG4 + " /BlackIs1 true", "", 4, 1, 0, true},
        {"grey flate", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode", "",
         32946, 8, 0, true},
        {"decode 1 0", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [1 0]", "", 1, 8, 0,
         false},
        {"rgb runlength", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter [/RunLengthDecode]",
         "", 32773, 24, 0, false},
        {"dct", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode", "", 7, 8, 0,
         false},
        {"filter chain", "/Width 8 /Height 2 /BitsPerComponent 8 /Filter [/FlateDecode /DCTDecode]", "", 0, 0, 0,
         false},
        {"cmyk", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK", "", 0, 0, 0, false},
        {"rotate -90", kG4, "/Rotate -90", 4, 1, 270, false},
        {"rotate 450", kG4, "/Rotate 450", 4, 1, 90, false},
        {"indexed hex", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 <FF0000 00ff00>]",
         "", 1, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ten data bytes are filler; these cases look only at the dictionaries.
        const TParsed r = ParseText(OnePage(c.entries, "0123456789", c.pageExtra).Classic());
        ASSERT_TRUE(r.ok);
        ASSERT_TRUE(r.page0);
        EXPECT_EQ(r.info.Compression, c.compression);
        // A compression of 0 marks dictionaries the parser gives no code for, a filter chain or
        // CMYK, so their bits per pixel is not checked.
        if (c.compression != 0) {
            EXPECT_EQ(r.info.BitsPerPixel, c.bpp);
        }
        // Rotation is brought into 0 to 359: -90 becomes 270 and 450 becomes 90.
        EXPECT_EQ(r.info.Rotate, c.rotate);
        EXPECT_EQ(r.info.MinIsBlack, c.minIsBlack);
    }
    // Rebuilds the indexed case to read its palette: the hex string with mixed-case digits gives
    // two RGB entries, 255 0 0 and 0 255 0.
    const TParsed indexed = ParseText(OnePage(cases[13].entries, "0123456789").Classic());
    EXPECT_EQ(indexed.info.Palette, (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0}));
}

TEST(PdfParser, StreamDataAndLengths) {
    // Data that begins with a byte below 33 keeps it; an indirect length ends in a single LF.
    TPdfBuilder b = OnePage(kG4, "");
    // Object 6 holds the length 5, which covers 0x01 0x02 x y z and stops at the newline before
    // endstream.
    b.Objects[5] = "<< /Type /XObject /Subtype /Image " + kG4 + " /Length 6 0 R >>\nstream\r\n\x01\x02xyz\nendstream";
    b.Objects[6] = "5";
    TMemoryStream stream;
    const std::string file = b.Classic();
    stream.WriteBuffer(file.data(), file.size());
    TPDFParser parser;
    ASSERT_TRUE(parser.Parse(stream));
    ASSERT_TRUE(parser.ReadPageInfo(0));
    TPdfPageInfo info;
    ASSERT_TRUE(parser.GetPageInfo(0, info));
    EXPECT_EQ(info.Length, 5);
    // Data is an offset into the parser's Buffer, so the byte there must be the first data byte,
    // 0x01.
    EXPECT_EQ(parser.Buffer()[*info.Data], 0x01);

    // A length that refers to a further reference, or to a loop of them, is no length.
    for (const auto& [six, seven] : {std::pair{"7 0 R", "6 0 R"}, std::pair{"7 0 R", "5"}, std::pair{"6 0 R", "5"}}) {
        // The pairs make objects 6 and 7 point at each other, make 6 reach a number only through
        // 7, and make 6 point at itself; Parse still succeeds and only reading the page fails.
        TPdfBuilder looped = b;
        looped.Objects[6] = six;
        looped.Objects[7] = seven;
        TPDFParser p;
        TMemoryStream s;
        const std::string text = looped.Classic();
        s.WriteBuffer(text.data(), text.size());
        ASSERT_TRUE(p.Parse(s));
        EXPECT_FALSE(p.ReadPageInfo(0)) << six << " / " << seven;
    }

    // A length that runs past the end of the file is cut at the end.
    b.Objects[6] = "99999999";
    const std::string longer = b.Classic();
    const TParsed cut = ParseText(longer);
    ASSERT_TRUE(cut.page0);
    // With length 99999999 the data runs to the last byte, so offset plus length equals the file
    // size.
    EXPECT_EQ(*cut.info.Data + cut.info.Length, longer.size());

    // MediaBox numbers are rounded half up.
    for (const auto& [box, x1] : {std::pair{"612.4", 612}, std::pair{"612.5", 613}}) {
        TPdfBuilder m = OnePage(kG4, "xx");
        // Only the upper x of the page's MediaBox changes, and X1 is read from that number.
        m.Objects[3] = std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") + box +
                       " 792] /Resources << /XObject << /Im0 5 0 R >> >> >>";
        EXPECT_EQ(ParseText(m.Classic()).info.X1, x1) << box;
    }
}

TEST(PdfParser, ResourcesAndPageTreeShapes) {
    // Resources in an object of their own holding an inline XObject dictionary.
    TPdfBuilder r = OnePage(kG4, "xx");
    r.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Resources 4 0 R >>";
    r.Objects[4] = "<< /XObject << /Im1 9 0 R /Im2 5 0 R >> >>";
    // Object 9 copies the image with its width changed to 9 and is listed first as Im1, so a width
    // of 9 shows which entry was taken instead of Im0's object 5.
    r.Objects[9] = r.Objects[5];
    r.Objects[9].replace(r.Objects[9].find("/Width 8"), 8, "/Width 9");
    const TParsed res = ParseText(r.Classic());
    ASSERT_TRUE(res.page0);
    EXPECT_EQ(res.info.Width, 9) << "the first entry of the XObject dictionary";

    // MediaBox and Resources inherited from the parent node.
    TPdfBuilder inherit = OnePage(kG4, "xx");
    inherit.Objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 200] "
                         "/Resources << /XObject << /Im0 5 0 R >> >> >>";
    // The page keeps only its type and parent, so a Y1 of 200 can only come from node 2.
    inherit.Objects[3] = "<< /Type /Page /Parent 2 0 R >>";
    const TParsed inh = ParseText(inherit.Classic());
    ASSERT_TRUE(inh.page0);
    EXPECT_EQ(inh.info.Y1, 200);

    // Pages under one node reached by first kids; a count split over two nodes; a loop of nodes.
    TPdfBuilder chain = OnePage(kG4, "xx");
    chain.Objects[2] = "<< /Type /Pages /Kids [7 0 R] /Count 2 >>";
    // Node 2 has the single kid 7, whose kids list page 3 twice; the count of 2 is accepted even
    // though both kids are the same page.
    chain.Objects[7] = "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 3 0 R] /Count 2 >>";
    const TParsed ch = ParseText(chain.Classic());
    EXPECT_TRUE(ch.ok);
    EXPECT_EQ(ch.pages, 2);
    chain.Objects[7] = "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>";
    // Object 8 is never defined, and spreading the pages over kids 7 and 8 must make Parse fail.
    chain.Objects[2] = "<< /Type /Pages /Kids [7 0 R 8 0 R] /Count 2 >>";
    EXPECT_FALSE(ParseText(chain.Classic()).ok) << "pages spread over two nodes";
    chain.Objects[2] = "<< /Type /Pages /Kids [7 0 R] /Count 2 >>";
    // Node 7 now lists node 2 as its kid, closing a loop Parse must reject.
    chain.Objects[7] = "<< /Type /Pages /Kids [2 0 R] /Count 2 >>";
    EXPECT_FALSE(ParseText(chain.Classic()).ok) << "a loop of page nodes";
}

TEST(PdfParser, CrossReferenceStreamsAndObjectStreams) {
    TPdfBuilder b = OnePage(kG4, "xx");
    // Both the default layout, widths 2 and 1 with the PNG Up predictor, and widths 4 and 0
    // without a predictor must resolve page 0.
    EXPECT_TRUE(ParseText(b.WithXrefStream(2, 1)).page0);
    EXPECT_TRUE(ParseText(b.WithXrefStream(4, 0, {}, false)).page0);

    // Catalog, page tree and page inside an object stream (object 10).
    TPdfBuilder packed;
    packed.Objects[5] = b.Objects[5];
    // Objects 1 to 3 become members 0, 1 and 2 of stream 10, as the members map says; only the
    // image object 5 stays at a file offset.
    packed.Objects[10] = TPdfBuilder::ObjectStream({{1, b.Objects[1]}, {2, b.Objects[2]}, {3, b.Objects[3]}});
    const std::map<int, std::pair<int, int>> members{{1, {10, 0}}, {2, {10, 1}}, {3, {10, 2}}};
    EXPECT_TRUE(ParseText(packed.WithXrefStream(2, 1, members)).page0);

    // An object stream whose length is an object inside itself.
    TPdfBuilder selfLength = packed;
    std::string& body = selfLength.Objects[10];
    const std::size_t at = body.find("/Length ");
    // The direct length becomes a reference to object 4, and withLength places object 4 as member
    // 3 of stream 10 itself, so its length could only be read from the stream it measures.
    body.replace(at, body.find(' ', at + 8) - at, "/Length 4 0 R");
    auto withLength = members;
    withLength[4] = {10, 3};
    EXPECT_FALSE(ParseText(selfLength.WithXrefStream(2, 1, withLength)).ok);

    // An object stream that is itself inside an object stream.
    TPdfBuilder nested;
    nested.Objects[5] = b.Objects[5];
    // Stream 10 becomes member 0 of stream 11 and nestedMembers records that; Parse must refuse an
    // object stream stored inside another.
    nested.Objects[11] = TPdfBuilder::ObjectStream({{10, packed.Objects[10]}});
    auto nestedMembers = members;
    nestedMembers[10] = {11, 0};
    EXPECT_FALSE(ParseText(nested.WithXrefStream(2, 1, nestedMembers)).ok);
}

TEST(PdfParser, HostileStructuresFailCleanly) {
    const std::string good = OnePage(kG4, "xx").Classic();
    // Replaces only the first occurrence and returns the text unchanged when the pattern is
    // absent.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // Offset of the classic cross-reference section, used both to corrupt startxref and as a /Prev
    // target.
    const std::size_t xref = good.find("xref");
    struct Case {
        const char* name;
        std::string file;
    };
    const TPdfBuilder b = OnePage(kG4, "xx");
    std::string wideW = b.WithXrefStream(2, 1);
    // Each /W replacement keeps the same byte count, the two-number form padded with spaces, so
    // offsets and the stream length stay valid and only the widths differ.
    wideW = replaced(wideW, "/W [1 2 1]", "/W [1 5 1]");
    std::string twoW = replaced(b.WithXrefStream(2, 1), "/W [1 2 1]", "/W [1 2]  ");
    std::string w221 = replaced(b.WithXrefStream(2, 1), "/W [1 2 1]", "/W [2 2 1]");
    std::string longXref = b.WithXrefStream(2, 1);
    {
        // Searching after /XRef changes the cross-reference stream's own length, not the image's;
        // the space after the number ends the replaced span.
        const std::size_t at = longXref.find("/Length ", longXref.find("/XRef"));
        longXref.replace(at, longXref.find(' ', at + 8) - at, "/Length 99999999");
    }
    // Every file here must make Parse return false. 2147483647 is the largest 32-bit signed value,
    // so a section of 6 entries starting there runs past it.
    const Case cases[] = {
        {"not a PDF", "hello"},
        {"no startxref", replaced(good, "startxref", "startxxxx")},
        {"startxref past the end", replaced(good, "startxref\n" + std::to_string(xref), "startxref\n99999999")},
        {"xref /W of five bytes", wideW},
        {"xref /W of two numbers", twoW},
        {"xref /W 2 2 1", w221},
        {"xref stream length past the end", longXref},
        {"empty dictionary <>", replaced(good, "<< /Type /Catalog /Pages 2 0 R >>", "<>")},
        {"unbalanced dictionary", replaced(good, "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Catalog << /Pages 2")},
        {"count 0", replaced(good, "/Count 1", "/Count 0")},
        {"huge object number", replaced(good, "xref\n0 6", "xref\n2147483647 6")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseText(c.file).ok);
    }

    // /Prev that points back at its own section, and a chain of two sections where the newer one wins.
    std::string loop = replaced(good, "/Root 1 0 R", "/Root 1 0 R /Prev " + std::to_string(xref));
    // A /Prev naming its own section must not stop the parse: Parse still succeeds.
    EXPECT_TRUE(ParseText(loop).ok);
    TPdfBuilder older = OnePage(kG4, "xx");
    std::string file = older.Classic();
    const std::size_t firstXref = file.find("xref");
    const std::string newPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 36 36] "
                                "/Resources << /XObject << /Im0 5 0 R >> >> >>";
    // Appends a new object 3 with a 36-point MediaBox and a second section holding only entry 3,
    // whose /Prev reaches the first section; startxref names the new section, so an X1 of 36 shows
    // the newer entry wins.
    const std::size_t at = file.size();
    file += "3 0 obj\n" + newPage + "\nendobj\n";
    const std::size_t secondXref = file.size();
    char entry[32];
    // Ten offset digits, generation 00000, the in-use flag and CR LF make the 20-byte entry the
    // classic table needs.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", at);
    file += "xref\n3 1\n" + std::string(entry) + "trailer\n<< /Size 6 /Root 1 0 R /Prev " +
            std::to_string(firstXref) + " >>\nstartxref\n" + std::to_string(secondXref) + "\n%%EOF\n";
    const TParsed updated = ParseText(file);
    ASSERT_TRUE(updated.page0);
    EXPECT_EQ(updated.info.X1, 36);

    // A decompression bomb stops at the limit.
    const std::string zeros = lumi::pdftest::Deflate(std::string(1 << 20, '\0'));
    EXPECT_THROW(TPDFParser::Inflate(reinterpret_cast<const std::uint8_t*>(zeros.data()), zeros.size(), 4096),
                 EPdfError);
    EXPECT_THROW(TPDFParser::Inflate(reinterpret_cast<const std::uint8_t*>(zeros.data()), zeros.size() / 2, 1 << 21),
                 EPdfError)
        << "truncated";
}

TEST(PdfParser, NumbersAndPredictors) {
    const std::uint8_t bytes[] = {0, 1, 2, 3};
    // Bytes 0 1 2 3 read big-endian give 65536 + 2 * 256 + 3 = 66051; a count of 5 gives 0.
    EXPECT_EQ(TPDFParser::ReadBigEndian(bytes, 4), 66051u);
    EXPECT_EQ(TPDFParser::ReadBigEndian(bytes, 5), 0u);
    // Rows of 3 bytes: Sub, Up, Average, Paeth, None.
    const std::vector<std::uint8_t> encoded = {1, 10, 5, 5, 2, 1, 1, 1, 3, 2, 2, 2, 4, 1, 1, 1, 0, 7, 8, 9};
    // Each row starts with its filter byte. Sub: 10, 15, 20. Up adds 1 to the row above: 11 16 21.
    // Average adds 2 to half of left plus up: 11/2+2 = 7, 23/2+2 = 13, 34/2+2 = 19. Paeth picks
    // the byte above each time: 8 14 20. None keeps 7 8 9.
    const std::vector<std::uint8_t> expected = {10, 15, 20, 11, 16, 21, 7, 13, 19, 8, 14, 20, 7, 8, 9};
    EXPECT_EQ(TPDFParser::Unpredict(encoded, 3), expected);
}

TEST(PdfParser, SameStreamIsAnsweredFromTheLastParseAndChangedBytesAreReadAgain) {
    const std::string one = OnePage(kG4, "xx").Classic();
    TMemoryStream stream(one.data(), one.size());
    TPDFParser parser;
    ASSERT_TRUE(parser.Parse(stream));
    // Parsing the same stream again must succeed and leave the stream positioned at its end.
    ASSERT_TRUE(parser.Parse(stream));
    EXPECT_EQ(stream.Position(), stream.Size());
    ASSERT_TRUE(parser.ReadPageInfo(0));
    // The same object with other bytes of the same length.
    std::string other = one;
    // Offset 15 into the MediaBox text is the first digit of the upper x, so 72 becomes 32 without
    // changing any length or offset.
    other[other.find("/MediaBox [0 0 72 72]") + 15] = '3';
    stream.Data().assign(other.begin(), other.end());
    // The bytes are changed in place in the same stream object; an X1 of 32 shows this parse read
    // the new bytes instead of reusing the earlier result.
    ASSERT_TRUE(parser.Parse(stream));
    ASSERT_TRUE(parser.ReadPageInfo(0));
    TPdfPageInfo info;
    parser.GetPageInfo(0, info);
    EXPECT_EQ(info.X1, 32);
    // The file has one page, so indexes 1 and -1 are both out of range.
    EXPECT_FALSE(parser.ReadPageInfo(1));
    EXPECT_FALSE(parser.ReadPageInfo(-1));
}

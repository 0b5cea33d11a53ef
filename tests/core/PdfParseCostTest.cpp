// What reading a PDF costs follows the pages it holds and the bytes it has, not what its tables claim:
// files whose object streams, cross-reference streams, shared resources, content streams or page tree
// claim far more than they hold are read, or refused, at the cost of what they hold.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unordered_map>

#include "MemoryCap.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "bench/load/HostilePdfs.h"
#include "image/PdfGraphic.h"
#include "image/PdfParser.h"

using namespace lumi;

namespace {

constexpr std::uint64_t kCap = std::uint64_t{100} << 20;

// Every page of File examined by one parser: the pages that give their image data, and what the parse
// read beyond the file's bytes.
struct TExamined {
    int Pages = 0;
    int Usable = 0;
    std::uint64_t Bytes = 0;
    std::string Refusal;  // the first page's, when it has one
    int Drawn = 0;        // images the first page draws
};

TExamined ExamineAll(const std::string& file) {
    TMemoryStream stream(file.data(), file.size());
    TPDFParser parser;
    TExamined r;
    if (!parser.Parse(stream)) return r;
    r.Pages = parser.PageCount();
    for (int i = 0; i < r.Pages; ++i) r.Usable += parser.ReadPageInfo(i);
    TPdfPageInfo first;
    parser.GetPageInfo(0, first);
    r.Refusal = first.Refusal;
    r.Drawn = first.DrawnImages;
    r.Bytes = parser.BytesExamined();
    return r;
}

// All pages of File loaded at once from a file on disk: the message of the refusal (empty when none) and
// the pages read.
std::string LoadAll(const std::string& path) {
    TPdfGraphic g;
    g.SetLoadAllFrames(true);
    const std::string outcome = test::MessageOf([&] { g.LoadFromFile(path); });
    return outcome + " | " + std::to_string(std::max(g.GetFrameCount(), g.IsEmpty() ? 0 : 1));
}

std::string Written(const test::TTempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

// Names drawn by a page or a form, listed inside an object stream that does not hold them: the stream is
// inflated once for the parse, and each name is missing from then on.
TEST(PdfParseCost, AnObjectStreamIsInflatedOnceHoweverManyLookUpsMissIt) {
    constexpr std::size_t kStream = 1u << 20;
    const TExamined page = ExamineAll(hostile::ObjectStreamMisses(99, false, kStream));
    EXPECT_EQ(page.Usable, 1);
    EXPECT_LT(page.Bytes, 2 * kStream);
    const TExamined form = ExamineAll(hostile::ObjectStreamMisses(2000, true, kStream));
    EXPECT_EQ(form.Usable, 0);
    EXPECT_EQ(form.Refusal, "the image is drawn inside a form, which is not read");
    EXPECT_LT(form.Bytes, 2 * kStream);
}

// A cross-reference stream whose rows claim far more objects than the file has bytes is a damaged file,
// refused within 100 MB, alone or chained by /Prev to another such section.
TEST(PdfParseCost, CrossReferenceRowsBeyondTheFilesBytesAreRefused) {
    LUMI_REQUIRE_MEMORY_CAP();
    test::TTempDir dir;
    for (const int sections : {1, 2}) {
        SCOPED_TRACE(sections);
        const std::string text = hostile::XrefStreamOfManyRows(9000000, sections);
        const std::string path = Written(dir, "rows.pdf", text);
        EXPECT_EQ(test::RunUnderMemoryCap(kCap, [&] { return LoadAll(path); }),
                  "Cannot load \"" + path + "\" as PDF: The cross-reference stream lists more objects than the file's " +
                      std::to_string(text.size()) + " bytes can hold | 0");
    }
    // Rows within the file's bytes are read.
    EXPECT_EQ(ExamineAll(hostile::XrefStreamOfManyRows(200, 2)).Usable, 1);
}

// A /Resources shared by every page, named by each or inherited from their node, is read once a parse.
TEST(PdfParseCost, ResourcesSharedByThePagesAreReadOnce) {
    for (const bool inherited : {false, true}) {
        SCOPED_TRACE(inherited ? "inherited" : "named by each page");
        const std::string file = hostile::SharedResources(300, 5000, inherited);
        const TExamined all = ExamineAll(file);
        EXPECT_EQ(all.Usable, 300);
        EXPECT_GT(all.Bytes, 5000u * 8);
        EXPECT_LT(all.Bytes, file.size());
    }
}

// A content stream is inflated once a parse and never held whole: a page whose stream inflates to 63 MB
// reads within 100 MB; one stream listed 64 times by a page, or shared by 300 pages, is read once.
TEST(PdfParseCost, ContentStreamsAreReadOnceAndNeverHeldWhole) {
    constexpr std::size_t kMB = 1u << 20;
    const TExamined repeated = ExamineAll(hostile::LargeContent(1, kMB, 64));
    EXPECT_EQ(repeated.Usable, 1);
    EXPECT_LT(repeated.Bytes, 2 * kMB);
    const TExamined shared = ExamineAll(hostile::LargeContent(300, kMB, 1));
    EXPECT_EQ(shared.Usable, 300);
    EXPECT_LT(shared.Bytes, 2 * kMB);

    LUMI_REQUIRE_MEMORY_CAP();
    test::TTempDir dir;
    const std::string path = Written(dir, "content.pdf", hostile::LargeContent(1, 63 * kMB, 1));
    EXPECT_EQ(test::RunUnderMemoryCap(kCap, [&] { return LoadAll(path); }), " | 1");
}

// A page inherits its /MediaBox and /Resources through any number of page nodes, as pdfimages reads it;
// parents that loop back give none.
TEST(PdfParseCost, PagesInheritThroughAnyDepthOfPageNodes) {
    for (const int levels : {31, 40, 2000}) {
        SCOPED_TRACE(levels);
        TPdfGraphic g;
        pdftest::LoadPage(g, hostile::DeepPageTree(levels), 1);
        EXPECT_EQ(g.Width(), 8);
        EXPECT_EQ(g.XDpi(), 72);
    }
    // The page's node names the page as its parent: the walk up comes back and ends.
    std::string loop = hostile::DeepPageTree(40);
    const std::string parent = "/Parent 47 0 R /Kids [49 0 R]";
    const std::size_t at = loop.find(parent);
    ASSERT_NE(at, std::string::npos);
    loop.replace(at, parent.size(), "/Parent 49 0 R /Kids [49 0 R]");
    TPdfGraphic g;
    EXPECT_EQ(pdftest::MessageOf([&] { pdftest::LoadPage(g, loop, 1); }),
              "PDF page 1 holds no image that can be read");
}

// A content stream read in pieces of any size draws what it draws read whole; a page's streams are one
// content, so a name that ends one stream is the operand of a "Do" that opens the next.
TEST(PdfParseCost, ContentReadInPiecesDrawsWhatItDrawsReadWhole) {
    const std::string contents[] = {
        "/Im0 Do /Fm0 Do BT (/Im1 Do) Tj <2F496D32> Tj ET % /Im3 Do\n/Im0 Do",
        std::string("/Im0 Do BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 Do EI Q /Im1 Do"),
        "/P << /MCID 0 >> BDC (a\\)b(c)d /Im2 Do) /Im1 Do EMC /Im1",
        "Do /Im0 Do",
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        TPdfContentScan whole;
        whole.Feed(content);
        const TPdfContentSummary expected = whole.Finish();
        TPdfContentScan bytes;
        for (const char c : content) bytes.Feed(std::string_view(&c, 1));
        const TPdfContentSummary got = bytes.Finish();
        EXPECT_EQ(got.InlineImages, expected.InlineImages);
        EXPECT_EQ(got.Drawn, expected.Drawn);
        EXPECT_EQ(got.Trailing, expected.Trailing);
        EXPECT_EQ(got.OpensWithDo, expected.OpensWithDo);
    }
    TPdfContentScan scan;
    scan.Feed(contents[1]);
    const TPdfContentSummary inlineImage = scan.Finish();
    EXPECT_EQ(inlineImage.InlineImages, 1);
    EXPECT_EQ(inlineImage.Drawn, (std::unordered_map<std::string, int>{{"Im0", 1}, {"Im1", 1}}));
    scan.Feed(contents[2]);
    const TPdfContentSummary strings = scan.Finish();
    EXPECT_EQ(strings.Drawn, (std::unordered_map<std::string, int>{{"Im1", 1}}));
    EXPECT_EQ(strings.Trailing, "Im1");

    // Two images, the first named at the end of one stream and drawn by the "Do" that opens the next.
    pdftest::TPdfBuilder b = pdftest::OnePage("", "");
    b.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Contents [4 0 R 6 0 R] "
                   "/Resources << /XObject << /Im0 5 0 R /Im1 5 0 R >> >> >>";
    b.Objects[4] = hostile::Stream("", "q /Im0");
    b.Objects[6] = hostile::FlateStream("", "Do Q /Im1 Do");
    b.Objects[5] = hostile::TinyImage();
    EXPECT_EQ(ExamineAll(b.Classic()).Drawn, 2);
}

// A page whose images cannot all be counted is refused saying why, never read as its first image: past the
// names a content stream is read for, past the content a page is read for, or where a stream or the
// XObjects it draws from cannot be read. Names that refer to an object the file lacks draw nothing.
TEST(PdfParseCost, APageWhoseImagesCannotAllBeCountedIsRefused) {
    const auto page = [](const std::string& content, const std::string& resources) {
        std::map<int, std::string> objects;
        hostile::AddPages(objects, 1, "/MediaBox [0 0 8 8] /Contents 4 0 R /Resources << " + resources + " >>");
        objects[4] = hostile::Stream("", content);
        objects[5] = hostile::TinyImage();
        return hostile::ClassicPdf(objects);
    };
    std::string missingNames = "/Im0 Do ", missingEntries = "/Im0 5 0 R ";
    for (int i = 0; i < 100; ++i) {
        missingNames += "/X" + std::to_string(i) + " Do ";
        missingEntries += "/X" + std::to_string(i) + " 999 0 R ";
    }
    const std::string uncounted = ", so the images it draws cannot be counted";
    std::string lacksContent = page("", "/XObject << /Im0 5 0 R >>");
    lacksContent.replace(lacksContent.find("/Contents 4 0 R"), 15, "/Contents 9 0 R");
    struct Case {
        const char* name;
        std::string file;
        std::string message;  // empty: the page reads
    };
    const Case cases[] = {
        {"4095 names of a missing object between two images", hostile::TwoImagesBeyondCounting(4095),
         "PDF page 1: its content draws more than 4096 different names" + uncounted},
        {"two images after 66 MB of content", hostile::TwoImagesBeyondCounting(0, 2, 33u << 20),
         "PDF page 1: its content is larger than 64 MB" + uncounted},
        {"a content stream the file lacks", lacksContent,
         "PDF page 1: its content stream (object 9) cannot be read" + uncounted},
        {"XObjects the file lacks", page("/Im0 Do", "/XObject 9 0 R"),
         "PDF page 1: its XObject resources cannot be read" + uncounted},
        {"an image drawn inline", page("BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI", "/XObject << /Im0 5 0 R >>"),
         "PDF page 1: its image is written inline in its content, which is not read"},
        {"two images, 4094 names between", hostile::TwoImagesBeyondCounting(4094),
         "PDF page 1 draws 2 images; only pages of one image are read"},
        {"one image and 100 names of a missing object", page(missingNames, "/XObject << " + missingEntries + ">>"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPdfGraphic g;
        EXPECT_EQ(pdftest::MessageOf([&] { pdftest::LoadPage(g, c.file, 1); }), c.message);
        EXPECT_EQ(g.IsEmpty(), !c.message.empty());
        TPdfGraphic all;
        all.SetLoadAllFrames(true);
        TMemoryStream stream(c.file.data(), c.file.size());
        EXPECT_EQ(pdftest::MessageOf([&] { all.LoadFromStream(stream); }), c.message);
    }
}

// An object stream is inflated only as far as its index and the objects sought: names of objects its index
// does not list cost its index alone, and objects read from many streams in turn are each read whole and
// right.
TEST(PdfParseCost, AnObjectStreamIsReadNoFurtherThanItsIndexAndTheObjectSought) {
    constexpr std::size_t kStream = 1u << 20;
    const TExamined misses = ExamineAll(hostile::ObjectStreamPerMissingName(20, kStream));
    EXPECT_EQ(misses.Usable, 1);
    EXPECT_EQ(misses.Drawn, 1);
    EXPECT_LT(misses.Bytes, 20u * 16 * 1024);

    // Streams * 2 pages, page i and page i + Streams in object stream i, 64 KB of another object between
    // them; each page's /MediaBox tells it. The rows are PNG-predicted.
    constexpr int kStreams = 40;
    std::map<int, std::string> objects;
    std::map<int, std::pair<int, int>> compressed;
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (int i = 0; i < 2 * kStreams; ++i) kids += std::to_string(100 + i) + " 0 R ";
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(2 * kStreams) + " >>";
    objects[4] = hostile::Stream("", "/Im0 Do");
    objects[5] = hostile::TinyImage();
    constexpr int kColumns = 7;
    for (int s = 0; s < kStreams; ++s) {
        std::string head, body;
        for (const int page : {s, s + kStreams}) {
            if (page != s) {
                head += "900 " + std::to_string(body.size()) + " ";
                body += "(" + std::string(64 * 1024, 'x') + ")\n";
            }
            head += std::to_string(100 + page) + " " + std::to_string(body.size()) + " ";
            body += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(10 + page) +
                    " 8] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>\n";
            compressed[100 + page] = {10 + s, page < kStreams ? 0 : 2};
        }
        const std::string data = head + body;
        std::string rows, previous(kColumns, '\0');
        for (std::size_t at = 0; at < data.size(); at += kColumns) {
            std::string row = data.substr(at, kColumns);
            rows += '\2';  // PNG Up
            for (std::size_t k = 0; k < row.size(); ++k) rows += static_cast<char>(row[k] - previous[k]);
            row.resize(kColumns, '\0');
            previous = row;
        }
        objects[10 + s] = hostile::Stream("/Type /ObjStm /N 3 /First " + std::to_string(head.size()) +
                                              " /Filter /FlateDecode /DecodeParms << /Columns " +
                                              std::to_string(kColumns) + " /Predictor 12 >>",
                                          hostile::Deflate(rows));
    }
    const std::string file = hostile::XrefStreamPdf(objects, compressed);
    TMemoryStream stream(file.data(), file.size());
    TPDFParser parser;
    ASSERT_TRUE(parser.Parse(stream));
    for (int i = 0; i < 2 * kStreams; ++i) {
        SCOPED_TRACE(i);
        TPdfPageInfo info;
        EXPECT_TRUE(parser.ReadPageInfo(i));
        ASSERT_TRUE(parser.GetPageInfo(i, info));
        EXPECT_EQ(info.X1, 10 + i);
        const int at = parser.FindObject(100 + i);
        ASSERT_GE(at, 0);
        EXPECT_EQ(parser.Objects()[static_cast<std::size_t>(at)].Text.substr(0, 12), " /Type /Page");
    }
}

// Pages kept in object streams read in turn, page i in stream i % Streams: each stream is inflated once
// whatever the number of streams, also past those that keep their inflate state, so that reading all pages
// inflates what one stream of them all would; every page reads its own image.
TEST(PdfParseCost, ObjectStreamsReadInTurnAreEachInflatedOnce) {
    constexpr int kPages = 3 * static_cast<int>(TPDFParser::kMaxLiveObjectStreams) + 6;
    constexpr std::size_t kPadding = 2048;
    const std::uint64_t oneStream = ExamineAll(hostile::PagesRoundRobinInObjectStreams(kPages, 1, kPadding)).Bytes;
    EXPECT_GT(oneStream, std::uint64_t{kPages} * kPadding);
    for (const int streams : {32, 33, static_cast<int>(TPDFParser::kMaxLiveObjectStreams) + 1, kPages / 2}) {
        SCOPED_TRACE(streams);
        const std::string file = hostile::PagesRoundRobinInObjectStreams(kPages, streams, kPadding);
        TMemoryStream stream(file.data(), file.size());
        TPDFParser parser;
        ASSERT_TRUE(parser.Parse(stream));
        for (int i = 0; i < kPages; ++i) {
            TPdfPageInfo info;
            ASSERT_TRUE(parser.ReadPageInfo(i)) << i;
            parser.GetPageInfo(i, info);
            EXPECT_EQ(parser.Buffer()[*info.Data], i % 256) << i;
        }
        EXPECT_LE(parser.BytesExamined(), oneStream + 64u * streams);
    }
}

// Names drawn by a page, each in an object stream of its own after an unsought member: a stream is inflated
// no further than the member sought, not through the bytes that follow its dictionary to the stream's end;
// where the member stands a megabyte in, its stream is inflated that far once.
TEST(PdfParseCost, AnObjectStreamIsInflatedNoFurtherThanTheMemberSoughtNeeds) {
    constexpr int kStreams = 64;
    constexpr std::size_t kMB = 1u << 20;
    const TExamined after = ExamineAll(hostile::NamesInObjectStreamsAfterAnUnsoughtMember(kStreams, kMB, false));
    EXPECT_EQ(after.Usable, 1);
    EXPECT_EQ(after.Drawn, 1);
    EXPECT_LT(after.Bytes, kStreams * 16u * 1024);
    const TExamined before = ExamineAll(hostile::NamesInObjectStreamsAfterAnUnsoughtMember(kStreams, kMB, true));
    EXPECT_EQ(before.Usable, 1);
    EXPECT_GT(before.Bytes, kStreams * kMB);
    EXPECT_LT(before.Bytes, kStreams * (kMB + 80u * 1024));
}

// Hostile sizes: files of a few hundred bytes that declare pages or page sets far beyond what the readers
// accept. Each must raise EOutOfResources before the memory is asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeclaredTiff.h"
#include "JpegTestSupport.h"
#include "MemoryCap.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "image/JpegGraphic.h"
#include "image/MemoryBounds.h"
#include "image/PdfGraphic.h"
#include "image/PnmGraphic.h"
#include "image/TiffGraphic.h"

using namespace lumi;

namespace {

std::vector<std::uint8_t> SmallJpeg(TImageFormat format, bool progressive) {
    TJpegGraphic g;
    g.NewImage(16, 16, format, nullptr, 300, 300);
    g.Progressive = progressive;
    TMemoryStream out;
    g.SaveToStream(out);
    return out.Data();
}

// The JPEG with the size in its frame header replaced.
std::vector<std::uint8_t> Claiming(std::vector<std::uint8_t> jpeg, int width, int height) {
    for (std::size_t i = 0; i + 9 <= jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2)) continue;
        jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
        jpeg[i + 6] = static_cast<std::uint8_t>(height);
        jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
        jpeg[i + 8] = static_cast<std::uint8_t>(width);
        break;
    }
    return jpeg;
}

// What loading File (every page at once with AllPages) raises: "<kind>: <message>", or "(none)".
// All pages of a PDF loaded at once: the message of the refusal (empty when none) and the pages read.
std::string AllPdfPagesOutcome(const std::string& file) {
    TPdfGraphic g;
    g.SetLoadAllFrames(true);
    const std::string outcome = test::MessageOf([&] { g.LoadFromFile(file); });
    return outcome + " | " + std::to_string(g.GetFrameCount());
}

std::string LoadOutcome(const std::string& file, bool allPages) {
    std::unique_ptr<TDibGraphic> g;
    if (file.ends_with(".pdf"))
        g = std::make_unique<TPdfGraphic>();
    else
        g = std::make_unique<TTiffGraphic>();
    g->SetLoadAllFrames(allPages);
    try {
        g->LoadFromFile(file);
    } catch (const EOutOfResources& e) {
        return std::string("EOutOfResources: ") + e.what();
    } catch (const EPdfError& e) {
        return std::string("EPdfError: ") + e.what();
    } catch (const ETiffError& e) {
        return std::string("ETiffError: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "(none)";
}

void WriteText(const std::string& file, const std::string& text) {
    test::WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

constexpr std::uint64_t kCap = std::uint64_t{100} << 20;

// The message of the EOutOfResources a call raises; "(none)" or "(other) ..." otherwise.
std::string OutOfResourcesOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EOutOfResources& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("(other) ") + e.what();
    }
    return "(none)";
}

}  // namespace

TEST(MemoryBounds, JpegFilesClaimingHugePicturesAreRefusedNamingTheFile) {
    test::TTempDir dir;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"baseline 36000 x 36000", Claiming(SmallJpeg(pxGray256, false), 36000, 36000), "36000 x 36000 pixels"},
        // 256 Mpx passes the page bound; its coefficients (768 MB) pass the library's memory limit.
        {"progressive 16000 x 16000", Claiming(SmallJpeg(pxRgb24, true), 16000, 16000), "JPEG decoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("hostile.jpg");
        test::WriteBytes(file, c.bytes);
        TJpegGraphic g;
        const std::string message = OutOfResourcesOf([&] { g.LoadFromFile(file); });
        EXPECT_NE(message.find("\"" + file + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

TEST(MemoryBounds, PdfPagesAndPageSetsBeyondTheBoundsAreRefusedBeforeDecoding) {
    test::TTempDir dir;
    const std::vector<std::uint8_t> jpeg = SmallJpeg(pxRgb24, false);
    const std::string data(jpeg.begin(), jpeg.end());

    // One page declaring 40000 x 40000 pixels.
    const std::string huge =
        pdftest::OnePage("/Width 40000 /Height 40000 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
                         data)
            .Classic();
    test::WriteBytes(dir.File("huge.pdf"), std::vector<std::uint8_t>(huge.begin(), huge.end()));
    TPdfGraphic page;
    EXPECT_EQ(OutOfResourcesOf([&] { page.LoadFromFile(dir.File("huge.pdf")); }),
              "Cannot load \"" + dir.File("huge.pdf") + "\" as PDF: PDF page 1: image too large, 40000 x 40000 pixels");

    // Twenty pages drawing one image of 15000 x 15000 (675 MB each, 13.5 GB together), loaded at once.
    pdftest::TPdfBuilder b;
    std::string kids;
    for (int i = 0; i < 20; ++i) {
        kids += std::to_string(10 + i) + " 0 R ";
        b.Objects[10 + i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 5 0 R >> >> >>";
    }
    b.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    b.Objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 20 >>";
    b.Objects[5] = "<< /Type /XObject /Subtype /Image /Width 15000 /Height 15000 /BitsPerComponent 8 /ColorSpace "
                   "/DeviceRGB /Filter /DCTDecode /Length " +
                   std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    const std::string shared = b.Classic();
    TPdfGraphic all;
    all.SetLoadAllFrames(true);
    TMemoryStream stream(shared.data(), shared.size());
    EXPECT_EQ(OutOfResourcesOf([&] { all.LoadFromStream(stream); }),
              "The pages of the file take more than " + std::to_string(LoadedPagesBound() >> 20) + " MB together");
    EXPECT_EQ(all.GetFrameCount(), 0);
}

TEST(MemoryBounds, PnmHeaderClaimingAHugePictureIsRefused) {
    const std::string header = "P5\n60000 60000\n255\n";
    TMemoryStream stream(header.data(), header.size());
    TPnmGraphic g;
    EXPECT_EQ(OutOfResourcesOf([&] { g.LoadFromStream(stream); }), "PNM image too large, 60000 x 60000 pixels");
}

TEST(MemoryBounds, TiffPagesLoadedAtOnceCountEveryPage) {
    TMemoryStream file;
    std::uint64_t total = 0;
    for (const TImageFormat format : {pxBilevel, pxGray256, pxRgb24}) {
        TTiffGraphic page;
        page.NewImage(33, 10, format, nullptr, 300, 300);
        page.AppendToStream(file);
        total += page.ImageSize() + kLoadedPageOwnBytes;  // each page's pixels and its own object
    }
    for (const std::uint64_t bound : {total, total - 1}) {
        SCOPED_TRACE(bound);
        TTiffGraphic g;
        g.SetLoadAllFrames(true);
        g.MaxLoadedPagesBytes = bound;
        file.SetPosition(0);
        const std::string message = OutOfResourcesOf([&] { g.LoadFromStream(file); });
        EXPECT_EQ(message, bound == total ? "(none)" : "The pages of the file take more than 0 MB together");
        EXPECT_EQ(g.GetFrameCount(), bound == total ? 3 : 0);
    }
}

// Sizes declared inside a file beyond the image they serve: each file is refused, in a process that may
// take 100 MB more than it holds, before memory is taken for the size.
TEST(MemoryBounds, SizesDeclaredBeyondTheImageAreRefusedWithin100MB) {
    test::TTempDir dir;
    const std::string grey = "/Width 100 /Height 100 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode ";
    const std::string rgb16 = "/Width 100 /Height 100 /BitsPerComponent 16 /ColorSpace /DeviceRGB /Filter /FlateDecode ";
    const std::string rows = pdftest::Deflate(std::string(101 * 100, '\0'));
    // An object stream whose PNG predictor declares rows of 2^31 - 1 bytes.
    pdftest::TPdfBuilder packed = pdftest::OnePage(grey, rows);
    packed.Objects[10] = pdftest::TPdfBuilder::ObjectStream({{1, packed.Objects[1]}, {2, packed.Objects[2]}});
    std::string& stream = packed.Objects[10];
    stream.insert(stream.find("/Length"), "/DecodeParms << /Predictor 12 /Columns 2147483647 >> ");
    packed.Objects.erase(1);
    packed.Objects.erase(2);
    struct Case {
        const char* name;
        std::string bytes;
        const char* outcome;
    };
    const Case cases[] = {
        {"predictor.pdf", pdftest::OnePage(grey + "/DecodeParms << /Predictor 15 /Columns 300000000 >>", rows).Classic(),
         "EPdfError: Cannot load \"<file>\" as PDF: PDF page 1: the predictor's 300000000 columns do not agree with the image's width of 100"},
        {"predictor16.pdf",
         pdftest::OnePage(rgb16 + "/DecodeParms << /Predictor 15 /Columns 2147483647 /Colors 3 >>", rows).Classic(),
         "EPdfError: Cannot load \"<file>\" as PDF: PDF page 1: the predictor's 2147483647 columns do not agree with the image's width of 100"},
        {"objstm.pdf", packed.WithXrefStream(2, 1, {{1, {10, 0}}, {2, {10, 1}}}),
         "EPdfError: Cannot load \"<file>\" as PDF: The file is not a readable PDF file"},
        // A 100 x 100 page stored as one 65536 x 65536 Deflate tile.
        {"tile.tif",
         test::DeclaredTiff({{256, 4, 100}, {257, 4, 100}, {258, 3, 8}, {259, 3, 8}, {262, 3, 1}, {277, 3, 1},
                             {322, 4, 65536}, {323, 4, 65536}},
                            pdftest::Deflate(std::string(100000, '\0')), 1, 324, 325),
         "EOutOfResources: Cannot load \"<file>\" as TIFF: TIFF tile too large, 65536 x 65536 pixels"},
        // A 16 x 16 colour page declaring one 16384 x 16384 tile: within a page's bounds, far beyond this page.
        {"bigtile.tif",
         test::DeclaredTiff({{256, 4, 16}, {257, 4, 16}, {258, 3, 8}, {259, 3, 8}, {262, 3, 2}, {277, 3, 3},
                             {322, 4, 16384}, {323, 4, 16384}},
                            pdftest::Deflate(std::string(100000, '\0')), 1, 324, 325),
         "EOutOfResources: Cannot load \"<file>\" as TIFF: TIFF tile too large, 16384 x 16384 pixels"},
        // The same page in one 16777216 x 16 tile, with the bytes its coding needs for it: its 16 rows
        // are the whole tile, 805 MB.
        {"widetile.tif",
         test::DeclaredTiff({{256, 4, 16}, {257, 4, 16}, {258, 3, 8}, {259, 3, 8}, {262, 3, 2}, {277, 3, 3},
                             {322, 4, 16777216}, {323, 4, 16}},
                            std::string(800000, 'x'), 1, 324, 325),
         "EOutOfResources: Cannot load \"<file>\" as TIFF: TIFF tile too large, 16777216 x 16 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File(c.name);
        WriteText(file, c.bytes);
        std::string expected = c.outcome;
        if (const auto at = expected.find("<file>"); at != std::string::npos) expected.replace(at, 6, file);
        EXPECT_EQ(test::RunUnderMemoryCap(kCap, [&] { return LoadOutcome(file, false); }), expected);
    }
}

TEST(MemoryBounds, AllPagesAtOnceAreBoundedByTheMachine) {
    constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
    // Half the physical memory or the address space the process may take, whichever is smaller, never
    // above 8 GiB; 0 is not known.
    struct Bound {
        std::uint64_t physical, addressSpace, bound;
    };
    for (const Bound& b : {Bound{4 * GiB, 0, 2 * GiB}, Bound{64 * GiB, 0, 8 * GiB}, Bound{16 * GiB, 1 * GiB, GiB / 2},
                           Bound{0, 3 * GiB, 3 * GiB / 2}, Bound{0, 0, 8 * GiB}})
        EXPECT_EQ(LoadedPagesBound(b.physical, b.addressSpace), b.bound) << b.physical << " " << b.addressSpace;
    EXPECT_LE(LoadedPagesBound(), 8 * GiB);

    LUMI_REQUIRE_MEMORY_CAP();
    test::TTempDir dir;
    // Eight 16384 x 16384 colour pages of Deflate data (805 MB each), and 200 references to one page
    // of a 2000 x 2000 colour image of Flate zeros (12 MB each): both within the fixed 8 GiB.
    const std::string tiff = test::DeclaredTiff(
        {{256, 4, 16384}, {257, 4, 16384}, {258, 3, 8}, {259, 3, 8}, {262, 3, 2}, {277, 3, 3}, {278, 4, 16384}},
        pdftest::Deflate(std::string(65536, '\0')), 8);
    pdftest::TPdfBuilder b = pdftest::OnePage(
        "/Width 2000 /Height 2000 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode",
        pdftest::Deflate(std::string(std::size_t{2000} * 2000 * 3, '\0')));
    std::string kids;
    for (int i = 0; i < 200; ++i) kids += "3 0 R ";
    b.Objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 200 >>";
    for (const auto& [name, bytes] : {std::pair{"zeros.tif", tiff}, std::pair{"refs.pdf", b.Classic()}}) {
        SCOPED_TRACE(name);
        const std::string file = dir.File(name);
        WriteText(file, bytes);
        const std::string outcome = test::RunUnderMemoryCap(kCap, [&] {
            return LoadOutcome(file, true) + " | " + std::to_string(LoadedPagesBound() >> 20);
        });
        const std::string bound = outcome.substr(outcome.rfind(" | ") + 3);
        const std::string reader = std::string(name).ends_with(".pdf") ? "PDF" : "TIFF";
        EXPECT_EQ(outcome, "EOutOfResources: Cannot load \"" + file + "\" as " + reader +
                               ": The pages of the file take more than " + bound + " MB together | " + bound);
    }
}

// Each page of a file loaded at once is a reader of its own; none keeps the file's page list, so 5000
// references to one small page load within 100 MB.
TEST(MemoryBounds, ManyReferencesToOnePageLoadWithin100MB) {
    test::TTempDir dir;
    pdftest::TPdfBuilder b = pdftest::OnePage("/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                                              std::string(64, '\x80'));
    std::string kids;
    for (int i = 0; i < 5000; ++i) kids += "3 0 R ";
    b.Objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 5000 >>";
    const std::string file = dir.File("refs.pdf");
    WriteText(file, b.Classic());
    EXPECT_EQ(test::RunUnderMemoryCap(kCap, [&] { return AllPdfPagesOutcome(file); }),
              " | 5000");
}

namespace {

// Count pages of their own, each drawing one shared 8 x 8 grey image (64 pixel bytes a page): size and
// resources written in each page, /Rotate given once by the node that lists them all.
std::string TinyPagesPdf(int count) {
    pdftest::TPdfBuilder b = pdftest::OnePage("/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                                              std::string(64, '\x80'));
    std::string kids;
    for (int i = 0; i < count; ++i) {
        kids += std::to_string(10 + i) + " 0 R ";
        b.Objects[10 + i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Resources << /XObject << /Im0 5 0 R >> >> >>";
    }
    b.Objects.erase(3);
    b.Objects[2] = "<< /Type /Pages /Rotate 0 /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
    return b.Classic();
}

}  // namespace

// A page loaded at once costs its own object besides its pixels: the bound counts both, so a file of
// many small pages is refused before any is read when their objects would pass it.
TEST(MemoryBounds, EachPageCountsItsOwnObjectBesidesItsPixels) {
    const std::string file = TinyPagesPdf(20);
    const std::uint64_t total = 20 * (64 + kLoadedPageOwnBytes);
    for (const std::uint64_t bound : {total, total - 1}) {
        SCOPED_TRACE(bound);
        TMemoryStream stream(file.data(), file.size());
        TPdfGraphic g;
        g.SetLoadAllFrames(true);
        g.MaxLoadedPagesBytes = bound;
        EXPECT_EQ(test::MessageOf([&] { g.LoadFromStream(stream); }),
                  bound == total ? "" : "The pages of the file take more than 0 MB together");
        EXPECT_EQ(g.GetFrameCount(), bound == total ? 20 : 0);
    }
}

// 10,000 small pages of their own load within 100 MB: a page takes a few kilobytes, and what they inherit
// from the node that lists them all is read once, not once a page.
TEST(MemoryBounds, TenThousandSmallPagesLoadWithin100MB) {
    LUMI_REQUIRE_MEMORY_CAP();
    test::TTempDir dir;
    const std::string file = dir.File("pages.pdf");
    WriteText(file, TinyPagesPdf(10000));
    EXPECT_EQ(test::RunUnderMemoryCap(kCap, [&] { return AllPdfPagesOutcome(file); }),
              " | 10000");
}

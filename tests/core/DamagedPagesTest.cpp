// Damaged coded data: a decoder that meets it reports it and pads or cuts the rows it cannot read, so
// the page comes back whole in size but not the page that was stored. Such a page is an error of the
// page, whether it stands in a TIFF file or is the CCITT image of a PDF page.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DeclaredTiff.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "image/JpegGraphic.h"
#include "image/PdfGraphic.h"
#include "image/PnmGraphic.h"
#include "image/TiffGraphic.h"

using namespace lumi;

namespace {

// Count bytes from Seed's generator written over Bytes at At.
std::string Damaged(std::string bytes, std::size_t at, std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < count && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// A black-and-white page of blocks of text-like runs, as Format's writer stores it.
std::string WrittenPage(TDibGraphic& page) {
    page.NewImage(1200, 900, pxBilevel, nullptr, 300, 300);
    std::mt19937 rng(5);
    for (int y = 0; y < page.Height(); ++y) {
        std::uint8_t* row = page.ScanLine(y);
        for (int i = 0; i < page.BytesPerScanLine(); ++i)
            row[i] = (y / 12) % 2 == 0 && i % 20 < 15 ? static_cast<std::uint8_t>(rng() | 0x81) : std::uint8_t{0xFF};
    }
    TMemoryStream out;
    page.SaveToStream(out);
    return std::string(out.Data().begin(), out.Data().end());
}

// The message of the ETiffError that loading Bytes with Graphic raises; "(none)" or "(other) ..." else.
std::string TiffErrorOf(TDibGraphic& graphic, const std::string& bytes) {
    TMemoryStream stream(bytes.data(), bytes.size());
    try {
        graphic.LoadFromStream(stream);
    } catch (const ETiffError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("(other) ") + e.what();
    }
    return "(none)";
}

// "<kind>: <message>" of what loading Stream with Graphic raises; "(none)" when it raises nothing.
std::string LoadOutcome(TDibGraphic& graphic, TStream& stream) {
    try {
        graphic.LoadFromStream(stream);
    } catch (const EPdfError& e) {
        return std::string("EPdfError: ") + e.what();
    } catch (const ETiffError& e) {
        return std::string("ETiffError: ") + e.what();
    } catch (const EJpegError& e) {
        return std::string("EJpegError: ") + e.what();
    } catch (const EVadodovaError& e) {
        return std::string("EVadodovaError: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "(none)";
}

// The bytes Graphic's writer makes of a small page of noise.
std::string WrittenNoise(TDibGraphic& graphic, TImageFormat format) {
    graphic.NewImage(64, 48, format, nullptr, 300, 300);
    std::mt19937 rng(7);
    for (int y = 0; y < graphic.Height(); ++y)
        for (int i = 0; i < graphic.BytesPerScanLine(); ++i) graphic.ScanLine(y)[i] = static_cast<std::uint8_t>(rng());
    TMemoryStream out;
    graphic.SaveToStream(out);
    return std::string(out.Data().begin(), out.Data().end());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(DamagedPages, FaxDataTheDecoderCannotReadIsAnErrorOfThePage) {
    TTiffGraphic tiffPage;
    const std::string tiff = WrittenPage(tiffPage);
    TPdfGraphic pdfPage;
    const std::string pdf = WrittenPage(pdfPage);
    const std::size_t pdfData = pdf.find("stream", pdf.find("/CCITTFaxDecode")) + 7;
    std::string noise(65536, '\0');
    std::mt19937 rng(3);
    for (char& c : noise) c = static_cast<char>(rng() & 0xFF);
    // 64 KB of noise declared as a 10000 x 10000 Group 4 page, white-is-zero.
    const std::string declared = test::DeclaredTiff(
        {{256, 4, 10000}, {257, 4, 10000}, {258, 3, 1}, {259, 3, 4}, {262, 3, 0}, {277, 3, 1}, {278, 4, 10000}},
        noise);

    struct Case {
        const char* name;
        bool pdf;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"G4 page, 32 bytes damaged mid-strip", false, Damaged(tiff, tiff.size() / 2, 32, 1)},
        {"G4 page of noise", false, declared},
        {"CCITT image of a PDF page, 32 bytes damaged", true, Damaged(pdf, pdfData + (pdf.size() - pdfData) / 2, 32, 2)},
    };
    if (std::filesystem::is_directory(test::CorpusDir())) {
        const std::string scan = ReadFile((test::CorpusDir() / "scans" / "feyn.tif").string());
        cases.push_back({"corpus G4 scan, 32 bytes damaged", false, Damaged(scan, scan.size() / 2, 32, 4)});
        const std::string fax = ReadFile(pdftest::Corpus("ccitt.pdf"));
        const std::size_t data = fax.find("stream", fax.find("/CCITTFaxDecode")) + 7;
        cases.push_back({"corpus CCITT PDF, 32 bytes damaged", true, Damaged(fax, data + 50000, 32, 4)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTiffGraphic tiffReader;
        TPdfGraphic pdfReader;
        TDibGraphic& reader = c.pdf ? static_cast<TDibGraphic&>(pdfReader) : tiffReader;
        const std::string message = TiffErrorOf(reader, c.bytes);
        EXPECT_TRUE(message.starts_with(c.pdf ? "PDF page 1: TIFFRead" : "TIFFRead")) << message;
        EXPECT_NE(message.find("Fax4Decode"), std::string::npos) << message;
        if (!c.pdf && pdftest::HaveTool("tiffinfo")) {
            test::TTempDir dir;
            const std::string file = dir.File("damaged.tif");
            std::ofstream(file, std::ios::binary) << c.bytes;
            EXPECT_NE(pdftest::Output("tiffinfo -D " + pdftest::Quote(file) + " 2>&1").find("Fax4Decode"),
                      std::string::npos)
                << "libtiff's own tool reports the damage";
        }
    }
    // The pages before the damage read.
    TTiffGraphic tiffBack;
    EXPECT_EQ(TiffErrorOf(tiffBack, tiff), "(none)");
    EXPECT_TRUE(pdftest::SamePixels(tiffBack, tiffPage));
    TPdfGraphic pdfBack;
    EXPECT_EQ(TiffErrorOf(pdfBack, pdf), "(none)");
    EXPECT_TRUE(pdftest::SamePixels(pdfBack, pdfPage));
}

// Every refusal of a file names the reader that refused it and the file, before the reader's own reason
// (the one a stream in memory gives) and with the reader's own kind of exception: libjpeg's and zlib's
// texts name neither, the TIFF and PDF texts no file.
TEST(DamagedPages, EveryRefusalOfAFileNamesItsReaderAndTheFile) {
    TJpegGraphic jpegPage;
    const std::string jpeg = WrittenNoise(jpegPage, pxRgb24);
    TTiffGraphic tiffPage;
    const std::string tiff = WrittenNoise(tiffPage, pxGray256);
    // Rows of a PNG predictor: the reader inflates them itself.
    const std::string grey = "/Width 64 /Height 48 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode "
                             "/DecodeParms << /Predictor 15 /Columns 64 >>";
    const std::string flate = pdftest::Deflate(std::string(65 * 48, '\x40'));
    const std::string damagedFlate = Damaged(flate, 2, 16, 5);
    // The catalog and the page tree inside an object stream whose Flate data is damaged.
    pdftest::TPdfBuilder packed = pdftest::OnePage(grey, flate);
    packed.Objects[10] = pdftest::TPdfBuilder::ObjectStream({{1, packed.Objects[1]}, {2, packed.Objects[2]}});
    const std::size_t packedData = packed.Objects[10].find("stream\n") + 7;
    packed.Objects[10] = Damaged(packed.Objects[10], packedData + 2, 16, 6);
    packed.Objects.erase(1);
    packed.Objects.erase(2);

    struct Case {
        const char* name;
        std::string bytes;
        const char* reader;
        const char* kind;
    };
    const Case cases[] = {
        {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2), "JPEG", "EJpegError"},
        {"no-jpeg.jpg", "GIF89a, not a JPEG at all", "JPEG", "EJpegError"},
        {"truncated.tif", tiff.substr(0, tiff.size() * 2 / 3), "TIFF", "ETiffError"},
        {"no-tiff.tif", "not a TIFF at all", "TIFF", "ETiffError"},
        {"flate-image.pdf", pdftest::OnePage(grey, damagedFlate).Classic(), "PDF", "EPdfError"},
        {"flate-structure.pdf", packed.WithXrefStream(2, 1, {{1, {10, 0}}, {2, {10, 1}}}), "PDF", "EPdfError"},
        {"truncated.pgm", "P5\n64 48\n255\n" + std::string(100, '\x40'), "PNM", "EVadodovaError"},
    };
    test::TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File(c.name);
        std::ofstream(file, std::ios::binary) << c.bytes;
        const auto reader = [&]() -> std::unique_ptr<TDibGraphic> {
            const std::string name = c.name;
            if (name.ends_with(".jpg")) return std::make_unique<TJpegGraphic>();
            if (name.ends_with(".tif")) return std::make_unique<TTiffGraphic>();
            if (name.ends_with(".pdf")) return std::make_unique<TPdfGraphic>();
            return std::make_unique<TPnmGraphic>();
        };
        TMemoryStream memory(c.bytes.data(), c.bytes.size());
        const std::string inMemory = LoadOutcome(*reader(), memory);
        const std::string kind = std::string(c.kind) + ": ";
        ASSERT_TRUE(inMemory.starts_with(kind)) << inMemory;
        const std::string reason = inMemory.substr(kind.size());
        EXPECT_EQ(reason.find(c.kind), std::string::npos) << "the reason repeats the exception's class";
        TFileStream stream(file, TFileMode::fmOpenRead);
        EXPECT_EQ(LoadOutcome(*reader(), stream), kind + "Cannot load \"" + file + "\" as " + c.reader + ": " + reason);
    }
}

// An empty file is named as such by every reader, one page or all pages at once, and a TIFF's page count
// says so too: no reader takes it for a file of another kind ("bad signature", "Cannot read TIFF header").
TEST(DamagedPages, AnEmptyFileSaysSoWhateverItsReader) {
    test::TTempDir dir;
    const std::pair<const char*, std::function<std::unique_ptr<TDibGraphic>()>> readers[] = {
        {"TIFF", [] { return std::make_unique<TTiffGraphic>(); }},
        {"JPEG", [] { return std::make_unique<TJpegGraphic>(); }},
        {"PDF", [] { return std::make_unique<TPdfGraphic>(); }},
        {"PNM", [] { return std::make_unique<TPnmGraphic>(); }},
    };
    for (const auto& [name, reader] : readers) {
        for (const bool allPages : {false, true}) {
            SCOPED_TRACE(std::string(name) + (allPages ? ", all pages" : ", one page"));
            const std::string file = dir.File("empty");
            std::ofstream(file, std::ios::binary).close();
            const auto graphic = reader();
            graphic->SetLoadAllFrames(allPages);
            TFileStream stream(file, TFileMode::fmOpenRead);
            EXPECT_EQ(LoadOutcome(*graphic, stream),
                      "EVadodovaError: Cannot load \"" + file + "\" as " + name + ": empty file");
        }
    }
    TMemoryStream nothing;
    EXPECT_EQ(test::MessageOf([&] { TTiffGraphic().ImageCount(nothing); }), "empty file");
}

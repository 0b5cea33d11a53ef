/*
 * Tests the TIFF reader and writer of TTiffGraphic against libtiff and its command-line tools.
 * Pages come from a corpus or are written here straight through the library by TRawTiff, and each
 * must show the same pixels as tiff2rgba makes of it. Pages saved by TTiffGraphic must read back
 * with the same pixels and be accepted by tiffinfo. The helpers run tiff2rgba, tiffcp and tiffinfo
 * through the shell, and a test skips or drops a check when a tool is absent; ReferencePage turns
 * tiff2rgba's uncompressed RGB output into rows that MaxColourDifference compares pixel by pixel.
 * Failure tests patch strip tables of saved files, fill the disk or cap memory, and check the
 * exact message raised, each test working in the fixture's temporary directory.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "FileSizeLimit.h"
#include "MemoryCap.h"
#include "DeclaredTiff.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "image/BuiltInFormats.h"
#include "image/TiffGraphic.h"
#include "image/Transforms.h"

using namespace lumi;
using lumi::test::MessageOf;
using lumi::test::PatchStripArray;
namespace fs = std::filesystem;

namespace {

// Asks the shell whether Name resolves as a command; a nonzero status from command -v means the
// tool is absent, and the tests then skip or drop the checks that need it.
bool HaveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

// Wraps a path in single quotes so that a path with spaces stays one argument of the shell
// commands built below.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command with its output thrown away and gives its exit status, which the tests
// expect to be 0 for success.
int RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The whole file as bytes, so a test can prove that a failed save or append left a file exactly as
// it was.
std::vector<std::uint8_t> ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A page with a pattern that uses every index or colour the format holds.
void FillPattern(TDibGraphic& g, int width, int height, TImageFormat format, unsigned seed = 1) {
    TMaxLogPalette palette{};
    const TMaxLogPalette* pal = nullptr;
    std::mt19937 rnd(seed);
    // Only the two palette formats get a palette, of random colours from the same generator that
    // then fills the pixels, so one seed fixes both the colours and the indices.
    if (format == pxColor16 || format == pxColor256) {
        palette.palVersion = 0x300;
        palette.palNumEntries = format == pxColor16 ? 16 : 256;
        for (int i = 0; i < palette.palNumEntries; ++i)
            palette.palPalEntry[i] = {static_cast<std::uint8_t>(rnd()), static_cast<std::uint8_t>(rnd()),
                                      static_cast<std::uint8_t>(rnd()), 0};
        pal = &palette;
    }
    g.NewImage(width, height, format, pal, 300, 200);
    // The bytes a row's pixels fill, without any padding a scanline carries: 61 pixels at 1 bit
    // give (61 + 7) / 8 = 8 bytes, at 4 bits (244 + 7) / 8 = 31.
    const int used = (width * g.BitCount() + 7) / 8;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = g.ScanLine(y);
        for (int i = 0; i < used; ++i) row[i] = static_cast<std::uint8_t>(rnd());
        // Clear the bits past the last pixel so rows compare byte for byte.
        const int tailBits = used * 8 - width * g.BitCount();
        // The mask keeps the pixel bits and clears the last TailBits: for 61 one-bit pixels
        // TailBits is 64 - 61 = 3 and the mask 0xF8, for 61 four-bit pixels 248 - 244 = 4 and the
        // mask 0xF0; RGB rows end on a whole pixel and are left as drawn.
        if (tailBits > 0) row[used - 1] &= static_cast<std::uint8_t>(0xFF << tailBits);
    }
}

// A smooth page for the lossy JPEG compression.
void FillSmooth(TDibGraphic& g, int width, int height, TImageFormat format) {
    // No palette is passed; each pixel is set from an RGB value whose channels wrap at 256, so the
    // page changes slowly along both axes, which a lossy coder can keep within a small error where
    // random pixels would come back far off.
    g.NewImage(width, height, format, nullptr, 300, 200);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            g.SetPixel(x, y, MakeRgbQuad(static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 3),
                                         static_cast<std::uint8_t>(x + y)));
}

// Compares format, size and only the used bytes of each row, so the padding past the last pixel
// may differ; the ASSERT stops at the first row that differs and names it.
void ExpectSamePixels(const TDibGraphic& a, const TDibGraphic& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.ImageFormat(), b.ImageFormat());
    const int used = (a.Width() * a.BitCount() + 7) / 8;
    for (int y = 0; y < a.Height(); ++y)
        ASSERT_EQ(0, std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(used))) << "row " << y;
}

// The largest difference of any one channel of any pixel between two pages of the same size, read
// from the low 24 bits of GetPixel; 0 when the pages match exactly.
int MaxColourDifference(const TDibGraphic& a, const TDibGraphic& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const auto p = static_cast<std::uint32_t>(a.GetPixel(x, y));
            const auto q = static_cast<std::uint32_t>(b.GetPixel(x, y));
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)));
        }
    return worst;
}

// A small TIFF made directly with the library, for the cases our writer never produces.
struct TRawTiff {
    // The defaults give an 8 x 4 page of 8-bit grey, one sample, uncompressed; Write turns each
    // field into a tag.
    uint32_t width = 8, height = 4;
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
    // Orientation 0, like RowsPerStrip 0 and a zero resolution or unit, is left out of the file,
    // so the reader meets the tag's absence.
    uint16_t orientation = 0;
    uint32_t rowsPerStrip = 0;  // 0: not written
    float xRes = 0;
    uint16_t unit = 0;
    std::vector<uint16_t> colormap;  // 3 x 2^bits entries
    // The 8-bit value of sample S of pixel (X, Y), the default pattern wrapping at 256; Write
    // keeps only its low bits for depths under 8 and widens it by 257 for 16 bits.
    std::function<uint8_t(uint32_t x, uint32_t y, uint16_t s)> sample = [](uint32_t x, uint32_t y, uint16_t s) {
        return static_cast<uint8_t>(x * 17 + y * 31 + s * 50);
    };

    // Creates the file Name, sets the fields, then writes the rows one scanline at a time, samples
    // packed in pixel order with the most significant bits first; an ASSERT failure returns from
    // Write at once and fails the calling test.
    void Write(const std::string& name) const {
        TIFF* tif = TIFFOpen(name.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
        if (rowsPerStrip) TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        if (xRes > 0) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, xRes);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, xRes);
        }
        if (unit) TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
        if (!colormap.empty()) {
            const std::size_t n = colormap.size() / 3;
            // The colour map goes in as three arrays of equal length, red, green and blue, taken
            // from consecutive thirds of Colormap.
            TIFFSetField(tif, TIFFTAG_COLORMAP, colormap.data(), colormap.data() + n, colormap.data() + 2 * n);
        }
        // The library's own size of a row for the fields just set, into which the samples are
        // packed.
        const tmsize_t line = TIFFScanlineSize(tif);
        std::vector<uint8_t> row(static_cast<std::size_t>(line));
        for (uint32_t y = 0; y < height; ++y) {
            // Cleared before each row because samples under 8 bits are OR-ed into their byte
            // rather than stored.
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t x = 0; x < width; ++x)
                for (uint16_t s = 0; s < samples; ++s) {
                    // Bit offset of a sample within the row. With 4 bits, sample 0 of pixel 1
                    // starts at bit 4, so its value goes in at shift 8 - 4 - 4 = 0, the low nibble
                    // of byte 0.
                    const uint32_t bitPos = (x * samples + s) * bits;
                    const uint8_t v = sample(x, y, s);
                    // Sixteen-bit samples are stored in the machine's order, which libtiff writes
                    // as the file's byte order; multiplying by 257 turns 0xAB into 0xABAB, so 255
                    // becomes 65535.
                    if (bits == 8) row[bitPos / 8] = v;
                    else if (bits == 16) reinterpret_cast<uint16_t*>(row.data())[x * samples + s] = static_cast<uint16_t>(v * 257);
                    else row[bitPos / 8] |= static_cast<uint8_t>((v & ((1 << bits) - 1)) << (8 - bits - bitPos % 8));
                }
            // TIFFWriteScanline gives 1 on success; rows go in order from 0, as an uncompressed or
            // strip-coded scanline write takes them.
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
        }
        TIFFClose(tif);
    }
};

// Reads a tag of directory Page of a file with the library.
template <typename T>
bool ReadTag(const std::string& name, ttag_t tag, T& value, int page = 0) {
    // Opens the file, moves to the zero-based directory Page and reads one tag; false when the
    // file, the directory or the tag is missing. Value must be of the type the library fills for
    // that tag.
    TIFF* tif = TIFFOpen(name.c_str(), "r");
    if (!tif) return false;
    bool ok = TIFFSetDirectory(tif, static_cast<tdir_t>(page)) && TIFFGetField(tif, tag, &value);
    TIFFClose(tif);
    return ok;
}

// The reference picture of one page: tiff2rgba's output, uncompressed 8-bit RGB rows (-c none -n), as
// the file stores them.
struct TReference {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
};

// Page is one-based as TTiffGraphic counts pages, so directory Page - 1 is read. The file is
// refused unless its rows are packed 8-bit RGB without alpha, exactly 3 bytes a pixel, so that Rgb
// can be indexed at (y * Width + x) * 3.
bool ReferencePage(const std::string& rgbTiff, int page, TReference& out) {
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(TIFFOpen(rgbTiff.c_str(), "r"), TIFFClose);
    if (!tif) return false;
    uint32_t w = 0, h = 0;
    uint16_t samples = 0, bits = 0, planar = 0;
    if (!TIFFSetDirectory(tif.get(), static_cast<tdir_t>(page - 1)) || !TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h) ||
        !TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar))
        return false;
    const std::size_t rowBytes = std::size_t{w} * 3;
    if (samples != 3 || bits != 8 || planar != PLANARCONFIG_CONTIG ||
        TIFFScanlineSize64(tif.get()) != static_cast<std::uint64_t>(rowBytes))
        return false;
    out.Width = static_cast<int>(w);
    out.Height = static_cast<int>(h);
    out.Rgb.resize(rowBytes * h);
    // A row that fails to read makes ReferencePage return false rather than give a partly filled
    // picture.
    for (uint32_t y = 0; y < h; ++y)
        if (TIFFReadScanline(tif.get(), out.Rgb.data() + y * rowBytes, y, 0) != 1) return false;
    return true;
}

// Red is read from bits 16 to 23 of GetPixel and compared with the first byte of the reference
// pixel, green and blue after it; the walk goes over A's pixels, so the reference must be at least
// as large.
int MaxColourDifference(const TDibGraphic& a, const TReference& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const auto p = static_cast<std::uint32_t>(a.GetPixel(x, y));
            const std::uint8_t* q = b.Rgb.data() + (static_cast<std::size_t>(y) * b.Width + x) * 3;
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, std::abs(static_cast<int>((p >> (16 - 8 * i)) & 255) - static_cast<int>(q[i])));
        }
    return worst;
}

// Counts the directories of a file by reading them one after another from the first; 0 when the
// file cannot be opened.
int DirectoryCount(const std::string& name) {
    TIFF* tif = TIFFOpen(name.c_str(), "r");
    if (!tif) return 0;
    int n = 1;
    while (TIFFReadDirectory(tif)) ++n;
    TIFFClose(tif);
    return n;
}

class TiffGraphicTest : public ::testing::Test {
protected:
    // Removes libtiff's warning handler for the whole process, so warnings about odd corpus files
    // and patched files do not flood the test output.
    static void SetUpTestSuite() { TIFFSetWarningHandler(nullptr); }
    // Each test gets its own temporary directory; File gives a path inside it.
    test::TTempDir dir;
};

}  // namespace

// --- conformance with the reference tools over real files -----------------------------------------

TEST_F(TiffGraphicTest, EveryCorpusFileReadsAsTheReferenceToolsOrFailsClearly) {
    LUMI_REQUIRE_CORPUS();
    if (!HaveTool("tiff2rgba")) GTEST_SKIP() << "tiff2rgba missing";
    // What the reader does not read, and the message it gives instead.
    const std::map<std::string, std::string> unsupported = {
        {"logluv-3c-16b.tiff", "Unsupported compression tag, 34676"},
        {"webp_lossless_rgba_alpha_fully_opaque.tif", "Unsupported compression tag, 50001"},
        {"ojpeg_chewey_subsamp21_multi_strip.tiff", "Unsupported compression tag, 6"},
        {"ojpeg_single_strip_no_rowsperstrip.tiff", "Unsupported compression tag, 6"},
        {"ojpeg_zackthecat_subsamp22_single_strip.tiff", "Unsupported compression tag, 6"},
        {"test_float64_predictor2_be_lzw.tif", "TIFFReadRGBAImage: Sorry, can not handle images with 64-bit samples"},
        // libtiff itself cannot decode these: tiff2rgba gives a blank page, tiffcp "can't read strip 0".
        {"testfax3_bug54_1dnoEOL.tif", "TIFFReadEncodedStrip: Fax3Decode1D: Premature EOL"},
        {"testfax3_bug_513.tiff", "TIFFReadEncodedStrip: Fax3Decode1D: Buffer overflow"},
        {"test_float64_predictor2_le_lzw.tif", "TIFFReadRGBAImage: Sorry, can not handle images with 64-bit samples"},
    };
    // Files and pages met are counted and checked at the end, so a missing or emptied corpus fails
    // instead of passing with nothing read.
    int files = 0, pages = 0;
    for (const char* folder : {"libtiff", "scans"}) {
        for (const auto& entry : fs::directory_iterator(test::CorpusDir() / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".tif" && ext != ".tiff") continue;
            const std::string name = entry.path().filename().string();
            const std::string path = entry.path().string();
            SCOPED_TRACE(name);
            ++files;
            TTiffGraphic tiff;
            int count = 0;
            {
                // The stream is closed at the end of this block, before the same file is loaded
                // again by name.
                TFileStream stream(path, TFileMode::fmOpenRead);
                count = tiff.ImageCount(stream);
            }
            const auto known = unsupported.find(name);
            // A listed file must fail, with a message that starts with its path and the given
            // reason; it gets no reference picture and no page count check.
            if (known != unsupported.end()) {
                const std::string message = MessageOf([&] { tiff.LoadFromFile(path); });
                EXPECT_TRUE(message.starts_with("Cannot load \"" + path + "\" as TIFF: " + known->second)) << message;
                continue;
            }
            const std::string rgb = dir.File(name + ".rgb.tif");
            // -c none -n makes tiff2rgba write uncompressed RGB without alpha, the only layout
            // ReferencePage accepts.
            ASSERT_EQ(RunTool("tiff2rgba -c none -n " + Quote(path) + " " + Quote(rgb)), 0);
            // The page count the reader gives must match the directories tiff2rgba wrote, one for
            // each page it converted.
            EXPECT_EQ(count, DirectoryCount(rgb)) << "page count";
            for (int page = 1; page <= count; ++page) {
                SCOPED_TRACE("page " + std::to_string(page));
                TTiffGraphic g;
                // ImageToLoad picks the one-based page that LoadFromFile reads.
                g.ImageToLoad = page;
                ASSERT_NO_THROW(g.LoadFromFile(path));
                TReference reference;
                ASSERT_TRUE(ReferencePage(rgb, page, reference));
                ASSERT_EQ(g.Width(), reference.Width);
                ASSERT_EQ(g.Height(), reference.Height);
                // Each supported page must show exactly the colours tiff2rgba gives, not merely
                // close ones.
                EXPECT_EQ(MaxColourDifference(g, reference), 0);
                ++pages;
            }
        }
    }
    // Lower bounds on what was read, so that a run over a nearly empty corpus folder fails.
    EXPECT_GT(files, 30);
    EXPECT_GT(pages, 25);
}

TEST_F(TiffGraphicTest, CorpusFilesGiveTheExpectedFormatCompressionAndResolution) {
    LUMI_REQUIRE_CORPUS();
    struct Case {
        const char* file;
        TImageFormat format;
        TTiffCompression compression;
        int rowsPerStrip;
    };
    // The format a file is read into, with the compression and rows per strip it reports: 16-bit
    // grey is read as 8-bit grey, a 1-bit palette as a 16-colour one, and the tiled file reports
    // 2147483647 rows per strip.
    const Case cases[] = {
        {"scans/feyn.tif", pxBilevel, tcGroup4, 3300},
                {"libtiff/lzw-single-strip.tiff", pxBilevel, tcLzw, 3122},
        {"libtiff/miniswhite-1c-1b.tiff", pxBilevel, tcNone, 151},
        {"libtiff/minisblack-1c-8b.tiff", pxGray256, tcNone, 52},
        {"libtiff/minisblack-1c-16b.tiff", pxGray256, tcNone, 26},
        {"libtiff/palette-1c-1b.tiff", pxColor16, tcNone, 151},
        {"libtiff/palette-1c-4b.tiff", pxColor16, tcNone, 103},
        {"libtiff/palette-1c-8b.tiff", pxColor256, tcNone, 52},
        {"libtiff/rgb-3c-8b.tiff", pxRgb24, tcNone, 17},
        {"libtiff/quad-lzw-compat.tiff", pxRgb24, tcLzw, 5},
        {"libtiff/quad-tile.jpg.tiff", pxRgb24, tcJpeg, 2147483647},
        {"libtiff/deflate-last-strip-extra-data.tiff", pxGray256, tcZLib, 16},
        {"libtiff/32bpp-None-jpeg.tiff", pxRgb24, tcPackbits, 16},
        {"scans/jpeg-coded.tif", pxGray256, tcJpeg, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TTiffGraphic g;
        g.LoadFromFile((test::CorpusDir() / c.file).string());
        EXPECT_EQ(g.ImageFormat(), c.format);
        EXPECT_EQ(g.Compression(), c.compression);
        EXPECT_EQ(g.RowsPerStrip(), c.rowsPerStrip);
    }
    TTiffGraphic feyn;
    feyn.LoadFromFile((test::CorpusDir() / "scans/feyn.tif").string());
    EXPECT_EQ(feyn.LogPalette().palPalEntry[0], (TPaletteEntry{0, 0, 0, 0})) << "index 0 is black";
}

// --- writing: every format with every compression it takes -----------------------------------------

TEST_F(TiffGraphicTest, EveryFormatAndAllowedCompressionRoundTripsAndTheLibraryToolsAcceptIt) {
    // tiffinfo is optional: without it every file is still read back, and only the library tool's
    // check is dropped.
    const bool tiffinfo = HaveTool("tiffinfo");
    const TImageFormat formats[] = {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24};
    int written = 0;
    for (TImageFormat format : formats) {
        // Every compression from tcNone to tcLzw in enum order is tried on every format, and the
        // combinations SetCompression refuses are skipped without a file.
        for (int c = tcNone; c <= tcLzw; ++c) {
            const auto compression = static_cast<TTiffCompression>(c);
            TTiffGraphic g;
            // JPEG gets the smooth page; the others get random pixels seeded by format and
            // compression, so each file written holds different pixels.
            if (compression == tcJpeg)
                FillSmooth(g, 61, 37, format);
            else
                FillPattern(g, 61, 37, format, static_cast<unsigned>(c + 10 * format));
            // A compression counts as allowed when SetCompression raises nothing, as MessageOf
            // then gives the empty string.
            const bool allowed = MessageOf([&] { g.SetCompression(compression); }).empty();
            if (!allowed) continue;
            SCOPED_TRACE(ImageFormatName(format) + " / " + TTiffCompressionName(compression));
            const std::string name = dir.File("rt" + std::to_string(written++) + ".tif");
            g.SaveToFile(name);
            if (tiffinfo) {
                EXPECT_EQ(RunTool("tiffinfo -D " + Quote(name)), 0) << "tiffinfo refuses the file";
            }

            TTiffGraphic back;
            back.LoadFromFile(name);
            EXPECT_EQ(back.Compression(), compression);
            // FillPattern and FillSmooth make pages of 300 by 200 dpi, and both values must come
            // back from the file.
            EXPECT_EQ(back.XDpi(), 300);
            EXPECT_EQ(back.YDpi(), 200);
            if (compression == tcJpeg) {
                EXPECT_EQ(back.ImageFormat(), format);
                // JPEG is lossy, so each channel of each pixel may differ by up to 12.
                EXPECT_LE(MaxColourDifference(g, back), 12);
                uint32_t rows = 0;
                EXPECT_TRUE(ReadTag(name, TIFFTAG_ROWSPERSTRIP, rows));
                EXPECT_EQ(rows, 8u) << "JPEG strips are 8 rows";
                // In the file the writer uses 8-row strips for JPEG, yet the page's own
                // RowsPerStrip keeps the largest int a new image has.
                EXPECT_EQ(g.RowsPerStrip(), 2147483647) << "the image's own setting stays";
            } else {
                ExpectSamePixels(g, back);
                if (format == pxColor16 || format == pxColor256) {
                    // Palette pages must bring back the palette as well as the indices, or the
                    // same indices would show other colours.
                    EXPECT_EQ(back.LogPalette(), g.LogPalette());
                }
            }
            if (format == pxBilevel) {
                uint16_t photometric = 99;
                ASSERT_TRUE(ReadTag(name, TIFFTAG_PHOTOMETRIC, photometric));
                // CCITT codes are written white-is-zero and every other bilevel file
                // black-is-zero.
                const bool ccitt = compression == tcGroup3_1D || compression == tcGroup3_2D || compression == tcGroup4;
                EXPECT_EQ(photometric, ccitt ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
            }
        }
    }
    // The allowed compressions per format, in the order of Formats: 7 for bilevel, 4 for 16-level
    // grey, 5 for 256-level grey, 4 and 4 for the two palette formats and 5 for RGB, 29 files in
    // all.
    EXPECT_EQ(written, 7 + 4 + 5 + 4 + 4 + 5);
}

TEST_F(TiffGraphicTest, BlackAndWhitePagesLookTheSameInTiff2rgbaWhateverTheCompression) {
    if (!HaveTool("tiff2rgba")) GTEST_SKIP() << "tiff2rgba missing";
    TTiffGraphic g;
    FillPattern(g, 50, 20, pxBilevel);
    // The same page is saved over the same file in each compression; tiff2rgba must show its
    // indices in the page's own colours whatever polarity the file is stored in.
    for (TTiffCompression c : {tcGroup4, tcGroup3_2D, tcLzw, tcNone}) {
        SCOPED_TRACE(TTiffCompressionName(c));
        g.SetCompression(c);
        const std::string name = dir.File("bw.tif"), rgb = dir.File("bw.rgb.tif");
        g.SaveToFile(name);
        ASSERT_EQ(RunTool("tiff2rgba -c none -n " + Quote(name) + " " + Quote(rgb)), 0);
        TReference reference;
        ASSERT_TRUE(ReferencePage(rgb, 1, reference));
        EXPECT_EQ(MaxColourDifference(g, reference), 0) << "index 0 must show black";
    }
}

TEST_F(TiffGraphicTest, SetCompressionFollowsTheFormatRules) {
    TTiffGraphic g;
    // A page with no image has no compression; NewImage sets the default of the new image's
    // format, Group 4 for bilevel and Packbits for 256 colours.
    EXPECT_EQ(g.Compression(), tcNone);
    g.NewImage(4, 4, pxBilevel, nullptr, 0, 0);
    EXPECT_EQ(g.Compression(), tcGroup4);
    // A refused compression raises and leaves the current one in place.
    EXPECT_EQ(MessageOf([&] { g.SetCompression(tcJpeg); }), "JPEG compression not supported with Black and white images");
    EXPECT_EQ(g.Compression(), tcGroup4);
    g.NewImage(4, 4, pxColor256, nullptr, 0, 0);
    EXPECT_EQ(g.Compression(), tcPackbits);
    EXPECT_EQ(MessageOf([&] { g.SetCompression(tcGroup4); }), "CCITT Group 4 compression not supported with 256 color images");
    // Compression 8 has no name here, so the message starts with the space that would follow the
    // name.
    EXPECT_EQ(MessageOf([&] { g.SetCompression(static_cast<TTiffCompression>(8)); }),
              " compression not supported with 256 color images");
    g.NewImage(4, 4, pxGray256, nullptr, 0, 0);
    EXPECT_NO_THROW(g.SetCompression(tcJpeg));
    TDibGraphic rgb;
    rgb.NewImage(3, 3, pxRgb24, nullptr, 0, 0);
    TTiffGraphic copy;
    // Rows per strip below 1 are taken as 1.
    copy.SetRowsPerStrip(0);
    EXPECT_EQ(copy.RowsPerStrip(), 1);
    // Assigning a plain DIB of RGB gives the page RGB's default, Packbits.
    copy.Assign(&rgb);
    EXPECT_EQ(copy.Compression(), tcPackbits);
    EXPECT_EQ(TTiffCompressionName(tcGroup3_1D), "CCITT Group 3, 1D");
}

// The compression a page was read with outlives a rebuild in place, which gives Compression a new
// image's default, and goes with the page into a TIFF copy.
TEST_F(TiffGraphicTest, ReadCompressionStaysThroughARebuildAndGoesWithACopy) {
    TTiffGraphic written;
    FillPattern(written, 40, 30, pxGray256);
    // A page made in memory was never read, so it has no read compression.
    EXPECT_EQ(written.ReadCompression(), std::nullopt);
    written.SetCompression(tcLzw);
    written.SaveToFile(dir.File("lzw.tif"));

    TTiffGraphic page;
    page.LoadFromFile(dir.File("lzw.tif"));
    EXPECT_EQ(page.ReadCompression(), tcLzw);
    TRotateTransform turn;
    turn.Angle = 180.0;
    // A turn of 180 degrees rebuilds the image, which resets Compression to grey's default,
    // Packbits, while the compression the file was read with stays.
    turn.Apply(page);
    EXPECT_EQ(page.Compression(), tcPackbits);
    EXPECT_EQ(page.ReadCompression(), tcLzw);
    TTiffGraphic copy;
    copy.Assign(&page);
    EXPECT_EQ(copy.ReadCompression(), tcLzw);
    copy.Assign(&written);  // another TIFF page, never read
    EXPECT_EQ(copy.ReadCompression(), std::nullopt);
}

TEST_F(TiffGraphicTest, TagsWrittenAndTextFieldsKept) {
    TTiffGraphic g;
    FillPattern(g, 9, 5, pxGray256);
    g.Artist = "ink";
    g.PageName = "p1";
    // User tag 1 is set on the page but is private, so the writer leaves it out of the file.
    g.SetUserTag1("annotation");
    const std::string name = dir.File("tags.tif");
    g.SaveToFile(name);

    uint32_t subfile = 0;
    uint16_t orientation = 0, unit = 0, fill = 0;
    char* date = nullptr;
    // Tags the writer adds on its own: a page subfile type, top-left orientation, inches as the
    // resolution unit and most significant bit first.
    EXPECT_TRUE(ReadTag(name, TIFFTAG_SUBFILETYPE, subfile));
    EXPECT_EQ(subfile, static_cast<uint32_t>(FILETYPE_PAGE));
    EXPECT_TRUE(ReadTag(name, TIFFTAG_ORIENTATION, orientation));
    EXPECT_EQ(orientation, 1);
    EXPECT_TRUE(ReadTag(name, TIFFTAG_RESOLUTIONUNIT, unit));
    EXPECT_EQ(unit, RESUNIT_INCH);
    EXPECT_TRUE(ReadTag(name, TIFFTAG_FILLORDER, fill));
    EXPECT_EQ(fill, FILLORDER_MSB2LSB);
    TIFF* tif = TIFFOpen(name.c_str(), "r");
    ASSERT_TRUE(tif);
    // The writer stamps the time of writing in the form YYYY:MM:DD HH:MM:SS, 19 characters with
    // colons at 4 and 13 and a space at 10; only the shape is checked, since the time differs on
    // each run.
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_DATETIME, &date));
    EXPECT_EQ(std::string(date).size(), 19u);
    EXPECT_EQ(date[4], ':');
    EXPECT_EQ(date[10], ' ');
    EXPECT_EQ(date[13], ':');
    const std::string written = date;
    TIFFClose(tif);
    EXPECT_TRUE(g.DateTime.empty()) << "the writer's time does not change the field";

    TTiffGraphic back;
    back.LoadFromFile(name);
    EXPECT_EQ(back.Artist, "ink");
    EXPECT_EQ(back.PageName, "p1");
    // Reading takes the stamp into DateTime, although saving never set it on the page that was
    // written.
    EXPECT_EQ(back.DateTime, written);
    EXPECT_EQ(back.GetUserTag1(), "") << "private tags are never written";
    EXPECT_EQ(back.RowsPerStrip(), 5) << "2147483647 is stored and read back as the height";
}

TEST_F(TiffGraphicTest, PrivateUserTagIsReadOnlyWhenEnabled) {
    const std::string name = dir.File("user.tif");
    {
        TTiffGraphic registerTags;  // installs the library's knowledge of the private tags
        TIFF* tif = TIFFOpen(name.c_str(), "w");
        ASSERT_TRUE(tif);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // The ASSERT shows the library accepts the private tag numbers, which it does only once
        // TTiffGraphic has registered them.
        ASSERT_TRUE(TIFFSetField(tif, 40000, "first"));
        ASSERT_TRUE(TIFFSetField(tif, 40001, "second"));
        std::uint8_t row[8] = {};
        TIFFWriteScanline(tif, row, 0, 0);
        TIFFClose(tif);
    }
    TTiffGraphic g;
    g.LoadFromFile(name);
    EXPECT_EQ(g.GetUserTag1(), "first");
    // Tag 40000 is read by default; the second private tag is read only after its entry is enabled
    // and the file loaded again.
    EXPECT_EQ(g.CustomTags[1].Value, "") << "tag 40001 is not enabled";
    g.CustomTags[1].Enabled = true;
    g.LoadFromFile(name);
    EXPECT_EQ(g.CustomTags[1].Value, "second");
}

// --- multi-page files -----------------------------------------------------------------------------

TEST_F(TiffGraphicTest, TenPagesAppendedReadBackPageByPage) {
    const std::string name = dir.File("multi.tif");
    const TImageFormat formats[] = {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24};
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    for (int i = 0; i < 10; ++i) {
        auto page = std::make_unique<TTiffGraphic>();
        // Each page has its own size, 20 + i by 10 + i, and a format cycling through all six, so a
        // page read from the wrong directory fails the comparison.
        FillPattern(*page, 20 + i, 10 + i, formats[i % 6], static_cast<unsigned>(i));
        // The first page creates the file and the other nine are appended to it as further
        // directories.
        if (i == 0) page->SaveToFile(name);
        else page->AppendToFile(name);
        pages.push_back(std::move(page));
    }
    if (HaveTool("tiffinfo")) {
        EXPECT_EQ(RunTool("tiffinfo " + Quote(name)), 0);
    }
    TTiffGraphic reader;
    {
        TFileStream stream(name, TFileMode::fmOpenRead);
        EXPECT_EQ(reader.ImageCount(stream), 10);
        for (int i = 1; i <= 10; ++i) {
            SCOPED_TRACE(i);
            // LoadImage reads from the stream's current position, as the lead-bytes test shows, so
            // the stream is rewound before each page.
            stream.SetPosition(0);
            reader.LoadImage(stream, i);
            ExpectSamePixels(*pages[static_cast<std::size_t>(i - 1)], reader);
        }
        stream.SetPosition(0);
        // Pages are one-based, so both 11 and 0 lie outside a file of ten.
        EXPECT_EQ(MessageOf([&] { reader.LoadImage(stream, 11); }),
                  "TIFFSetDirectory: page 11 does not exist");
        stream.SetPosition(0);
        EXPECT_EQ(MessageOf([&] { reader.LoadImage(stream, 0); }), "TIFFSetDirectory: page 0 does not exist");
    }
    TTiffGraphic all;
    // With all frames loaded, GetFrame is one-based too: frame 10 is the last page appended.
    all.SetLoadAllFrames(true);
    all.LoadFromFile(name);
    ASSERT_EQ(all.GetFrameCount(), 10);
    ExpectSamePixels(*pages[9], all.GetFrame(10));

    // Appending to an empty file writes a one-page file.
    const std::string empty = dir.File("empty.tif");
    // A file of zero bytes must take an appended page as its first, not raise as a file that holds
    // no TIFF.
    std::ofstream(empty).close();
    pages[0]->AppendToFile(empty);
    TFileStream stream(empty, TFileMode::fmOpenRead);
    EXPECT_EQ(reader.ImageCount(stream), 1);
}

TEST_F(TiffGraphicTest, PalettesSurviveRepeatedSaveAndLoad) {
    for (TImageFormat format : {pxColor16, pxColor256}) {
        TTiffGraphic g;
        FillPattern(g, 16, 16, format, 7);
        const TMaxLogPalette original = g.LogPalette();
        const std::string name = dir.File("pal.tif");
        // Five save and load cycles must give back the exact palette, so any rounding between
        // 8-bit and 16-bit colour values would show as drift.
        for (int cycle = 0; cycle < 5; ++cycle) {
            g.SaveToFile(name);
            g.LoadFromFile(name);
        }
        EXPECT_EQ(g.LogPalette(), original) << ImageFormatName(format);
    }
    // A 16-entry palette in a 256-colour image: entries 16 to 255 are written as 0.
    TTiffGraphic small;
    TMaxLogPalette pal{};
    pal.palVersion = 0x300;
    pal.palNumEntries = 16;
    for (int i = 0; i < 16; ++i) pal.palPalEntry[i] = {static_cast<uint8_t>(i * 16), 1, 255, 0};
    small.NewImage(4, 4, pxColor256, &pal, 0, 0);
    const std::string name = dir.File("pal16.tif");
    small.SaveToFile(name);
    TIFF* tif = TIFFOpen(name.c_str(), "r");
    uint16_t *r, *gr, *b;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &gr, &b));
    // The file holds 16-bit colours, each 8-bit value times 257: red 240 of entry 15 becomes 61680
    // and blue 255 becomes 65535, while the entries past 15 hold 0.
    EXPECT_EQ(r[15], 240 * 257);
    EXPECT_EQ(b[15], 65535);
    EXPECT_EQ(r[16], 0);
    EXPECT_EQ(b[255], 0);
    TIFFClose(tif);
}

TEST_F(TiffGraphicTest, ColourMapsWithEightBitValuesAreKeptUnscaled) {
    TRawTiff raw;
    raw.photometric = PHOTOMETRIC_PALETTE;
    raw.colormap.assign(3 * 256, 0);
    // Every value of this map is at most 255, so the reader must take it as a map of 8-bit values
    // and keep them: red 255 comes back as 255, not 0.
    for (int i = 0; i < 256; ++i) raw.colormap[i] = static_cast<uint16_t>(i);        // red 0..255
    raw.colormap[256 + 1] = 200;                                                      // green of entry 1
    const std::string name = dir.File("pal8.tif");
    raw.Write(name);
    TTiffGraphic g;
    g.LoadFromFile(name);
    EXPECT_EQ(g.LogPalette().palPalEntry[255].peRed, 255);
    EXPECT_EQ(g.LogPalette().palPalEntry[1].peGreen, 200);
    // With values above 255 the map is read as 16-bit, and the test expects 65535 to come back as
    // 255 and 32768 as 128.
    raw.colormap[0] = 65535;
    raw.colormap[1] = 32768;
    raw.Write(name);
    g.LoadFromFile(name);
    EXPECT_EQ(g.LogPalette().palPalEntry[0].peRed, 255);
    EXPECT_EQ(g.LogPalette().palPalEntry[1].peRed, 128);
}

// --- reading rules -----------------------------------------------------------------------------------

TEST_F(TiffGraphicTest, RowsPerStripIsReadUnsignedAndLimitedToTheHeight) {
    struct Case {
        uint32_t tag;
        int expected;
    };
    // The TRawTiff page is 4 rows high. A tag past the height, 0xFFFFFFFF and 0x80000000 included,
    // which as a signed int would be negative, reads as 4; 3 stays 3.
    for (const Case& c : {Case{0xFFFFFFFF, 4}, Case{0x80000000, 4}, Case{3, 3}, Case{100, 4}}) {
        TRawTiff raw;
        raw.rowsPerStrip = c.tag;
        const std::string name = dir.File("rps.tif");
        raw.Write(name);
        TTiffGraphic g;
        g.LoadFromFile(name);
        EXPECT_EQ(g.RowsPerStrip(), c.expected) << c.tag;
    }
    // Kept on rewrite.
    TRawTiff raw;
    raw.height = 10;
    raw.rowsPerStrip = 3;
    const std::string name = dir.File("rps3.tif");
    raw.Write(name);
    TTiffGraphic g;
    g.LoadFromFile(name);
    // A page read with 3 rows per strip writes 3 again rather than the default.
    g.SaveToFile(dir.File("rps3b.tif"));
    uint32_t rows = 0;
    EXPECT_TRUE(ReadTag(dir.File("rps3b.tif"), TIFFTAG_ROWSPERSTRIP, rows));
    EXPECT_EQ(rows, 3u);
}

TEST_F(TiffGraphicTest, ResolutionUnitsAndPolarity) {
    TRawTiff raw;
    // 118.11 pixels per centimetre times 2.54 gives 300.0 dots per inch.
    raw.xRes = 118.11f;
    raw.unit = RESUNIT_CENTIMETER;
    const std::string name = dir.File("res.tif");
    raw.Write(name);
    TTiffGraphic g;
    g.LoadFromFile(name);
    EXPECT_EQ(g.XDpi(), 300);
    raw.xRes = 0;
    raw.unit = 0;
    raw.Write(name);
    g.LoadFromFile(name);
    EXPECT_EQ(g.XDpi(), 96) << "no resolution: the screen's";

    // White-is-zero grey: white paper shows as 255 whether the page is in strips or read whole.
    raw.photometric = PHOTOMETRIC_MINISWHITE;
    // Every sample 0 in a white-is-zero page, so each pixel must read as white.
    raw.sample = [](uint32_t, uint32_t, uint16_t) { return uint8_t{0}; };
    raw.Write(name);
    g.LoadFromFile(name);
    EXPECT_EQ(g.ImageFormat(), pxGray256);
    EXPECT_EQ(g.GetPixel(3, 2), kWhite);
    // Sixteen-bit samples of 0 widen to 0 as well, and the page must again read all white.
    raw.bits = 16;
    raw.Write(name);
    g.LoadFromFile(name);
    EXPECT_EQ(g.GetPixel(3, 2), kWhite);
}

// Raw rows are turned and inverted by the reader, tiles by the library's RGBA reader: never both.
TEST_F(TiffGraphicTest, OrientationAndPolarityMatchTheReferenceToolInStripsAndTiles) {
    if (!HaveTool("tiff2rgba") || !HaveTool("tiffcp"))
        GTEST_SKIP() << "tiff2rgba or tiffcp missing";
    struct Case {
        uint16_t bits, samples, photometric;
        uint32_t width;
    };
    // Widths of one, two and three tiles of 16 pixels, the last one cut.
    for (const Case& c : {Case{1, 1, PHOTOMETRIC_MINISBLACK, 37}, Case{4, 1, PHOTOMETRIC_MINISBLACK, 7},
                          Case{8, 1, PHOTOMETRIC_MINISWHITE, 19}, Case{8, 3, PHOTOMETRIC_RGB, 5},
                          Case{16, 1, PHOTOMETRIC_MINISBLACK, 6}, Case{1, 1, PHOTOMETRIC_MINISWHITE, 45}}) {
        SCOPED_TRACE(c.bits * c.samples);
        TRawTiff raw;
        raw.bits = c.bits;
        raw.samples = c.samples;
        raw.photometric = c.photometric;
        raw.width = c.width;
        raw.height = 21;
        // A bottom-right origin turns the page both ways, which the reader must undo as tiff2rgba
        // does.
        raw.orientation = ORIENTATION_BOTRIGHT;
        // One-bit samples are 0 or 1; deeper ones are shifted right by 8 minus the depth, by 4 for
        // a 4-bit page, while 8 and 16 bits are not shifted and Write widens the value for 16.
        raw.sample = [&](uint32_t x, uint32_t y, uint16_t s) {
            return static_cast<uint8_t>(c.bits == 1 ? (x + y) % 3 == 0 : (x * 37 + y * 11 + s * 80) >> (8 - std::min<int>(c.bits, 8)));
        };
        const std::string name = dir.File("orient.tif"), rgb = dir.File("orient.rgb.tif");
        raw.Write(name);
        ASSERT_EQ(RunTool("tiff2rgba -c none -n " + Quote(name) + " " + Quote(rgb)), 0);
        TReference reference;
        ASSERT_TRUE(ReferencePage(rgb, 1, reference));
        TTiffGraphic g;
        g.LoadFromFile(name);
        // The strip file, then the same page retiled by tiffcp into 16 x 16 tiles, must both equal
        // the one reference.
        EXPECT_EQ(MaxColourDifference(g, reference), 0) << "strips";
        const std::string tiled = dir.File("orient.tiled.tif");
        ASSERT_EQ(RunTool("tiffcp -t -w 16 -l 16 " + Quote(name) + " " + Quote(tiled)), 0);
        ASSERT_NO_THROW(g.LoadFromFile(tiled));
        EXPECT_EQ(MaxColourDifference(g, reference), 0) << "tiles";
    }
}

// A page stored as one tile larger than the page, as tiffcp makes it, reads as tiff2rgba shows it: a tile
// up to twice the page's side in any coding, a larger one because the file holds the bytes its coding
// needs for it and the page's rows of it take a few megabytes.
TEST_F(TiffGraphicTest, OneTileOverhangingItsPageReadsAsTheReferenceTool) {
    if (!HaveTool("tiff2rgba") || !HaveTool("tiffcp"))
        GTEST_SKIP() << "tiff2rgba or tiffcp missing";
    struct Case {
        uint32_t side, tile;
        uint16_t bits, samples, photometric;
        const char* coding;
    };
    // Tiles of 1280 hang 180 pixels over an 1100 page; tiles of 2048 and 4096 are far more than
    // twice a 300 page's side.
    for (const Case& c : {Case{1100, 1280, 8, 1, PHOTOMETRIC_MINISBLACK, "zip"},
                          Case{1100, 1280, 1, 1, PHOTOMETRIC_MINISWHITE, "g4"},
                          Case{1100, 1280, 8, 3, PHOTOMETRIC_RGB, "lzw"},
                          Case{1100, 1280, 8, 1, PHOTOMETRIC_MINISBLACK, "jpeg"},
                          Case{300, 2048, 8, 1, PHOTOMETRIC_MINISBLACK, "zip"},
                          Case{300, 2048, 1, 1, PHOTOMETRIC_MINISWHITE, "g4"},
                          Case{300, 4096, 8, 3, PHOTOMETRIC_RGB, "lzw"}}) {
        SCOPED_TRACE(std::string(c.coding) + " " + std::to_string(c.side) + " in " + std::to_string(c.tile));
        TRawTiff raw;
        raw.bits = c.bits;
        raw.samples = c.samples;
        raw.photometric = c.photometric;
        raw.width = raw.height = c.side;
        raw.sample = [](uint32_t x, uint32_t y, uint16_t s) {
            return static_cast<uint8_t>(((x / 7) ^ (y / 5)) * 29 + s * 80 + (x * y) % 13);
        };
        const std::string name = dir.File("page.tif"), tiled = dir.File("tiled.tif"), rgb = dir.File("page.rgb.tif");
        raw.Write(name);
        const std::string tile = std::to_string(c.tile);
        ASSERT_EQ(RunTool("tiffcp -c " + std::string(c.coding) + " -t -w " + tile + " -l " + tile + " " + Quote(name) +
                          " " + Quote(tiled)),
                  0);
        ASSERT_EQ(RunTool("tiff2rgba -c none -n " + Quote(tiled) + " " + Quote(rgb)), 0);
        TReference reference;
        ASSERT_TRUE(ReferencePage(rgb, 1, reference));
        TTiffGraphic g;
        // No message at all is expected, even for the largest tile.
        ASSERT_EQ(MessageOf([&] { g.LoadFromFile(tiled); }), "");
        ASSERT_EQ(g.Width(), static_cast<int>(c.side));
        ASSERT_EQ(g.Height(), static_cast<int>(c.side));
        EXPECT_EQ(MaxColourDifference(g, reference), 0);
    }
}

// A small page in one tile far larger than itself, of each coding the page's own tile reading meets: the
// tile is decoded down to the page's last row only, so the page reads in a process that may take 16 MB
// more, where the whole tile would take 32 to 64 MB, and it shows what tiff2rgba shows of the same page
// in strips.
TEST_F(TiffGraphicTest, ATileFarBeyondItsPageIsDecodedOnlyDownToThePagesLastRow) {
    if (!HaveTool("tiff2rgba") || !HaveTool("tiffcp"))
        GTEST_SKIP() << "tiff2rgba or tiffcp missing";
    struct Case {
        uint16_t bits, samples, photometric;
        const char* coding;
        uint32_t tileWidth, tileLength;
    };
    // Whole tiles would take 4096 * 4096 * 3 = 48 MB for RGB, 8192 * 8192 = 64 MB for 8-bit grey,
    // 4096 * 4096 * 2 = 32 MB for 16-bit grey and 16384 * 16384 / 8 = 32 MB for one bit, each more
    // than the 16 MB cap.
    for (const Case& c : {Case{8, 3, PHOTOMETRIC_RGB, "zip", 4096, 4096}, Case{8, 3, PHOTOMETRIC_RGB, "lzw", 4096, 4096},
                          Case{8, 1, PHOTOMETRIC_MINISWHITE, "packbits", 8192, 8192},
                          Case{16, 1, PHOTOMETRIC_MINISBLACK, "zip", 4096, 4096},
                          Case{1, 1, PHOTOMETRIC_MINISWHITE, "g4", 16384, 16384},
                          Case{1, 1, PHOTOMETRIC_MINISBLACK, "g3:2d", 16384, 16384}}) {
        SCOPED_TRACE(std::string(c.coding) + " " + std::to_string(c.bits * c.samples) + " bits");
        TRawTiff raw;
        raw.bits = c.bits;
        raw.samples = c.samples;
        raw.photometric = c.photometric;
        raw.width = 37;
        raw.height = 21;
        raw.sample = [&](uint32_t x, uint32_t y, uint16_t s) {
            return static_cast<uint8_t>(c.bits == 1 ? (x / 3 + y / 2) % 3 == 0 : ((x / 7) ^ (y / 5)) * 29 + s * 80 + x * y);
        };
        const std::string name = dir.File("page.tif"), tiled = dir.File("tiled.tif"), rgb = dir.File("page.rgb.tif");
        raw.Write(name);
        ASSERT_EQ(RunTool("tiffcp -c " + std::string(c.coding) + " -t -w " + std::to_string(c.tileWidth) + " -l " +
                          std::to_string(c.tileLength) + " " + Quote(name) + " " + Quote(tiled)),
                  0);
        // The reference is made from the page in strips, not from the tiled file.
        ASSERT_EQ(RunTool("tiff2rgba -c none -n " + Quote(name) + " " + Quote(rgb)), 0);
        TReference reference;
        ASSERT_TRUE(ReferencePage(rgb, 1, reference));
        // The load runs under a memory cap of 16 << 20 bytes; the lambda gives one string, the
        // error message or the size and difference, so a failure shows which of them went wrong.
        EXPECT_EQ(test::RunUnderMemoryCap(std::uint64_t{16} << 20,
                                          [&] {
                                              TTiffGraphic g;
                                              const std::string message = MessageOf([&] { g.LoadFromFile(tiled); });
                                              if (!message.empty()) return message;
                                              return std::to_string(g.Width()) + " x " + std::to_string(g.Height()) +
                                                     ", differs by " + std::to_string(MaxColourDifference(g, reference));
                                          }),
                  "37 x 21, differs by 0");
    }
}

// Fax pages in either polarity, coded by tiffcp from raw rows into strips of 8 rows, a width that ends
// inside a byte: they read as tiff2rgba shows them (a black-is-zero page is no negative) and as the raw
// page they came from.
TEST_F(TiffGraphicTest, FaxPagesHonourTheirPhotometricAsTheReferenceToolDoes) {
    if (!HaveTool("tiff2rgba") || !HaveTool("tiffcp"))
        GTEST_SKIP() << "tiff2rgba or tiffcp missing";
    for (uint16_t photometric : {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE})
        for (const char* coding : {"g4", "g3:2d"}) {
            SCOPED_TRACE(std::string(coding) + (photometric == PHOTOMETRIC_MINISBLACK ? " min-is-black" : " min-is-white"));
            TRawTiff raw;
            raw.bits = 1;
            raw.photometric = photometric;
            raw.width = 45;
            raw.height = 21;
            // Diagonal bands, with column 44, the last of 45, always 1, so the last pixel of the
            // byte the width ends inside is set.
            raw.sample = [](uint32_t x, uint32_t y, uint16_t) -> uint8_t { return (x / 5 + y / 3) % 3 == 0 || x == 44; };
            const std::string name = dir.File("raw.tif"), fax = dir.File("fax.tif"), rgb = dir.File("fax.rgb.tif");
            raw.Write(name);
            // -r 8 makes tiffcp write strips of 8 rows: three strips for 21 rows, the last cut to
            // 5.
            ASSERT_EQ(RunTool("tiffcp -c " + std::string(coding) + " -r 8 " + Quote(name) + " " + Quote(fax)), 0);
            uint16_t stored = 9;
            ASSERT_TRUE(ReadTag(fax, TIFFTAG_PHOTOMETRIC, stored));
            // The coded file must keep the raw file's photometric, or the case would not test the
            // polarity it names.
            ASSERT_EQ(stored, photometric);
            ASSERT_EQ(RunTool("tiff2rgba -c none -n " + Quote(fax) + " " + Quote(rgb)), 0);
            TReference reference;
            ASSERT_TRUE(ReferencePage(rgb, 1, reference));
            TTiffGraphic g, original;
            g.LoadFromFile(fax);
            original.LoadFromFile(name);
            EXPECT_EQ(MaxColourDifference(g, reference), 0);
            ExpectSamePixels(original, g);
            // 45 pixels fill 5 bits of byte 5 of a row; the other 3 bits, masked by 0x07, must be
            // 0.
            EXPECT_EQ(g.ScanLine(20)[5] & 0x07, 0) << "padding bits cleared";
        }
}

// Group 4 pages are coded by our own coder: its strips are the very bytes the library's coder makes of
// the same rows. The pages hold runs of every length up to beyond 2560 pixels in both colours (make-up
// codes repeated), rows that repeat or shift the row above (vertical and pass modes), noise, widths
// that end inside a byte, one strip or several.
TEST_F(TiffGraphicTest, Group4StripsAreTheBytesOfTheLibraryCoder) {
    struct Case {
        int width, height, rowsPerStrip;
    };
    // Widths 5301 and 1237 end 5 bits into a byte; rows per strip 0 leaves the page's own setting,
    // and the library file then gets one strip of the whole height.
    for (const Case& c : {Case{5301, 40, 0}, Case{1237, 90, 16}, Case{8, 3, 0}, Case{2480, 60, 7}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TTiffGraphic page;
        page.NewImage(c.width, c.height, pxBilevel, nullptr, 300, 300);
        std::mt19937 rng(static_cast<unsigned>(c.width));
        for (int y = 0; y < c.height; ++y) {
            std::uint8_t* row = page.ScanLine(y);
            const int kind = y % 5;
            // Kind 1 copies the row above shifted by -3 to 3 pixels, clamped at the edges, which
            // gives rows the coder can code against the row above.
            if (kind == 1 && y > 0) {  // the row above, shifted by up to 3 pixels or not at all
                const int shift = static_cast<int>(rng() % 7) - 3;
                for (int x = 0; x < c.width; ++x) {
                    const int from = std::clamp(x - shift, 0, c.width - 1);
                    // A set bit is white in the page; only white bits are set, the others left as
                    // the new row had them.
                    const bool white = (page.ScanLine(y - 1)[from >> 3] >> (7 - (from & 7))) & 1;
                    if (white) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                }
                continue;
            }
            bool white = rng() % 2 == 0;
            for (int x = 0; x < c.width;) {
                // Kind 2 gives noise of runs 1 to 4, kind 3 runs up to 6000 that need repeated
                // make-up codes, and kinds 0 and 4 lengths from 1 to 2700 stepping with the row
                // and the position.
                const int run = kind == 2 ? 1 + static_cast<int>(rng() % 4)                  // noise
                                : kind == 3 ? 1 + static_cast<int>(rng() % 6000)             // long runs
                                            : static_cast<int>(1 + (y * 61 + x * 7) % 2700);  // every length
                for (int k = x; k < std::min(c.width, x + run); ++k)
                    if (white) row[k >> 3] |= static_cast<std::uint8_t>(0x80 >> (k & 7));
                x += run;
                white = !white;
            }
        }
        page.SetCompression(tcGroup4);
        if (c.rowsPerStrip > 0) page.SetRowsPerStrip(c.rowsPerStrip);
        const std::string ours = dir.File("ours.tif"), library = dir.File("library.tif");
        page.SaveToFile(ours);
        {
            TIFF* tif = TIFFOpen(library.c_str(), "w");
            ASSERT_TRUE(tif);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(c.width));
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(c.height));
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            // One strip of the whole height when the page keeps its default, matching what our
            // writer does then.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(c.rowsPerStrip > 0 ? c.rowsPerStrip : c.height));
            std::vector<std::uint8_t> row(static_cast<std::size_t>(page.BytesPerScanLine()));
            for (int y = 0; y < c.height; ++y) {
                // The page's set bits are white while a white-is-zero file stores white as 0, so
                // each byte is inverted before the library codes it.
                for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(~page.ScanLine(y)[i]);
                ASSERT_GE(TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0), 0);
            }
            TIFFClose(tif);
        }
        TIFF* a = TIFFOpen(ours.c_str(), "r");
        TIFF* b = TIFFOpen(library.c_str(), "r");
        ASSERT_TRUE(a && b);
        // Both files must have the same number of strips, and each strip the same raw coded bytes,
        // read by the sizes in STRIPBYTECOUNTS.
        ASSERT_EQ(TIFFNumberOfStrips(a), TIFFNumberOfStrips(b));
        for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(a); ++strip) {
            const auto rawOf = [strip](TIFF* tif) {
                uint64_t* sizes = nullptr;
                TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &sizes);
                std::vector<std::uint8_t> raw(static_cast<std::size_t>(sizes[strip]));
                TIFFReadRawStrip(tif, strip, raw.data(), static_cast<tmsize_t>(raw.size()));
                return raw;
            };
            EXPECT_EQ(rawOf(a), rawOf(b)) << "strip " << strip;
        }
        TIFFClose(a);
        TIFFClose(b);
        TTiffGraphic back;
        back.LoadFromFile(ours);
        // Our strips must also decode back to the page they were made from.
        ExpectSamePixels(page, back);
    }
}

TEST_F(TiffGraphicTest, StreamsThatDoNotStartAtZero) {
    TTiffGraphic g;
    FillPattern(g, 30, 7, pxRgb24);
    TMemoryStream stream;
    // 100 bytes come before the TIFF: the writer must start at the stream's position and leave the
    // lead bytes alone.
    std::vector<std::uint8_t> lead(100, 0xAB);
    stream.WriteBuffer(lead.data(), lead.size());
    g.SaveToStream(stream);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(stream.Data()[static_cast<std::size_t>(i)], 0xAB);
    // The TIFF header starts right after the lead, in little-endian order as its first two bytes
    // show.
    EXPECT_EQ(std::memcmp(stream.Data().data() + 100, "II*\0", 4), 0);
    stream.SetPosition(100);
    EXPECT_TRUE(g.IsValidFormat(stream));
    // IsValidFormat looks at the header without moving the stream.
    EXPECT_EQ(stream.Position(), 100);
    TTiffGraphic back;
    stream.SetPosition(100);
    back.LoadImage(stream, 1);
    ExpectSamePixels(g, back);
    stream.SetPosition(100);
    EXPECT_EQ(back.ImageCount(stream), 1);
}

// --- failures ----------------------------------------------------------------------------------------

TEST_F(TiffGraphicTest, FailuresRaiseClearErrorsAndLeaveFilesAlone) {
    TTiffGraphic empty;
    TMemoryStream memory;
    // Saving a page with no image raises before anything is written to the stream.
    EXPECT_EQ(MessageOf([&] { empty.SaveToStream(memory); }), "Graphic is empty");
    EXPECT_EQ(memory.Size(), 0);
    EXPECT_EQ(MessageOf([&] { empty.AppendToStream(memory); }), "Graphic is empty");

    const std::string name = dir.File("keep.tif");
    TTiffGraphic page;
    FillPattern(page, 20, 20, pxBilevel);
    page.SaveToFile(name);
    const auto before = ReadAll(name);
    // Saving an empty page over an existing file must not touch that file.
    EXPECT_EQ(MessageOf([&] { empty.SaveToFile(name); }), "Graphic is empty");
    EXPECT_EQ(ReadAll(name), before);

    // Appending to a file that holds no TIFF.
    const std::string text = dir.File("text.tif");
    std::ofstream(text) << "not a tiff at all";
    const auto textBefore = ReadAll(text);
    // The message starts with TIFFOpen, the library's open refusing the text, and the text file
    // stays unchanged.
    EXPECT_EQ(MessageOf([&] { page.AppendToFile(text); }).rfind("TIFFOpen", 0), 0u);
    EXPECT_EQ(ReadAll(text), textBefore);

    // A small file that claims thousands of samples per pixel would decode gigabytes.
    TRawTiff many;
    // Twelve samples per pixel are refused with their count before any row is decoded.
    many.samples = 12;
    many.photometric = PHOTOMETRIC_RGB;
    const std::string manyName = dir.File("many.tif");
    many.Write(manyName);
    EXPECT_EQ(MessageOf([&] { TTiffGraphic().LoadFromFile(manyName); }),
              "Cannot load \"" + manyName + "\" as TIFF: Samples per pixel not supported, 12");

    TTiffGraphic reader;
    // Four bytes that do not begin a TIFF.
    TMemoryStream junk(std::vector<std::uint8_t>{'P', '4', '\n', '1'});
    EXPECT_EQ(MessageOf([&] { reader.LoadImage(junk, 1); }).rfind("TIFFOpen", 0), 0u);
    TMemoryStream nothing;
    // An empty stream gives its own short message rather than the library's.
    EXPECT_EQ(MessageOf([&] { reader.ImageCount(nothing); }), "empty file");
    EXPECT_FALSE(reader.IsValidFormat(junk));
}

// A disk that fills during a save gives the stream's own error, naming the file and the system's reason,
// as the other writers do: whether the header, the rows coded by the library or the Group 4 strips coded
// here meet the full disk. /dev/full refuses the first byte; a file size limit lets the header pass.
TEST_F(TiffGraphicTest, AFullDiskDuringASaveSaysSoAndWhy) {
    struct Case {
        TTiffCompression compression;
        TImageFormat format;
        rlim_t limit;  // 0: written to /dev/full
    };
    // Group 4 and LZW meet /dev/full at the first byte; the 4096-byte limit lets the header
    // through, so Packbits, Group 4 and Group 3 rows meet the limit instead.
    for (const Case& c : {Case{tcGroup4, pxBilevel, 0}, Case{tcLzw, pxGray256, 0}, Case{tcPackbits, pxRgb24, 4096},
                          Case{tcGroup4, pxBilevel, 4096}, Case{tcGroup3_2D, pxBilevel, 4096}}) {
        SCOPED_TRACE(TTiffCompressionName(c.compression) + (c.limit ? " past a size limit" : " to /dev/full"));
        // Without /dev/full those cases are skipped.
        if (c.limit == 0 && !fs::exists("/dev/full")) continue;
        TTiffGraphic page;
        FillPattern(page, 800, 600, c.format, 9);
        page.SetCompression(c.compression);
        std::string message, kind;
        try {
            if (c.limit == 0) {
                TFileStream full("/dev/full", TFileMode::fmCreate);
                page.SaveToStream(full);
            } else {
                test::TFileSizeLimit limit(c.limit);
                page.SaveToFile(dir.File("full.tif"));
            }
        } catch (const EWriteError& e) {
            kind = "EWriteError", message = e.what();
        } catch (const std::exception& e) {
            kind = "other", message = e.what();
        }
        // The error must be EWriteError, not another exception; the other kinds are caught only to
        // show their message.
        EXPECT_EQ(kind, "EWriteError") << message;
        // ENOSPC is the reason /dev/full gives, EFBIG the reason for writing past the file size
        // limit.
        const std::string reason = std::strerror(c.limit == 0 ? ENOSPC : EFBIG);
        if (c.limit == 0)
            EXPECT_EQ(message, "Cannot write file \"/dev/full\". " + reason);
        else
            EXPECT_TRUE(message.starts_with("Cannot write file \"" + dir.Path().string()) && message.ends_with(reason)) << message;
        // A save that fails must leave no partial file behind.
        EXPECT_FALSE(fs::exists(dir.File("full.tif")));
    }
}

TEST_F(TiffGraphicTest, DamagedStripsRaiseInsteadOfGivingABlankPage) {
    // The last strip moved beyond the end of the data, or the first strip cut to three bytes.
    struct Case {
        TTiffCompression compression;
        ttag_t tag;
        std::uint32_t value;
    };
    for (const Case& c : {Case{tcLzw, TIFFTAG_STRIPOFFSETS, 1u << 20}, Case{tcGroup4, TIFFTAG_STRIPOFFSETS, 1u << 20},
                          Case{tcNone, TIFFTAG_STRIPOFFSETS, 1u << 20}, Case{tcGroup4, TIFFTAG_STRIPBYTECOUNTS, 3},
                          Case{tcGroup3_2D, TIFFTAG_STRIPBYTECOUNTS, 3}, Case{tcZLib, TIFFTAG_STRIPBYTECOUNTS, 3}}) {
        SCOPED_TRACE(TTiffCompressionName(c.compression) + " " + std::to_string(c.tag));
        TTiffGraphic page;
        // A 64-row page in 16-row strips has four strips; ZLib is tried on a grey page, the others
        // on bilevel.
        FillPattern(page, 64, 64, c.compression == tcZLib ? pxGray256 : pxBilevel, 3);
        page.SetCompression(c.compression);
        page.SetRowsPerStrip(16);
        TMemoryStream stream;
        page.SaveToStream(stream);
        // Offsets move strip 3, the last, to 1 MB, beyond the data; byte counts cut strip 0 to 3
        // bytes.
        ASSERT_TRUE(PatchStripArray(stream.Data(), c.tag, c.tag == TIFFTAG_STRIPOFFSETS ? 3 : 0, c.value));
        stream.SetPosition(0);
        TTiffGraphic g;
        const std::string message = MessageOf([&] { g.LoadImage(stream, 1); });
        // The error must come from one of the library's read calls, whose names start with
        // TIFFRead, rather than a blank page read without error.
        EXPECT_EQ(message.rfind("TIFFRead", 0), 0u) << message;
    }
}

TEST_F(TiffGraphicTest, AReadThatComesShortNamesItsStepOnceAndTheRowWhereItFailed) {
    // An uncompressed 8-bit page of four 16-row strips, or of four 16 x 16 tiles, with one strip or tile
    // placed beyond the end of the file. The library names its own call, and a row it never set for such
    // a read (4294967295, or the row of the strip read before).
    struct Case {
        bool tiled;
        int moved;
        const char* message;
    };
    // An 8-pixel 8-bit row is 8 bytes, so a 16-row strip holds 128 and a 16 x 16 tile 256. Strip 2
    // starts at row 32, and tile 3 of the 2 x 2 grid at row 16, column 16.
    for (const Case& c : {Case{false, 0, "TIFFReadEncodedStrip: Read error at scanline 0; got 0 bytes, expected 128"},
                          Case{false, 2, "TIFFReadEncodedStrip: Read error at scanline 32; got 0 bytes, expected 128"},
                          Case{true, 3, "TIFFReadEncodedTile: Read error at row 16, col 16; got 0 bytes, expected 256"}}) {
        SCOPED_TRACE(c.message);
        test::TTempDir dir;
        const std::string name = dir.File("page.tif");
        if (c.tiled) {
            TIFF* tif = TIFFOpen(name.c_str(), "w");
            ASSERT_NE(tif, nullptr);
            for (const auto& [tag, value] : {std::pair{TIFFTAG_IMAGEWIDTH, 32u}, {TIFFTAG_IMAGELENGTH, 32u},
                                             {TIFFTAG_BITSPERSAMPLE, 8u}, {TIFFTAG_SAMPLESPERPIXEL, 1u},
                                             {TIFFTAG_PHOTOMETRIC, 1u}, {TIFFTAG_TILEWIDTH, 16u}, {TIFFTAG_TILELENGTH, 16u}})
                TIFFSetField(tif, tag, value);
            std::vector<std::uint8_t> tile(256, 0x40);
            // Four tiles fill the 32 x 32 page, each 256 bytes of one grey.
            for (ttile_t t = 0; t < 4; ++t) TIFFWriteEncodedTile(tif, t, tile.data(), 256);
            TIFFClose(tif);
        } else {
            TTiffGraphic page;
            FillPattern(page, 8, 64, pxGray256);
            page.SetCompression(tcNone);
            page.SetRowsPerStrip(16);
            page.SaveToFile(name);
        }
        std::vector<std::uint8_t> bytes = ReadAll(name);
        ASSERT_TRUE(PatchStripArray(bytes, c.tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, c.moved, 1u << 20));
        TMemoryStream stream(bytes.data(), bytes.size());
        TTiffGraphic g;
        // The whole message is compared, so the step must be named exactly once.
        EXPECT_EQ(MessageOf([&] { g.LoadImage(stream, 1); }), c.message);
    }
}

TEST_F(TiffGraphicTest, PagesSharingATileFarBeyondThemAreRefusedTogetherBeforeAnyIsDecoded) {
    // 16 x 16 CMYK pages all drawn from one 4096 x 4096 Deflate tile: the library's RGBA reader decodes the
    // whole tile, 64 MB, for every page. Four pages decode 256 MB and read; twelve decode 768 MB for 12 KB
    // of pixels, beyond a bound of 512 MB: refused before any page is read.
    const std::string tile = pdftest::Deflate(std::string(std::size_t{4096} * 4096 * 4, '\0'));
    for (const int pages : {4, 12}) {
        SCOPED_TRACE(pages);
        const std::string bytes =
            test::DeclaredTiff({{256, 4, 16}, {257, 4, 16}, {258, 3, 8}, {259, 3, 8}, {262, 3, 5}, {277, 3, 4},
                                {322, 4, 4096}, {323, 4, 4096}},
                               tile, pages, 324, 325);
        TMemoryStream file(bytes.data(), bytes.size());
        TTiffGraphic g;
        g.SetLoadAllFrames(true);
        // The bound on all loaded pages together is 512 << 20 bytes.
        g.MaxLoadedPagesBytes = std::uint64_t{512} << 20;
        const std::string message = MessageOf([&] { g.LoadFromStream(file); });
        if (pages == 4) {
            EXPECT_EQ(message, "");
            ASSERT_EQ(g.GetFrameCount(), 4);
            // The zero tile must read as white, here at the last pixel of the last page.
            EXPECT_EQ(g.GetFrame(4).GetPixel(15, 15), kWhite);
        } else {
            EXPECT_EQ(message, "The pages of the file take more than 512 MB together");
            // A refused file leaves no frames at all.
            EXPECT_EQ(g.GetFrameCount(), 0);
        }
    }
}

TEST_F(TiffGraphicTest, TiffIsRegisteredForBothExtensions) {
    // The formats are registered first; the lookup by extension then ignores case.
    RegisterBuiltInFormats();
    EXPECT_STREQ(CreateDibGraphicFromFileName("a.tif")->ClassName(), "TTiffGraphic");
    EXPECT_STREQ(CreateDibGraphicFromFileName("B.TIFF")->ClassName(), "TTiffGraphic");
}

TEST_F(TiffGraphicTest, ProgressRunsFromZeroToHundredAndFillOrderTwoReadsTheSame) {
    for (TImageFormat format : {pxBilevel, pxRgb24}) {
        TTiffGraphic page;
        FillPattern(page, 33, 250, format);
        // Fill order 2 writes each byte's bits least significant first, and the page must still
        // read back the same.
        page.LsbFillOrder = true;
        std::vector<int> seen;
        // Each call must name the page as its sender; the percentages are collected in the order
        // they come.
        page.OnProgress = [&](const void* sender, std::uint8_t percent) {
            EXPECT_EQ(sender, &page);
            seen.push_back(percent);
        };
        TMemoryStream stream;
        page.SaveToStream(stream);
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 100);
        // While saving, the percentage never goes back.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

        TTiffGraphic back;
        std::vector<int> read;
        back.OnProgress = [&](const void*, std::uint8_t percent) { read.push_back(percent); };
        stream.SetPosition(0);
        back.LoadImage(stream, 1);
        ExpectSamePixels(page, back);
        // Reading must also report at least three times, from 0 to 100.
        ASSERT_GE(read.size(), 3u);
        EXPECT_EQ(read.front(), 0);
        EXPECT_EQ(read.back(), 100);
    }
}

/*
 * Tests TJpegGraphic's reading and writing of JPEG. Its decodes are compared with ImageMagick's
 * decode of the same file to within one sample step, and the tags that exiftool and identify
 * report are checked for files it writes. Source files come from ImageMagick, or from
 * WriteJpegCodedAs, which sets the stored colour space directly. MakePicture fills an in-memory
 * image from TestSamples, and Encode returns the bytes of one save. RaisedBy turns a call's
 * exception into a TRaised, so a test can check both its class and its text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "JpegTestSupport.h"
#include "TestSupport.h"
#include "image/JpegGraphic.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// A picture with colour gradients, hard edges and odd sizes (row padding), made by ImageMagick.
std::string MakeSourcePicture(const TTempDir& dir) {
    const std::string png = dir.File("source.png");
    // The value RunTool returns is not used; the tests read the file it leaves on disk.
    RunTool("convert -size 67x45 gradient:red-blue -swirl 90 -fill '#20C040' -draw 'rectangle 10,10 30,25' " +
            Quoted(png));
    return png;
}

// Our own picture in memory: 24-bit or 256-grey, with gradients and edges.
void MakePicture(TDibGraphic& g, TImageFormat format, int width, int height) {
    // The 300 x 200 dpi set here is what the written-file test expects exiftool to report.
    g.NewImage(width, height, format, nullptr, 300, 200);
    // Any format other than pxRgb24 is filled at one byte per pixel, which fits the grey images
    // this is called with.
    const int components = format == pxRgb24 ? 3 : 1;
    const std::vector<std::uint8_t> samples = TestSamples(width, height, components);
    // Row y of the samples starts at y * width * components. Only width * components bytes go into
    // each scan line, so any row padding the image keeps is left alone. The size_t casts keep the
    // products out of int range.
    for (int y = 0; y < height; ++y)
        std::memcpy(g.ScanLine(y), samples.data() + static_cast<std::size_t>(y) * width * components,
                    static_cast<std::size_t>(width) * components);
}

// The exception a call raises, or none.
struct TRaised {
    // Set by any caught EJpegError or std::exception; stays false when the call returns normally.
    bool raised = false;
    // True only when the exception was an EJpegError.
    bool jpegError = false;
    std::string message;
};
TRaised RaisedBy(const std::function<void()>& f) {
    TRaised r;
    try {
        f();
    } catch (const EJpegError& e) {
        r = {true, true, e.what()};
    } catch (const std::exception& e) {
        r = {true, false, e.what()};
    }
    return r;
}

std::vector<std::uint8_t> Encode(TJpegGraphic& g) {
    // A fresh stream, so the returned bytes are exactly one encoded image.
    TMemoryStream out;
    g.SaveToStream(out);
    return out.Data();
}

}  // namespace

TEST(JpegGraphic, CorpusPhotoDecodesLikeImageMagick) {
    LUMI_REQUIRE_CORPUS();
    LUMI_REQUIRE_TOOL("convert");
    const std::string photo = (CorpusDir() / "scans" / "1555.007.jpg").string();
    std::unique_ptr<TDibGraphic> g = CreateDibGraphicFromFileName(photo);
    ASSERT_STREQ(g->ClassName(), "TJpegGraphic");
    g->LoadFromFile(photo);
    EXPECT_EQ(g->ImageFormat(), pxRgb24);
    EXPECT_EQ(g->Width(), 944);
    EXPECT_EQ(g->Height(), 1472);
    EXPECT_EQ(g->XDpi(), 96);  // no density unit: the screen's resolution
    TDibGraphic reference;
    DecodeWithImageMagick(photo, "ppm", reference);
    // A difference of one allows for rounding between the two decoders.
    EXPECT_LE(MaxSampleDifference(*g, reference), 1);
}

TEST(JpegGraphic, GreyAndColourFilesDecodeLikeImageMagick) {
    LUMI_REQUIRE_TOOL("convert");
    TTempDir dir;
    const std::string source = MakeSourcePicture(dir);
    struct Case {
        const char* name;
        const char* options;  // for ImageMagick; nullptr: RGB coded without a colour transform
        TImageFormat format;
    };
    const Case cases[] = {
        {"grey", "-colorspace gray", pxGray256},
        {"YCbCr 4:4:4", "-sampling-factor 1x1", pxRgb24},
        {"YCbCr 4:2:0", "-sampling-factor 2x2", pxRgb24},
        {"progressive", "-interlace JPEG", pxRgb24},
        {"grey progressive", "-colorspace gray -interlace JPEG", pxGray256},
        {"RGB", nullptr, pxRgb24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File(std::string(c.name) + ".jpg");
        // Files that ImageMagick can make come from it; RGB coded without a transform needs
        // WriteJpegCodedAs.
        if (c.options) {
            RunTool("convert " + Quoted(source) + " " + c.options + " " + Quoted(file));
        } else {
            WriteJpegCodedAs(file, 67, 45, 3, JCS_RGB, JCS_RGB, TestSamples(67, 45, 3));
        }
        TJpegGraphic g;
        g.LoadFromFile(file);
        ASSERT_EQ(g.ImageFormat(), c.format);
        // Grey files must also carry the default 256-grey palette.
        if (c.format == pxGray256) {
            EXPECT_EQ(g.LogPalette(), DefaultPalette(pxGray256));
        }
        TDibGraphic reference;
        DecodeWithImageMagick(file, c.format == pxGray256 ? "pgm" : "ppm", reference);
        EXPECT_LE(MaxSampleDifference(g, reference), 1);
    }
}

TEST(JpegGraphic, RedReadsBackAsRed) {
    LUMI_REQUIRE_TOOL("convert");
    TTempDir dir;
    const std::string file = dir.File("red.jpg");
    RunTool("convert -size 16x16 xc:red " + Quoted(file));
    TJpegGraphic g;
        g.LoadFromFile(file);
    const TRgbQuadColor c = g.GetPixel(8, 8);
    // The bounds leave a margin of two for lossy coding of flat red.
    EXPECT_GE(RedOf(c), 253);
    EXPECT_LE(GreenOf(c), 2);
    EXPECT_LE(BlueOf(c), 2);
}

// CMYK samples are taken as stored inverted (255 = no ink), and red = 255 - cyan ink - black ink,
// clipped at 0 (green and blue likewise): not ImageMagick's multiplicative conversion, so the reference
// is ImageMagick's decode of the ink amounts put through that rule.
TEST(JpegGraphic, CmykAndYcckFilesFollowTheInkRule) {
    LUMI_REQUIRE_TOOL("convert");
    TTempDir dir;
    const std::string source = MakeSourcePicture(dir);
    const std::string byMagick = dir.File("magick-cmyk.jpg");
    RunTool("convert " + Quoted(source) + " -colorspace CMYK " + Quoted(byMagick));
    const std::string cmyk = dir.File("cmyk.jpg");
    const std::string ycck = dir.File("ycck.jpg");
    WriteJpegCodedAs(cmyk, 67, 45, 4, JCS_CMYK, JCS_CMYK, TestSamples(67, 45, 4));
    WriteJpegCodedAs(ycck, 67, 45, 4, JCS_CMYK, JCS_YCCK, TestSamples(67, 45, 4));

    for (const std::string& file : {byMagick, cmyk, ycck}) {
        SCOPED_TRACE(file);
        TJpegGraphic g;
        g.LoadFromFile(file);
        ASSERT_EQ(g.ImageFormat(), pxRgb24);
        const std::vector<std::uint8_t> ink =
            RunTool("convert -define jpeg:dct-method=islow " + Quoted(file) + " -depth 8 cmyk:-");
        // One byte per channel for every pixel, so the reference covers the whole image.
        ASSERT_EQ(ink.size(), static_cast<std::size_t>(g.Width()) * g.Height() * 4);
        int worst = 0;
        for (int y = 0; y < g.Height(); ++y)
            for (int x = 0; x < g.Width(); ++x) {
                const std::uint8_t* p = ink.data() + (static_cast<std::size_t>(y) * g.Width() + x) * 4;
                // Applies the ink rule. With cyan 100 and black 50, red is 255 - 100 - 50 = 105.
                // With cyan 200 and black 100 the sum passes 255, so red clips to 0.
                const auto colour = [k = p[3]](int c) { return c + k < 255 ? 255 - c - k : 0; };
                const TRgbQuadColor got = g.GetPixel(x, y);
                worst = std::max({worst, std::abs(RedOf(got) - colour(p[0])), std::abs(GreenOf(got) - colour(p[1])),
                                  std::abs(BlueOf(got) - colour(p[2]))});
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(JpegGraphic, CmykWithoutInkIsWhiteAndFullBlackIsBlack) {
    TTempDir dir;
    for (const bool fullBlack : {false, true}) {
        SCOPED_TRACE(fullBlack ? "K sample 0" : "all samples 255");
        std::vector<std::uint8_t> samples = TestSamples(32, 16, 4);
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (i % 4 == 3 || !fullBlack) samples[i] = fullBlack ? 0 : 255;
        const std::string file = dir.File("cmyk.jpg");
        WriteJpegCodedAs(file, 32, 16, 4, JCS_CMYK, JCS_CMYK, samples);
        TJpegGraphic g;
        g.LoadFromFile(file);
        for (int y = 0; y < g.Height(); ++y)
            for (int x = 0; x < g.Width(); ++x)
                ASSERT_EQ(ToUInt(g.GetPixel(x, y)), ToUInt(fullBlack ? kBlack : kWhite)) << x << "," << y;
    }
}

TEST(JpegGraphic, UnknownColourSpaceIsRefused) {
    TTempDir dir;
    const std::string file = dir.File("two.jpg");
    // Two components in an unknown colour space match none of the reader's conversions.
    WriteJpegCodedAs(file, 16, 8, 2, JCS_UNKNOWN, JCS_UNKNOWN, TestSamples(16, 8, 2));
    TJpegGraphic g;
    const TRaised r = RaisedBy([&] { g.LoadFromFile(file); });
    EXPECT_TRUE(r.jpegError);
    // The message names the file and then gives the library's reason.
    EXPECT_EQ(r.message, "Cannot load \"" + file + "\" as JPEG: Unsupported color space");
}

TEST(JpegGraphic, ResolutionComesFromTheJfifDensity) {
    LUMI_REQUIRE_TOOL("convert");
    TTempDir dir;
    const std::string source = MakeSourcePicture(dir);
    struct Case {
        const char* options;
        int xDpi, yDpi;
    };
    const Case cases[] = {
        {"-units PixelsPerInch -density 300", 300, 300},
        {"-units PixelsPerInch -density 72x150", 72, 150},
        {"-units PixelsPerCentimeter -density 118", 300, 300},  // Round(299.72)
        {"", 96, 96},                                           // aspect ratio only: the screen's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string file = dir.File("density.jpg");
        // Each case overwrites the same file.
        RunTool("convert " + Quoted(source) + " " + c.options + " " + Quoted(file));
        TJpegGraphic g;
        g.LoadFromFile(file);
        EXPECT_EQ(g.XDpi(), c.xDpi);
        EXPECT_EQ(g.YDpi(), c.yDpi);
    }
}

TEST(JpegGraphic, DensityBeyondSixteenBitsCountsAsNone) {
    TJpegGraphic g;
    MakePicture(g, pxGray256, 16, 16);
    std::vector<std::uint8_t> bytes = Encode(g);
    // The JFIF header follows the SOI marker and the APP0 marker and its length, so its identifier
    // starts at byte 6. The unit is at byte 13, and the X and Y densities are at 14 and 16, high
    // byte first.
    ASSERT_EQ(std::memcmp(&bytes[6], "JFIF", 4), 0);
    bytes[13] = 2;  // dots per centimetre
    bytes[14] = bytes[15] = 0xFF;  // 65535 dpcm: 166459 dpi
    bytes[16] = 0;
    bytes[17] = 100;  // 254 dpi
    TMemoryStream in(bytes);
    // The edited bytes are read straight through LoadImage. The X density is out of range and
    // falls back to 96, while the Y density of 100 dpcm gives 254 dpi.
    g.LoadImage(in, 1);
    EXPECT_EQ(g.XDpi(), 96);
    EXPECT_EQ(g.YDpi(), 254);
}

// The file we write is checked by exiftool and ImageMagick: JFIF with the image's dpi, baseline or
// progressive as asked, the quality asked for, and decoding like ImageMagick's decode of it.
TEST(JpegGraphic, WrittenFilesCarryDensityQualityAndCoding) {
    LUMI_REQUIRE_TOOL("exiftool");
    LUMI_REQUIRE_TOOL("identify");
    TTempDir dir;
    struct Case {
        TImageFormat format;
        int quality;
        bool progressive, optimize;
        const char* process;
    };
    const Case cases[] = {
        {pxRgb24, 80, false, false, "Baseline DCT, Huffman coding"},
        {pxRgb24, 1, false, false, "Baseline DCT, Huffman coding"},
        {pxRgb24, 100, false, false, "Baseline DCT, Huffman coding"},
        {pxGray256, 80, false, false, "Baseline DCT, Huffman coding"},
        {pxGray256, 100, false, false, "Baseline DCT, Huffman coding"},
        {pxRgb24, 75, true, false, "Progressive DCT, Huffman coding"},
        {pxRgb24, 75, false, true, "Baseline DCT, Huffman coding"},
    };
    // Holds the size of the latest quality-75 file. The optimised case comes right after the
    // progressive one in the list, so it is compared with that file's size.
    std::uintmax_t plainSize75 = 0;
    for (const Case& c : cases) {
        const std::string name = ImageFormatName(c.format) + " q" + std::to_string(c.quality) +
                                 (c.progressive ? " progressive" : "") + (c.optimize ? " optimised" : "");
        SCOPED_TRACE(name);
        const std::string file = dir.File("out.jpg");
        TJpegGraphic g;
        MakePicture(g, c.format, 203, 97);
        // Quality is a byte, which covers the 1 to 100 range used here.
        g.Quality = static_cast<std::uint8_t>(c.quality);
        g.Progressive = c.progressive;
        g.OptimizeCoding = c.optimize;
        g.SaveToFile(file);

        const std::vector<std::uint8_t> tags = RunTool(
            "exiftool -s3 -JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution -File:EncodingProcess "
            "-File:ColorComponents " +
            Quoted(file));
        // exiftool -s3 prints bare values, one per line, in the order asked. That order is: unit,
        // X and Y resolution from MakePicture's 300 x 200 dpi, coding process, and component
        // count.
        EXPECT_EQ(std::string(tags.begin(), tags.end()),
                  std::string("inches\n300\n200\n") + c.process + "\n" + (c.format == pxRgb24 ? "3" : "1") + "\n");
        const std::vector<std::uint8_t> quality = RunTool("identify -format %Q " + Quoted(file));
        // identify's %Q is ImageMagick's estimate of the quality, and it must equal the setting
        // exactly.
        EXPECT_EQ(std::string(quality.begin(), quality.end()), std::to_string(c.quality));

        TJpegGraphic back;
        back.LoadFromFile(file);
        TDibGraphic reference;
        DecodeWithImageMagick(file, c.format == pxGray256 ? "pgm" : "ppm", reference);
        EXPECT_LE(MaxSampleDifference(back, reference), 1);
        // Only grey at quality 100 is also compared with the source picture, to within one step.
        if (c.quality == 100 && c.format == pxGray256) {  // nearly lossless
            EXPECT_LE(MaxSampleDifference(back, g), 1);
        }
        if (c.quality == 75) {
            const std::uintmax_t size = std::filesystem::file_size(file);
            if (c.optimize) {
                EXPECT_LT(size, plainSize75);
            }
            plainSize75 = size;
        }
    }
}

TEST(JpegGraphic, WrittenColoursKeepTheirChannels) {
    LUMI_REQUIRE_TOOL("convert");
    TTempDir dir;
    const std::string file = dir.File("stripes.jpg");
    // Pure red, green and blue stripes, each 16 pixels wide. Sampling the middle of each shows
    // whether channels were swapped on writing.
    const TRgbQuadColor stripes[] = {MakeRgbQuad(255, 0, 0), MakeRgbQuad(0, 255, 0), MakeRgbQuad(0, 0, 255)};
    TJpegGraphic g;
    g.NewImage(48, 16, pxRgb24, nullptr, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x) g.SetPixel(x, y, stripes[x / 16]);
    g.SaveToFile(file);
    TDibGraphic reference;
    DecodeWithImageMagick(file, "ppm", reference);
    for (int i = 0; i < 3; ++i) {
        const TRgbQuadColor got = reference.GetPixel(16 * i + 8, 8);
        EXPECT_LE(std::abs(RedOf(got) - RedOf(stripes[i])), 3) << i;
        EXPECT_LE(std::abs(GreenOf(got) - GreenOf(stripes[i])), 3) << i;
        EXPECT_LE(std::abs(BlueOf(got) - BlueOf(stripes[i])), 3) << i;
    }
}

TEST(JpegGraphic, OnlyGreyAndTrueColourAreWritten) {
    TTempDir dir;
    const std::string file = dir.File("keep.jpg");
    // A file with known bytes, used to show that a refused save leaves it untouched.
    WriteBytes(file, {'o', 'l', 'd'});
    for (const TImageFormat format : {pxBilevel, pxGray16, pxColor16, pxColor256}) {
        SCOPED_TRACE(ImageFormatName(format));
        TJpegGraphic g;
        g.NewImage(8, 8, format, nullptr, 0, 0);
        TMemoryStream out;
        const TRaised r = RaisedBy([&] { g.SaveToStream(out); });
        EXPECT_TRUE(r.jpegError);
        EXPECT_EQ(r.message, "JPEG image must be gray scale or true color");
        // The refusal comes before any byte reaches the stream.
        EXPECT_EQ(out.Size(), 0);
        EXPECT_TRUE(RaisedBy([&] { g.SaveToFile(file); }).raised);
        EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
}

TEST(JpegGraphic, DamagedStreamsRaiseTheLibraryMessage) {
    TJpegGraphic source;
    MakePicture(source, pxRgb24, 120, 90);
    const std::vector<std::uint8_t> baseline = Encode(source);
    source.Progressive = true;
    const std::vector<std::uint8_t> progressive = Encode(source);
    // cut keeps the first n bytes; withEnd appends the FF D9 end marker.
    const auto cut = [](const std::vector<std::uint8_t>& v, std::size_t n) {
        return std::vector<std::uint8_t>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    };
    const auto withEnd = [](std::vector<std::uint8_t> v) {
        v.insert(v.end(), {0xFF, 0xD9});
        return v;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
        bool reshaped;  // the image took the file's size before the error
    };
    // Each case gives the exact library message and says whether the image had already taken the
    // 120-pixel width when the error came. A baseline cut inside the scan had taken it; a cut in
    // the header or in a progressive scan had not.
    const Case cases[] = {
        {"empty", {}, "Empty input file", false},
        {"not a JPEG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, "Not a JPEG file: starts with 0x89 0x50", false},
        {"cut in the header", cut(baseline, 100), "Premature end of input file", false},
        {"cut in the scan", cut(baseline, baseline.size() * 2 / 3), "Premature end of input file", true},
        {"cut in the scan, end marker kept", withEnd(cut(baseline, baseline.size() * 2 / 3)),
         "Corrupt JPEG data: premature end of data segment", true},
        {"progressive cut in a scan", cut(progressive, progressive.size() * 2 / 3), "Premature end of input file",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TJpegGraphic g;
        // Starts at 5 x 5 grey, so a width still at 5 shows the image was not reshaped.
        g.NewImage(5, 5, pxGray256, nullptr, 0, 0);
        TMemoryStream in(c.bytes);
        const TRaised r = RaisedBy([&] { g.LoadImage(in, 1); });
        EXPECT_TRUE(r.raised);
        EXPECT_TRUE(r.jpegError) << "the library's errors are JPEG errors";
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(g.Width(), c.reshaped ? 120 : 5);
    }
}

// Every row present but the end marker missing (some cameras): the picture is whole, so it is read.
TEST(JpegGraphic, MissingEndMarkerAfterTheLastRowIsForgiven) {
    TJpegGraphic source;
    MakePicture(source, pxRgb24, 40, 24);
    // The last two bytes are checked to be the FF D9 end marker before they are dropped.
    std::vector<std::uint8_t> bytes = Encode(source);
    TMemoryStream whole(bytes);
    TJpegGraphic expected;
    expected.LoadImage(whole, 1);
    ASSERT_EQ(bytes[bytes.size() - 2], 0xFF);
    ASSERT_EQ(bytes.back(), 0xD9);
    bytes.pop_back();
    bytes.pop_back();
    TMemoryStream cut(bytes);
    TJpegGraphic g;
    g.LoadImage(cut, 1);
    // Zero difference: the shortened file decodes exactly like the whole one.
    EXPECT_EQ(MaxSampleDifference(g, expected), 0);
}

// Errors of the stream itself pass through the library unchanged.
TEST(JpegGraphic, StreamErrorsReachTheCaller) {
    class TFailingStream : public TMemoryStream {
    public:
        using TMemoryStream::TMemoryStream;
        // Hands back at most 100 bytes per call, so the reader must call again. Raises once the
        // position is past 200.
        std::size_t Read(void* buffer, std::size_t count) override {
            if (Position() > 200) throw EReadError("disk gone");
            return TMemoryStream::Read(buffer, std::min<std::size_t>(count, 100));
        }
        std::size_t Write(const void* buffer, std::size_t count) override {
            // Raises as soon as a write would carry the stream past 300 bytes.
            if (Position() + static_cast<std::int64_t>(count) > 300) throw EWriteError("disk full");
            return TMemoryStream::Write(buffer, count);
        }
    };
    TJpegGraphic g;
    MakePicture(g, pxRgb24, 200, 100);
    TFailingStream out;
    EXPECT_THROW(
        {
            try {
                g.SaveToStream(out);
            } catch (const EWriteError& e) {
                EXPECT_STREQ(e.what(), "disk full");
                throw;
            }
        },
        EWriteError);
    // Encode saves to a plain stream, and the failing stream is built from those bytes for
    // reading.
    TFailingStream in(Encode(g));
    EXPECT_THROW(
        {
            try {
                g.LoadImage(in, 1);
            } catch (const EReadError& e) {
                EXPECT_STREQ(e.what(), "disk gone");
                throw;
            }
        },
        EReadError);
}

TEST(JpegGraphic, ReadsAndWritesAtTheStreamPosition) {
    TJpegGraphic g;
    MakePicture(g, pxGray256, 30, 20);
    TMemoryStream stream;
    stream.WriteBuffer("prefix", 6);
    g.SaveToStream(stream);
    // The SOI marker FF D8 follows the prefix directly, so saving writes at the current position
    // rather than rewinding.
    EXPECT_EQ(std::memcmp(stream.Data().data(), "prefix\xFF\xD8", 8), 0);
    stream.SetPosition(6);
    TJpegGraphic back;
    // Reading starts at position 6, just past the prefix.
    back.LoadImage(stream, 1);
    EXPECT_EQ(back.Width(), 30);
    EXPECT_EQ(back.ImageFormat(), pxGray256);
    // Eight steps allow for lossy coding at the default quality of 80.
    EXPECT_LE(MaxSampleDifference(back, g), 8);
}

TEST(JpegGraphic, ProgressRunsFromZeroToHundred) {
    TJpegGraphic g;
    // A tall picture of 300 rows, from which at least 50 progress reports are expected.
    MakePicture(g, pxRgb24, 64, 300);
    std::vector<int> seen;
    g.OnProgress = [&](const void* sender, std::uint8_t percent) {
        // Only the writing pass checks the sender; the reading pass installs its own handler.
        EXPECT_EQ(sender, &g);
        seen.push_back(percent);
    };
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "reading" : "writing");
        seen.clear();
        TMemoryStream stream;
        if (reading) {
            // Progress is switched off during the save, so only the load's reports are recorded.
            g.OnProgress = nullptr;
            g.SaveToStream(stream);
            stream.SetPosition(0);
            g.OnProgress = [&](const void*, std::uint8_t percent) { seen.push_back(percent); };
            g.LoadImage(stream, 1);
        } else {
            g.SaveToStream(stream);
        }
        ASSERT_GE(seen.size(), 50u);
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 100);
        // The percentages never go down.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
}

TEST(JpegGraphic, FormatRegistryAndSingleImageRules) {
    // The extension is matched without regard to case, for both jpg and jpeg.
    for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "d.Jpeg"}) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(CreateDibGraphicFromFileName(name)->ClassName(), "TJpegGraphic");
    }
    TJpegGraphic g;
    EXPECT_EQ(g.Quality, 80);
    EXPECT_FALSE(g.Progressive);
    EXPECT_FALSE(g.OptimizeCoding);
    MakePicture(g, pxGray256, 8, 8);
    TMemoryStream stream;
    // AppendToStream is refused, since this format holds a single image.
    EXPECT_EQ(RaisedBy([&] { g.AppendToStream(stream); }).message,
              "The TJpegGraphic format does not support multiple images");

    g.SaveToStream(stream);
    stream.SetPosition(0);
    EXPECT_TRUE(g.IsValidFormat(stream));
    // IsValidFormat leaves the stream where it found it.
    EXPECT_EQ(stream.Position(), 0);
    // Byte 6 is the first letter of the JFIF identifier.
    stream.Data()[6] = 'X';  // no longer "JFIF"
    EXPECT_FALSE(g.IsValidFormat(stream));
    // A 12-byte stream cut from the same edited bytes is also refused.
    TMemoryStream shortStream(stream.Data().data(), 12);
    EXPECT_FALSE(g.IsValidFormat(shortStream));
}

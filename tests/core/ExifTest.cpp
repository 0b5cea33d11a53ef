/*
 * Checks that TExif reads the X and Y resolution, and for camera files a few other tags, from the
 * APP1 EXIF block of a JPEG file. TTiff builds a small TIFF block byte by byte, App1 wraps it in a
 * segment behind a six-byte signature, Segment makes a filler segment, and JpegWith splices these
 * into a real 16 x 16 JPEG that TJpegGraphic encodes. Each file is written to a temporary folder
 * and read back with ReadFromFile, and its Valid, XResolution and YResolution are compared. The
 * hand-made files must also still load as pictures, and further cases cover missing, foreign and
 * cut-off files.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "JpegTestSupport.h"
#include "TestSupport.h"
#include "image/Exif.h"
#include "image/JpegGraphic.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// A small TIFF structure: header, first directory at IfdOffset with XResolution and YResolution as
// RATIONALs (stored right after the directory), in either byte order.
struct TTiff {
    // True writes the "MM" marker and every number high byte first; false writes "II" and every
    // number low byte first.
    bool motorola = false;
    // Where the directory is really written: Build pads the 8-byte header with zeros up to it, so
    // 26 leaves 18 zero bytes in between.
    std::uint32_t ifdOffset = 8;
    std::uint32_t x[2] = {300, 1};
    std::uint32_t y[2] = {200, 1};
    std::uint32_t statedIfdOffset = 0;  // when not 0, the header names this offset instead
    // Build writes two entries whatever count is stated here, so 5000 names entries far past the
    // end of the block.
    std::uint16_t entryCount = 2;       // as stated in the directory
    std::int64_t rationalShift = 0;  // added to the offsets the entries give

    std::vector<std::uint8_t> bytes;
    void U16(std::uint16_t v) {
        if (motorola) bytes.insert(bytes.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    }
    void U32(std::uint32_t v) {
        if (motorola) { U16(std::uint16_t(v >> 16)); U16(std::uint16_t(v)); }
        else { U16(std::uint16_t(v)); U16(std::uint16_t(v >> 16)); }
    }
    // With the defaults this lays out a 54-byte block: the 8-byte header, the directory at 8, and
    // the rationals at 38 and 46.
    std::vector<std::uint8_t> Build() {
        bytes.clear();
        bytes.insert(bytes.end(), motorola ? "MM" : "II", (motorola ? "MM" : "II") + 2);
        U16(42);
        U32(statedIfdOffset ? statedIfdOffset : ifdOffset);
        bytes.resize(ifdOffset, 0);
        // The rationals follow the 2-byte count, two 12-byte entries and the 4-byte link to a next
        // directory: 8 + 2 + 24 + 4 = 38.
        const std::uint32_t values = ifdOffset + 2 + 2 * 12 + 4;
        U16(entryCount);
        for (std::uint16_t i = 0; i < 2; ++i) {
            // Tags 282 and 283, each of type 5 with count 1; an 8-byte rational does not fit in
            // the entry, so the entry holds an offset to it.
            U16(static_cast<std::uint16_t>(282 + i));
            U16(5);
            U32(1);
            // The X rational sits at values and the Y rational 8 bytes later.
            U32(static_cast<std::uint32_t>(values + 8 * i + rationalShift));
        }
        U32(0);
        U32(x[0]); U32(x[1]); U32(y[0]); U32(y[1]);
        return bytes;
    }
};

// An APP1 segment holding Tiff behind Signature; Length overrides the segment length when not 0.
std::vector<std::uint8_t> App1(const std::vector<std::uint8_t>& tiff, const char* signature = "Exif\0\0",
                               int length = 0) {
    // The length counts its own two bytes and the six-byte signature but not the marker: a 54-byte
    // block gives 62.
    const int n = length ? length : static_cast<int>(tiff.size()) + 8;
    std::vector<std::uint8_t> s = {0xFF, 0xE1, std::uint8_t(n >> 8), std::uint8_t(n)};
    // Exactly six bytes are copied, so the NULs inside the signature are part of it.
    s.insert(s.end(), signature, signature + 6);
    s.insert(s.end(), tiff.begin(), tiff.end());
    return s;
}

std::vector<std::uint8_t> Segment(std::uint8_t code, int totalLength) {
    std::vector<std::uint8_t> s(static_cast<std::size_t>(totalLength), 0x20);
    s[0] = 0xFF;
    s[1] = code;
    // The length field leaves out the two marker bytes: a total of 11 gives 9, followed by 7
    // filler bytes.
    s[2] = std::uint8_t((totalLength - 2) >> 8);
    s[3] = std::uint8_t(totalLength - 2);
    return s;
}

// A real JPEG with the given segments between its JFIF APP0 (or the start of image) and the rest.
std::vector<std::uint8_t> JpegWith(const std::vector<std::vector<std::uint8_t>>& segments, bool jfif = true) {
    TJpegGraphic g;
    g.NewImage(16, 16, pxGray256, nullptr, 72, 72);
    g.Fill(MakeRgbQuad(90, 90, 90));
    TMemoryStream out;
    g.SaveToStream(out);
    const std::vector<std::uint8_t>& plain = out.Data();
    // The first 20 bytes are the start of image and the APP0 segment. Without jfif only the 2-byte
    // start of image is kept, and since the copy resumes at byte 20 either way, the APP0 is then
    // dropped.
    std::vector<std::uint8_t> file(plain.begin(), plain.begin() + (jfif ? 20 : 2));
    for (const auto& s : segments) file.insert(file.end(), s.begin(), s.end());
    file.insert(file.end(), plain.begin() + 20, plain.end());
    return file;
}

}  // namespace

TEST(Exif, ResolutionFromBlocksWrittenByExiftool) {
    LUMI_REQUIRE_TOOL("convert");
    LUMI_REQUIRE_TOOL("exiftool");
    TTempDir dir;
    for (const char* order : {"Little-endian", "Big-endian"}) {
        SCOPED_TRACE(order);
        const std::string file = dir.File("camera.jpg");
        RunTool("convert -size 40x30 gradient:white-black -density 72 -units PixelsPerInch " + Quoted(file));
        RunTool(std::string("exiftool -q -overwrite_original -ExifByteOrder=") + order +
                " -EXIF:XResolution=300 -EXIF:YResolution=200 -EXIF:ResolutionUnit=inches -Make=Norvale"
                " -Model=S1 -Orientation#=6 -DateTimeOriginal='2026:12:14 10:00:00' " + Quoted(file));
        TExif exif;
        exif.ReadFromFile(file);
        EXPECT_TRUE(exif.Valid);
        // Motorola must report the byte order exiftool was told to write.
        EXPECT_EQ(exif.Motorola, std::string(order) == "Big-endian");
        EXPECT_EQ(exif.XResolution, 300);
        EXPECT_EQ(exif.YResolution, 200);
        EXPECT_EQ(exif.Make, "Norvale");
        EXPECT_EQ(exif.Model, "S1");
        EXPECT_EQ(exif.Orientation, 6);
        EXPECT_EQ(exif.DateTimeOriginal, "2026:12:14 10:00:00");
    }
}

// Hand-made blocks, sound and broken. Every file stays a readable JPEG: a bad EXIF block never
// stops the picture from loading.
TEST(Exif, HandMadeBlocks) {
    TTiff standard;
    TTiff motorola;
    motorola.motorola = true;
    TTiff scaled;
    // 3000000 / 10000 is 300, so a large numerator and denominator must be divided, not taken as
    // they stand.
    scaled.x[0] = scaled.y[0] = 3000000;
    scaled.x[1] = scaled.y[1] = 10000;
    TTiff seventyTwo;
    seventyTwo.x[0] = 72;
    TTiff farDirectory;
    farDirectory.ifdOffset = 26;
    TTiff zeroDenominator;
    zeroDenominator.x[1] = 0;
    TTiff implausible;
    implausible.x[0] = 70000;
    implausible.y[0] = 0;
    TTiff countTooLarge;
    countTooLarge.entryCount = 5000;
    TTiff offsetsOutside;
    // Offsets of about two billion, far past any block.
    offsetsOutside.rationalShift = 0x7FFFFFF0;
    TTiff directoryOutside;
    // An offset 16 below the 32-bit limit, so adding 16 or more to it in 32 bits wraps around.
    directoryOutside.statedIfdOffset = 0xFFFFFFF0;
    // The default 54-byte block. With the length 8 + 38 the segment holds the header and the
    // directory but not the rationals; a length of 4 ends before the signature does.
    const std::vector<std::uint8_t> shortTiff = standard.Build();

    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        bool valid;
        int x, y;
    };
    // Every case must still load as a picture. Only a wrong signature, an APP1 off the search grid
    // or no APP1 at all make Valid false. Damaged blocks stay valid and give 0 for a resolution
    // they cannot supply or that is implausible, as 70000 and 0 dpi are.
    const Case cases[] = {
        {"after the JFIF segment", JpegWith({App1(standard.Build())}), true, 300, 200},
        {"big-endian", JpegWith({App1(motorola.Build())}), true, 300, 200},
        {"right after the start of image", JpegWith({App1(standard.Build())}, false), true, 300, 200},
        {"3000000/10000", JpegWith({App1(scaled.Build())}), true, 300, 300},
        {"72/1", JpegWith({App1(seventyTwo.Build())}), true, 72, 200},
        {"directory at offset 26", JpegWith({App1(farDirectory.Build())}), true, 300, 200},
        {"zero denominator", JpegWith({App1(zeroDenominator.Build())}), true, 0, 200},
        {"70000 dpi and 0 dpi", JpegWith({App1(implausible.Build())}), true, 0, 0},
        {"entry count past the block", JpegWith({App1(countTooLarge.Build())}), true, 300, 200},
        {"values far outside the block", JpegWith({App1(offsetsOutside.Build())}), true, 0, 0},
        {"directory outside the block", JpegWith({App1(directoryOutside.Build())}), true, 0, 0},
        // The segment ends after the directory: the values behind it are not the block's.
        {"values past the segment's end", JpegWith({App1(shortTiff, "Exif\0\0", 8 + 38)}), true, 0, 0},
        {"segment shorter than its header", JpegWith({App1(shortTiff, "Exif\0\0", 4)}), true, 0, 0},
        {"not an EXIF block", JpegWith({App1(standard.Build(), "XMP\0\0\0")}), false, 0, 0},
        {"APP1 on the search grid", JpegWith({Segment(0xE2, 11), App1(standard.Build())}), true, 300, 200},
        {"APP1 off the search grid", JpegWith({Segment(0xE2, 12), App1(standard.Build())}), false, 0, 0},
        {"no APP1", JpegWith({}), false, 0, 0},
    };
    TTempDir dir;
    // All cases reuse the same file name, each overwriting the last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("exif.jpg");
        WriteBytes(file, c.file);
        TExif exif;
        exif.ReadFromFile(file);
        EXPECT_EQ(exif.Valid, c.valid);
        EXPECT_EQ(exif.XResolution, c.x);
        EXPECT_EQ(exif.YResolution, c.y);
        TJpegGraphic g;
        // A broken EXIF block must never stop the picture from loading at its full 16 pixel width.
        EXPECT_NO_THROW(g.LoadFromFile(file));
        EXPECT_EQ(g.Width(), 16);
    }
}

TEST(Exif, FilesThatAreNotJpegOrEndEarly) {
    TTempDir dir;
    TExif exif;
    // A non-zero value shows whether ReadFromFile touched the object at all.
    exif.XResolution = 5;
    exif.ReadFromFile(dir.File("missing.jpg"));
    EXPECT_EQ(exif.XResolution, 5);  // a missing file changes nothing

    WriteBytes(dir.File("text.jpg"), {'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!', '!', '!'});
    exif.ReadFromFile(dir.File("text.jpg"));
    EXPECT_FALSE(exif.Valid);
    // A file that is not a JPEG resets the resolution to 0 instead of leaving the earlier 5.
    EXPECT_EQ(exif.XResolution, 0);

    // Ends inside the segment header, or inside the TIFF header: a read error.
    TTiff standard;
    const std::vector<std::uint8_t> whole = JpegWith({App1(standard.Build())});
    // The APP1 starts at byte 20 and its TIFF block at byte 30. Cut at 8 bytes, the file ends
    // inside the APP0 segment's header; cut at 34, it ends after the first four bytes of the TIFF
    // header.
    for (const std::size_t size : {std::size_t{8}, std::size_t{34}}) {
        SCOPED_TRACE(size);
        WriteBytes(dir.File("cut.jpg"), std::vector<std::uint8_t>(whole.begin(), whole.begin() + size));
        EXPECT_THROW(exif.ReadFromFile(dir.File("cut.jpg")), EReadError);
    }
}

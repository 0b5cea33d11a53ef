/*
 * Checks how TDibGraphic lays out, fills, copies and hands over page images, along with its
 * palette, resolution, error and progress helpers. Each test builds images through NewImage or
 * NewImageForOverwrite and then reads back stride, palette size, raw bytes and pixels through the
 * public accessors. Assign and TakeImage are checked against each other, so a moved image must end
 * up in the same state as a copied one. The last test counts page faults to show that a freed
 * large page's memory is reused for the next page of that size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <sys/resource.h>

#include "TestSupport.h"
#include "image/DibGraphic.h"
#include "image/PageMemory.h"
#include "image/TiffGraphic.h"
#include "tests/Sanitizers.h"

using namespace lumi;
using lumi::test::MessageOf;

TEST(DibGraphic, NewImageShapesEveryFormatWithPaddedTopDownRows) {
    struct Case {
        TImageFormat format;
        int width;
        int stride;
        int entries;
    };
    // Rows are padded to a multiple of 4 bytes: bilevel width 10 needs 2 bytes and gets 4, width
    // 33 needs 5 and gets 8, Gray16 width 9 takes 36 bits, so 5 bytes and then 8, and Rgb24 width
    // 5 takes 15 bytes and gets 16. Paletted formats get 2 to the power of their bit count
    // entries, and Rgb24 gets none.
    const Case cases[] = {{pxBilevel, 10, 4, 2},   {pxBilevel, 33, 8, 2},   {pxGray16, 9, 8, 16},
                          {pxGray256, 5, 8, 256},  {pxColor16, 8, 4, 16},   {pxColor256, 4, 4, 256},
                          {pxRgb24, 1, 4, 0},      {pxRgb24, 5, 16, 0}};
    for (const Case& c : cases) {
        TDibGraphic g;
        g.NewImage(c.width, 3, c.format, nullptr, 0, 0);
        SCOPED_TRACE(ImageFormatName(c.format) + " width " + std::to_string(c.width));
        EXPECT_EQ(g.BytesPerScanLine(), c.stride);
        EXPECT_EQ(g.ImageSize(), static_cast<size_t>(3 * c.stride));
        EXPECT_EQ(g.LogPalette().palNumEntries, c.entries);
        EXPECT_EQ(g.BitmapInfo().bmiHeader.biClrUsed, static_cast<unsigned>(c.entries));
        EXPECT_EQ(g.ScanLine(1) - g.ScanLine(0), c.stride) << "rows are top-down";
        EXPECT_EQ(g.ScanLine(0), g.Bits());
        EXPECT_EQ(g.XDpi(), 96) << "no screen: 96 dpi";
        // A plain NewImage must zero every byte, padding included.
        for (size_t i = 0; i < g.ImageSize(); ++i) ASSERT_EQ(g.Bits()[i], 0);
    }
}

TEST(DibGraphic, NewImageForOverwriteShapesAsNewImageAndZeroesOnlyThePadding) {
    for (const TImageFormat format : {pxBilevel, pxGray16, pxGray256, pxRgb24}) {
        SCOPED_TRACE(ImageFormatName(format));
        TDibGraphic dirty;  // fill freed memory so a reuse would show
        dirty.NewImage(37, 5, format, nullptr, 300, 300);
        // The 0xA5 fill is released first so that a following allocation of the same size may get
        // this memory back with the pattern still in it.
        std::memset(dirty.Bits(), 0xA5, dirty.ImageSize());
        dirty.ReleaseImage();

        TDibGraphic g, reference;
        g.NewImageForOverwrite(37, 5, format, nullptr, 300, 300);
        reference.NewImage(37, 5, format, nullptr, 300, 300);
        EXPECT_EQ(g.BytesPerScanLine(), reference.BytesPerScanLine());
        EXPECT_EQ(g.ImageSize(), reference.ImageSize());
        EXPECT_EQ(g.LogPalette().palNumEntries, reference.LogPalette().palNumEntries);
        EXPECT_EQ(g.XDpi(), 300);
        // Only the bytes past the last pixel are checked. For bilevel, 37 pixels use 5 bytes of a
        // 8-byte row, and for Rgb24 they use 111 bytes of a 112-byte row.
        const size_t used = (37u * g.BitCount() + 7) / 8;
        for (int y = 0; y < g.Height(); ++y)
            for (size_t i = used; i < static_cast<size_t>(g.BytesPerScanLine()); ++i)
                ASSERT_EQ(g.ScanLine(y)[i], 0) << "padding of row " << y;
        // A later NewImage zero-fills again.
        g.NewImage(37, 5, format, nullptr, 300, 300);
        for (size_t i = 0; i < g.ImageSize(); ++i) ASSERT_EQ(g.Bits()[i], 0);
    }
}

TEST(DibGraphic, PixelLayoutPerFormat) {
    TDibGraphic bw;
    bw.NewImage(10, 2, pxBilevel, nullptr, 300, 300);
    bw.SetPixelIndex(0, 1, 7);  // any index above 0 sets the bit
    bw.SetPixelIndex(9, 1, 1);
    // Bilevel pixels fill each byte from the most significant bit. Pixel 0 is 0x80, and pixel 9 is
    // the second bit of byte 1, so 0x40.
    EXPECT_EQ(bw.ScanLine(1)[0], 0x80);
    EXPECT_EQ(bw.ScanLine(1)[1], 0x40);
    // In the default bilevel palette, index 1 is white and index 0 is black.
    EXPECT_EQ(bw.GetPixel(9, 1), kWhite);
    bw.SetPixel(9, 1, kBlack);
    EXPECT_EQ(bw.GetPixelIndex(9, 1), 0);
    bw.SetPixel(3, 0, kWhite);
    EXPECT_EQ(bw.GetPixelIndex(3, 0), 1);

    TDibGraphic g4;
    g4.NewImage(3, 1, pxGray16, nullptr, 300, 300);
    g4.SetPixelIndex(0, 0, 0xA);
    g4.SetPixelIndex(1, 0, 0x5);
    g4.SetPixelIndex(2, 0, 0xF);
    // Gray16 puts the first pixel of a pair in the high nibble, so 0xA and 0x5 pack into 0xA5. The
    // lone third pixel leaves a zero low nibble, which gives 0xF0.
    EXPECT_EQ(g4.ScanLine(0)[0], 0xA5);
    EXPECT_EQ(g4.ScanLine(0)[1], 0xF0);
    EXPECT_EQ(g4.GetPixel(2, 0), MakeRgbQuad(255, 255, 255));

    TDibGraphic g8;
    g8.NewImage(2, 1, pxGray256, nullptr, 300, 300);
    g8.SetPixelIndex(1, 0, 200);
    // Gray256 index 200 reads back as grey 200, which is 0xC8 in each channel.
    EXPECT_EQ(ToUInt(g8.GetPixel(1, 0)), 0x00C8C8C8u);

    TDibGraphic rgb;
    rgb.NewImage(2, 1, pxRgb24, nullptr, 300, 300);
    rgb.SetPixel(1, 0, MakeRgbQuad(1, 2, 3));
    // Rgb24 stores blue, green, red, so pixel 1 starts at byte 3.
    const uint8_t* p = rgb.ScanLine(0) + 3;
    EXPECT_EQ(p[0], 3);  // blue
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 1);  // red
    EXPECT_EQ(rgb.GetPixel(1, 0), MakeRgbQuad(1, 2, 3));
    // Index access is refused for a format without a palette.
    EXPECT_EQ(MessageOf([&] { rgb.GetPixelIndex(0, 0); }), "The image does not have a palette");
    EXPECT_EQ(MessageOf([&] { rgb.SetPixelIndex(0, 0, 1); }), "The image does not have a palette");
}

TEST(DibGraphic, SetPixelFollowsThePaletteNotTheIndex) {
    // Entry 0 is set to white and entry 1 stays zeroed as black. SetPixel(white) must therefore
    // choose index 0, even though 1 means white in the default palette.
    TMaxLogPalette inverted{};
    inverted.palVersion = 0x300;
    inverted.palNumEntries = 2;
    inverted.palPalEntry[0] = {255, 255, 255, 0};
    TDibGraphic g;
    g.NewImage(4, 1, pxBilevel, &inverted, 300, 300);
    g.SetPixel(0, 0, kWhite);
    EXPECT_EQ(g.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(g.BitmapInfo().bmiColors[0].rgbBlue, 255) << "colour table kept equal to the palette";
}

TEST(DibGraphic, DefaultPalettes) {
    const TMaxLogPalette& c256 = DefaultPalette(pxColor256);
    auto rgb = [&](int i) {
        const auto& e = c256.palPalEntry[i];
        return std::tuple{int(e.peRed), int(e.peGreen), int(e.peBlue)};
    };
    EXPECT_EQ(c256.palVersion, 0x300);
    EXPECT_EQ(rgb(6), std::tuple(170, 85, 0));
    EXPECT_EQ(rgb(17), std::tuple(20, 20, 20));       // grey ramp 5 widened
    EXPECT_EQ(rgb(30), std::tuple(227, 179, 179));    // the three entries that differ from the rule
    EXPECT_EQ(rgb(85), std::tuple(223, 182, 235));
    EXPECT_EQ(rgb(96), std::tuple(182, 223, 182));
    EXPECT_EQ(rgb(31), std::tuple(255, 255, 255));
    EXPECT_EQ(rgb(32), std::tuple(0, 0, 255));        // first ring (a,a,e)
    EXPECT_EQ(rgb(33), std::tuple(65, 0, 255));       // (b,a,e), b = 16 -> 65
    EXPECT_EQ(rgb(247), std::tuple(44, 48, 65));      // last ring (a,b,e) = (11,12,16)
    EXPECT_EQ(rgb(248), std::tuple(0, 0, 0));
    EXPECT_EQ(rgb(255), std::tuple(0, 0, 0));
    const TMaxLogPalette& g16 = DefaultPalette(pxGray16);
    EXPECT_EQ(g16.palNumEntries, 16);
    // The 16 grey entries step by 255 / 15 = 17, so entry 3 is 51.
    EXPECT_EQ(g16.palPalEntry[3].peGreen, 51);
    EXPECT_EQ(DefaultPalette(pxColor16).palPalEntry[9], (TPaletteEntry{85, 85, 255, 0}));
}

TEST(DibGraphic, NearestIndexTiesAndCache) {
    TMaxLogPalette p{};
    p.palNumEntries = 3;
    p.palPalEntry[0] = {0, 0, 0, 0};
    p.palPalEntry[1] = {20, 20, 20, 0};
    p.palPalEntry[2] = {20, 20, 20, 0};
    TRgbToPaletteConverter conv(&p);
    // (10,10,10) lies 10 away in each channel from both (0,0,0) and (20,20,20), so the tie goes to
    // index 0.
    EXPECT_EQ(conv.NearestIndex(MakeRgbQuad(10, 10, 10)), 0) << "a tie keeps the lower index";
    EXPECT_EQ(conv.NearestIndex(MakeRgbQuad(20, 20, 20)), 1) << "an exact match stops at its first occurrence";
    EXPECT_EQ(conv.NearestIndex(MakeRgbQuad(20, 20, 20)), 1);
    // The repeated lookup of (20,20,20) is served from the cache. That gives one hit after two
    // misses.
    EXPECT_EQ(conv.Hits, 1);
    EXPECT_EQ(conv.Misses, 2);
    TMaxLogPalette empty{};
    TRgbToPaletteConverter none(&empty);
    // With no entries, the converter answers index 0.
    EXPECT_EQ(none.NearestIndex(kWhite), 0);
}

TEST(DibGraphic, ResolutionRoundTrips) {
    TDibGraphic g;
    g.NewImage(1, 1, pxGray256, nullptr, 300, 200);
    // 300 dpi is 300 / 0.0254 = 11811.02 pixels per metre, stored as 11811.
    EXPECT_EQ(g.XPelsPerMeter(), 11811);
    EXPECT_EQ(g.XDpi(), 300);
    EXPECT_EQ(g.YDpi(), 200);
    g.SetXPelsPerMeter(0);
    EXPECT_EQ(g.XDpi(), 0);

    TDibGraphic copy;
    copy.Assign(&g);
    EXPECT_EQ(copy.XPelsPerMeter(), 0) << "a copy keeps 0, not the screen's resolution";
    EXPECT_EQ(copy.YDpi(), 200);
}

TEST(DibGraphic, AssignCopiesShapeAndPixelsOnly) {
    TMaxLogPalette p = DefaultPalette(pxGray16);
    p.palNumEntries = 5;
    TDibGraphic src;
    src.NewImage(7, 3, pxGray16, &p, 150, 150);
    src.SetPixelIndex(6, 2, 4);
    src.FrameInterval = 55;
    src.ImageToLoad = 3;
    TDibGraphic dst;
    dst.Assign(&src);
    EXPECT_EQ(dst.Width(), 7);
    EXPECT_EQ(dst.ImageFormat(), pxGray16);
    EXPECT_EQ(dst.LogPalette().palNumEntries, 5) << "the palette keeps the source's entry count";
    EXPECT_EQ(dst.GetPixelIndex(6, 2), 4);
    EXPECT_EQ(dst.FrameInterval, 55);
    // Assign copies FrameInterval but resets ImageToLoad to 1.
    EXPECT_EQ(dst.ImageToLoad, 1);
    EXPECT_EQ(0, std::memcmp(dst.Bits(), src.Bits(), src.ImageSize()));

    TDibGraphic emptySource;
    // An empty source empties the target, and so does a null source.
    dst.Assign(&emptySource);
    EXPECT_TRUE(dst.IsEmpty());
    EXPECT_EQ(dst.Width(), 0);
    EXPECT_EQ(dst.ImageFormat(), pxGray16) << "format kept in an empty image";
    dst.Assign(&src);
    dst.Assign(nullptr);
    EXPECT_TRUE(dst.IsEmpty());
}

TEST(DibGraphic, TakeImageLeavesWhatAssignLeavesWithoutACopy) {
    // A resolution that is no whole number of dots per inch, and a TIFF whose compression its old
    // format allowed but the new one does not.
    TMaxLogPalette p = DefaultPalette(pxGray16);
    p.palNumEntries = 5;
    TDibGraphic src;
    src.NewImage(7, 3, pxGray16, &p, 150, 150);
    src.SetPixelIndex(6, 2, 4);
    src.FrameInterval = 55;
    src.SetXPelsPerMeter(11800);
    src.SetYPelsPerMeter(3);
    const auto faxPage = [](TTiffGraphic& tiff) {
        tiff.NewImage(8, 8, pxBilevel, nullptr, 200, 200);
        tiff.SetCompression(tcGroup3_1D);
    };
    TTiffGraphic assigned, taken;
    faxPage(assigned);
    faxPage(taken);
    assigned.Assign(&src);
    TDibGraphic giver;
    giver.Assign(&src);
    giver.SetXPelsPerMeter(11800);
    giver.SetYPelsPerMeter(3);
    // The pointer is kept to show that TakeImage moves the buffer rather than copying it.
    const std::uint8_t* pixels = giver.Bits();
    taken.TakeImage(giver);
    EXPECT_TRUE(giver.IsEmpty());
    EXPECT_EQ(taken.Bits(), pixels) << "the pixel memory is taken over";
    EXPECT_EQ(taken.XPelsPerMeter(), assigned.XPelsPerMeter());
    EXPECT_EQ(taken.YPelsPerMeter(), assigned.YPelsPerMeter());
    EXPECT_EQ(taken.Compression(), assigned.Compression());
    // Gray16 cannot keep Group 3 compression, so both paths fall back to Packbits.
    EXPECT_EQ(taken.Compression(), tcPackbits);
    EXPECT_EQ(taken.ImageFormat(), pxGray16);
    EXPECT_EQ(taken.LogPalette().palNumEntries, 5);
    EXPECT_EQ(taken.FrameInterval, 55);
    ASSERT_EQ(taken.ImageSize(), src.ImageSize());
    EXPECT_EQ(0, std::memcmp(taken.Bits(), src.Bits(), src.ImageSize()));
    EXPECT_EQ(taken.GetPixel(6, 2), src.GetPixel(6, 2)) << "the palette converter follows the new palette";
}

TEST(DibGraphic, Errors) {
    TDibGraphic g;
    EXPECT_EQ(MessageOf([&] { g.SetWidth(3); }), "Dimensions must be change with the NewImage method");
    EXPECT_EQ(MessageOf([&] { g.SetHeight(3); }), "Dimensions must be change with the NewImage method");
    // The invalid format is rejected before anything is allocated, so the image stays empty.
    EXPECT_EQ(MessageOf([&] { g.NewImage(3, 3, static_cast<TImageFormat>(6), nullptr, 0, 0); }),
              "Internal error: Invalid image format");
    EXPECT_TRUE(g.IsEmpty());
    EXPECT_EQ(MessageOf([&] { ImageFormatBitCount(static_cast<TImageFormat>(9)); }),
              "Internal error: Invalid image format");
    EXPECT_EQ(ImageFormatName(static_cast<TImageFormat>(6)), "");
    // 100000 x 100000 x 3 bytes is 30 GB. The failed allocation throws EOutOfResources and leaves
    // the image empty.
    EXPECT_THROW(g.NewImage(100000, 100000, pxRgb24, nullptr, 0, 0), EOutOfResources);
    EXPECT_TRUE(g.IsEmpty());
}

TEST(DibGraphic, TransparentColorFromTheNamedPixel) {
    TDibGraphic g;
    g.NewImage(2, 2, pxRgb24, nullptr, 0, 0);
    g.SetPixel(0, 1, MakeRgbQuad(10, 20, 30));
    // Rows are top-down, so in a 2-row image the bottom-left pixel is (0, 1).
    EXPECT_EQ(g.GetTransparentColor(), MakeColorRef(10, 20, 30)) << "bottom-left by default";
    g.TransparentPixel = tpCustom;
    g.TransparentColor = MakeRgbQuad(1, 2, 3);
    EXPECT_EQ(g.GetTransparentColor(), MakeColorRef(1, 2, 3));
    g.TransparentPixel = static_cast<TTransparentPixel>(7);
    // An enum value outside the known cases throws instead of returning a colour.
    EXPECT_EQ(MessageOf([&] { g.GetTransparentColor(); }), "Invalid TransparentPixel");
}

TEST(DibGraphic, HelpersAndProgress) {
    uint8_t row[7] = {1, 2, 3, 4, 5, 6, 7};
    // SwapRedBlue swaps the first and third byte of each whole 3-byte pixel. Byte 6 is only part
    // of a pixel, so it stays 7.
    SwapRedBlue(row, 7);
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[2], 1);
    EXPECT_EQ(row[3], 6);
    EXPECT_EQ(row[6], 7);
    EXPECT_EQ(CalcBytesPerScanLine(33, 1), 8);
    EXPECT_EQ(Luminance(MakeRgbQuad(255, 255, 255)), 255);

    std::vector<int> seen;
    TVadodovaProgressEvent ev = [&](const void*, uint8_t p) { seen.push_back(p); };
    uint8_t last = 255;
    // Percent is (pos - 0) * 100 / 9, truncated, so 1 gives 11, 5 gives 55 and 9 gives 100.
    // Starting last at 255 lets 0 be reported. Each call returns the percent it reported, which is
    // fed back in.
    for (int pos = 0; pos <= 9; ++pos) last = ReportProgress(ev, nullptr, pos, 0, 9, last);
    EXPECT_EQ(seen, (std::vector<int>{0, 11, 22, 33, 44, 55, 66, 77, 88, 100}));
    // An empty range, where min equals max, yields 0 percent.
    EXPECT_EQ(ProgressPercent(5, 3, 3), 0);
    // Without an event handler the call reports nothing and returns 0.
    EXPECT_EQ(ReportProgress(nullptr, nullptr, 5, 0, 10, 255), 0);
}

namespace lumi {
namespace {

[[maybe_unused]] long PageFaults() {  // unused where the test is skipped
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Minor and major faults are summed so that any fresh page touched counts, whether or not it
    // needed disk.
    return usage.ru_minflt + usage.ru_majflt;
}

// With the programs' allocator settings, the memory of a freed page serves the next page of its size:
// no page faults, where a page beyond the C library's own bound (32 MiB) would otherwise be mapped
// afresh and faulted in, 4 KiB at a time, every time.
TEST(PageMemory, APageMadeAgainAfterItsFreeFaultsInNoFreshMemory) {
#if !defined(__GLIBC__) || defined(LUMI_SANITIZED)
    GTEST_SKIP() << "the allocator settings are the C library's (the sanitizers' allocator has its own)";
#else
    // The allocator settings must be in place before the first large allocation for its freed
    // memory to be kept.
    ASSERT_TRUE(KeepFreedPageMemory());
    TDibGraphic page, undo;
    // 4000 x 3500 x 3 bytes is 42 MB, above the 32 MiB bound.
    page.NewImage(4000, 3500, pxRgb24, nullptr, 300, 300);  // 42 MB
    undo.Assign(&page);
    page.ReleaseImage();
    // Both buffers are freed before counting starts, so only the second round of allocation is
    // measured.
    undo.ReleaseImage();
    const long before = PageFaults();
    page.NewImage(4000, 3500, pxRgb24, nullptr, 300, 300);
    undo.Assign(&page);
    const long faults = PageFaults() - before;
    // Fresh memory would fault about 84 MB / 4 KiB, roughly 20500 times, so fewer than 200 faults
    // shows that the memory was reused.
    EXPECT_LT(faults, 200) << "the pages of 84 MB of fresh memory";
#endif
}

}  // namespace
}  // namespace lumi

/*
 * Tests for the page margin functions: millimetre and pixel conversions that use each axis's own
 * pixels per metre, EraseOutside and CropToRect agreeing on what a rectangle keeps, rectangles
 * past the page or without area, and SetPaperSize centring or stretching a page onto new paper.
 * Most checks run over every format in kPageFormats, on pages built by test::MakeRandomPage. The
 * stretched page is compared byte for byte with a StretchBlt of the page onto a new page of the
 * new size, and the centred page with ImageMagick when convert and compare are installed. Sizes
 * SetPaperSize refuses must throw before the page or its backup changes.
 */
#include <gtest/gtest.h>

#include "RandomPage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "TestSupport.h"
#include "correction/PageMargins.h"
#include "image/Canvas.h"
#include "image/DibGraphic.h"
#include "image/PnmGraphic.h"

using namespace lumi;

namespace {

// The formats the pixel-by-pixel tests loop over, from bilevel to 24-bit colour.
const TImageFormat kPageFormats[] = {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24};

// True when both pixels read the same through GetPixel; the coordinates differ where a page was
// cropped or moved.
bool SamePixels(const TDibGraphic& a, int ax, int ay, const TDibGraphic& b, int bx, int by) {
    return a.GetPixel(ax, ay) == b.GetPixel(bx, by);
}

// The shell exits with 0 only when both convert and compare are found, so the ImageMagick test
// skips when either is missing.
bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1 && command -v compare >/dev/null 2>&1") == 0; }

}  // namespace

TEST(PageMargins, ConversionsUseThePixelsPerMetreOfEachAxis) {
    TDibGraphic a4;
    a4.NewImage(2480, 3508, pxBilevel, nullptr, 300, 300);
    TRect r;
    // At 300 dpi the two 30 mm margins land at 354 pixels (30 / 25.4 × 300 ≈ 354.3) and the two 20
    // mm margins at 236 pixels from the far edges: 2480 − 236 = 2244 and 3508 − 236 = 3272.
    MarginsToRect(a4, 30, 20, 30, 20, r);
    EXPECT_EQ(r, (TRect{354, 354, 2244, 3272}));
    EXPECT_EQ(PixelsToMm(a4, 354), 30);
    EXPECT_EQ(PixelsToMm(a4, 0), 0);
    EXPECT_EQ(MmToPixels(a4, {210, 297}), (TPoint{2480, 3508}));
    a4.SetYPelsPerMeter(7874);  // the vertical axis at 200 dpi
    // Only the vertical axis changes: 297 mm × 7.874 pixels per mm = 2338.6, rounded to 2339,
    // while the width stays 2480.
    EXPECT_EQ(MmToPixels(a4, {210, 297}), (TPoint{2480, 2339}));
    MarginsToRect(a4, 20, 20, 20, 20, r);
    // The 20 mm margins now differ by axis: 236 pixels horizontally, 20 × 7.874 = 157.5 rounded to
    // 157 vertically.
    EXPECT_EQ(r, (TRect{236, 157, 2244, 3508 - 157}));
    // Products that do not fit 32 bits.
    EXPECT_EQ(MmToPixels(a4, {1000000, -1000000}).X, 11811000);
    EXPECT_EQ(MmToPixels(a4, {1000000, -1000000}).Y, -7873999);  // Trunc(-7874000 + 0.5)
    // A product far beyond 32 bits comes back as the largest int.
    EXPECT_EQ(MmToPixels(a4, {std::numeric_limits<int>::max(), 0}).X, std::numeric_limits<int>::max());
    MarginsToRect(a4, 0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), r);
    EXPECT_TRUE(r.IsEmpty());
    a4.SetXPelsPerMeter(0);
    // With no horizontal resolution the conversion throws EVadodovaError instead of returning a
    // number.
    EXPECT_THROW(PixelsToMm(a4, 10), EVadodovaError);
}

TEST(PageMargins, EraseOutsideKeepsExactlyWhatCropKeeps) {
    for (TImageFormat f : kPageFormats) {
        SCOPED_TRACE(ImageFormatName(f));
        TDibGraphic page, erased, cropped, both;
        test::MakeRandomPage(page, f, 41, 23, 3);
        // The right and bottom edges are exclusive: columns 5 to 37 and rows 3 to 19 stay, so the
        // crop is 33 × 17.
        const TRect rect{5, 3, 38, 20};
        erased.Assign(&page);
        EraseOutside(erased, rect);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 41; ++x) {
                const bool inside = x >= 5 && x < 38 && y >= 3 && y < 20;
                if (inside)
                    ASSERT_TRUE(SamePixels(erased, x, y, page, x, y)) << x << "," << y;
                else
                    ASSERT_EQ(erased.GetPixel(x, y), kWhite) << x << "," << y;
            }
        cropped.Assign(&page);
        CropToRect(cropped, rect);
        // Cropping the erased page must give the same pixels as cropping the original, since
        // erasing only whitens what the crop drops.
        both.Assign(&erased);
        CropToRect(both, rect);
        ASSERT_EQ(cropped.Width(), 33);
        ASSERT_EQ(cropped.Height(), 17);
        EXPECT_EQ(cropped.ImageFormat(), f);
        EXPECT_EQ(cropped.XPelsPerMeter(), page.XPelsPerMeter());
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; ++x) {
                ASSERT_TRUE(SamePixels(cropped, x, y, page, x + 5, y + 3));
                ASSERT_TRUE(SamePixels(both, x, y, cropped, x, y));
            }
    }
}

TEST(PageMargins, RectanglesBeyondThePageOrWithoutAreaAreHandled) {
    TDibGraphic page, before;
    test::MakeRandomPage(page, pxBilevel, 30, 20, 4);
    before.Assign(&page);
    // Margins larger than the page: no area, nothing happens.
    for (const TRect& r : {TRect{20, 5, 10, 15}, TRect{5, 12, 25, 12}}) {
        EraseOutside(page, r);
        CropToRect(page, r);
        ASSERT_EQ(page.Width(), 30);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) ASSERT_TRUE(SamePixels(page, x, y, before, x, y));
    }
    // Beyond the right and bottom edges: the part inside the page.
    CropToRect(page, {10, 4, 45, 60});
    EXPECT_EQ(page.Width(), 20);
    EXPECT_EQ(page.Height(), 16);
    EXPECT_TRUE(SamePixels(page, 19, 15, before, 29, 19));
    TDibGraphic empty;
    EraseOutside(empty, {0, 0, 5, 5});  // an empty image is left alone
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(PageMargins, SetPaperSizeCentresOrStretchesAndKeepsFormatPaletteAndResolution) {
    for (TImageFormat f : kPageFormats) {
        SCOPED_TRACE(ImageFormatName(f));
        TDibGraphic page, backup;
        test::MakeRandomPage(page, f, 20, 10, 5, 200);
        page.SetXPelsPerMeter(7870);  // a resolution that is not a whole dpi stays as it is
        TDibGraphic original;
        original.Assign(&page);
        SetPaperSize(page, &backup, 25, 17, false, true);  // 5 and 7 more: the odd pixel right and bottom
        ASSERT_EQ(page.Width(), 25);
        ASSERT_EQ(page.Height(), 17);
        EXPECT_EQ(page.ImageFormat(), f);
        EXPECT_EQ(page.LogPalette(), original.LogPalette());
        EXPECT_EQ(page.XPelsPerMeter(), 7870);
        EXPECT_EQ(page.YPelsPerMeter(), original.YPelsPerMeter());
        EXPECT_EQ(backup.Width(), 20);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 25; ++x) {
                // Growing by 5 and 7 puts 2 white columns left and 3 right, 3 white rows above and
                // 4 below.
                const int ox = x - 2, oy = y - 3;
                if (ox >= 0 && ox < 20 && oy >= 0 && oy < 10)
                    ASSERT_TRUE(SamePixels(page, x, y, original, ox, oy));
                else
                    ASSERT_EQ(page.GetPixel(x, y), kWhite) << x << "," << y;
            }
        // Smaller paper keeps the middle.
        page.Assign(&original);
        // Shrinking 20 × 10 by 5 in each direction drops 2 columns and 2 rows on the left and top,
        // so (0, 0) shows source (2, 2).
        SetPaperSize(page, &backup, 15, 5, false, true);
        EXPECT_TRUE(SamePixels(page, 0, 0, original, 2, 2));
        EXPECT_TRUE(SamePixels(page, 14, 4, original, 16, 6));
    }
    // Millimetres: A4 at 200 dpi.
    TDibGraphic page, backup;
    page.NewImage(100, 100, pxBilevel, nullptr, 200, 200);
    // 210 / 25.4 × 200 = 1653.5, giving 1654; 297 mm gives 2338.6, giving 2339.
    SetPaperSize(page, &backup, 210, 297, false, false);
    EXPECT_EQ(page.Width(), 1654);
    EXPECT_EQ(page.Height(), 2339);
}

TEST(PageMargins, SetPaperSizeStretchKeepsBlackOnShrinking) {
    TDibGraphic page, backup;
    page.NewImage(40, 40, pxBilevel, nullptr, 300, 300);
    page.Canvas().FillRect({0, 0, 40, 40});
    page.SetPixelIndex(17, 21, 0);  // one black dot
    // A 4:1 shrink maps the dot at (17, 21) to (4, 5), and it survives among the fifteen white
    // pixels of its block.
    SetPaperSize(page, &backup, 10, 10, true, true);
    int black = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) black += page.GetPixelIndex(x, y) == 0;
    EXPECT_EQ(black, 1);
    EXPECT_EQ(page.GetPixelIndex(4, 5), 0);
    // Grey 127 next to 128 stays 127, not black.
    TDibGraphic grey;
    grey.NewImage(2, 2, pxGray256, nullptr, 300, 300);
    for (int i = 0; i < 4; ++i) grey.SetPixelIndex(i % 2, i / 2, i == 3 ? 127 : 128);
    SetPaperSize(grey, &backup, 1, 1, true, true);
    // Shrinking keeps the darkest of the four greys, not an average or the majority value.
    EXPECT_EQ(grey.GetPixelIndex(0, 0), 127);
}

TEST(PageMargins, SetPaperSizeStretchedIsTheWholePageStretchedOntoTheNewPaper) {
    // Every byte, against a new page of the new size that the page is stretched onto: wider and
    // lower, and narrower and higher.
    for (TImageFormat f : kPageFormats)
        for (const TSize size : {TSize{57, 19}, TSize{23, 40}}) {
            SCOPED_TRACE(ImageFormatName(f) + " to " + std::to_string(size.Width));
            TDibGraphic page, backup, expected;
            test::MakeRandomPage(page, f, 43, 31, 4);
            // The reference is StretchBlt of the whole 43 × 31 page onto a fresh page of the
            // target size.
            expected.NewImage(size.Width, size.Height, f, nullptr, 300, 300);
            expected.Canvas().StretchBlt({0, 0, size.Width, size.Height}, page, {0, 0, 43, 31});
            TDibGraphic original;
            original.Assign(&page);
            SetPaperSize(page, &backup, size.Width, size.Height, true, true);
            ASSERT_EQ(page.ImageSize(), expected.ImageSize());
            EXPECT_EQ(std::memcmp(page.Bits(), expected.Bits(), page.ImageSize()), 0);
            ASSERT_EQ(backup.ImageSize(), original.ImageSize()) << "the undo copy is the page as it was";
            EXPECT_EQ(std::memcmp(backup.Bits(), original.Bits(), original.ImageSize()), 0);
        }
}

TEST(PageMargins, SetPaperSizeRefusesSizesThePageCannotHaveBeforeChangingIt) {
    TDibGraphic page, backup, original;
    test::MakeRandomPage(page, pxRgb24, 8, 8, 6);
    original.Assign(&page);
    struct Case {
        int w, h;
        bool pixels;
    };
    // Zero width, negative height, zero millimetres, a 100000 × 100000 pixel page and the largest
    // int in millimetres: each must throw.
    const Case cases[] = {{0, 10, true}, {10, -1, true}, {0, 297, false}, {100000, 100000, true},
                          {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_THROW(SetPaperSize(page, &backup, c.w, c.h, true, c.pixels), EVadodovaError);
        ASSERT_EQ(page.Width(), 8);
        EXPECT_EQ(page.GetPixel(3, 3), original.GetPixel(3, 3));
        EXPECT_TRUE(backup.IsEmpty());
    }
    // Without a backup the call returns and leaves the page at 8 × 8.
    SetPaperSize(page, nullptr, 10, 10, true, true);  // no backup: nothing
    EXPECT_EQ(page.Width(), 8);
}

// The centred paper against ImageMagick's centred extent, for growing and shrinking by odd amounts.
TEST(PageMargins, SetPaperSizeCentredMatchesImageMagickExtent) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick convert/compare missing";
    test::TTempDir dir;
    struct Case {
        TImageFormat format;
        int w, h;
    };
    const Case cases[] = {{pxBilevel, 131, 77}, {pxBilevel, 90, 50}, {pxGray256, 97, 45}, {pxRgb24, 120, 88},
                          {pxRgb24, 95, 49}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(ImageFormatName(c.format) + " " + std::to_string(c.w) + " x " + std::to_string(c.h));
        TPnmGraphic page;
        TDibGraphic backup;
        test::MakeRandomPage(page, c.format, 110, 64, 7);
        const std::string in = dir.File("in" + std::to_string(n) + ".pnm");
        const std::string ours = dir.File("ours" + std::to_string(n) + ".pnm");
        const std::string theirs = dir.File("theirs" + std::to_string(n) + ".pnm");
        ++n;
        page.SaveToFile(in);
        SetPaperSize(page, &backup, c.w, c.h, false, true);
        page.SaveToFile(ours);
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        // A paper narrower by an odd count cuts the odd column on the right, where ImageMagick's centring
        // cuts it on the left: that axis is checked against a crop at the same offset.
        const bool oddCut = (c.w < 110 && (110 - c.w) % 2) || (c.h < 64 && (64 - c.h) % 2);
        // For 95 × 49, 110 − 95 = 15 and 64 − 49 = 15 are odd, so the reference is a crop at
        // offset 7, 7; growing or even cuts use the centred extent.
        const std::string place =
            oddCut ? " -crop " + size + "+" + std::to_string((110 - c.w) / 2) + "+" + std::to_string((64 - c.h) / 2) +
                         " +repage"
                   : " -background white -gravity center -extent " + size;
        ASSERT_EQ(std::system(("convert " + in + place + " " + theirs).c_str()), 0);
        // compare writes the count of differing pixels to standard error, which 2>&1 sends into
        // the pipe; "0" means every pixel matches.
        const std::string cmp = "compare -metric AE " + ours + " " + theirs + " null: 2>&1";
        FILE* p = popen(cmp.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[64] = {};
        const size_t got = fread(buf, 1, sizeof buf - 1, p);
        pclose(p);
        EXPECT_EQ(std::string(buf, got), "0") << "pixels that differ";
    }
}

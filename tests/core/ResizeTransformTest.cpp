/*
 * Tests TResizeTransform. Without settings it gives 300 x 200 in the source format and palette.
 * Shrinking averages pixels only for true-colour sources larger than 1024 pixels; other sources
 * are sampled at the nearest pixel. ChangeFormat picks the output format, and Apply resizes in
 * place. Progress is reported at 0, 50 and 100, and the averaged shrink is compared with
 * ImageMagick's box scaling.
 */
#include <gtest/gtest.h>

#include "TransformTestSupport.h"
#include "image/Transforms.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// A checkerboard of single black and white pixels in the given format.
void Checkerboard(TDibGraphic& g, int width, int height, TImageFormat format) {
    g.NewImage(width, height, format, nullptr, 300, 300);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) g.SetPixel(x, y, (x + y) % 2 ? kWhite : kBlack);
}

}  // namespace

TEST(ResizeTransform, DefaultSizeAndFormatKeptWithResolution) {
    for (TImageFormat format : {pxBilevel, pxGray16, pxColor256, pxRgb24}) {
        TDibGraphic src;
        FillRandom(src, 40, 30, format, 1);
        TResizeTransform t;
        TDibGraphic dst;
        t.ApplyOnDest(src, dst);
        EXPECT_EQ(dst.Width(), 300);
        EXPECT_EQ(dst.Height(), 200);
        EXPECT_EQ(dst.ImageFormat(), format);
        EXPECT_EQ(dst.XDpi(), 300) << "not rescaled";
        EXPECT_EQ(dst.YDpi(), 200);
        if (format != pxRgb24) {
            EXPECT_EQ(dst.LogPalette(), src.LogPalette());
        }
    }
}

TEST(ResizeTransform, HalftoneOnlyForTrueColourAbove1024Pixels) {
    // Halving a checkerboard: averaging gives mid grey, nearest-pixel sampling black or white.
    struct Case {
        int width, height;
        TImageFormat format;
        bool averaged;
    };
    // 32 x 32 is exactly 1024 source pixels, so it is still sampled; 34 x 32 is 1088 and is
    // averaged. Palette and grey sources are sampled at any size.
    for (const Case& c : {Case{32, 32, pxRgb24, false}, Case{34, 32, pxRgb24, true}, Case{200, 100, pxColor256, false},
                          Case{200, 100, pxGray256, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + ImageFormatName(c.format));
        TDibGraphic src;
        Checkerboard(src, c.width, c.height, c.format);
        TResizeTransform t;
        t.Width = c.width / 2;
        t.Height = c.height / 2;
        TDibGraphic dst;
        t.ApplyOnDest(src, dst);
        const TRgbQuadColor centre = dst.GetPixel(t.Width / 2, t.Height / 2);
        if (c.averaged) {
            EXPECT_NEAR(RedOf(centre), 128, 1);
        } else {
            EXPECT_TRUE(centre == kBlack || centre == kWhite);
        }
    }
}

TEST(ResizeTransform, ChangeFormatGivesTheRequestedFormat) {
    TDibGraphic page;
    Checkerboard(page, 64, 48, pxBilevel);
    TResizeTransform t;
    t.Width = 128;
    t.Height = 96;
    t.ChangeFormat = true;
    t.Format = pxRgb24;
    TDibGraphic dst;
    t.ApplyOnDest(page, dst);
    EXPECT_EQ(dst.ImageFormat(), pxRgb24);
    EXPECT_EQ(dst.Width(), 128);
    // Enlarged twice by nearest pixel: each source pixel becomes a 2 x 2 block.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(dst.GetPixel(x, y), page.GetPixel(x / 2, y / 2)) << x << "," << y;
    // With ChangeFormat off, Format is ignored and the bilevel source format is kept.
    t.ChangeFormat = false;
    t.Apply(page);
    EXPECT_EQ(page.ImageFormat(), pxBilevel);
    EXPECT_EQ(page.Width(), 128);
}

TEST(ResizeTransform, HalftoneShrinkAgreesWithImageMagickBoxScaling) {
    LUMI_REQUIRE_IMAGEMAGICK();
    TDibGraphic src;
    FillRandom(src, 96, 64, pxRgb24, 5);
    TResizeTransform t;
    t.Width = 32;
    t.Height = 16;
    TDibGraphic ours, theirs;
    t.ApplyOnDest(src, ours);
    // -scale averages boxes, here 3 x 4 source pixels per output pixel, and "!" forces the exact
    // size.
    RunConvert(src, "-scale 32x16!", theirs);
    ASSERT_EQ(theirs.Width(), 32);
    ASSERT_EQ(theirs.Height(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const TRgbQuadColor a = ours.GetPixel(x, y), b = theirs.GetPixel(x, y);
            ASSERT_NEAR(RedOf(a), RedOf(b), 1) << x << "," << y;
            ASSERT_NEAR(GreenOf(a), GreenOf(b), 1) << x << "," << y;
            ASSERT_NEAR(BlueOf(a), BlueOf(b), 1) << x << "," << y;
        }
}

TEST(ResizeTransform, ProgressReportsStartMiddleEnd) {
    TDibGraphic src;
    FillRandom(src, 10, 10, pxGray256, 6);
    TResizeTransform t;
    TProgressLog log;
    t.OnProgress = log.Handler();
    t.Apply(src);
    // Three reports, whatever the output size; here 10 x 10 grows to the default 300 x 200.
    EXPECT_EQ(log.Percents, (std::vector<int>{0, 50, 100}));
}

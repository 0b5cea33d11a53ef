/*
 * Tests for the rotation transforms, run under GoogleTest: quarter-turn detection, pixel placement
 * for quarter and free turns, output size, background fill, progress reports, and the base-class
 * error. Quarter turns are checked against an index table in every pixel format, and against
 * ImageMagick's convert when it is available. Free turns are checked against the exact rotation
 * about the centre. Most tests call ApplyOnDest with a separate destination; Apply works on one
 * image and must leave it untouched when it throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TransformTestSupport.h"
#include "image/Transforms.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// A transform that leaves ApplyOnDest to the base class.
class TIncompleteTransform : public TImageTransform {
public:
    // The name returned here appears in the base class's "not implemented" message that the error
    // test compares against.
    const char* ClassName() const override { return "TIncompleteTransform"; }
};

// The six pixel formats that the quarter-turn table test loops over.
const TImageFormat kAllFormats[] = {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24};

}  // namespace

TEST(RotateTransform, WholeAngleTestPicksTheTurn) {
    struct Case {
        double angle;
        int turn;
    };
    // QuarterTurnOf reduces the angle to 0, 90, 180 or 270, or gives -1 when it is no quarter
    // turn. An angle 0.004 degrees off a turn still counts (90.004 gives 90), but one 0.0049 off
    // does not (89.9951 gives -1). Negative angles wrap, so -90 gives 270 and -450 gives 270.
    const Case cases[] = {{0.0, 0},      {360.0, 0},    {-360.0, 0},  {0.004, 0},     {-90.0, 270},
                          {450.0, 90},   {-450.0, 270}, {180.003, 180}, {90.004, 90},  {90.005, -1},
                          {89.9951, -1}, {45.0, -1},    {-0.004, 0},  {269.996, 270}, {3.6e17, 0}, {1e20, -1},
                          {0.5, -1}};
    for (const Case& c : cases) EXPECT_EQ(TRotateTransform::QuarterTurnOf(c.angle), c.turn) << c.angle;
}

// NaN and both infinities must throw before any pixel changes, so the image must still match its
// copy afterwards.
TEST(RotateTransform, NonFiniteAngleIsRefusedAndTheImageKept) {
    TDibGraphic g;
    FillRandom(g, 7, 5, pxColor16, 1);
    TDibGraphic before;
    before.Assign(&g);
    TRotateTransform t;
    for (double angle : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
        t.Angle = angle;
        EXPECT_THROW(t.Apply(g), EVadodovaError);
        EXPECT_TRUE(SamePixels(g, before));
    }
}

// Apply must throw the base-class error unchanged and leave the image as it was.
TEST(RotateTransform, BaseApplyOnDestRaisesAndApplyKeepsTheImage) {
    TDibGraphic g;
    FillRandom(g, 4, 3, pxGray256, 2);
    TDibGraphic before;
    before.Assign(&g);
    TIncompleteTransform t;
    try {
        t.Apply(g);
        FAIL() << "no exception";
    } catch (const EVadodovaError& e) {
        EXPECT_STREQ(e.what(), "Method \"ApplyOnDest\" not implemented for TIncompleteTransform class");
    }
    EXPECT_TRUE(SamePixels(g, before));
}

TEST(RotateTransform, QuarterTurnsMovePixelsByTheTableInEveryFormat) {
    for (TImageFormat format : kAllFormats) {
        SCOPED_TRACE(ImageFormatName(format));
        TDibGraphic src;
        FillRandom(src, 13, 6, format, 3);
        for (double angle : {90.0, 180.0, 270.0, 0.0}) {
            TRotateTransform t;
            t.Angle = angle;
            TDibGraphic dst;
            t.ApplyOnDest(src, dst);
            const int w = src.Width(), h = src.Height();
            ASSERT_EQ(dst.ImageFormat(), format);
            EXPECT_EQ(dst.LogPalette(), src.LogPalette());
            // Width and height swap under a quarter turn, but the expected values require the
            // source's 300 by 200 resolution to stay as it was.
            EXPECT_EQ(dst.XDpi(), 300) << "resolution is not exchanged";
            EXPECT_EQ(dst.YDpi(), 200);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int dx = x, dy = y;
                    // A clockwise quarter turn sends (x, y) to (h-1-y, x). In the 13 by 6 source,
                    // (0, 0) lands at (5, 0) of the 6 by 13 result.
                    if (angle == 90.0) dx = h - 1 - y, dy = x;
                    if (angle == 180.0) dx = w - 1 - x, dy = h - 1 - y;
                    if (angle == 270.0) dx = y, dy = w - 1 - x;
                    ASSERT_EQ(StoredPixel(dst, dx, dy), StoredPixel(src, x, y)) << angle << " at " << x << "," << y;
                }
        }
    }
}

// Red on the left and blue on the right become red on top and blue below, which fixes the default
// 90 degrees as clockwise.
TEST(RotateTransform, TwoPixelImageTurnedClockwise) {
    TDibGraphic g;
    g.NewImage(2, 1, pxRgb24, nullptr, 96, 96);
    g.SetPixel(0, 0, MakeRgbQuad(255, 0, 0));
    g.SetPixel(1, 0, MakeRgbQuad(0, 0, 255));
    TRotateTransform t;  // 90 degrees by default
    t.Apply(g);
    ASSERT_EQ(g.Width(), 1);
    ASSERT_EQ(g.Height(), 2);
    EXPECT_EQ(g.GetPixel(0, 0), MakeRgbQuad(255, 0, 0));
    EXPECT_EQ(g.GetPixel(0, 1), MakeRgbQuad(0, 0, 255));
}

// Only runs when ImageMagick is installed. Sizes and every pixel must equal what "convert -rotate"
// gives for the same angle.
TEST(RotateTransform, QuarterTurnsEqualImageMagick) {
    LUMI_REQUIRE_IMAGEMAGICK();
    for (TImageFormat format : {pxBilevel, pxGray256, pxRgb24}) {
        SCOPED_TRACE(ImageFormatName(format));
        TDibGraphic src;
        FillRandom(src, 37, 22, format, 4);
        for (int angle : {90, 180, 270}) {
            TDibGraphic ours, theirs;
            TRotateTransform t;
            t.Angle = angle;
            t.ApplyOnDest(src, ours);
            RunConvert(src, "-rotate " + std::to_string(angle), theirs);
            ASSERT_EQ(ours.Width(), theirs.Width());
            ASSERT_EQ(ours.Height(), theirs.Height());
            for (int y = 0; y < ours.Height(); ++y)
                for (int x = 0; x < ours.Width(); ++x)
                    ASSERT_EQ(ours.GetPixel(x, y), theirs.GetPixel(x, y)) << angle << " at " << x << "," << y;
        }
    }
}

TEST(RotateTransform, FreeRotationFollowsTheGeometry) {
    // One black pixel on a white page lands within one pixel of where the exact turn about the centre
    // puts it, for both senses and several angles; positive angles turn clockwise as displayed.
    const int w = 101, h = 61;
    struct Mark {
        int x, y;
    };
    const Mark marks[] = {{80, 30}, {10, 5}, {50, 55}, {95, 2}, {50, 30}};
    for (double angle : {30.0, -30.0, 12.5, 90.005, 135.0}) {
        for (const Mark& m : marks) {
            TDibGraphic src;
            src.NewImage(w, h, pxGray256, nullptr, 96, 96);
            src.Fill(kWhite);
            for (int y = m.y - 1; y <= m.y + 1; ++y)
                for (int x = m.x - 1; x <= m.x + 1; ++x) src.SetPixelIndex(x, y, 0);
            TRotateTransform t;
            t.Angle = angle;
            TDibGraphic dst;
            t.ApplyOnDest(src, dst);
            const double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
            // Offsets from the centre use integer halves (50 and 30). For the mark (80, 30) at 30
            // degrees, the offset (30, 0) turns to (25.98, 15) about the destination's centre.
            // With y downward, that is a clockwise turn on screen.
            const double ex = (m.x - w / 2) * c - (m.y - h / 2) * s + dst.Width() / 2;
            const double ey = (m.x - w / 2) * s + (m.y - h / 2) * c + dst.Height() / 2;
            int found = 0;
            double sumX = 0, sumY = 0;
            for (int y = 0; y < dst.Height(); ++y)
                for (int x = 0; x < dst.Width(); ++x)
                    if (dst.GetPixelIndex(x, y) == 0) {
                        ++found;
                        sumX += x;
                        sumY += y;
                    }
            ASSERT_GE(found, 5) << angle << " mark " << m.x << "," << m.y;
            EXPECT_LE(found, 13) << angle;
            EXPECT_LE(std::fabs(sumX / found - ex), 1.0) << angle << " mark " << m.x << "," << m.y;
            EXPECT_LE(std::fabs(sumY / found - ey), 1.0) << angle << " mark " << m.x << "," << m.y;
        }
    }
    // Size: the box of the turned corners.
    TDibGraphic src, dst;
    src.NewImage(100, 50, pxBilevel, nullptr, 96, 96);
    TRotateTransform t;
    t.Angle = 30;
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.Width(), 111);  // turned corners: x' -5..105, y' -22..70
    EXPECT_EQ(dst.Height(), 93);
    // 90.005 is no quarter turn by QuarterTurnOf, yet its box (100·|cos| + 50·|sin|, about 50.009
    // by 100.004) still yields 50 by 100.
    t.Angle = 90.005;
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.Width(), 50);
    EXPECT_EQ(dst.Height(), 100);
}

TEST(RotateTransform, FreeRotationBackgroundAndPalette) {
    // 1-bit page: uncovered pixels are white (index 1).
    TDibGraphic bw;
    // A new bilevel image holds only index 0, which this test shows as black. After a 45 degree
    // turn, the corner lies outside the turned page and reads white, while the centre is still
    // covered.
    bw.NewImage(40, 20, pxBilevel, nullptr, 96, 96);  // all black
    TRotateTransform t;
    t.Angle = 45;
    t.Apply(bw);
    EXPECT_EQ(bw.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(bw.GetPixelIndex(bw.Width() / 2, bw.Height() / 2), 0);

    // 16 colours: the palette stays and uncovered pixels take the entry nearest to the background.
    TDibGraphic c16;
    FillRandom(c16, 30, 30, pxColor16, 5);
    TMaxLogPalette palette = c16.LogPalette();
    t.BackgroundColor = MakeRgbQuad(250, 90, 80);  // nearest VGA entry: 12 (255, 85, 85)
    t.Angle = 20;
    t.Apply(c16);
    EXPECT_EQ(c16.LogPalette(), palette);
    EXPECT_EQ(c16.GetPixelIndex(0, 0), 12);

    // True colour takes the colour itself.
    TDibGraphic rgb;
    FillRandom(rgb, 30, 30, pxRgb24, 6);
    t.Apply(rgb);
    EXPECT_EQ(rgb.GetPixel(0, 0), MakeRgbQuad(250, 90, 80));
}

// With KeepSize set, a free turn crops or pads back to the source size. A quarter turn still swaps
// width and height, so 90 degrees gives a width of 17.
TEST(RotateTransform, KeepSizeKeepsTheSourceSize) {
    TDibGraphic src;
    FillRandom(src, 31, 17, pxGray16, 7);
    TRotateTransform2 t;
    t.KeepSize = true;
    for (double angle : {1.5, 45.0, -10.0, 200.0}) {
        t.Angle = angle;
        TDibGraphic dst;
        t.ApplyOnDest(src, dst);
        EXPECT_EQ(dst.Width(), 31) << angle;
        EXPECT_EQ(dst.Height(), 17) << angle;
    }
    // A quarter turn is still a quarter turn.
    t.Angle = 90;
    TDibGraphic dst;
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.Width(), 17);
    // Centred on the same point: a small turn keeps the centre pixel.
    t.Angle = 0.7;
    t.ApplyOnDest(src, dst);
    // (15, 8) is the centre of the 31 by 17 image. A 0.7 degree turn about that same point leaves
    // it in place.
    EXPECT_EQ(dst.GetPixelIndex(15, 8), src.GetPixelIndex(15, 8));
}

TEST(RotateTransform, ProgressRunsFromZeroToHundredOnce) {
    TDibGraphic src;
    FillRandom(src, 20, 300, pxBilevel, 8);
    for (double angle : {90.0, 33.0, 0.0}) {
        TProgressLog log;
        TRotateTransform t;
        t.Angle = angle;
        t.OnProgress = log.Handler();
        TDibGraphic dst;
        t.ApplyOnDest(src, dst);
        ASSERT_FALSE(log.Percents.empty());
        EXPECT_EQ(log.Percents.front(), 0);
        EXPECT_EQ(log.Percents.back(), 100);
        // Reports must rise strictly, so no percentage may repeat. This covers the quarter-turn
        // path, the free path and the zero angle.
        for (size_t i = 1; i < log.Percents.size(); ++i) EXPECT_GT(log.Percents[i], log.Percents[i - 1]);
    }
}

TEST(RotateTransform, OneImageAsSourceAndDestination) {
    TDibGraphic g;
    FillRandom(g, 9, 4, pxColor256, 9);
    TDibGraphic expected;
    TRotateTransform t;
    t.Angle = 17;
    t.ApplyOnDest(g, expected);
    // Passing the same image as source and destination must give what a separate destination
    // gives.
    t.ApplyOnDest(g, g);
    EXPECT_TRUE(SamePixels(g, expected));
}

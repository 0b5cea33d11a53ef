/*
 * Tests for TRvRotateTransform. Bilevel pages must give exactly what the word-wise RotateBW
 * routines give, or exactly what the inherited TRotateTransform gives; other formats must match
 * TRotateTransform. Random pages are compared byte for byte, including row padding, and progress
 * reports are recorded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "correction/BilevelOps.h"
#include "correction/RvLib.h"

using namespace lumi;

namespace {

void RandomPage(TDibGraphic& g, int w, int h, TImageFormat format, unsigned seed) {
    g.NewImage(w, h, format, nullptr, 300, 300);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < (w * g.BitCount() + 7) / 8; ++i) g.ScanLine(y)[i] = static_cast<std::uint8_t>(rng());
    if (format == pxBilevel && w % 8)  // no pixels in the padding
        for (int y = 0; y < h; ++y) g.ScanLine(y)[w / 8] &= static_cast<std::uint8_t>(0xFF00u >> (w % 8));
}

bool SameImage(const TDibGraphic& a, const TDibGraphic& b) {
    // memcmp over ImageSize bytes compares padding too, so both images must agree there as well.
    return a.Width() == b.Width() && a.Height() == b.Height() && a.ImageFormat() == b.ImageFormat() &&
           a.ImageSize() == b.ImageSize() && std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) == 0;
}

}  // namespace

TEST(RvRotateTransform, RoutesBilevelPagesToTheFastTurns) {
    TDibGraphic page;
    RandomPage(page, 77, 41, pxBilevel, 5);
    struct Case {
        double angle;
        bool fast;  // through the word-wise routines, else the inherited pixel-by-pixel ones
    };
    // Non-quarter angles below 45 degrees in size take RotateBWAngle. Exactly ±45 and beyond fall
    // back to the pixel-by-pixel TRotateTransform.
    const Case cases[] = {{90, true}, {180, true}, {270, true}, {-90, true}, {44.9, true}, {-44.9, true},
                          {3.0, true}, {45.0, false}, {-45.0, false}, {60.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        TRvRotateTransform rv;
        rv.Angle = c.angle;
        rv.BackgroundColor = MakeRgbQuad(0, 0, 0);  // black corners show the colour was passed on
        TDibGraphic got;
        rv.ApplyOnDest(page, got);

        TDibGraphic expected;
        if (c.fast) {
            const int quarter = TRotateTransform::QuarterTurnOf(c.angle);
            if (quarter == 90) RotateBW90(page, expected);
            if (quarter == 180) RotateBW180(page, expected);
            if (quarter == 270) RotateBW270(page, expected);
            // The expected image for a non-quarter fast case is built with the same background
            // colour and angle the transform received, with 45.0 passed as an argument.
            if (quarter < 0) RotateBWAngle(page, expected, true, rv.BackgroundColor, 45.0, c.angle);
        } else {
            TRotateTransform plain;
            plain.Angle = c.angle;
            plain.BackgroundColor = rv.BackgroundColor;
            plain.ApplyOnDest(page, expected);
        }
        EXPECT_TRUE(SameImage(got, expected));
    }
}

// Non-bilevel pages must match TRotateTransform exactly, for quarter and free turns. Progress must
// start at 0 and end at 100.
TEST(RvRotateTransform, TurnsOtherFormatsPixelByPixelAndReportsStartAndEnd) {
    TDibGraphic page;
    RandomPage(page, 9, 5, pxRgb24, 8);
    for (double angle : {90.0, 180.0, 270.0, 10.0}) {
        TRvRotateTransform rv;
        TRotateTransform plain;
        rv.Angle = plain.Angle = angle;
        std::vector<int> reports;
        rv.OnProgress = [&](const void*, std::uint8_t percent) { reports.push_back(percent); };
        TDibGraphic got, expected;
        rv.ApplyOnDest(page, got);
        plain.ApplyOnDest(page, expected);
        EXPECT_TRUE(SameImage(got, expected)) << angle;
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front(), 0);
        EXPECT_EQ(reports.back(), 100);
    }

    // A 1-bit page: only 0 and 100, since the fast routines report nothing.
    TDibGraphic bw;
    RandomPage(bw, 40, 40, pxBilevel, 9);
    TRvRotateTransform rv;
    rv.Angle = 90;
    std::vector<int> reports;
    rv.OnProgress = [&](const void*, std::uint8_t percent) { reports.push_back(percent); };
    rv.Apply(bw);
    // On the fast bilevel path, only the two reports around the call reach the handler.
    EXPECT_EQ(reports, (std::vector<int>{0, 100}));
}

// The zoom arithmetic, display size, coordinate conversions and overlay geometry of the document view.

#include <gtest/gtest.h>

#include "corrector/view/ViewGeometry.h"
#include "corrector/view/ViewZoom.h"

namespace lumi {
namespace {

TEST(ViewZoom, PercentOfEachMode) {
    struct TCase {
        const char* name;
        TZoomMode mode;
        TZoomInput in;
        float percent;
    };
    // Fills every input field; the bar extent is fixed at 14 and the current percent at 37.5,
    // which only zmPercent uses.
    const auto input = [](int cw, int ch, int w, int h, bool vbar = false, bool hbar = false) {
        TZoomInput in;
        in.ClientWidth = cw;
        in.ClientHeight = ch;
        in.ImageWidth = w;
        in.ImageHeight = h;
        in.VertScrollBarVisible = vbar;
        in.HorzScrollBarVisible = hbar;
        in.ScrollBarExtent = 14;
        in.CurrentPercent = 37.5f;
        return in;
    };
    // A4 in 533 x 719: 533 / 2480 is about 0.2149 and 719 / 3508 about 0.20496, so the smaller,
    // height ratio gives 20.496 %. Full page 600 x 400 for 300 x 100: 2.0 and 4.0, the minimum
    // gives 200 %. Fit width with the bar hidden: 514 - 14 = 500, and 500 / 1000 gives 50 %; fit
    // height likewise 414 - 14 = 400 over 800.
    const TCase cases[] = {
        {"A4 at fit to page: min of the single-precision ratios", zmFitToPage, input(533, 719, 2480, 3508),
         20.496009826660156f},
        {"full page is the same for a large page", zmFullPage, input(533, 719, 2480, 3508), 20.496009826660156f},
        {"fit to page never enlarges", zmFitToPage, input(533, 719, 300, 200), 100.0f},
        {"full page enlarges", zmFullPage, input(600, 400, 300, 100), 200.0f},
        {"original size", zmOriginalSize, input(533, 719, 2480, 3508), 100.0f},
        {"percent keeps the current value", zmPercent, input(533, 719, 2480, 3508), 37.5f},
        {"fit width, bar hidden: its extent comes off", zmFitWidth, input(514, 719, 1000, 3000), 50.0f},
        {"fit width, bar shown: the client as it is", zmFitWidth, input(500, 719, 1000, 3000, true), 50.0f},
        {"fit height, bar hidden", zmFitHeight, input(900, 414, 3000, 800), 50.0f},
        {"fit height, bar shown", zmFitHeight, input(900, 400, 3000, 800, false, true), 50.0f},
        {"zero-size client: the smallest zoom, never 0", zmFitToPage, input(0, 0, 2480, 3508), kMinZoomPercent},
        {"client narrower than a bar: never negative", zmFitWidth, input(10, 719, 2480, 3508), kMinZoomPercent},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared with exact float equality, so the single-precision arithmetic must match bit
        // for bit.
        EXPECT_EQ(ComputeZoomPercent(c.mode, c.in), c.percent);
    }
}

TEST(ViewZoom, DisplaySizeTruncatesAndStaysAtLeastOnePixel) {
    // 2480 * 0.20496 is about 508.3 and 3508 * 0.20496 about 719.0: both truncated, to 508 and
    // 719.
    EXPECT_EQ(DisplaySizeOf(2480, 3508, 20.496009826660156f), (TSize{508, 719}));
    EXPECT_EQ(DisplaySizeOf(300, 200, 100.0f), (TSize{300, 200}));
    // 3 * 0.1 = 0.3 would truncate to 0 and is raised to 1; 2000 * 0.1 = 200.
    EXPECT_EQ(DisplaySizeOf(3, 2000, 10.0f), (TSize{1, 200}));  // 0.3 columns still one pixel
    // An A4 page fitted to 351 rows: Percent / 100 in single precision would make it 351 rows high.
    EXPECT_EQ(DisplaySizeOf(2480, 3508, 100.0f * static_cast<float>(351.0 / 3508)), (TSize{248, 350}));
}

TEST(ViewZoom, ExtremeStripAtFitWidthIsBounded) {
    TZoomInput in;
    in.ClientWidth = 533;
    in.ClientHeight = 719;
    in.ImageWidth = 20;
    in.ImageHeight = 20000;
    in.VertScrollBarVisible = true;
    // The strip is 20 pixels wide in a 533-pixel client, a ratio of about 26.65, which would make
    // 20000 rows over 500000 high; the result must stay above 100 % yet within both display
    // limits.
    const float percent = ComputeZoomPercent(zmFitWidth, in);
    const TSize s = DisplaySizeOf(in.ImageWidth, in.ImageHeight, percent);
    EXPECT_GT(percent, 100.0f);  // still enlarged, only less
    EXPECT_LE(static_cast<long long>(s.Width) * s.Height, kMaxDisplayPixels);
    EXPECT_LE(s.Height, kMaxDisplaySide);
}

TEST(ViewZoom, DragDistanceInImagePixels) {
    // 20 display pixels at 50 % are 40 image pixels; -7 at 200 % is -3.5, truncated toward zero to
    // -3; a percent of 0 still gives a finite distance.
    EXPECT_EQ(DragDistanceToImage(20, 50.0f), 40);
    EXPECT_EQ(DragDistanceToImage(-7, 200.0f), -3);  // toward zero
    EXPECT_EQ(DragDistanceToImage(5, 0.0f), 50000);  // no division by zero
}

TEST(ViewGeometry, ConversionsBetweenDisplayAndImage) {
    const TViewScale s{2480, 3508, 508, 719};
    struct TCase {
        int display, imageX, imageY;
    };
    // x_img = Trunc(x * (W / DW) + 0.5)
    for (const TCase& c : {TCase{0, 0, 0}, TCase{1, 5, 5}, TCase{507, 2475, 2474}, TCase{508, 2480, 2479}}) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(DisplayToImageX(s, c.display), c.imageX);
        EXPECT_EQ(DisplayToImageY(s, c.display), c.imageY);
    }
    // x = Trunc(x_img * (DW / W))
    EXPECT_EQ(ImageToDisplayX(s, 2479), 507);
    EXPECT_EQ(ImageToDisplayY(s, 3507), 718);
    // Half across and a quarter down: 101 gives 50.5 and 25.25, 301 gives 150.5, 401 gives 100.25,
    // all truncated.
    EXPECT_EQ(ImageToDisplayRect(TViewScale{1000, 1000, 500, 250}, TRect{101, 101, 301, 401}),
              (TRect{50, 25, 150, 100}));
    // A display of size 0 maps every point to 0 rather than dividing by zero.
    EXPECT_EQ(DisplayToImageX(TViewScale{100, 100, 0, 0}, 10), 0);  // empty display
}

TEST(ViewGeometry, GridLines) {
    // The page is split into count + 1 parts with an integer step: 1000 / 5 = 200, while 999 / 5
    // truncates to 199, so the lines fall at 199, 398, 597, 796 rather than at rounded fifths.
    EXPECT_EQ(GridLinePositions(1000, 4), (std::vector<int>{200, 400, 600, 800}));
    EXPECT_EQ(GridLinePositions(999, 4), (std::vector<int>{199, 398, 597, 796}));
    EXPECT_TRUE(GridLinePositions(1000, 0).empty());
    EXPECT_TRUE(GridLinePositions(1000, -1).empty());  // no division by zero
    EXPECT_TRUE(GridLinePositions(1000, -7).empty());
}

TEST(ViewGeometry, OutlineOfA300DpiPage) {
    const TRect mm{30, 30, 20, 20};
    // 11811 pixels per metre is 11.811 per millimetre: 30 mm is 354.3 and 20 mm is 236.2 pixels,
    // both truncated.
    EXPECT_EQ(MarginsInPixels(mm, 11811, 11811), (TRect{354, 354, 236, 236}));
    // Exactly 50 %: the outline (354, 354, 2244, 3272) halved.
    EXPECT_EQ(OutlineDisplayRect(TViewScale{2480, 3508, 1240, 1754}, mm, 11811, 11811),
              (TRect{177, 177, 1122, 1636}));
    // Without a resolution the outline is the whole display.
    EXPECT_EQ(OutlineDisplayRect(TViewScale{2480, 3508, 1240, 1754}, mm, 0, 0), (TRect{0, 0, 1240, 1754}));
}

TEST(ViewGeometry, OutlineHitTestTakesTheFirstRuleThatHolds) {
    const TRect r{100, 100, 300, 400};
    struct TCase {
        TPoint p;
        TOutlineHandle handle;
        unsigned edges;
    };
    // The rectangle spans 100..300 across and 100..400 down. Points within 2 pixels of an edge
    // line hit it (98 and 102 do, 97 and 103 do not), and corners are tried before edges.
    const TCase cases[] = {
        {{98, 98}, ohTopLeft, oeLeft | oeTop},        {{102, 102}, ohTopLeft, oeLeft | oeTop},
        {{97, 100}, ohNone, 0},                       {{302, 98}, ohTopRight, oeTop | oeRight},
        {{100, 402}, ohBottomLeft, oeLeft | oeBottom}, {{298, 398}, ohBottomRight, oeRight | oeBottom},
        {{102, 250}, ohLeftEdge, oeLeft},             {{103, 250}, ohNone, 0},
        {{301, 250}, ohRightEdge, oeRight},           {{200, 98}, ohTopEdge, oeTop},
        {{200, 402}, ohBottomEdge, oeBottom},         {{200, 403}, ohNone, 0},
        {{200, 250}, ohNone, 0},
        {{99, 97}, ohNone, 0},  // above the top edge's reach and outside the rectangle along it
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
        EXPECT_EQ(OutlineHitTest(r, c.p), c.handle);
        EXPECT_EQ(OutlineHandleEdges(OutlineHitTest(r, c.p)), c.edges);
    }
    // Before the outline is first painted it is (0, 0, 0, 0): the page corner is its corner.
    EXPECT_EQ(OutlineHitTest(TRect{}, TPoint{1, 1}), ohTopLeft);
}

TEST(ViewGeometry, DragOutlineMargins) {
    TOutlineDrag drag;
    drag.Scale = TViewScale{2480, 3508, 1240, 1754};  // 50 %
    drag.XPelsPerMeter = 11811;
    drag.YPelsPerMeter = 11811;
    const TRect old{30, 30, 20, 20};
    struct TCase {
        const char* name;
        int x, y;
        unsigned edges;
        TRect mm;
    };
    // At 50 % a display pixel is two image pixels and 11.811 pixels are a millimetre: 177 gives
    // 354 pixels, 29.97 mm, rounded to 30; 354 gives 708 pixels, 59.9 mm, 60; 236 and 118 give 40
    // and 20 mm; 118 from the right or 177 from the bottom give 20 and 30 mm.
    const TCase cases[] = {
        {"left edge at 177 px", 177, 500, oeLeft, {30, 30, 20, 20}},
        {"left edge at 354 px", 354, 500, oeLeft, {60, 30, 20, 20}},
        {"right edge 118 px from the right", 1240 - 118, 500, oeRight, {30, 30, 20, 20}},
        {"top and left at once", 236, 118, oeLeft | oeTop, {40, 20, 20, 20}},
        {"bottom edge", 10, 1754 - 177, oeBottom, {30, 30, 20, 30}},
        // Trunc(1 * 1000 * 2 / 11811 + 0.5) = 0
        {"released outside the page: a distance of 1", -40, 500, oeLeft, {0, 30, 20, 20}},
        {"no edge named: unchanged", 500, 500, 0, {30, 30, 20, 20}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DragOutlineMargins(drag, old, c.x, c.y, c.edges), c.mm);
    }
    // With no horizontal resolution the left margin stays 30 mm, while the top edge at 354 still
    // moves to 60 mm.
    drag.XPelsPerMeter = 0;  // a page without resolution keeps that axis's margins
    EXPECT_EQ(DragOutlineMargins(drag, old, 354, 354, oeLeft | oeTop), (TRect{30, 60, 20, 20}));
}

TEST(ViewGeometry, PressPointIsLimitedToThePicture) {
    // The point is clamped to 0..width-1 and 0..height-1, so a press past the picture lands on its
    // last column and row.
    EXPECT_EQ(ClampPressPoint({700, 900}, 508, 719), (TPoint{507, 718}));  // the last column and row
    EXPECT_EQ(ClampPressPoint({-5, -1}, 508, 719), (TPoint{0, 0}));
    EXPECT_EQ(ClampPressPoint({10, 20}, 508, 719), (TPoint{10, 20}));
}

}  // namespace
}  // namespace lumi

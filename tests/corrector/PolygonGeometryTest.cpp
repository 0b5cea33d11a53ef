// The click polygon's rules: segment crossings, what a click on an open polygon does, corners in image
// pixels, and the erase of the display copy.

#include <gtest/gtest.h>

#include <vector>

#include "corrector/view/ClickPolygon.h"
#include "image/Canvas.h"

namespace lumi {
namespace {

// SegmentsCross(a, b, c, d) tells whether segment ab meets segment cd: an end point on the other
// segment or a shared end point counts, while segments on one line never do, even where they
// overlap.
TEST(PolygonGeometryTest, SegmentsCrossTouchingCountsCollinearDoesNot) {
    const struct {
        const char* name;
        TPoint a, b, c, d;
        bool cross;
    } cases[] = {
        {"proper crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {"end point on the other", {0, 0}, {10, 0}, {5, 0}, {5, 5}, true},
        {"shared end point", {0, 0}, {10, 0}, {10, 0}, {10, 5}, true},
        {"collinear overlap", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
        {"apart", {0, 0}, {1, 1}, {5, 0}, {6, -3}, false},
        // Products near 10^10: 32-bit arithmetic would overflow here.
        {"large coordinates", {0, 0}, {100000, 100000}, {0, 100000}, {100000, 0}, true},
        {"large, apart", {0, 0}, {100000, 100000}, {0, 100001}, {1, 100001}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentsCross(c.a, c.b, c.c, c.d), c.cross);
    }
}

TEST(PolygonGeometryTest, ClicksOnAnOpenPolygon) {
    using C = TPolygonClick;
    const std::vector<TPoint> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // Closing on the first corner would join (100, 100) to (0, 0) across the edge from (100, 0) to
    // (0, 100), so the click cancels instead of closing.
    const std::vector<TPoint> bowTie{{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    // The new edge from (100, 0) to (0, 100) meets the first edge from (0, 0) to (100, 100) at
    // (50, 50).
    const std::vector<TPoint> zigzag{{0, 0}, {100, 100}, {100, 0}};
    const std::vector<TPoint> two{{0, 0}, {100, 0}};
    // Clicks around the first corner (50, 50): 6 pixels to the left closes, 6 to the right adds, 9
    // below cancels, 22 below adds.
    const std::vector<TPoint> triangle{{50, 50}, {150, 40}, {150, 140}};
    // The edge from (50, 100) to (6, 1) rises 99 over 44 across, so at x = 10 it is at y = 10, on
    // the first corner; it is refused although the click lies 4 and 9 pixels from that corner.
    const std::vector<TPoint> nearCorner{{10, 10}, {100, 10}, {100, 100}, {50, 100}};
    const struct {
        const char* name;
        const std::vector<TPoint>* corners;
        TPoint click;
        C expected;
    } cases[] = {
        {"square closes", &square, {0, 0}, C::Close},
        {"two corners cancel", &two, {0, 0}, C::Cancel},
        {"bow-tie cancels", &bowTie, {0, 0}, C::Cancel},
        {"new edge crosses the first", &zigzag, {0, 100}, C::Refuse},
        {"new edge touches an earlier corner", &nearCorner, {6, 1}, C::Refuse},
        {"x0 + 6 adds", &triangle, {56, 50}, C::Add},
        {"x0 - 6 closes", &triangle, {44, 50}, C::Close},
        {"y0 + 9 cancels", &triangle, {50, 59}, C::Cancel},
        {"y0 + 22 adds", &triangle, {50, 72}, C::Add},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Unscrolled, so the click serves both as the window position and as the new corner in
        // display coordinates.
        EXPECT_EQ(ClassifyPolygonClick(*c.corners, c.click, c.corners->front(), c.click), c.expected);
    }
    // The boxes are tested in window coordinates, the new corner in display coordinates: scrolled by
    // (0, 300), a click on the first corner's window position closes.
    EXPECT_EQ(ClassifyPolygonClick(square, {0, -300}, {0, -300}, {0, 0}), C::Close);
}

TEST(PolygonGeometryTest, CornersInImagePixels) {
    const std::vector<TPoint> corners{{33, 17}, {0, 99}};
    // Display 100 to image 200 doubles each coordinate; 1000 over 333 turns 33 into 99 and 99 into
    // 297. A display of zero size gives no corners.
    EXPECT_EQ(PolygonToImage(corners, {200, 200}, {100, 100}), (std::vector<TPoint>{{66, 34}, {0, 198}}));
    EXPECT_EQ(PolygonToImage(corners, {1000, 1000}, {333, 333}), (std::vector<TPoint>{{99, 51}, {0, 297}}));
    EXPECT_TRUE(PolygonToImage(corners, {200, 200}, {0, 0}).empty());
}

// The erase colour is white, or black with invert; the outline pixel (5, 10) is erased with the
// inside, but with the outside only when inverted.
TEST(PolygonGeometryTest, ErasesTheDisplayInsideOrOutside) {
    const TRgbQuadColor grey = MakeRgbQuad(128, 128, 128);
    const std::vector<TPoint> corners{{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    const struct {
        bool inside, invert;
        TRgbQuadColor centre, outside, outline;
    } cases[] = {
        {true, false, kWhite, grey, kWhite},
        {true, true, kBlack, grey, kBlack},
        {false, false, grey, kWhite, grey},
        {false, true, grey, kBlack, kBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "inside " << c.inside << " invert " << c.invert);
        TDibGraphic display;
        display.NewImage(20, 20, pxRgb24, nullptr, 96, 96);
        display.Fill(grey);
        ErasePolygonOn(display, corners, c.inside, c.invert);
        EXPECT_EQ(display.GetPixel(10, 10), c.centre);
        // Two corners of the display, both outside the square.
        EXPECT_EQ(display.GetPixel(2, 2), c.outside);
        EXPECT_EQ(display.GetPixel(19, 19), c.outside);
        EXPECT_EQ(display.GetPixel(5, 10), c.outline);
        // The brush is white again after every erase, the inverted ones included.
        EXPECT_EQ(display.Canvas().BrushColor, kWhite);
    }
}

}  // namespace
}  // namespace lumi

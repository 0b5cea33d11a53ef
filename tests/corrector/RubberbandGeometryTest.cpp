// The rubber band's arithmetic: hit test of the grab handles, handle tables, band moves, the band and
// the regions in image pixels, the rescale at a zoom change.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "corrector/view/BandGeometry.h"

namespace lumi {
namespace {

using test::MessageOf;

TEST(BandGeometryTest, HitTestFindsTheHandleByTheFirstRuleThatHolds) {
    const TBand band{100, 100, 200, 160};
    const struct {
        TPoint p;
        int handle;
    } cases[] = {
        {{200, 160}, ghBottomRight}, {{203, 163}, ghBottomRight}, {{204, 160}, ghNone},
        {{100, 100}, ghTopLeft},     {{97, 97}, ghTopLeft},       {{96, 100}, ghNone},
        {{200, 100}, ghTopRight},    {{100, 160}, ghBottomLeft},
        {{150, 100}, ghTop},         {{150, 103}, ghTop},         {{150, 104}, ghInside},
        {{150, 160}, ghBottom},      {{150, 163}, ghBottom},      {{150, 164}, ghNone},
        {{100, 130}, ghLeft},        {{103, 130}, ghLeft},        {{104, 130}, ghInside},
        {{200, 130}, ghRight},       {{197, 130}, ghRight},       {{196, 130}, ghNone},
        // The inside rule reaches 4 pixels above and below the band.
        {{150, 96}, ghInside},       {{150, 95}, ghNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
        EXPECT_EQ(BandHitTest(band, c.p), c.handle);
    }
    // On a tiny band the bottom-right corner wins over the top-left.
    EXPECT_EQ(BandHitTest(TBand{10, 10, 12, 12}, {11, 11}), ghBottomRight);
}

TEST(BandGeometryTest, HandleTablesAndGrabbing) {
    const struct {
        int handle;
        TBandMovement movement;
        Qt::CursorShape cursor;
        TBand grabbed;  // of the band (10, 20, 30, 40)
    } cases[] = {
        {0, bmCorner, Qt::SizeFDiagCursor, {30, 40, 10, 20}},  {1, bmVertical, Qt::SizeVerCursor, {10, 40, 30, 20}},
        {2, bmCorner, Qt::SizeBDiagCursor, {10, 40, 30, 20}},  {3, bmHorizontal, Qt::SizeHorCursor, {10, 20, 30, 40}},
        {4, bmCorner, Qt::SizeFDiagCursor, {10, 20, 30, 40}},  {5, bmVertical, Qt::SizeVerCursor, {10, 20, 30, 40}},
        {6, bmCorner, Qt::SizeBDiagCursor, {30, 20, 10, 40}},  {7, bmHorizontal, Qt::SizeHorCursor, {30, 20, 10, 40}},
        {8, bmMove, Qt::OpenHandCursor, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(GrabHandleToBandMovement(c.handle), c.movement);
        EXPECT_EQ(GrabHandleToCursor(c.handle), c.cursor);
        EXPECT_EQ(GrabBand(TBand{10, 20, 30, 40}, static_cast<TGrabHandle>(c.handle)), c.grabbed);
    }
    EXPECT_EQ(GrabHandleToCursor(9), Qt::SplitVCursor);
    EXPECT_EQ(GrabHandleToCursor(12), Qt::SplitHCursor);
    EXPECT_EQ(GrabHandleToCursor(15), Qt::SizeBDiagCursor);
    EXPECT_EQ(GrabHandleToCursor(18), Qt::ArrowCursor);
    EXPECT_EQ(MessageOf([] { GrabHandleToCursor(19); }), "Invalid GrabHandle, GrabHandleToCursor");
    EXPECT_EQ(MessageOf([] { GrabHandleToBandMovement(9); }), "Invalid GrabHandle, GrabHandleToBandMovement");
}

TEST(BandGeometryTest, MovesStayOnTheDisplay) {
    const TSize display{100, 100};
    const TBand band{10, 10, 50, 50};
    EXPECT_EQ(MoveBandWithin(band, 49, 0, display), (TBand{59, 10, 99, 50}));
    EXPECT_EQ(MoveBandWithin(band, 50, 0, display), band);  // would leave: stays
    EXPECT_EQ(MoveBandWithin(band, -11, 0, display), band);
    EXPECT_EQ(MoveBandWithin(band, -10, -10, display), (TBand{0, 0, 40, 40}));
    EXPECT_EQ(ClampToDisplay({-3, 140}, display), (TPoint{0, 99}));
    EXPECT_EQ(BandRect(TBand{100, 80, 40, 20}), (TRect{40, 20, 100, 80}));
}

TEST(BandGeometryTest, BandAndRegionsInImagePixels) {
    const TSize page{2400, 3200}, display{600, 800};
    // Right and bottom exclusive, the band's last display column and row included: the whole display is
    // the whole page.
    EXPECT_EQ(BandImageRect(TBand{0, 0, 599, 799}, page, display), (TRect{0, 0, 2400, 3200}));
    EXPECT_EQ(BandImageRect(TBand{100, 200, 10, 20}, page, display), (TRect{40, 80, 404, 804}));
    EXPECT_EQ(BandImageRect(TBand{0, 0, 598, 798}, page, display), (TRect{0, 0, 2396, 3196}));
    EXPECT_EQ(BandImageRect(TBand{5, 5, 5, 5}, {300, 200}, {300, 200}), (TRect{5, 5, 6, 6}));  // one pixel at 100 %
    EXPECT_EQ(BandImageRect(TBand{0, 0, 399, 299}, {300, 200}, {300, 200}), (TRect{0, 0, 300, 200}));  // cut to the page
    // Regions round each edge to the nearest: 25 %, and a ratio that is not whole.
    EXPECT_EQ(DisplayRectToImage({10, 10, 50, 50}, page, display), (TRect{40, 40, 200, 200}));
    EXPECT_EQ(DisplayRectToImage({1, 1, 2, 2}, {1000, 1000}, {333, 600}), (TRect{3, 2, 6, 3}));
    EXPECT_EQ(DisplayRectToImage({1, 1, 2, 2}, {1000, 1000}, {0, 0}), (TRect{0, 0, 0, 0}));
    // Single points round halves to even.
    EXPECT_EQ(ImagePointOf({1, 3}, {250, 250}, {100, 100}), (TPoint{2, 8}));
}

TEST(BandGeometryTest, RescaleAndPasteSize) {
    EXPECT_DOUBLE_EQ(RescaleFactor(500, 1000), 0.5);
    EXPECT_DOUBLE_EQ(RescaleFactor(500, 0), 0.0);
    EXPECT_EQ(ScaleRect({10, 11, 99, 101}, 0.5, 0.5), (TRect{5, 5, 49, 50}));
    EXPECT_EQ(ScaleRect({10, 11, 99, 101}, 0.0, 2.0), (TRect{0, 22, 0, 202}));
    EXPECT_EQ(PastedSideOnDisplay(300, 508, 2480), 61);
    EXPECT_EQ(PastedSideOnDisplay(300, 0, 0), 0);  // an empty page: no 0 / 0
}

}  // namespace
}  // namespace lumi

/*
 * Pure rubber-band helpers with no state: handle codes to cursors and movements, hit tests against
 * corners, edges and interior, corner swaps so the grabbed side follows the pointer, moves kept on
 * the display, and display-to-image conversions.
 */
#include "corrector/view/BandGeometry.h"

#include "corrector/view/ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace lumi {

namespace {

// The 4-pixel tolerance of every hit test: differences -3 .. 3 count as close.
bool Close(int a, int b) { return std::abs(a - b) < 4; }

}  // namespace

TBand NormalizedBand(const TBand& band) {
    return TBand{std::min(band.X1, band.X2), std::min(band.Y1, band.Y2), std::max(band.X1, band.X2),
                 std::max(band.Y1, band.Y2)};
}

TRect BandRect(const TBand& band) {
    const TBand n = NormalizedBand(band);
    return TRect{n.X1, n.Y1, n.X2, n.Y2};
}

TBand OffsetBand(const TBand& band, int dx, int dy) {
    return TBand{band.X1 + dx, band.Y1 + dy, band.X2 + dx, band.Y2 + dy};
}

Qt::CursorShape GrabHandleToCursor(int handle) {
    switch (handle) {
        // The outline codes share the band's cursors: 13 and 16 like 0 and 4, 14 and 15 like 2 and
        // 6.
        case 0: case 4: case 13: case 16: return Qt::SizeFDiagCursor;
        case 2: case 6: case 14: case 15: return Qt::SizeBDiagCursor;
        case 1: case 5: return Qt::SizeVerCursor;
        case 3: case 7: return Qt::SizeHorCursor;
        case 8: return Qt::OpenHandCursor;
        case 9: case 10: return Qt::SplitVCursor;
        case 11: case 12: return Qt::SplitHCursor;
        case 17: case 18: return Qt::ArrowCursor;
        default: throw std::runtime_error("Invalid GrabHandle, GrabHandleToCursor");
    }
}

TBandMovement GrabHandleToBandMovement(int handle) {
    switch (handle) {
        case 0: case 2: case 4: case 6: return bmCorner;
        case 1: case 5: return bmVertical;
        case 3: case 7: return bmHorizontal;
        case 8: return bmMove;
        default: throw std::runtime_error("Invalid GrabHandle, GrabHandleToBandMovement");
    }
}

TGrabHandle BandHitTest(const TBand& b, TPoint p) {
    const int x = p.X, y = p.Y;
    // Corners come before edges, bottom-right first, so on a tiny band where several handles are
    // close, the moving corner wins: band (10,10,12,12), point (11,11) gives ghBottomRight.
    if (Close(x, b.X2) && Close(y, b.Y2)) return ghBottomRight;
    if (Close(x, b.X1) && Close(y, b.Y1)) return ghTopLeft;
    if (Close(x, b.X2) && Close(y, b.Y1)) return ghTopRight;
    if (Close(x, b.X1) && Close(y, b.Y2)) return ghBottomLeft;
    if (Close(y, b.Y1) && b.X1 <= x && x <= b.X2) return ghTop;
    if (Close(y, b.Y2) && b.X1 <= x && x <= b.X2) return ghBottom;
    if (Close(x, b.X1) && b.Y1 <= y && y <= b.Y2) return ghLeft;
    if (Close(x, b.X2) && b.Y1 <= y && y <= b.Y2) return ghRight;
    // Inside keeps 4 pixels from the left and right edges but reaches 4 past top and bottom; a
    // band at most 8 pixels wide has no inside.
    if (b.X1 + 4 <= x && x < b.X2 - 4 && b.Y1 - 4 <= y && y < b.Y2 + 4) return ghInside;
    return ghNone;
}

TBand GrabBand(const TBand& band, TGrabHandle handle) {
    TBand b = band;
    // After the swap the grabbed side is X2/Y2: ghTop on (0,0,10,10) gives (0,10,10,0).
    if (handle == ghTopLeft || handle == ghTop || handle == ghTopRight) std::swap(b.Y1, b.Y2);
    if (handle == ghTopLeft || handle == ghBottomLeft || handle == ghLeft) std::swap(b.X1, b.X2);
    return b;
}

TPoint ClampToDisplay(TPoint p, TSize display) {
    // The max keeps the upper bound valid on an empty display, where every point clamps to 0.
    return TPoint{std::clamp(p.X, 0, std::max(display.Width - 1, 0)),
                  std::clamp(p.Y, 0, std::max(display.Height - 1, 0))};
}

TBand MoveBandWithin(const TBand& band, int dx, int dy, TSize display) {
    // All or nothing: a step pushing any edge off the display leaves the band in place, so its
    // size never changes at the border.
    if (band.X1 + dx < 0 || band.Y1 + dy < 0 || band.X2 + dx >= display.Width || band.Y2 + dy >= display.Height)
        return band;
    const TBand moved = OffsetBand(band, dx, dy);
    const TPoint a = ClampToDisplay({moved.X1, moved.Y1}, display);
    const TPoint b = ClampToDisplay({moved.X2, moved.Y2}, display);
    return TBand{a.X, a.Y, b.X, b.Y};
}

TRect DisplayRectToImage(const TRect& r, TSize image, TSize display) {
    const TViewScale s{image.Width, image.Height, display.Width, display.Height};
    return TRect{DisplayToImageX(s, r.Left), DisplayToImageY(s, r.Top), DisplayToImageX(s, r.Right),
                 DisplayToImageY(s, r.Bottom)};
}

TRect BandImageRect(const TBand& band, TSize image, TSize display) {
    const TRect r = BandRect(band);
    // The band's last column and row belong to it: its right and bottom edges are those of the display
    // pixels after them, so that a band over the whole display gives the whole page.
    const TRect edges = DisplayRectToImage(TRect{r.Left, r.Top, r.Right + 1, r.Bottom + 1}, image, display);
    // E.g. W = 1000, DW = 500: display columns 0 .. 499 become image edges 0 and 1000.
    return IntersectRect(edges, TRect{0, 0, image.Width, image.Height});
}

TPoint ImagePointOf(TPoint p, TSize image, TSize display) {
    if (display.Width <= 0 || display.Height <= 0) return TPoint{};
    // Halves go to even under the default rounding mode: x = 3 with W = 1000, DW = 2000 gives 1.5,
    // rounded to 2.
    return TPoint{static_cast<int>(std::nearbyint(static_cast<double>(p.X) * image.Width / display.Width)),
                  static_cast<int>(std::nearbyint(static_cast<double>(p.Y) * image.Height / display.Height))};
}

double RescaleFactor(int now, int saved) { return saved < 1 ? 0.0 : static_cast<double>(now) / saved; }

TRect ScaleRect(const TRect& r, double fx, double fy) {
    auto t = [](int v, double f) { return static_cast<int>(std::trunc(v * f)); };
    return TRect{t(r.Left, fx), t(r.Top, fy), t(r.Right, fx), t(r.Bottom, fy)};
}

int PastedSideOnDisplay(int size, int displaySide, int imageSide) {
    if (imageSide <= 0) return 0;
    // E.g. a 300-pixel paste on a 2000-pixel page shown 1000 pixels wide covers 150 display
    // pixels.
    return static_cast<int>(std::nearbyint(static_cast<double>(size) * displaySide / imageSide));
}

}  // namespace lumi

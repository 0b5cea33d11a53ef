/*
 * Converts positions and lengths between image pixels and zoomed display pixels, turns millimetre
 * outline margins into pixel rectangles and back, and hit-tests a displayed outline rectangle for
 * its corners and edges. A TViewScale carries the image and display sizes, and each conversion
 * uses the ratio of one axis. An outline drag runs from OutlineHitTest, through OutlineHandleEdges
 * to an edge mask, into DragOutlineMargins, which rewrites only the marked margins from the
 * pointer position.
 */
#include "corrector/view/ViewGeometry.h"

#include <algorithm>

namespace lumi {
namespace {

// Rounds to the nearest pixel. Example: image 1000, display 300 and v 100 give 333.33 + 0.5, which
// becomes 333. A zero display size gives 0.
int ToImage(int v, int image, int display) {
    if (display <= 0) return 0;
    const double ratio = static_cast<double>(image) / display;
    return static_cast<int>(v * ratio + 0.5);
}

// Truncates instead. Example: image 1000, display 300 and v 333 give 99.9, which becomes 99, so a
// round trip can lose a pixel.
int ToDisplay(int v, int image, int display) {
    if (image <= 0) return 0;
    const double ratio = static_cast<double>(display) / image;
    return static_cast<int>(v * ratio);
}

// True within 2 pixels either way, a 5-pixel catch zone.
bool Near(int a, int b) { return b - 2 <= a && a <= b + 2; }

// Trunc(PPM x mm / 1000 + 0.5) with a 64-bit product.
int MmToPixels(int mm, int ppm) {
    // Example: 3780 pixels per metre and 10 mm give 37.8 + 0.5, which becomes 38.
    return static_cast<int>(static_cast<double>(static_cast<long long>(ppm) * mm) / 1000.0 + 0.5);
}

// Trunc(D x 1000 x F / PPM + 0.5).
int DisplayDistanceToMm(int d, double f, int ppm) {
    return static_cast<int>(static_cast<double>(static_cast<long long>(d) * 1000) * f / ppm + 0.5);
}

}  // namespace

int DisplayToImageX(const TViewScale& s, int x) { return ToImage(x, s.ImageWidth, s.DisplayWidth); }
int DisplayToImageY(const TViewScale& s, int y) { return ToImage(y, s.ImageHeight, s.DisplayHeight); }
int ImageToDisplayX(const TViewScale& s, int x) { return ToDisplay(x, s.ImageWidth, s.DisplayWidth); }
int ImageToDisplayY(const TViewScale& s, int y) { return ToDisplay(y, s.ImageHeight, s.DisplayHeight); }

TRect ImageToDisplayRect(const TViewScale& s, const TRect& r) {
    return TRect{ImageToDisplayX(s, r.Left), ImageToDisplayY(s, r.Top), ImageToDisplayX(s, r.Right),
                 ImageToDisplayY(s, r.Bottom)};
}

std::vector<int> GridLinePositions(int length, int count) {
    std::vector<int> lines;
    if (count <= 0) return lines;
    // Example: length 100 and count 3 give step 25 and lines at 25, 50 and 75. Integer division
    // leaves any remainder after the last line.
    const int step = static_cast<int>(static_cast<long long>(length) / (static_cast<long long>(count) + 1));
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) lines.push_back(static_cast<int>(static_cast<long long>(step) * i));
    return lines;
}

TRect MarginsInPixels(const TRect& mm, int xPelsPerMeter, int yPelsPerMeter) {
    return TRect{MmToPixels(mm.Left, xPelsPerMeter), MmToPixels(mm.Top, yPelsPerMeter),
                 MmToPixels(mm.Right, xPelsPerMeter), MmToPixels(mm.Bottom, yPelsPerMeter)};
}

TRect OutlineDisplayRect(const TViewScale& s, const TRect& outlineMm, int xPelsPerMeter, int yPelsPerMeter) {
    const TRect m = MarginsInPixels(outlineMm, xPelsPerMeter, yPelsPerMeter);
    // Margins are measured inward from each image edge, so the right and bottom edges become the
    // image size minus the margin.
    return ImageToDisplayRect(s, TRect{m.Left, m.Top, s.ImageWidth - m.Right, s.ImageHeight - m.Bottom});
}

TOutlineHandle OutlineHitTest(const TRect& r, TPoint p) {
    // Corners are tested before edges, so a point near both counts as a corner. An edge also needs
    // the point within the rectangle's span along it.
    if (Near(p.Y, r.Top) && Near(p.X, r.Left)) return ohTopLeft;
    if (Near(p.Y, r.Top) && Near(p.X, r.Right)) return ohTopRight;
    if (Near(p.Y, r.Bottom) && Near(p.X, r.Left)) return ohBottomLeft;
    if (Near(p.Y, r.Bottom) && Near(p.X, r.Right)) return ohBottomRight;
    const bool withinY = r.Top <= p.Y && p.Y <= r.Bottom;
    const bool withinX = r.Left <= p.X && p.X <= r.Right;
    if (withinY && Near(p.X, r.Left)) return ohLeftEdge;
    if (withinY && Near(p.X, r.Right)) return ohRightEdge;
    if (withinX && Near(p.Y, r.Top)) return ohTopEdge;
    if (withinX && Near(p.Y, r.Bottom)) return ohBottomEdge;
    return ohNone;
}

unsigned OutlineHandleEdges(TOutlineHandle handle) {
    switch (handle) {
        case ohTopLeft: return oeLeft | oeTop;
        case ohTopRight: return oeTop | oeRight;
        case ohBottomLeft: return oeLeft | oeBottom;
        case ohBottomRight: return oeRight | oeBottom;
        case ohLeftEdge: return oeLeft;
        case ohRightEdge: return oeRight;
        case ohTopEdge: return oeTop;
        case ohBottomEdge: return oeBottom;
        case ohNone: break;
    }
    return 0;
}

TRect DragOutlineMargins(const TOutlineDrag& drag, const TRect& outlineMm, int x, int y, unsigned edges) {
    TRect mm = outlineMm;
    const TViewScale& s = drag.Scale;
    // A zero display size leaves every margin unchanged, and an axis with no resolution keeps its
    // two margins.
    if (s.DisplayWidth <= 0 || s.DisplayHeight <= 0) return mm;
    const double fx = static_cast<double>(s.ImageWidth) / s.DisplayWidth;
    const double fy = static_cast<double>(s.ImageHeight) / s.DisplayHeight;
    const auto atLeastOne = [](int d) { return std::max(d, 1); };
    if ((edges & oeTop) && drag.YPelsPerMeter > 0)
        mm.Top = DisplayDistanceToMm(atLeastOne(y + drag.PictureOffset.Y), fy, drag.YPelsPerMeter);
    if ((edges & oeBottom) && drag.YPelsPerMeter > 0)
        mm.Bottom = DisplayDistanceToMm(atLeastOne(s.DisplayHeight - y + drag.PictureOffset.Y), fy,
                                        drag.YPelsPerMeter);
    if ((edges & oeLeft) && drag.XPelsPerMeter > 0)
        mm.Left = DisplayDistanceToMm(atLeastOne(x + drag.PictureOffset.X), fx, drag.XPelsPerMeter);
    if ((edges & oeRight) && drag.XPelsPerMeter > 0)
        mm.Right = DisplayDistanceToMm(atLeastOne(s.DisplayWidth - x + drag.PictureOffset.X), fx,
                                       drag.XPelsPerMeter);
    return mm;
}

TPoint ClampPressPoint(TPoint p, int displayWidth, int displayHeight) {
    // An empty display clamps to 0; the max keeps the high bound from falling below the low one,
    // which std::clamp requires.
    return TPoint{std::clamp(p.X, 0, std::max(0, displayWidth - 1)), std::clamp(p.Y, 0, std::max(0, displayHeight - 1))};
}

}  // namespace lumi

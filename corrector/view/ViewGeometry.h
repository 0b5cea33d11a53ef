#pragma once
// Coordinate conversions and the geometry of the overlays of a document view, as plain functions.
//
// Coordinate systems: image pixels (0 <= x < W of the page); display coordinates (pixels of the display
// copy, DW x DH, also the picture's own mouse coordinates); content coordinates (display coordinates plus
// the picture's offset when the view centres it); window coordinates (the viewport: content less the
// scroll positions).

#include <cstdint>
#include <vector>

#include "image/Geometry.h"

namespace lumi {

// The page and its display copy, for the conversions.
struct TViewScale {
    int ImageWidth = 0;
    int ImageHeight = 0;
    int DisplayWidth = 0;
    int DisplayHeight = 0;
};

// Display -> image: Trunc(x x (W / DW) + 0.5), the ratio computed first in floating point; 0 for an
// empty display.
int DisplayToImageX(const TViewScale& s, int x);
int DisplayToImageY(const TViewScale& s, int y);
// Image -> display: Trunc(x x (DW / W)); 0 for an empty page.
int ImageToDisplayX(const TViewScale& s, int x);
int ImageToDisplayY(const TViewScale& s, int y);
// A rectangle of image pixels in display coordinates, each edge converted as above (fixed areas).
TRect ImageToDisplayRect(const TViewScale& s, const TRect& r);

// Grid line positions along a display side of Length pixels for Count lines: Step x i for i = 1..Count,
// Step = Trunc(Length / (Count + 1)). A count of 0 or less gives no lines.
std::vector<int> GridLinePositions(int length, int count);

// Page margins in millimetres (Left, Top, Right, Bottom, each from its own edge) as image pixels:
// Trunc(PPM x mm / 1000 + 0.5) with the matching axis's pixels per metre.
TRect MarginsInPixels(const TRect& outlineMm, int xPelsPerMeter, int yPelsPerMeter);
// The outline in display coordinates (the view's OutlineRect): (left, top, W - right, H - bottom) of the
// margins in pixels, each converted image -> display.
TRect OutlineDisplayRect(const TViewScale& s, const TRect& outlineMm, int xPelsPerMeter, int yPelsPerMeter);

// Grab-handle codes of the outline (the rubber band's codes 9 .. 16 and 18).
enum TOutlineHandle : std::uint8_t {
    ohTopEdge = 9,
    ohBottomEdge = 10,
    ohLeftEdge = 11,
    ohRightEdge = 12,
    ohTopLeft = 13,
    ohTopRight = 14,
    ohBottomLeft = 15,
    ohBottomRight = 16,
    ohNone = 18,
};
// Edge flags of an outline drag.
enum TOutlineEdge : unsigned { oeLeft = 1, oeTop = 2, oeRight = 4, oeBottom = 8 };

// The outline handle under P (content coordinates) for the outline rectangle R; the first rule wins:
// corners (within 2 pixels on both axes) top-left, top-right, bottom-left, bottom-right, then the left,
// right, top and bottom edges (within 2 pixels across, within the rectangle along), else ohNone.
TOutlineHandle OutlineHitTest(const TRect& outlineRect, TPoint p);
// The edge flags an outline handle moves on release: 13 -> 3, 14 -> 6, 15 -> 9, 16 -> 12, 11 -> 1,
// 12 -> 4, 9 -> 2, 10 -> 8; 0 for anything else.
unsigned OutlineHandleEdges(TOutlineHandle handle);

// What an outline drag needs to know of the view.
struct TOutlineDrag {
    TViewScale Scale;            // W x H of the page; the display size is the picture's
    TPoint PictureOffset;        // picture Left + horizontal scroll position, Top + vertical scroll position
    int XPelsPerMeter = 0;
    int YPelsPerMeter = 0;
};
// The margins after releasing an outline drag at (X, Y) (picture coordinates) with Edges: the distance of
// the release point from its page edge in display pixels (at least 1), times W / DW (or H / DH), in
// millimetres Trunc(d x 1000 x f / PPM + 0.5). A margin whose axis has 0 pixels per metre, or that the
// edges do not name, keeps its old value.
TRect DragOutlineMargins(const TOutlineDrag& drag, const TRect& outlineMm, int x, int y, unsigned edges);

// A press point limited to the picture's last column and row: 0 <= X <= DW - 1, 0 <= Y <= DH - 1, so that a
// band pressed right of or below the picture starts on it.
TPoint ClampPressPoint(TPoint p, int displayWidth, int displayHeight);

}  // namespace lumi

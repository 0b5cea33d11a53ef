#pragma once
// The click polygon as plain functions: the crossing rules that keep the clicked outline simple, the
// closing square and the cancel box around the first corner, what a click on an open polygon does, the
// corners in image pixels, and the erase of the display copy inside or outside the polygon.
//
// Corners are full integers and every product of the crossing test is 64-bit, so no coordinate a display
// can have overflows.

#include <cstdint>
#include <span>
#include <vector>

#include "image/DibGraphic.h"
#include "image/Geometry.h"

namespace lumi {

// True when the segments P1P2 and P3P4 cross: D = (x2 - x1)(y4 - y3) - (y2 - y1)(x4 - x3); D = 0
// (parallel or collinear, overlapping or not) never crosses; otherwise both line parameters ua and ub in
// [0, 1], end points included (touching counts).
bool SegmentsCross(TPoint p1, TPoint p2, TPoint p3, TPoint p4);
// The new edge from the last corner to Q against every edge but the last (only with more than 2 corners).
bool NewEdgeCrosses(std::span<const TPoint> corners, TPoint q);
// The closing edge (first corner to last) against every edge but the first and the last (only with more
// than 3 corners); a triangle always closes.
bool ClosingEdgeCrosses(std::span<const TPoint> corners);

// The boxes around the first corner at (X0, Y0) in window coordinates; right and bottom exclusive.
TRect ClosingSquare(TPoint first);  // (x0 - 6, y0 - 6, x0 + 6, y0 + 6)
TRect CancelBox(TPoint first);      // (x0 - 6, y0 + 9, x0 + 6, y0 + 22)
// Left <= x < Right and Top <= y < Bottom.
bool InBox(const TRect& box, TPoint p);

enum class TPolygonClick {
    Close,   // in the closing square with at least 3 corners and a closing edge that crosses nothing
    Cancel,  // in the closing square otherwise, or in the cancel box
    Add,     // Q becomes the next corner
    Refuse,  // the new edge to Q would cross an earlier edge: the click is ignored
};
// What a click does on an open polygon (at least one corner). C is the click in window coordinates, First
// the first corner in window coordinates, Q the click in display coordinates limited to the display.
TPolygonClick ClassifyPolygonClick(std::span<const TPoint> corners, TPoint c, TPoint first, TPoint q);

// The corners in image pixels: Trunc(x x (W / PW) + 0.5), Trunc(y x (H / PH) + 0.5) with W x H the page
// and PW x PH the picture (the display copy); empty for an empty picture.
std::vector<TPoint> PolygonToImage(std::span<const TPoint> corners, TSize image, TSize picture);

// Erases the display copy (display coordinates) inside or outside the polygon. Inside: filled and outlined
// white, black when Invert. Outside: everything outside becomes white (black when Invert); the inside and,
// on a normal display, the outline stay, while an inverted display also blackens the outline.
void ErasePolygonOn(TDibGraphic& display, std::span<const TPoint> corners, bool inside, bool invert);

}  // namespace lumi

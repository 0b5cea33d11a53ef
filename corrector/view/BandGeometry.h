#pragma once
// The arithmetic of the rubber band as plain functions: grab handles and their hit test, band movements,
// conversions of the band and the kept regions to image pixels, and the rescale at a zoom change.
//
// A band names its corners (X1, Y1) (the anchor) and (X2, Y2) (the corner that follows the pointer), both
// included: X2 is the band's last column. Display sizes are those of the view's display copy (DW x DH),
// image sizes those of the page (W x H).

#include <cstdint>
#include <stdexcept>

#include <Qt>

#include "image/Errors.h"
#include "image/Geometry.h"

namespace lumi {

// The rubber band's errors ("A region is not selected", "Graphic not assigned!").
class ERubberbandError : public EVadodovaError {
public:
    using EVadodovaError::EVadodovaError;
};

// Grab-handle codes: 0 .. 7 the corners and edges clockwise from the top-left, 8 inside the band,
// 9 .. 16 the margin outline's edges and corners (the view's TOutlineHandle), 17 an open polygon, 18 none.
using TGrabHandle = std::uint8_t;
inline constexpr TGrabHandle ghTopLeft = 0;
inline constexpr TGrabHandle ghTop = 1;
inline constexpr TGrabHandle ghTopRight = 2;
inline constexpr TGrabHandle ghRight = 3;
inline constexpr TGrabHandle ghBottomRight = 4;
inline constexpr TGrabHandle ghBottom = 5;
inline constexpr TGrabHandle ghBottomLeft = 6;
inline constexpr TGrabHandle ghLeft = 7;
inline constexpr TGrabHandle ghInside = 8;
inline constexpr TGrabHandle ghPolygon = 17;
inline constexpr TGrabHandle ghNone = 18;
// True for the outline's codes 9 .. 16.
constexpr bool IsOutlineHandle(int handle) { return handle >= 9 && handle <= 16; }

enum TBandMovement : std::uint8_t {
    bmCorner = 0,      // both coordinates of (X2, Y2) follow the pointer
    bmVertical = 1,    // X2 held, only Y2 follows
    bmHorizontal = 2,  // Y2 held, only X2 follows
    bmMove = 3,        // the whole band moves
};

struct TBand {
    int X1 = 0;
    int Y1 = 0;
    int X2 = 0;
    int Y2 = 0;
    friend bool operator==(const TBand&, const TBand&) = default;
};

// X1 <= X2 and Y1 <= Y2, the corners swapped where needed.
TBand NormalizedBand(const TBand& band);
// The band as a rectangle (Left, Top, Right, Bottom) = normalised (X1, Y1, X2, Y2): Right and Bottom are
// the band's last column and row, not exclusive.
TRect BandRect(const TBand& band);
TBand OffsetBand(const TBand& band, int dx, int dy);

// The cursor over a handle; std::runtime_error "Invalid GrabHandle, GrabHandleToCursor" for a code above 18.
Qt::CursorShape GrabHandleToCursor(int handle);
// The movement a band handle starts (0 .. 8); std::runtime_error "Invalid GrabHandle,
// GrabHandleToBandMovement" for any other code.
TBandMovement GrabHandleToBandMovement(int handle);

// The handle of a visible band under (X, Y); band and point in window coordinates. close(a, b) is
// |a - b| < 4; the first rule wins: bottom-right, top-left, top-right, bottom-left corners (close on both
// axes), then the top, bottom, left and right edges (close across, within the band along, ends included),
// then inside (X1 + 4, Y1 - 4, X2 - 4, Y2 + 4) (left and top inclusive) for 8; otherwise ghNone.
TGrabHandle BandHitTest(const TBand& band, TPoint p);
// The band with its corners swapped so that the grabbed corner or edge is the one that moves: handle 0
// swaps both axes, 1 and 2 the rows, 6 and 7 the columns, every other handle nothing.
TBand GrabBand(const TBand& band, TGrabHandle handle);

// P limited to 0 .. DW - 1 and 0 .. DH - 1.
TPoint ClampToDisplay(TPoint p, TSize display);
// One step of a band move by (dx, dy): moved only when the whole band stays on the display, else unchanged.
TBand MoveBandWithin(const TBand& band, int dx, int dy, TSize display);

// Display -> image: Trunc(v x (W / DW) + 0.5) per edge, the ratio first in floating point; 0 on an empty
// display. Used for the kept regions.
TRect DisplayRectToImage(const TRect& r, TSize image, TSize display);
// The band (normalised, display coordinates) in image pixels, right and bottom exclusive: the image
// pixels under the band's display pixels, its last column and row included. Each edge as
// DisplayRectToImage, Right from R + 1 and Bottom from B + 1, so that a band reaching the display's last
// column or row reaches W or H; cut to the page (a floating paste's band may run past it). The one
// rectangle that crop, copy, paste and the erase commands take.
TRect BandImageRect(const TBand& band, TSize image, TSize display);
// A display point in image pixels rounded to the nearest, halves to even: Round(x x W / DW).
TPoint ImagePointOf(TPoint p, TSize image, TSize display);

// The factor of a rescale from Saved to Now pixels: Now / Saved, 0 when Saved is below 1.
double RescaleFactor(int now, int saved);
// Each coordinate Trunc(v x f) (x with fx, y with fy).
TRect ScaleRect(const TRect& r, double fx, double fy);

// Round(Size x Display / Image) for a paste of Size pixels; 0 for an empty page.
int PastedSideOnDisplay(int size, int displaySide, int imageSide);

}  // namespace lumi

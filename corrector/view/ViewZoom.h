#pragma once
// The zoom arithmetic of a document view: the percent each zoom mode gives for a client area and a page,
// and the size of the display copy at a percent. Every coordinate of the view parts follows from these.

#include <cstdint>

#include "image/Geometry.h"

namespace lumi {

enum TZoomMode : std::uint8_t {
    zmOriginalSize = 0,
    zmFullPage = 1,
    zmFitWidth = 2,
    zmFitHeight = 3,
    zmPercent = 4,
    zmFitToPage = 5,
};

// What the zoom depends on besides the mode.
struct TZoomInput {
    int ClientWidth = 0;   // the view's client area (for zmFullPage and zmFitToPage: with both bars hidden)
    int ClientHeight = 0;
    int ImageWidth = 0;    // the page, not empty
    int ImageHeight = 0;
    bool VertScrollBarVisible = false;
    bool HorzScrollBarVisible = false;
    int ScrollBarExtent = 0;  // the system's width of a vertical (height of a horizontal) scroll bar
    float CurrentPercent = 100;
};

// The smallest percent a view takes: a zero-size or very narrow client would otherwise give 0 or a
// negative zoom (and a division by zero in every distance conversion).
inline constexpr float kMinZoomPercent = 0.01f;
// The largest display copy in pixels (about 400 MB as true colour); a zoom that asks for more is lowered
// until the display copy fits.
inline constexpr long long kMaxDisplayPixels = 1LL << 27;
// The largest side of a display copy.
inline constexpr int kMaxDisplaySide = 1 << 16;

// The percent of a mode: 100 (zmOriginalSize); 100 x min(CW/W, CH/H) (zmFullPage, and zmFitToPage capped
// at 100); 100 x CW/W with the bar's extent taken off CW when the vertical bar is hidden (zmFitWidth);
// likewise for height (zmFitHeight); CurrentPercent (zmPercent). Each ratio is rounded to single
// precision before it is multiplied by 100. The result is at least kMinZoomPercent, and no more than
// keeps the display copy within kMaxDisplayPixels and kMaxDisplaySide.
float ComputeZoomPercent(TZoomMode mode, const TZoomInput& in);

// Trunc(W x 1.0 x (Percent / 100)) x Trunc(H x 1.0 x (Percent / 100)), each at least 1, with Percent / 100
// taken at double precision (never rounded back to single).
TSize DisplaySizeOf(int imageWidth, int imageHeight, float percent);

// A distance dragged on the screen in image pixels: Trunc(D x 100 / Percent).
int DragDistanceToImage(int distance, float percent);

}  // namespace lumi

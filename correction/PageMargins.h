#pragma once
// Page margins and paper size: conversions between millimetres and pixels at the page's own resolution
// (pixels per metre of each axis), cutting a page to a rectangle and putting it on a paper size.

#include "image/DibGraphic.h"
#include "image/Geometry.h"

namespace lumi {

// Trunc(Pixels * 1000 / XPelsPerMeter + 0.5), with the horizontal resolution whatever the direction.
// EVadodovaError when the page has no horizontal resolution.
int PixelsToMm(const TDibGraphic& Graphic, int Pixels);
// X = Trunc(Mm.X * XPelsPerMeter / 1000 + 0.5), Y likewise with YPelsPerMeter; products in 64 bits,
// results limited to the integer range.
TPoint MmToPixels(const TDibGraphic& Graphic, TPoint Mm);
// The area inside the four margins: (LeftPx, TopPx, Width - RightPx, Height - BottomPx).
void MarginsToRect(const TDibGraphic& Graphic, int TopMm, int BottomMm, int LeftMm, int RightMm, TRect& Rect);

// Fills the page outside Rect with the canvas brush (white); a rectangle without area does nothing.
void EraseOutside(TDibGraphic& Graphic, const TRect& Rect);
// Replaces the page by its part inside Rect (clipped to the page); a rectangle without area does nothing.
void CropToRect(TDibGraphic& Graphic, const TRect& Rect);

// Remakes the page at Width x Height (millimetres, or pixels with InPixels) with its format, palette and
// resolution; Stretch scales the old page over the new one, else the old page is centred unscaled on
// white. Backup receives the page as it was. A size of 0 or less, or one the image model cannot hold,
// raises EVadodovaError before anything changes; when the new page cannot be made the page is put back.
void SetPaperSize(TDibGraphic& Graphic, TDibGraphic* Backup, int Width, int Height, bool Stretch, bool InPixels);

// The standard paper sizes in millimetres, in the order of every paper choice (paper kinds 10, 20, 30, 40).
struct TPaperPreset {
    const char* Name;
    int Width;
    int Height;
};
inline constexpr TPaperPreset kPaperPresets[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"B4", 257, 364}, {"B5", 182, 257}};

}  // namespace lumi

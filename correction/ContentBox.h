#pragma once
// The content box of a page (the smallest rectangle holding every row and column with enough dark
// pixels) and the routines that re-place the page's content. Each placement routine copies the page
// into the caller's Backup first and redraws the page from it on white; the page keeps its size,
// format, palette and resolution.

#include <cstdint>

#include "image/DibGraphic.h"
#include "image/Geometry.h"

namespace lumi {

// Placement on one axis.
enum TContentAlign : int {
    caCenter = 0,  // centre the content box
    caNear = 1,    // its left (top) edge at the margin from the left (top) page edge
    caFar = 2,     // its right (bottom) edge at the margin from the right (bottom) page edge
    caNone = 3,    // no move
};

// 8 minus the number of 1 bits of Byte.
int CountZeroBits(std::uint8_t Byte);
// Number of 0 bits among the first PixelCount pixels of a 1-bit row (padding never counts).
int RowBlackCount(int PixelCount, const std::uint8_t* Row);

// Dark pixels per row and per column: luminance Round(0.299 R + 0.587 G + 0.114 B) below Threshold, of
// the pixel's colour (true colour) or of its palette colour (8-bit and 4-bit pages).
int RowDarkCountRGB(const TDibGraphic& Graphic, int Row, int Threshold);
int ColumnDarkCountRGB(const TDibGraphic& Graphic, int Column, int Threshold);
int RowDarkCount8Bit(const TDibGraphic& Graphic, int Row, int Threshold);
int ColumnDarkCount8Bit(const TDibGraphic& Graphic, int Column, int Threshold);
int RowDarkCount4Bit(const TDibGraphic& Graphic, int Row, int Threshold);
int ColumnDarkCount4Bit(const TDibGraphic& Graphic, int Column, int Threshold);

// Content box with Right and Bottom the last qualifying column and row (inclusive). On a 1-bit page (a
// dark pixel is a 0 bit) an edge whose search finds nothing stays 0, so a blank page gives (0, 0, 0, 0);
// on the other formats Right and Bottom then stay at the page's width and height, so a blank page gives
// (0, 0, W, H).
void ContentRectBW(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, TRect& Rect);
void ContentRectRGB(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, int Threshold, TRect& Rect);
void ContentRect8Bit(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, int Threshold, TRect& Rect);
void ContentRect4Bit(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, int Threshold, TRect& Rect);

// The rectangle to hand to FitToMargins as its source: the content box with Right and Bottom one past
// the last content column and row (ContentRectBW rules on 1-bit pages, ContentRectRGB on true colour,
// the whole page on the other formats). False when the page has no content: nothing to fit.
bool FitSourceRect(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, int Threshold, TRect& Rect);

// Moves the page so that its content box is centred, or kept HMargin / VMargin pixels from one side, on
// each axis. A page without content (no qualifying row or column) is left as it is.
void AlignContent(TDibGraphic& Graphic, TDibGraphic* Backup, TContentAlign HAlign, int HMargin,
                  TContentAlign VAlign, int VMargin, int MinRowCount, int MinColCount, int Threshold);
// Keeps only Rect (Right and Bottom exclusive), centred on a white page. A rectangle without area
// leaves the page as it is.
void CenterRect(TDibGraphic& Graphic, TDibGraphic& Backup, const TRect& Rect);
// Moves the page by Pixels: Direction -2 up, -1 left, 1 right, 2 down. Nothing for Pixels <= 0 or any
// other direction.
void ShiftImage(TDibGraphic& Graphic, TDibGraphic* Backup, int Direction, int Pixels);
// Stretches SourceRect of the page onto TargetRect (both with Right and Bottom exclusive) on white, in
// the black-on-white stretch mode. Either rectangle without area leaves the page as it is.
void FitToMargins(TDibGraphic& Graphic, TDibGraphic* Backup, const TRect& SourceRect, const TRect& TargetRect);
// Scales the page about its centre by Percent of its size: Enlarge stretches the central part over the
// page, else the page shrinks into the central part on white. Percent outside 1..99 leaves the page.
void ZoomImage(TDibGraphic& Graphic, TDibGraphic* Backup, int Percent, bool Enlarge);

}  // namespace lumi

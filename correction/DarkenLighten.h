#pragma once
// Darken and lighten: strokes of black-and-white pages grow (DarkenBW) or have their interiors thinned
// (LightenBW); dark pixels of true-colour pages get a lower or higher lightness (DarkenRGB, LightenRGB).
//
// Each routine works on the whole page when Regions is empty, else on every region in list order
// (InsideRegions; a pixel in two overlapping regions is treated twice) or once on the page outside all
// regions (not InsideRegions). A rectangle is worked on its interior only: its outermost rows and
// columns (the page's, or a region's) never change. Regions are clipped to the page. Pages of another
// format than the routine's (1-bit for the BW pair, true colour for the RGB pair) are left unchanged.
// No backup copy is taken.

#include "correction/Regions.h"

namespace lumi {

class TDibGraphic;

// A white pixel whose eight neighbours hold at most Level white pixels turns black. Every test sees
// the page as it was before the call, so pixels turned black do not count for later tests.
void DarkenBW(TDibGraphic& graphic, int level, TRegionList regions, bool insideRegions);
void DarkenBWRect(TDibGraphic& graphic, int level, const TRect& rect);
void DarkenBWOutside(TDibGraphic& graphic, int level, TRegionList regions);

// A black pixel whose eight neighbours are all black turns white, in row order, left to right; pixels
// already turned white count as white for the tests after them, which leaves a thinned pattern in a
// solid area. Level is accepted and not used.
void LightenBW(TDibGraphic& graphic, int level, TRegionList regions, bool insideRegions);
void LightenBWRect(TDibGraphic& graphic, const TRect& rect);
void LightenBWOutside(TDibGraphic& graphic, TRegionList regions);

// Every pixel whose luminance is below Threshold gets its lightness lowered (Darken) or raised
// (Lighten) by Amount hundredths, kept within 0..1; hue and saturation stay. Lighter pixels are never
// touched.
void DarkenRGB(TDibGraphic& graphic, int amount, int threshold, TRegionList regions, bool insideRegions);
void DarkenRGBRect(TDibGraphic& graphic, int amount, int threshold, const TRect& rect);
void DarkenRGBOutside(TDibGraphic& graphic, int amount, int threshold, TRegionList regions);
void LightenRGB(TDibGraphic& graphic, int amount, int threshold, TRegionList regions, bool insideRegions);
void LightenRGBRect(TDibGraphic& graphic, int amount, int threshold, const TRect& rect);
void LightenRGBOutside(TDibGraphic& graphic, int amount, int threshold, TRegionList regions);

}  // namespace lumi

#pragma once
// Despeckle and line extension: the routines built on the dark components of a page (TNoiseData).
// Neither takes a backup copy or shows a busy cursor; an empty image is left unchanged.

#include "correction/Regions.h"

namespace lumi {

class TDibGraphic;

// Erases (fills with the canvas's white brush) the bounding box of every dark component no wider than
// MaxWidth and no higher than MaxHeight: on the whole page when Regions is empty, else only the boxes
// inside at least one region (InsideRegions) or inside none of them (not InsideRegions). Threshold is
// the luminance limit of dark pixels on true-colour pages, whose light pixels all become white.
// Pages of other formats than 1-bit and true colour are left unchanged.
void Despeckle(TDibGraphic& graphic, int maxWidth, int maxHeight, int threshold, TRegionList regions,
               bool insideRegions);

// Finds the largest dark component and repeats the strip of the image that holds it across the whole
// image: the columns of its box over all rows when the image is wider than high, else the rows of its
// box over all columns. The image is left unchanged when it has no dark component or the strip would
// be empty.
void LineExtend(TDibGraphic& graphic, int threshold);

}  // namespace lumi

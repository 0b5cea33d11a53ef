#pragma once
// Page routines of the correction library for straightening: measuring the skew of a page of any
// format and turning a page by an angle on a white background.

#include "image/DibGraphic.h"

namespace lumi {

// The skew of Graphic in degrees (the angle that straightens it when passed to the rotation), measured
// on a black-and-white copy that Work receives and keeps; 0 when Graphic is empty, Work is nullptr, or
// the detection fails. Errors of the copy or of the conversion to black and white pass to the caller.
float MeasureSkew(const TDibGraphic& Graphic, TDibGraphic* Work);

// MeasureSkew for a region of a page, which may hold only a line or two. A region whose first or last
// row crosses dark pixels on more than a twentieth of its width cuts a line of text at that edge, and the
// search would fit the cut edge as well as the line: it measures 0. The few letters that an edge clips
// (dark pixels on less) are left out, the boxes of their dark components made white. A region is
// straightened within 0.2 degree, twice a page's precision: its answer stands only where strips of the
// region side by side pin their slope within that and agree with the search's answer. A region that holds
// one line whole (no white row between its dark rows along the line's slope) is answered by the search's
// highest score within 0.2 degree of the slope of the line's outline, where the strips (nine at least,
// a line of a dozen letters or more) keep their slope within 0.6 degree and agree with it within 0.4.
float MeasureRegionSkew(const TDibGraphic& Graphic, TDibGraphic* Work);

// Turns Graphic in place by Angle degrees (clockwise as displayed for a positive angle) on a white
// background. Backup, when given, first receives a copy of Graphic (its pixel memory, taken over without
// a copy, while Graphic gets new memory). KeepSize keeps the page's width and height, else the page grows
// to hold the whole turned page. An empty Graphic or an Angle of exactly 0 changes nothing, Backup
// included. When the turn fails (an angle that is not finite, no memory) the error passes on with Graphic
// as it was and Backup its copy.
void RotateImage(TDibGraphic& Graphic, TDibGraphic* Backup, bool KeepSize, float Angle);

}  // namespace lumi

#pragma once
// Page routines of the correction library for straightening: measuring the skew of a page of any
// format and turning a page by an angle on a white background.

#include <optional>

#include "correction/DeskewTransform.h"
#include "image/DibGraphic.h"

namespace lumi {

// The skew of Graphic in degrees (the angle that straightens it when passed to the rotation), measured
// on a black-and-white copy that Work receives and keeps; 0 when Graphic is empty, Work is nullptr, or
// the detection fails. Errors of the copy or of the conversion to black and white pass to the caller.
float MeasureSkew(const TDibGraphic& Graphic, TDibGraphic* Work);

// What the skew search reads on a region of a page, which may hold only a line or two, made black and
// white into Work: whether its top or bottom edge cuts through a line of text (dark pixels on more than a
// twentieth of that row), the search's estimate (a cut region searched as a sample whose first and last
// rows go on beyond its edges; on one that is not cut, the few letters that an edge clips are left out
// first, their dark components' boxes made white), and, where the region holds one line whole, the slope
// of the line's outline. Searched is false where Graphic is empty, Work is nullptr or the search could not
// be made; errors of the copy to black and white pass to the caller.
struct TLineOutline {
    double Angle = 0.0;  // the slope, as the angle in degrees that the skew search answers
    int Span = 0;        // pixels from the first stretch of the line's ink to the last
};
struct TRegionReading {
    TSkewEstimate Estimate;
    bool Cut = false;
    std::optional<TLineOutline> Line;
    bool Searched = false;
};
TRegionReading ReadRegionSkew(const TDibGraphic& Graphic, TDibGraphic* Work);

// The answer to a region's reading, held to the region's road. On a cut region of a single line of text,
// strips that fit it doubt the peak by twice their spread, or by as far as their slope lies from it where
// that is more; where none fit it, a rival slope near the peak's leaves it unanswered. A whole line's
// outline that disagrees with the peak doubts it by as much; an outline wide enough to pin the line's slope
// bounds the doubt of a peak that agrees with it, and answers itself where the peak does not. The peak of a word or two (one band that no strips
// fit and no outline pins) is held to a doubt many times the road's. 0 where nothing was searched.
double RegionAnswer(const TRegionReading& reading);

// RegionAnswer(ReadRegionSkew(Graphic, Work)): the skew of a region in degrees, 0 where it is not answered.
float MeasureRegionSkew(const TDibGraphic& Graphic, TDibGraphic* Work);

// Turns Graphic in place by Angle degrees (clockwise as displayed for a positive angle) on a white
// background. Backup, when given, first receives a copy of Graphic (its pixel memory, taken over without
// a copy, while Graphic gets new memory). KeepSize keeps the page's width and height, else the page grows
// to hold the whole turned page. An empty Graphic or an Angle of exactly 0 changes nothing, Backup
// included. When the turn fails (an angle that is not finite, no memory) the error passes on with Graphic
// as it was and Backup its copy.
void RotateImage(TDibGraphic& Graphic, TDibGraphic* Backup, bool KeepSize, float Angle);

}  // namespace lumi

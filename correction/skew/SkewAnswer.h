#pragma once
// Whether the slope search's peak is the answer: judged by the skew it would leave on the page.

#include <cmath>

#include "correction/DeskewTransform.h"
#include "correction/skew/SkewRoad.h"

namespace lumi {

// How near the best a rival peak comes for the strips to doubt the peak (see PeakDoubt): a peak with such a
// rival and no strips to judge it by is in doubt.
inline constexpr double kRivalNear = 0.8;

// The doubt, in degrees, of Estimate's peak on Road: the road's doubt at the
// peak's contrast, or, where a rival peak comes near the best, the distance from the peak to the slope that
// the page's strips fit, the larger.
double PeakDoubt(const TSkewEstimate& estimate, const TSkewRoad& road);

// The answer of a page: the search's peak where turning the page by it leaves the page straighter than it
// came beyond doubt, else 0 (the page left as it came). A page whose skew may be smaller than the peak's
// doubt may be left more crooked by it: the peak is answered only where it lies at least twice its doubt,
// less a third of the tolerance, from level; on a road that reads them, strips that pin the slope may
// lower that doubt (see TSkewRoad::PinnedSpreads). 0 for what does not read as text (see TSkewRoad). On a
// road that weighs the strips, the peak that stands is answered weighed against their slope (see
// TSkewRoad::WeighsStrips).
double SkewAnswer(const TSkewEstimate& estimate, const TSkewRoad& road);

// Whether SkewAnswer of Estimate on Road (with any disagreement) reads the strips' judgement of its peak
// (its Fitted, Spread and Strips): false where the answer is the same whatever the strips say, so that they
// need not be fitted.
bool ReadsStrips(const TSkewEstimate& estimate, const TSkewRoad& road);

// The same, the peak doubted also by Disagreement degrees: how far a second estimate of the slope (a line's
// outline) lies from it; where that second estimate is known to lie within Outline degrees of the slope, the
// peak's own doubt is at most Outline (the doubt stays at least Disagreement).
double SkewAnswer(const TSkewEstimate& estimate, const TSkewRoad& road, double disagreement,
                  double outline = HUGE_VAL);

}  // namespace lumi

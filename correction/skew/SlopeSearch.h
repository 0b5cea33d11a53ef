#pragma once
// The search over a page's slopes for the one that its lines run along.

#include <cmath>
#include <numbers>
#include <span>

#include "correction/DeskewTransform.h"
#include "correction/skew/ColumnCounts.h"
#include "correction/skew/SlopeScore.h"

namespace lumi::skew {

// The slopes searched on a page Width pixels wide up to MaxAngle degrees, and the rows the search
// leaves at the page's top and bottom.
struct TSearchGrid {
    static constexpr int kEighths = 8;    // fine steps in a coarse one
    static constexpr int kFitReach = 3;  // the parabola takes the peak and three steps either side
    static constexpr int kBeyond = 3;    // coarse steps searched past the limit

    TSearchGrid(int width, double maxAngle);

    double Limit, Coarse, Fine, MaxDrop;
    int CoarseSteps, Last;
};

// The peak of the least-squares parabola through values at -N .. N, as an offset within -N .. N; 0
// when the values do not bend down. A wide fit is less swayed by the small steps of a flat peak.
double ParabolaPeak(std::span<const double> v);

// A slope in rows per column as an angle in degrees, signed as DetectAngle answers (lines that fall to the
// right are straightened by a negative turn).
inline double ToAngle(double slope) { return -std::atan(slope) * 180.0 / std::numbers::pi; }

// What the slope search found: the estimate, and the slope of its peak in rows per column (also where the
// estimate's Angle is 0: a slope that drops less than a row across the page).
struct TSearched {
    TSkewEstimate Estimate;
    double Slope = 0.0;
    bool Found = false;  // a peak inside the search's reach, which FitStrips may judge
};

// The search of TDeskewTransform::Estimate on the ink Counts, its peak not yet judged by the strips (the
// estimate's Fitted, Spread and Strips as for a page whose strips tell nothing). The lines it scores per
// row are kept in Rows, or taken from it, where given (see TRowLines).
TSearched SearchSlopes(const TColumnCounts& counts, double maxAngle, bool edgesCut, TRowLines* rows = nullptr);

// The peak that SearchSlopes found on Counts judged by the page's strips: the estimate's Fitted, Spread and
// Strips. Nothing where the search found no peak.
void FitStrips(const TColumnCounts& counts, double maxAngle, bool edgesCut, TSearched& searched);

}  // namespace lumi::skew

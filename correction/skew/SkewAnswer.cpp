#include "correction/skew/SkewAnswer.h"

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

// How near the best a rival peak comes for the strips to doubt the peak (see PeakDoubt).
constexpr double kRivalNear = 0.8;

}  // namespace

double PeakDoubt(const TSkewEstimate& estimate, const TSkewRoad& road) {
    if (!(estimate.Contrast > 1.0)) return HUGE_VAL;
    const int bands = std::clamp(estimate.Bands, 1, std::max(1, road.BandsCounted));
    const double peak = road.Doubt / ((estimate.Contrast - 1.0) * bands);
    // Where a rival slope fits the page nearly as well as the peak's, strips that fit the page's lines at
    // another slope leave the peak in doubt by as much. A clear peak without a rival stands against them:
    // the strips' one straight line across the page is biased where the page's lines do not share one
    // phase (columns whose baselines are offset, a table of contents with its leaders).
    return estimate.Strips > 0 && estimate.Rival >= kRivalNear ? std::max(peak, std::fabs(estimate.Angle - estimate.Fitted))
                                                               : peak;
}

bool ReadsStrips(const TSkewEstimate& estimate, const TSkewRoad& road) {
    // No answer, whatever the strips: too faint a peak, a rival too near, no band of ink, or a level peak.
    if (!(estimate.Contrast >= road.MinContrast && estimate.Rival < road.MaxRival && estimate.Bands >= 1) ||
        estimate.Angle == 0.0)
        return false;
    // The road's gate of the strips, the few bands that the strips must pin, the rival's doubt.
    return road.StripReach != HUGE_VAL || estimate.Bands < road.MinBands || estimate.Rival >= kRivalNear;
}

double SkewAnswer(const TSkewEstimate& estimate, const TSkewRoad& road) { return SkewAnswer(estimate, road, 0.0); }

double SkewAnswer(const TSkewEstimate& estimate, const TSkewRoad& road, double disagreement) {
    const bool strips = road.StripReach == HUGE_VAL || (estimate.Strips > 0 && estimate.Spread <= road.StripReach);
    const bool pinned = estimate.Strips > 0 && estimate.Spread <= road.FewBandsStripReach;
    const bool bands = estimate.Bands >= road.MinBands || (estimate.Bands >= 1 && pinned);
    const bool text = estimate.Contrast >= road.MinContrast && bands && estimate.Rival < road.MaxRival && strips;
    if (!text || estimate.Angle == 0.0) return 0.0;
    // Turned by the peak, a page of skew s is left |peak - s| crooked; that exceeds s (beyond a third of
    // the tolerance) only where s may lie below |peak| - doubt while the error reaches doubt.
    const double doubt = std::max(PeakDoubt(estimate, road), disagreement);
    return std::fabs(estimate.Angle) >= 2 * doubt - road.Tolerance / 3 ? estimate.Angle : 0.0;
}

}  // namespace lumi

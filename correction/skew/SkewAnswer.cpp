#include "correction/skew/SkewAnswer.h"

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

// The doubt of the peak where the road reads how closely the strips pin the slope (see
// TSkewRoad::PinnedSpreads); infinite where they do not.
double PinnedDoubt(const TSkewEstimate& estimate, const TSkewRoad& road) {
    if (!(road.PinnedSpreads > 0 && estimate.Strips > 0 && estimate.Rival < road.PinnedRival)) return HUGE_VAL;
    return std::max(road.PinnedSpreads * estimate.Spread, std::fabs(estimate.Angle - estimate.Fitted));
}

// Whether the peak lies far enough from level for a doubt of Doubt degrees (see SkewAnswer).
bool Beyond(const TSkewEstimate& estimate, const TSkewRoad& road, double doubt) {
    return std::fabs(estimate.Angle) >= 2 * doubt - road.Tolerance / 3;
}

// The doubt of the peak at its contrast and bands (see TSkewRoad::Doubt); infinite for no peak.
double ContrastDoubt(const TSkewEstimate& estimate, const TSkewRoad& road) {
    if (!(estimate.Contrast > 1.0)) return HUGE_VAL;
    const int bands = std::clamp(estimate.Bands, 1, std::max(1, road.BandsCounted));
    return road.Doubt / ((estimate.Contrast - 1.0) * bands);
}

// The angle answered for a peak that stands (see TSkewRoad::WeighsStrips).
double Answered(const TSkewEstimate& estimate, const TSkewRoad& road) {
    if (!(road.WeighsStrips && estimate.Strips > 0 && estimate.Spread > 0.0 && std::isfinite(estimate.Spread)))
        return estimate.Angle;
    const double doubt = ContrastDoubt(estimate, road);
    // Two slopes further apart than their doubts together are not two readings of one slope: one of them is
    // wrong, and the peak that stands is answered as it is.
    if (std::fabs(estimate.Angle - estimate.Fitted) > doubt + estimate.Spread) return estimate.Angle;
    const double peak = 1.0 / (doubt * doubt);
    const double strips = 1.0 / (estimate.Spread * estimate.Spread);
    return (peak * estimate.Angle + strips * estimate.Fitted) / (peak + strips);
}

}  // namespace

double PeakDoubt(const TSkewEstimate& estimate, const TSkewRoad& road) {
    const double peak = ContrastDoubt(estimate, road);
    if (peak == HUGE_VAL) return HUGE_VAL;
    // Where a rival slope fits the page nearly as well as the peak's, strips that fit the page's lines at
    // another slope leave the peak in doubt by as much. A clear peak without a rival stands against them:
    // the strips' one straight line across the page is biased where the page's lines do not share one
    // phase (columns whose baselines are offset, a table of contents with its leaders).
    const bool doubted = estimate.Rival >= kRivalNear || estimate.Bands <= road.FewBands;
    return estimate.Strips > 0 && doubted ? std::max(peak, std::fabs(estimate.Angle - estimate.Fitted)) : peak;
}

bool ReadsStrips(const TSkewEstimate& estimate, const TSkewRoad& road) {
    // No answer, whatever the strips: too faint a peak, a rival too near, no band of ink, or a level peak.
    if (!(estimate.Contrast >= road.MinContrast && estimate.Rival < road.MaxRival && estimate.Bands >= 1) ||
        estimate.Angle == 0.0)
        return false;
    // The road's gate of the strips, the few bands that the strips must pin, the rival's doubt, and the
    // strips' own doubt where the peak's alone leaves it in doubt (a smaller doubt never takes back an
    // answer).
    return road.StripReach != HUGE_VAL || estimate.Bands < road.MinBands || estimate.Rival >= kRivalNear ||
           (road.PinnedSpreads > 0 && estimate.Rival < road.PinnedRival && !Beyond(estimate, road, PeakDoubt(estimate, road)));
}

double SkewAnswer(const TSkewEstimate& estimate, const TSkewRoad& road) { return SkewAnswer(estimate, road, 0.0); }

double SkewAnswer(const TSkewEstimate& estimate, const TSkewRoad& road, double disagreement, double outline) {
    const bool strips = road.StripReach == HUGE_VAL || (estimate.Strips > 0 && estimate.Spread <= road.StripReach);
    const bool pinned = estimate.Strips > 0 && estimate.Spread <= road.FewBandsStripReach;
    const bool bands = estimate.Bands >= road.MinBands || (estimate.Bands >= 1 && pinned);
    const bool text = estimate.Contrast >= road.MinContrast && bands && estimate.Rival < road.MaxRival && strips;
    if (!text || estimate.Angle == 0.0) return 0.0;
    // Turned by the peak, a page of skew s is left |peak - s| crooked; that exceeds s (beyond a third of
    // the tolerance) only where s may lie below |peak| - doubt while the error reaches doubt.
    const double doubt =
        std::max(std::min({PeakDoubt(estimate, road), PinnedDoubt(estimate, road), outline}), disagreement);
    return Beyond(estimate, road, doubt) ? Answered(estimate, road) : 0.0;
}

}  // namespace lumi

#include "correction/DeskewTransform.h"
#include "correction/skew/SkewAnswer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "correction/BilevelOps.h"
#include "correction/skew/BitCounts.h"
#include "correction/skew/ColumnCounts.h"
#include "correction/skew/FieldEdge.h"
#include "correction/skew/SlopeScore.h"
#include "correction/skew/SlopeSearch.h"

namespace lumi {

using skew::kBitCounts;
using skew::ParabolaPeak;
using skew::SearchSlopes;
using skew::TColumnCounts;
using skew::TFieldEdge;
using skew::ToAngle;
using skew::TSearched;
using skew::TSearchGrid;
using skew::TSlopeScore;

std::int64_t ProfileVariance(std::span<const int> values, int count) {
    if (count < 0) return 0;
    if (count == 0) throw EDivByZero();
    if (static_cast<std::size_t>(count) > values.size()) throw EVadodovaError("Profile shorter than its count");
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += values[i];
    const std::int64_t mean = sum / count;
    std::int64_t result = 0;
    for (int i = 0; i < count; ++i) {
        const std::int64_t d = values[i] - mean;
        result += d * d;
    }
    return result;
}

int TDeskewTransform::CountRunBits(const TDibGraphic& graphic, int X, int Row, int Count) const {
    const std::uint8_t* row = graphic.ScanLine(Row);
    const int e = X + Count - 1;
    const int first = X / 8;
    const int last = e / 8;
    // The pixels X mod 8 .. End mod 8 of one byte, pixel 0 in the most significant bit.
    const auto part = [](std::uint8_t byte, int from, int to) {
        const unsigned mask = (0xFFu >> from) & (0xFFu << (7 - to));
        return kBitCounts[byte & mask];
    };
    if (first == last) return part(row[first], X % 8, e % 8);
    int count = part(row[first], X % 8, 7);
    for (int i = first + 1; i < last; ++i) count += kBitCounts[row[i]];
    return count + part(row[last], 0, e % 8);
}

TSkewEstimate TDeskewTransform::Estimate(const TDibGraphic& graphic) const {
    const int w = graphic.Width();
    if (w <= 0 || graphic.Height() <= 0 || !(MaxAngle > 0)) return {};  // nothing to search
    // Nothing is searched where the steepest slope is no slope (a MaxAngle of 90 degrees or more).
    if (const double maxDrop = TSearchGrid(w, MaxAngle).MaxDrop; !(maxDrop >= 1 && maxDrop < w)) return {};
    const TColumnCounts counts = TColumnCounts::Ink(graphic);
    TSkewEstimate result = SearchSlopes(counts, MaxAngle, EdgesCut).Estimate;
    // The straightest field edge, and the text beside the field searched on its own.
    if (result.Contrast > 0)
        if (const auto edge = TFieldEdge::Straightest(counts)) {
            result.Edge = ToAngle(edge->Slope);
            result.EdgeSpread = std::atan(edge->Error) * 180.0 / std::numbers::pi;
            if (result.EdgeSpread <= kEdgeAgreement * Precision) {
                const TSearched beside = SearchSlopes(counts.WithoutFields(TFieldEdge::kCrossing),
                                                      MaxAngle, EdgesCut);
                const TSkewEstimate& text = beside.Estimate;
                if (text.Contrast >= kMinContrast && text.Bands >= 1) {
                    result.BesideEdge = ToAngle(beside.Slope);
                    if (const double answer = SkewAnswer(text, Road); answer != 0.0) result.BesideAnswer = answer;
                }
            }
        }
    return result;
}

std::optional<double> TDeskewTransform::EdgePinned(const TSkewEstimate& estimate, int width) const {
    if (!(EdgesCut && estimate.Contrast >= kMinContrast && estimate.EdgeSpread <= Precision && estimate.BesideEdge &&
          std::fabs(estimate.Edge - *estimate.BesideEdge) <= kEdgeAgreement * Precision))
        return std::nullopt;
    // An edge that drops less than a row across the page is level.
    if (std::fabs(std::tan(estimate.Edge * std::numbers::pi / 180.0)) * (width - 1) < 1.0) return std::nullopt;
    return estimate.Edge;
}

bool TDeskewTransform::FieldSetCrooked(const TSkewEstimate& estimate, double answer) const {
    if (!estimate.BesideEdge) return false;
    const double agreement = kEdgeAgreement * Precision;
    const bool crooked = std::fabs(estimate.Edge - *estimate.BesideEdge) > agreement + estimate.EdgeSpread;
    return (answer == 0.0 && estimate.EdgeSpread <= Precision) ||
           (crooked && std::fabs(answer - *estimate.BesideEdge) > agreement);
}

double TDeskewTransform::DetectAngle(const TDibGraphic& graphic) const {
    const TSkewEstimate estimate = Estimate(graphic);
    // The peak where it leaves the page straighter than it came beyond doubt.
    double answer = SkewAnswer(estimate, Road);
    // A sample whose peak is in doubt, held by a photograph's straight edge that its caption agrees with.
    if (answer == 0.0)
        if (const std::optional<double> edge = EdgePinned(estimate, graphic.Width())) answer = *edge;
    // The text beside a field decides where the field's edge may have led the search.
    return FieldSetCrooked(estimate, answer) ? estimate.BesideAnswer.value_or(0.0) : answer;
}

void TDeskewTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
    if (source.ImageFormat() != pxBilevel) {
        dest.Assign(&source);
        return;
    }
    const double angle = DetectAngle(source);
    if (RotateBWAsTransform(source, dest, false, angle)) return;
    TRotateTransform rotate;
    rotate.Angle = angle;
    rotate.BackgroundColor = MakeRgbQuad(255, 255, 255);
    rotate.ApplyOnDest(source, dest);
}

}  // namespace lumi

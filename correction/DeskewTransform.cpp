#include "correction/DeskewTransform.h"
#include "correction/skew/SkewAnswer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <utility>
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
using skew::FitStrips;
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

namespace {

// The text beside a page's fields: the page's counts with its fields left out, and their search.
struct TBesideText {
    TColumnCounts Counts;
    TSearched Search;
};

// A page's fields, read before its search: the straightest field edge of its counts, whose fields' starts
// are then read no more when the fields are left out; and where the edge pins its slope within Agreement
// degrees (the text beside the fields is then searched after the page), the lines per row that the page's
// search scores, kept for that search.
class TPageFields {
public:
    TPageFields(const TColumnCounts& counts, double agreement) : agreement_(agreement), words_(counts.Columns()) {
        edge_ = TFieldEdge::Straightest(counts, &words_);
        if (edge_) spread_ = std::atan(edge_->Error) * 180.0 / std::numbers::pi;
    }

    // Where the page's search keeps its lines per row.
    skew::TRowLines* Rows() { return edge_ && spread_ <= agreement_ ? &rows_ : nullptr; }

    // The straightest field edge into Estimate (Edge and EdgeSpread) and, where the edge pins its slope
    // within Agreement degrees, the search of the text beside the fields (its strips not yet fitted), with
    // BesideEdge where that text is a clear peak between bands of ink. Nothing where the page's own search
    // found no peak or the page has no such edge. Counts, read no more, are whitened in place where the
    // text beside the fields is searched.
    std::optional<TBesideText> Read(TColumnCounts&& counts, double maxAngle, bool edgesCut, TSkewEstimate& estimate) {
        if (!(estimate.Contrast > 0) || !edge_) return std::nullopt;
        estimate.Edge = ToAngle(edge_->Slope);
        estimate.EdgeSpread = spread_;
        if (!(spread_ <= agreement_)) return std::nullopt;
        skew::TWhiteRows white;
        TBesideText beside{std::move(counts).WithoutFields(TFieldEdge::kCrossing, &words_, &white), {}};
        rows_.Whitened(std::move(white));
        beside.Search = SearchSlopes(beside.Counts, maxAngle, edgesCut, &rows_);
        const TSkewEstimate& text = beside.Search.Estimate;
        if (text.Contrast >= TDeskewTransform::kMinContrast && text.Bands >= 1)
            estimate.BesideEdge = ToAngle(beside.Search.Slope);
        return beside;
    }

private:
    const double agreement_;
    skew::TFieldWords words_;
    std::optional<TFieldEdge::TLine> edge_;
    double spread_ = HUGE_VAL;
    skew::TRowLines rows_;
};

}  // namespace

bool TDeskewTransform::Searchable(const TDibGraphic& graphic) const {
    const int w = graphic.Width();
    if (w <= 0 || graphic.Height() <= 0 || !(MaxAngle > 0)) return false;
    // Nothing is searched where the steepest slope is no slope (a MaxAngle of 90 degrees or more).
    const double maxDrop = TSearchGrid(w, MaxAngle).MaxDrop;
    return maxDrop >= 1 && maxDrop < w;
}

TSkewEstimate TDeskewTransform::Estimate(const TDibGraphic& graphic) const {
    if (!Searchable(graphic)) return {};
    TColumnCounts counts = TColumnCounts::Ink(graphic);
    TPageFields fields(counts, kEdgeAgreement * Precision);
    TSearched searched = SearchSlopes(counts, MaxAngle, EdgesCut, fields.Rows());
    FitStrips(counts, MaxAngle, EdgesCut, searched);
    TSkewEstimate result = searched.Estimate;
    // The straightest field edge, and the text beside the field searched on its own.
    auto beside = fields.Read(std::move(counts), MaxAngle, EdgesCut, result);
    if (beside && result.BesideEdge) {
        FitStrips(beside->Counts, MaxAngle, EdgesCut, beside->Search);
        if (const double answer = SkewAnswer(beside->Search.Estimate, Road); answer != 0.0)
            result.BesideAnswer = answer;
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
    // Estimate's reading, each piece of it read only where the answer depends on it.
    if (!Searchable(graphic)) return 0.0;
    TColumnCounts counts = TColumnCounts::Ink(graphic);
    TPageFields fields(counts, kEdgeAgreement * Precision);
    TSearched searched = SearchSlopes(counts, MaxAngle, EdgesCut, fields.Rows());
    if (ReadsStrips(searched.Estimate, Road)) FitStrips(counts, MaxAngle, EdgesCut, searched);
    TSkewEstimate& estimate = searched.Estimate;
    std::optional<TBesideText> beside = fields.Read(std::move(counts), MaxAngle, EdgesCut, estimate);
    // The peak where it leaves the page straighter than it came beyond doubt.
    double answer = SkewAnswer(estimate, Road);
    // A sample whose peak is in doubt, held by a photograph's straight edge that its caption agrees with.
    if (answer == 0.0)
        if (const std::optional<double> edge = EdgePinned(estimate, graphic.Width())) answer = *edge;
    // The text beside a field decides where the field's edge may have led the search (only where the text
    // is a clear peak, BesideEdge, which TPageFields::Read searched): its own answer, or 0.
    if (!FieldSetCrooked(estimate, answer)) return answer;
    TSearched& text = beside->Search;
    if (ReadsStrips(text.Estimate, Road)) FitStrips(beside->Counts, MaxAngle, EdgesCut, text);
    return SkewAnswer(text.Estimate, Road);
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

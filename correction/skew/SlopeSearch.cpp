#include "correction/skew/SlopeSearch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "correction/skew/SlopeScore.h"
#include "correction/skew/StripFit.h"

namespace lumi::skew {

namespace {

// V to the nearest whole number, halves to even.
int RoundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

// The peaks of Sweep that rise at least half as high over its lowest score as its best, highest first,
// as indices into Sweep; at most Count of them. A peak is a score no lower than its neighbours'; an
// end of the sweep is one when it is no lower than its one neighbour.
std::vector<int> HighPeaks(std::span<const std::int64_t> sweep, std::size_t count) {
    const int n = static_cast<int>(sweep.size());
    const auto at = [&](int k) { return sweep[static_cast<std::size_t>(k)]; };
    const std::int64_t lowest = *std::min_element(sweep.begin(), sweep.end());
    const std::int64_t highest = *std::max_element(sweep.begin(), sweep.end());
    std::vector<int> peaks;
    for (int k = 0; k < n; ++k)
        if ((k == 0 || at(k) >= at(k - 1)) && (k == n - 1 || at(k) >= at(k + 1)) &&
            2 * (at(k) - lowest) >= highest - lowest)
            peaks.push_back(k);
    std::stable_sort(peaks.begin(), peaks.end(), [&](int a, int b) { return at(a) > at(b); });
    if (peaks.size() > count) peaks.resize(count);
    return peaks;
}

// Whether the coarse sweep of a page Width pixels wide counts its columns in bands of rows, which costs a
// band's height of the rows' work. A band blurs a line by its height, and the whole bands by which a
// column's lines are offset by as much again, the same at every slope. A text line of a printed page is at
// least about a 130th of the page's width high (8 points across A4: 19 rows at 300 dpi); where that
// blur exceeds half of it (a page of fewer than about 1040 pixels: a small copy, a low resolution) the
// bands smear one line into the next, and such a page is swept on rows, which on so few pixels costs
// little. Columns of many pixels counted as one piece would blur their lines by their drop across the
// column instead, the more the steeper the slope, and so pull the peak of short lines toward 0.
bool BandedSweep(int width) {
    constexpr int kLineHeightsAcross = 130;
    return 2 * 2 * TColumnCounts::kBand * kLineHeightsAcross <= 2 * width;
}

}  // namespace

TSearchGrid::TSearchGrid(int width, double maxAngle) {
    const double a = maxAngle * std::numbers::pi / 180.0;
    // The search reaches MaxAngle and the steepest staircase of a search over whole shifts, one row
    // every W div (s + 1) columns for the largest shift s (a little beyond MaxAngle).
    const int maxShift = RoundToInt(std::sin(a) * width);
    const int divisor = std::max(1, RoundToInt(maxAngle * 10));
    const int shiftStep = std::max(1, maxShift / divisor);
    const int steepest = maxShift / shiftStep * shiftStep;
    const int segment = width / (steepest + 1);
    Limit = steepest > 0 && segment > 0 ? std::max(a, std::atan(1.0 / segment)) : a;
    // Coarse steps of MaxAngle / (MaxAngle x 10), 0.1 degree by default, reaching kBeyond steps past
    // the limit, so that a peak at the limit is seen to fall on both sides; fine steps of an eighth
    // of that, reaching a little further for the parabola's fit.
    Coarse = a / divisor;
    CoarseSteps = static_cast<int>(std::ceil(Limit / Coarse)) + kBeyond;
    Fine = Coarse / kEighths;
    Last = kEighths * CoarseSteps + kFitReach;
    // The drop of the steepest line searched from the middle column to either edge, and a row to
    // spare. NaN or not above 0 where the steepest slope is no slope (90 degrees or more).
    MaxDrop = std::ceil(std::tan(Last * Fine) * width / 2.0) + 1;
}

double ParabolaPeak(std::span<const double> v) {
    const int n = static_cast<int>(v.size()) / 2;
    double squares = 0;
    for (int x = -n; x <= n; ++x) squares += x * x;
    const double meanSquare = squares / static_cast<double>(v.size());
    double bx = 0, cx = 0, cc = 0;
    for (int x = -n; x <= n; ++x) {
        const double value = v[static_cast<std::size_t>(x + n)];
        bx += x * value;
        cx += (x * x - meanSquare) * value;
        cc += (x * x - meanSquare) * (x * x - meanSquare);
    }
    const double b = bx / squares, c = cx / cc;
    return c < 0 ? std::clamp(-b / (2 * c), -static_cast<double>(n), static_cast<double>(n)) : 0.0;
}

TSearched SearchSlopes(const TColumnCounts& counts, double maxAngle, bool edgesCut, TRowLines* rows) {
    const int w = counts.Width();
    const TSearchGrid grid(w, maxAngle);
    const double limit = grid.Limit, coarse = grid.Coarse, fine = grid.Fine;
    const int coarseSteps = grid.CoarseSteps, last = grid.Last;
    constexpr int kEighths = TSearchGrid::kEighths, kFitReach = TSearchGrid::kFitReach;

    // Nothing is searched where the steepest slope is no slope (a MaxAngle of 90 degrees or more).
    const double maxDrop = grid.MaxDrop;
    if (!(maxDrop >= 1 && maxDrop < w)) return {};
    TSlopeScore score(counts, static_cast<int>(maxDrop), edgesCut, rows);

    // Coarse: the columns counted in bands of rows where the page is wide enough, else in rows (see
    // BandedSweep). The smaller slope wins a tie and, at one slope, the falling lines. The slope of
    // the sweep's lowest score is one where the contrast's level is taken.
    const bool banded = BandedSweep(w);
    const auto coarseSlope = [&](int k) { return std::tan(k * coarse); };
    std::vector<std::int64_t> sweep(static_cast<std::size_t>(2 * coarseSteps + 1));
    const auto swept = [&](int k) -> std::int64_t& { return sweep[static_cast<std::size_t>(k + coarseSteps)]; };
    // Scored from one end to the other, each slope's lines moved from its neighbour's (see TSlopeScore);
    // then read from the level slope outward.
    for (int at = -coarseSteps; at <= coarseSteps; ++at) swept(at) = score(at == 0 ? 0.0 : coarseSlope(at), banded);
    int bestCoarse = 0, lowestCoarse = 0;
    for (int k = 1; k <= coarseSteps; ++k)
        for (int sign : {1, -1}) {
            const int at = sign * k;
            if (swept(at) < swept(lowestCoarse)) lowestCoarse = at;
            if (swept(at) > swept(bestCoarse)) bestCoarse = at;
        }
    if (swept(bestCoarse) <= 0) return {};  // no dark pixel on any line

    // Fine: eighth steps on columns of 8 pixels around the coarse best, followed uphill while the score
    // still grows, then a parabola through the peak and its neighbours.
    // Until the peak is found, the lines of the first slope to score highest so far are kept: the
    // peak's, most often, whose bands are counted at the end.
    std::vector<std::int64_t> values(static_cast<std::size_t>(2 * last + 1), -1);
    std::vector<int> kept;
    int keptAt = last + 1;  // the slope of the lines kept; none yet
    bool keeping = true;
    // A sweep on rows scored the coarse slope k as the fine slope 8k (see the level below).
    if (!banded)
        for (int k = -coarseSteps; k <= coarseSteps; ++k) values[static_cast<std::size_t>(kEighths * k + last)] = swept(k);
    const auto value = [&](int index) {
        index = std::clamp(index, -last, last);
        std::int64_t& v = values[static_cast<std::size_t>(index + last)];
        if (v < 0) {
            v = score(std::tan(index * fine), false);
            if (keeping && (keptAt > last || v > values[static_cast<std::size_t>(keptAt + last)])) {
                score.KeepLines(kept);
                keptAt = index;
            }
        }
        return v;
    };
    // The highest few peaks of the sweep are followed on the narrow columns: the best of their slope and
    // half a step either side, then climbed in coarse steps while the narrow score grows. On the wide
    // columns a page's lines blur by their drop across a column (4.5 rows at 4 degrees), more the steeper
    // the slope: where the lines are edged by many thin strokes (Hangul in a serif face) a peak beside the
    // true one can outscore it there, and the peak of a few short lines (a letter, a poem) lies up to a
    // degree short of the narrow one. Finer steps would stop at the small ups and downs that the rounding
    // of each column's drop gives the narrow score.
    const auto climb = [&](int& at, int step) {
        while (at - step >= -last && value(at - step) > value(at)) at -= step;
        while (at + step <= last && value(at + step) > value(at)) at += step;
    };
    constexpr std::size_t kCandidates = 4;
    std::vector<int> peaks;
    for (int c : HighPeaks(sweep, kCandidates)) {
        int at = kEighths * (c - coarseSteps);
        for (int i : {at - kEighths / 2, at + kEighths / 2})
            if (value(i) > value(at)) at = i;
        climb(at, kEighths);
        peaks.push_back(at);
    }
    int peak = kEighths * bestCoarse;
    for (int at : peaks)
        if (value(at) > value(peak)) peak = at;
    // Then the best fine step within a coarse step of the best, climbed in fine steps.
    const int near = peak;
    for (int d = 1 - kEighths; d < kEighths; ++d)
        if (const int i = near + d; i >= -last && i <= last && value(i) > value(peak)) peak = i;
    climb(peak, 1);
    // Only a peak inside the search, whose score falls on both sides, is an answer: where the score still
    // rises at the search's end (beyond the limit), the page's lines, if any, are not within its reach.
    const int inside = last - kFitReach;
    if (std::abs(peak) > inside) return {};
    // The peak's lines, where those kept are another slope's (one that scored as high first) or none (the
    // sweep on rows scored the peak): moved to from the slopes just climbed, before the far slopes of the
    // level are scored.
    if (keptAt != peak) {
        score(std::tan(peak * fine), false);
        score.KeepLines(kept);
    }
    keeping = false;

    std::array<double, 2 * kFitReach + 1> around{};
    for (int d = -kFitReach; d <= kFitReach; ++d)
        around[static_cast<std::size_t>(d + kFitReach)] = static_cast<double>(value(peak + d));
    const double offset = ParabolaPeak(around);
    if (std::fabs(peak + offset) * fine > limit + fine) return {};
    // The contrast is judged on the narrow columns, which follow a line of any slope within a row: on
    // the wide ones a line blurs by its drop across a column (3 rows at 3 degrees), and a script whose
    // lines are edged by many thin horizontal strokes (Hangul in a serif face) loses its peak in that
    // blur. The level is the least of the narrow scores at the sweep's lowest slope and at both ends of
    // the search: slopes far from any peak of a page of text.
    // The coarse slope k is scored as the fine slope 8k, the same slope to the last bit (a coarse step is
    // 8 fine ones exactly), and the score of a slope the fine search or a sweep on rows scored is not
    // scored again.
    std::int64_t level = value(kEighths * lowestCoarse);
    for (int k : {-coarseSteps, coarseSteps})
        level = std::min(level, value(kEighths * k));
    const double contrast = level > 0 ? static_cast<double>(value(peak)) / static_cast<double>(level) : HUGE_VAL;
    // A rival is another of the followed peaks, at least three coarse steps from the peak and far enough
    // that its lines drop four rows more across the page (nearer, on a small page, it is the same text
    // lines a row or two off: the peak's own shoulder). Its narrow score over the level, as a share of
    // the peak's.
    constexpr int kRivalSteps = 3;
    constexpr double kRivalRows = 4.0;
    const int apart = kEighths * std::max(kRivalSteps, static_cast<int>(std::ceil(std::atan(kRivalRows / w) / coarse)));
    std::int64_t rivalScore = level;
    for (int at : peaks)
        if (std::abs(at - peak) >= apart) rivalScore = std::max(rivalScore, value(at));
    const double height = static_cast<double>(value(peak) - level);
    const double rival = height > 0 ? static_cast<double>(rivalScore - level) / height : 0.0;
    const double slope = std::tan((peak + offset) * fine);
    const int bands = score.Bands(std::tan(peak * fine), kept);
    TSkewEstimate result;
    result.Contrast = contrast;
    result.Bands = bands;
    result.Rival = rival;
    // A slope that drops less than one row across the page samples the same rows as horizontal lines.
    // Lines that fall to the right are straightened by turning the page anticlockwise: a negative angle.
    if (std::fabs(slope) * (w - 1) >= 1.0) result.Angle = ToAngle(slope);
    return {result, slope, true};
}

void FitStrips(const TColumnCounts& counts, double maxAngle, bool edgesCut, TSearched& searched) {
    if (!searched.Found) return;
    // How exactly the lines pin the slope: the strips' fit, begun at the peak's slope.
    TStripFit strips(counts, static_cast<int>(TSearchGrid(counts.Width(), maxAngle).MaxDrop), edgesCut);
    if (const auto fit = strips(searched.Slope)) {
        TSkewEstimate& result = searched.Estimate;
        result.Fitted = ToAngle(fit->Slope);
        result.Spread = std::atan(fit->Error) * 180.0 / std::numbers::pi;
        result.Strips = fit->Strips;
    }
}

}  // namespace lumi::skew

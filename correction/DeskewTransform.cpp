#include "correction/DeskewTransform.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

#include "correction/BilevelOps.h"

namespace lumi {

namespace {

constexpr std::array<std::uint8_t, 256> MakeBitCounts() {
    std::array<std::uint8_t, 256> counts{};
    for (int i = 0; i < 256; ++i)
        for (int v = i; v != 0; v >>= 1) counts[i] = static_cast<std::uint8_t>(counts[i] + (v & 1));
    return counts;
}

// The number of 1 bits of every byte value.
constexpr std::array<std::uint8_t, 256> kBitCounts = MakeBitCounts();

int RoundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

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

// The dark pixels of a 1-bit image as 64-bit words, 1 for dark and the leftmost pixel in the most
// significant bit, padding 0, with the count of every word and running counts along each row.
class TDarkWords {
public:
    TDarkWords(const TDibGraphic& g, bool darkIsZero)
        : width_(g.Width()), height_(g.Height()), words_((g.Width() + 63) / 64) {
        const std::size_t cells = static_cast<std::size_t>(words_) * height_;
        bits_.resize(cells);
        counts_.resize(cells);
        sums_.resize(static_cast<std::size_t>(words_ + 1) * height_);
        const int bytes = (width_ + 7) / 8;
        const std::uint64_t lastMask = ~std::uint64_t{0} << (63 - ((width_ - 1) & 63));
        const std::uint64_t flip = darkIsZero ? ~std::uint64_t{0} : 0;
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* row = g.ScanLine(y);
            std::uint64_t* out = &bits_[static_cast<std::size_t>(y) * words_];
            std::uint8_t* count = &counts_[static_cast<std::size_t>(y) * words_];
            std::uint32_t* sum = &sums_[static_cast<std::size_t>(y) * (words_ + 1)];
            sum[0] = 0;
            for (int i = 0; i < words_; ++i) {
                std::uint64_t v = 0;
                if (8 * i + 8 <= bytes) {
                    std::memcpy(&v, row + 8 * i, 8);
                    v = __builtin_bswap64(v);
                } else {
                    for (int j = 0; j < 8; ++j) v = (v << 8) | (8 * i + j < bytes ? row[8 * i + j] : 0u);
                }
                v ^= flip;
                if (i == words_ - 1) v &= lastMask;
                out[i] = v;
                count[i] = static_cast<std::uint8_t>(std::popcount(v));
                sum[i + 1] = sum[i] + count[i];
            }
        }
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Words() const { return words_; }
    // Dark pixels of word I (columns 64 I .. 64 I + 63) of row Y.
    int WordCount(int y, int i) const { return counts_[static_cast<std::size_t>(y) * words_ + i]; }

    // Dark pixels of row Y in columns X0 .. X1 - 1 (X0 < X1).
    int Count(int y, int x0, int x1) const {
        const std::uint64_t* row = &bits_[static_cast<std::size_t>(y) * words_];
        const int i0 = x0 >> 6;
        const int i1 = (x1 - 1) >> 6;
        const std::uint64_t head = ~std::uint64_t{0} >> (x0 & 63);
        const std::uint64_t tail = ~std::uint64_t{0} << (63 - ((x1 - 1) & 63));
        if (i0 == i1) return std::popcount(row[i0] & head & tail);
        const std::uint32_t* sum = &sums_[static_cast<std::size_t>(y) * (words_ + 1)];
        return std::popcount(row[i0] & head) + static_cast<int>(sum[i1] - sum[i0 + 1]) + std::popcount(row[i1] & tail);
    }

private:
    int width_;
    int height_;
    int words_;
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint8_t> counts_;
    std::vector<std::uint32_t> sums_;
};

// The search for the slope of the text lines. A slope is signed: negative for lines that fall to the
// right (sampled from the left edge, one row further down every 1 / |slope| columns), positive for
// lines that rise (sampled from the right edge the same way). For each slope, lines start every Band
// rows; the variance of their dark-pixel counts peaks where they run along the text lines.
class TSlopeSearch {
public:
    TSlopeSearch(const TDarkWords& dark, int band) : dark_(dark), band_(band), profile_(dark.Height()) {}

    // The profile variance with lines cut into exact staircase segments: segment k covers the columns
    // whose offset floor(x |slope|) from the line's edge is k, its cuts at the fractional lengths
    // k / |slope|. 0 when the lines do not fit in the page.
    std::int64_t Exact(double slope) {
        const int w = dark_.Width();
        const double p = std::fabs(slope);
        const int s = Drift(p);
        const int m = (dark_.Height() - s) / band_;
        if (m <= 0) return 0;
        cuts_.clear();
        for (int k = 0; k <= s; ++k) cuts_.push_back(k == 0 ? 0 : std::min(w, static_cast<int>(std::ceil(k / p))));
        cuts_.push_back(w);
        const bool rising = slope > 0;
        std::fill_n(profile_.begin(), m, 0);
        // Line i takes segment k on row i * band + k. Rows are visited in order, so each row stays in
        // cache while every line that samples it takes its segment.
        const int lastRow = (m - 1) * band_ + s;
        for (int r = 0; r <= lastRow; ++r) {
            const int firstLine = r > s ? (r - s + band_ - 1) / band_ : 0;
            const int lastLine = std::min(m - 1, r / band_);
            for (int i = firstLine, k = r - firstLine * band_; i <= lastLine; ++i, k -= band_) {
                const int x0 = cuts_[k], x1 = cuts_[k + 1];
                if (x0 >= x1) continue;
                profile_[i] += rising ? dark_.Count(r, w - x1, w - x0) : dark_.Count(r, x0, x1);
            }
        }
        return ProfileVariance(profile_, m);
    }

    // The same criterion on the page reduced to one count per 64 columns: each word's pixels are taken
    // at the offset of the word's middle column. A cheap estimate for the coarse sweep.
    std::int64_t Reduced(double slope) {
        const int w = dark_.Width();
        const double p = std::fabs(slope);
        const int s = Drift(p);
        const int m = (dark_.Height() - s) / band_;
        if (m <= 0) return 0;
        const bool rising = slope > 0;
        std::fill_n(profile_.begin(), m, 0);
        for (int i = 0; i < dark_.Words(); ++i) {
            const int middle = std::min(64 * i + 32, w - 1);
            const int offset = std::min(s, static_cast<int>(p * (rising ? w - 1 - middle : middle)));
            for (int line = 0, y = offset; line < m; ++line, y += band_) profile_[line] += dark_.WordCount(y, i);
        }
        return ProfileVariance(profile_, m);
    }

private:
    const TDarkWords& dark_;
    const int band_;
    std::vector<int> profile_;
    std::vector<int> cuts_;

    // The rows a line of slope P drops across the page.
    int Drift(double p) const { return static_cast<int>(p * (dark_.Width() - 1)); }
};

// The peak of the least-squares parabola through values at -N .. N, as an offset within -N .. N; 0
// when the values do not bend down. A wide fit is less swayed by the small steps of a flat peak.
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

}  // namespace

TSkewEstimate TDeskewTransform::Estimate(const TDibGraphic& graphic) const {
    const int w = graphic.Width();
    const int h = graphic.Height();
    const double a = MaxAngle * std::numbers::pi / 180.0;
    const int maxShift = RoundToInt(std::sin(a) * w);
    const int divisor = RoundToInt(MaxAngle * 10);
    int shiftStep = divisor != 0 ? maxShift / divisor : 0;
    if (shiftStep <= 0) shiftStep = 1;
    const int band = std::max(2, RoundToInt(graphic.YDpi() / 2.54 / 20));
    // The shifts of the whole search: a page lower than one of them leaves it no whole band of rows,
    // and the mean of its profile has no divisor. The steepest of their staircases, one row every
    // W div (s + 1) columns, bounds the search (a little beyond MaxAngle).
    int steepest = 0;
    for (int s = 0; s <= maxShift; s += shiftStep) {
        if ((h - s) / band == 0) throw EDivByZero();
        steepest = s;
    }
    if (w <= 0 || h <= 0) return {};
    const int segment = w / (steepest + 1);
    const double limit = steepest > 0 && segment > 0 ? std::max(a, std::atan(1.0 / segment)) : a;

    const TPaletteEntry& entry0 = graphic.LogPalette().palPalEntry[0];
    const bool darkIsZero = entry0.peRed == 0 && entry0.peGreen == 0 && entry0.peBlue == 0;
    const TDarkWords dark(graphic, darkIsZero);
    TSlopeSearch search(dark, band);

    // Coarse: steps of MaxAngle / (MaxAngle x 10) on the reduced page, 0.1 degree by default. The
    // smaller slope wins a tie and, at one slope, the falling lines. The median of the sweep is the
    // criterion's level across the searched slopes.
    const double coarse = a > 0 ? a / std::max(1, divisor) : limit;
    const int coarseSteps = static_cast<int>(std::ceil(limit / coarse));
    int bestCoarse = 0;
    std::int64_t best = search.Reduced(0.0);
    std::vector<std::int64_t> sweep{best};
    for (int k = 1; k <= coarseSteps; ++k)
        for (int sign : {-1, 1}) {
            const std::int64_t v = search.Reduced(std::tan(sign * std::min(k * coarse, limit)));
            sweep.push_back(v);
            if (v > best) {
                best = v;
                bestCoarse = sign * k;
            }
        }
    const auto middle = sweep.begin() + static_cast<std::ptrdiff_t>(sweep.size() / 2);
    std::nth_element(sweep.begin(), middle, sweep.end());
    const std::int64_t level = *middle;

    // Fine: quarter steps on the exact staircases around the coarse best, followed uphill while the
    // variance still grows, then a parabola through the peak and its neighbours.
    constexpr int kQuarters = 4;
    constexpr int kFitReach = 3;  // the parabola takes the peak and three quarter steps either side
    const double fine = coarse / kQuarters;
    const int last = static_cast<int>(std::ceil(limit / fine)) + kFitReach;  // room for the parabola at the limit
    std::vector<std::int64_t> values(static_cast<std::size_t>(2 * last + 1), -1);
    const auto value = [&](int index) {
        std::int64_t& v = values[static_cast<std::size_t>(index + last)];
        if (v < 0) v = search.Exact(std::tan(index * fine));
        return v;
    };
    const int first = std::clamp(kQuarters * bestCoarse, -last, last);
    int peak = first;
    for (int d = -kQuarters; d <= kQuarters; ++d)
        if (const int i = first + d; i >= -last && i <= last && value(i) > value(peak)) peak = i;
    while (peak > -last && value(peak - 1) > value(peak)) --peak;
    while (peak < last && value(peak + 1) > value(peak)) ++peak;
    if (value(peak) <= 0) return {};  // no dark pixel on any line

    int reach = kFitReach;
    while (reach > 0 && (peak - reach < -last || peak + reach > last)) --reach;
    double offset = 0.0;
    if (reach > 0) {
        std::array<double, 2 * kFitReach + 1> around{};
        for (int d = -reach; d <= reach; ++d) around[static_cast<std::size_t>(d + reach)] = static_cast<double>(value(peak + d));
        offset = ParabolaPeak(std::span<const double>(around.data(), static_cast<std::size_t>(2 * reach + 1)));
    }
    // The exact staircases keep the sharpness that the reduced page loses on steep slopes.
    const std::int64_t top = std::max(best, value(peak));
    const double contrast = level > 0 ? static_cast<double>(top) / static_cast<double>(level) : HUGE_VAL;
    const double angle = (peak + offset) * fine;
    // A slope that drops less than one row across the page samples the same rows as horizontal lines.
    if (std::fabs(std::tan(angle)) * (w - 1) < 1.0) return {0.0, contrast};
    return {angle * 180.0 / std::numbers::pi, contrast};
}

double TDeskewTransform::DetectAngle(const TDibGraphic& graphic) const {
    const TSkewEstimate estimate = Estimate(graphic);
    return estimate.Contrast >= kMinContrast ? estimate.Angle : 0.0;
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

#include "correction/DeskewTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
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

// One sampled run of a row: bytes First .. Last - 1 of the row, less the pixels before the run in
// byte First (its top bits that survive a shift right by HeadShift) and the pixels after the run in
// byte Last - 1 (kept by TailMask).
struct TSegment {
    int First;
    int Last;
    int HeadShift;
    unsigned TailMask;

    static TSegment Of(int x, int count) {
        const int e = x + count - 1;
        return {x >> 3, (e >> 3) + 1, 8 - (x & 7), 0xFFu >> ((e & 7) + 1)};
    }
};

// Counts the 1 bits of row runs in constant time from running sums of the bytes' bit counts, one
// row of sums per image row: the same figures as CountRunBits without its walk over the bytes.
template <class TSum>
class TRowBitSums {
public:
    explicit TRowBitSums(const TDibGraphic& g)
        : rowBytes_(g.BytesPerScanLine()), usedBytes_((g.Width() + 7) / 8), stride_(usedBytes_ + 1), bits_(g.Bits()) {
        sums_.resize(static_cast<std::size_t>(stride_) * g.Height());
        for (int y = 0; y < g.Height(); ++y) {
            const std::uint8_t* row = g.ScanLine(y);
            TSum* sum = &sums_[static_cast<std::size_t>(y) * stride_];
            sum[0] = 0;
            for (int i = 0; i < usedBytes_; ++i) sum[i + 1] = static_cast<TSum>(sum[i] + kBitCounts[row[i]]);
        }
    }

    struct TRowView {
        const TSum* Sum;
        const std::uint8_t* Bytes;
        int Count(const TSegment& s) const {
            return static_cast<int>(Sum[s.Last] - Sum[s.First]) - kBitCounts[Bytes[s.First] >> s.HeadShift] -
                   kBitCounts[Bytes[s.Last - 1] & s.TailMask];
        }
    };
    TRowView Row(int row) const {
        return {&sums_[static_cast<std::size_t>(row) * stride_], bits_ + static_cast<std::size_t>(row) * rowBytes_};
    }

private:
    int rowBytes_;
    int usedBytes_;
    int stride_;
    const std::uint8_t* bits_;
    std::vector<TSum> sums_;
};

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

struct TSkewSearch {
    int Width;
    int Height;
    int MaxShift;
    int Step;
    int Band;
    bool DarkIsZero;
};

// The shift whose slanted lines give the profile of the largest variance: negative for lines that
// fall to the right, positive for lines that rise.
template <class TSum>
int BestShift(const TDibGraphic& graphic, const TSkewSearch& p) {
    const int w = p.Width;
    const TRowBitSums<TSum> sums(graphic);
    std::vector<int> falling(static_cast<std::size_t>(std::max(p.Height, 0)));
    std::vector<int> rising(falling.size());
    std::vector<TSegment> fallingSegments;
    std::vector<TSegment> risingSegments;

    std::int64_t best = 0;
    int bestShift = 0;
    for (int s = 0; s <= p.MaxShift; s += p.Step) {
        const int l = w / (s + 1);
        const int m = (p.Height - s) / p.Band;
        if (m == 0) throw EDivByZero();  // no whole band left: the mean of the profile has no divisor
        fallingSegments.clear();
        risingSegments.clear();
        for (int k = 0; k <= s; ++k) {
            fallingSegments.push_back(TSegment::Of(k * l, l));
            risingSegments.push_back(TSegment::Of(w - (k + 1) * l, l));
        }
        // Line i samples segment k on row i * band + k. Rows are visited in order, so each row's sums
        // stay in cache while every line that samples it takes its segment.
        std::fill_n(falling.begin(), std::max(m, 0), 0);
        std::fill_n(rising.begin(), std::max(m, 0), 0);
        const int lastRow = (m - 1) * p.Band + s;
        for (int r = 0; r <= lastRow; ++r) {
            const auto row = sums.Row(r);
            const int firstLine = r > s ? (r - s + p.Band - 1) / p.Band : 0;
            const int lastLine = std::min(m - 1, r / p.Band);
            for (int i = firstLine, k = r - firstLine * p.Band; i <= lastLine; ++i, k -= p.Band) {
                falling[i] += row.Count(fallingSegments[k]);
                rising[i] += row.Count(risingSegments[k]);
            }
        }
        if (p.DarkIsZero) {  // count the dark pixels: W minus the 1 bits
            for (int i = 0; i < m; ++i) {
                falling[i] = w - falling[i];
                rising[i] = w - rising[i];
            }
        }
        std::int64_t v = ProfileVariance(falling, m);
        if (v > best) {
            best = v;
            bestShift = -s;
        }
        v = ProfileVariance(rising, m);
        if (v > best) {
            best = v;
            bestShift = s;
        }
    }
    return bestShift;
}

}  // namespace

double TDeskewTransform::DetectAngle(const TDibGraphic& graphic) const {
    TSkewSearch p;
    p.Width = graphic.Width();
    p.Height = graphic.Height();
    const double a = MaxAngle * std::numbers::pi / 180.0;
    p.MaxShift = RoundToInt(std::sin(a) * p.Width);
    const int divisor = RoundToInt(MaxAngle * 10);
    p.Step = divisor != 0 ? p.MaxShift / divisor : 0;
    if (p.Step <= 0) p.Step = 1;
    p.Band = std::max(2, RoundToInt(graphic.YDpi() / 2.54 / 20));
    const TPaletteEntry& entry0 = graphic.LogPalette().palPalEntry[0];
    p.DarkIsZero = entry0.peRed == 0 && entry0.peGreen == 0 && entry0.peBlue == 0;

    const int bestShift = p.Width < 65536 ? BestShift<std::uint16_t>(graphic, p) : BestShift<std::uint32_t>(graphic, p);
    if (bestShift == 0) return 0.0;
    // The winning staircase steps one row every W div (s + 1) pixels: its true slope.
    const int segment = p.Width / (std::abs(bestShift) + 1);
    const double angle = std::atan(1.0 / segment) * 180.0 / std::numbers::pi;
    return bestShift < 0 ? -angle : angle;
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

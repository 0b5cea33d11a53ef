#include "correction/skew/StripFit.h"
#include "correction/skew/Avx2.h"
#include "correction/skew/SquareSums.h"
#include "correction/skew/WordSums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumi::skew {

namespace {


// To[j] += From[0][j] + .. + From[N - 1][j] for j = 0 .. Length - 1 and up to 15 past it, in bytes;
// N = sizeof...(I), the columns' pointers held apart.
template <std::size_t... I>
void SumColumns(const std::uint8_t* const* from, int length, std::uint8_t* to, std::index_sequence<I...>) {
    const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
#if defined(__SSE2__)
    const auto load = [](const std::uint8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); };
    for (int j = 0; j < length; j += 16) {
        __m128i sum = load(to + j);
        ((sum = _mm_add_epi8(sum, load(at[I] + j))), ...);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), sum);
    }
#else
    for (int j = 0; j < length + 15; ++j) to[j] = static_cast<std::uint8_t>((to[j] + ... + at[I][j]));
#endif
}

#if defined(LUMI_SKEW_AVX2)
// SumColumns 32 bytes at a time, up to 31 past Length.
template <std::size_t... I>
__attribute__((target("avx2"))) void SumColumnsWide(const std::uint8_t* const* from, int length, std::uint8_t* to,
                                                    std::index_sequence<I...>) {
    const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
    for (int j = 0; j < length; j += 32) {
        __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + j));
        ((sum = _mm256_add_epi8(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[I] + j)))), ...);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + j), sum);
    }
}
#endif

// SumColumns of N columns, N = 1 .. Most; 32 bytes at a time where the processor has AVX2 (up to 31 past
// Length).
template <std::size_t Most>
void SumColumns(const std::uint8_t* const* from, int n, int length, std::uint8_t* to) {
    if constexpr (Most > 1)
        if (n < static_cast<int>(Most)) return SumColumns<Most - 1>(from, n, length, to);
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) return SumColumnsWide(from, length, to, std::make_index_sequence<Most>());
#endif
    SumColumns(from, length, to, std::make_index_sequence<Most>());
}

#if defined(LUMI_SKEW_AVX2)
// Ink[r] = Bytes[r], or Ink[r] += Bytes[r] where Added, for r = From .. To - 1 and on to a multiple of 16,
// eight at a time; the bytes cleared.
__attribute__((target("avx2"))) void WidenBytes(std::uint8_t* bytes, int from, int to, bool added, int* ink) {
    for (int r = from; r < to; r += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(bytes + r);
        const __m128i sixteen = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_setzero_si128());
        __m256i widened[2] = {_mm256_cvtepu8_epi32(sixteen), _mm256_cvtepu8_epi32(_mm_srli_si128(sixteen, 8))};
        for (int q = 0; q < 2; ++q) {
            __m256i* line = reinterpret_cast<__m256i*>(ink + r + 8 * q);
            if (added) widened[q] = _mm256_add_epi32(widened[q], _mm256_loadu_si256(line));
            _mm256_storeu_si256(line, widened[q]);
        }
    }
}
#endif

// A strip's ink along the lines of one slope: its columns' counts summed a few columns at a time and added
// in bytes, 31 columns at most (8 pixels each, 248), then into whole numbers.
class TLineInk {
public:
    explicit TLineInk(int lines)
        : bytes_(static_cast<std::size_t>(lines + kSlack)), ink_(static_cast<std::size_t>(kBefore + lines + kSlack)) {}

    // A strip begun: no ink on any line.
    void Begin() {
        widened_ = false;
        lo_ = static_cast<int>(bytes_.size()), hi_ = 0, columns_ = 0, grouped_ = 0;
    }

    // Counts[0 .. N - 1] of a column added to the lines from At on. The counts are read from up to kSpread
    // before them to kSpread + 31 after them, which the column's zero padding holds.
    void Add(int at, const std::uint8_t* counts, int n) {
        static_assert(kSpread >= 0 && kSpread + 31 < TColumnCounts::kPad);
        if (grouped_ > 0 && (grouped_ == kGroup || std::max(groupHi_, at) - std::min(groupLo_, at) > kSpread)) AddGroup();
        if (grouped_ == 0) groupLo_ = groupHi_ = at, length_ = n;
        groupLo_ = std::min(groupLo_, at), groupHi_ = std::max(groupHi_, at), length_ = std::max(length_, n);
        group_[static_cast<std::size_t>(grouped_)] = counts, at_[static_cast<std::size_t>(grouped_)] = at;
        ++grouped_;
    }

    // The ink of each line, the counts added so far; line -1 and the 15 after the last read 0.
    const int* Lines() {
        if (grouped_ > 0) AddGroup();
        Widen();
        return ink_.data() + kBefore;
    }

private:
    static constexpr int kGroup = 8;                              // columns summed at a time
    static constexpr int kSpread = TColumnCounts::kPad - 32;      // rows that their starts may lie apart
    static constexpr int kByteColumns = 0xFF / TColumnCounts::kColumn;
    static constexpr int kBefore = 4;  // line -1 read as 0, the lines kept four words apart
    static constexpr int kSlack = 32;  // the lines read and written past the last, 16 or 32 at a time

    // The columns grouped summed into the bytes, each column's counts read from where the group's first
    // line falls in them.
    void AddGroup() {
        if (columns_ + grouped_ > kByteColumns) Widen();
        std::array<const std::uint8_t*, kGroup> from;
        for (int c = 0; c < grouped_; ++c) {
            const auto i = static_cast<std::size_t>(c);
            from[i] = group_[i] - (at_[i] - groupLo_);
        }
        const int length = groupHi_ - groupLo_ + length_;
        SumColumns<kGroup>(from.data(), grouped_, length, bytes_.data() + groupLo_);
        lo_ = std::min(lo_, groupLo_), hi_ = std::max(hi_, groupLo_ + length);
        columns_ += grouped_;
        grouped_ = 0;
    }

    // The bytes added to the whole numbers (written over all lines the first time in a strip), and cleared.
    void Widen() {
        int r = widened_ ? lo_ : 0;
        const int end = widened_ ? hi_ : static_cast<int>(bytes_.size()) - 16;
        int* ink = ink_.data() + kBefore;
#if defined(LUMI_SKEW_AVX2)
        if (HasAvx2()) {
            WidenBytes(bytes_.data(), r, end, widened_, ink);
            r = end;
        }
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; r < end; r += 16) {
            __m128i* from = reinterpret_cast<__m128i*>(bytes_.data() + r);
            const __m128i bytes = _mm_loadu_si128(from);
            _mm_storeu_si128(from, zero);
            const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
            const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                      _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
            for (int q = 0; q < 4; ++q) {
                __m128i* to = reinterpret_cast<__m128i*>(ink + r + 4 * q);
                _mm_storeu_si128(to, widened_ ? _mm_add_epi32(_mm_loadu_si128(to), words[q]) : words[q]);
            }
        }
#else
        for (; r < end; ++r) {
            const int count = std::exchange(bytes_[static_cast<std::size_t>(r)], 0);
            ink[r] = widened_ ? ink[r] + count : count;
        }
#endif
        widened_ = true;
        lo_ = static_cast<int>(bytes_.size()), hi_ = 0, columns_ = 0;
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<int> ink_;
    bool widened_ = false;  // the strip's ink written over all lines
    int lo_ = 0, hi_ = 0;   // the lines that bytes_ may hold counts on
    int columns_ = 0;       // added to bytes_
    // The columns not yet added to bytes_: their counts, the lines they start at, the first and the last
    // of those, and the most counts of one.
    std::array<const std::uint8_t*, kGroup> group_{};
    std::array<int, kGroup> at_{};
    int grouped_ = 0, groupLo_ = 0, groupHi_ = 0, length_ = 0;
};

#if defined(LUMI_SKEW_AVX2)
// StripLines (see below) eight lines to a register, sixteen lines at a time as far as they go; the lines
// done.
__attribute__((target("avx2"))) int StripLinesWide(const int* ink, int lines, int* edge, int* allInk, double* bands, int* counts,
                                                   int* allBands) {
    // Of the bands' sums taken pairwise twice (0 2 0 2 | 1 3 1 3), the four in order.
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    int k = 0;
    for (; k + 16 <= lines; k += 16) {
        __m256i line[2];
        for (int q = 0; q < 2; ++q) {
            const int at = k + 8 * q;
            line[q] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ink + at));
            const __m256i step = _mm256_sub_epi32(line[q], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ink + at - 1)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(edge + at), step);
            __m256i* wholeInk = reinterpret_cast<__m256i*>(allInk + at);
            _mm256_storeu_si256(wholeInk, _mm256_add_epi32(_mm256_loadu_si256(wholeInk), line[q]));
        }
        const __m256i pairs = _mm256_hadd_epi32(line[0], line[1]);
        const __m128i sums = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_hadd_epi32(pairs, pairs), inOrder));
        const int b = k / 4;
        _mm256_storeu_pd(bands + b, _mm256_cvtepi32_pd(sums));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts + b), sums);
        __m128i* wholeBands = reinterpret_cast<__m128i*>(allBands + b);
        _mm_storeu_si128(wholeBands, _mm_add_epi32(_mm_loadu_si128(wholeBands), sums));
    }
    return k;
}
#endif

// Of a strip's ink along the lines, Ink[0 .. Lines - 1] (Ink[-1] reading 0, and the 15 after the last
// too): its edges (the differences between adjacent lines) into Edge, and its ink in bands of four lines
// into Bands and Counts (as doubles and as whole numbers); its ink added to AllInk and its bands to AllBands.
void StripLines(const int* ink, int lines, int* edge, int* allInk, double* bands, int* counts, int* allBands) {
    static_assert(TColumnCounts::kBand == 4);
    int k = 0;
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) k = StripLinesWide(ink, lines, edge, allInk, bands, counts, allBands);
#endif
#if defined(__SSE2__)
    for (; k + 16 <= lines; k += 16) {
        __m128i line[4];
        for (int q = 0; q < 4; ++q) {
            const int at = k + 4 * q;
            line[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + at));
            const __m128i step = _mm_sub_epi32(line[q], _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + at - 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(edge + at), step);
            __m128i* wholeInk = reinterpret_cast<__m128i*>(allInk + at);
            _mm_storeu_si128(wholeInk, _mm_add_epi32(_mm_loadu_si128(wholeInk), line[q]));
        }
        // The four bands' sums: the lines turned so that each band's lie in one lane.
        const __m128i pairs01 = _mm_add_epi32(_mm_unpacklo_epi32(line[0], line[1]), _mm_unpackhi_epi32(line[0], line[1]));
        const __m128i pairs23 = _mm_add_epi32(_mm_unpacklo_epi32(line[2], line[3]), _mm_unpackhi_epi32(line[2], line[3]));
        const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(pairs01, pairs23), _mm_unpackhi_epi64(pairs01, pairs23));
        const int b = k / 4;
        _mm_storeu_pd(bands + b, _mm_cvtepi32_pd(sums));
        _mm_storeu_pd(bands + b + 2, _mm_cvtepi32_pd(_mm_srli_si128(sums, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts + b), sums);
        __m128i* wholeBands = reinterpret_cast<__m128i*>(allBands + b);
        _mm_storeu_si128(wholeBands, _mm_add_epi32(_mm_loadu_si128(wholeBands), sums));
    }
#endif
    for (int j = k; j < lines; ++j) {
        const int step = ink[j] - ink[j - 1];
        edge[j] = step;
        allInk[j] += ink[j];
    }
    for (int b = k / 4; 4 * b < lines; ++b) {
        const int sum = ink[4 * b] + ink[4 * b + 1] + ink[4 * b + 2] + ink[4 * b + 3];
        bands[b] = sum;
        counts[b] = sum;
        allBands[b] += sum;
    }
}

// Sum of V[k]^2 for k = 0 .. N - 1, in whole numbers: four at a time, their sizes squared as unsigned
// 32-bit numbers into 64-bit sums.
std::int64_t SquareSum(const int* v, int n) {
    std::int64_t sum = 0;
    int k = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4) sums = AddSquares(sums, _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k)));
    sum = LaneTotal(sums);
#endif
    for (; k < n; ++k) sum += static_cast<std::int64_t>(v[k]) * v[k];
    return sum;
}

// The bands either way that a strip's ink is matched within, the shifts matched at once (a multiple of
// four, from -kBandReach on), and the zeros either side of the ink matched.
constexpr int kBandReach = (TStripFit::kReach + TColumnCounts::kBand - 1) / TColumnCounts::kBand;
constexpr int kBandShifts = 16;
constexpr int kBandPad = kBandShifts - kBandReach;
static_assert(kBandShifts >= 2 * kBandReach + 1 && kBandShifts % 4 == 0);

#if defined(LUMI_SKEW_AVX2)
// MatchBands four shifts to a lane quad.
__attribute__((target("avx2"))) void MatchBandsWide(const double* own, const double* rest, int n,
                                                    std::array<double, kBandShifts>& matches) {
    __m256d sums[kBandShifts / 4];
    for (__m256d& sum : sums) sum = _mm256_setzero_pd();
    for (int j = 0; j < n; ++j) {
        const __m256d other = _mm256_broadcast_sd(rest + j);
#pragma GCC unroll 4
        for (int q = 0; q < kBandShifts / 4; ++q)
            sums[q] = _mm256_add_pd(sums[q], _mm256_mul_pd(other, _mm256_loadu_pd(own + j - kBandReach + 4 * q)));
    }
    for (int q = 0; q < kBandShifts / 4; ++q) _mm256_storeu_pd(matches.data() + 4 * q, sums[q]);
}
#endif

// Of N bands, Own[0 .. N - 1] (between kBandPad zeros either side) and Rest[0 .. N - 1]: for every shift
// d = -kBandReach .. kBandShifts - kBandReach - 1, the sum of Own[k] x Rest[k - d] over the bands k whose
// k - d is one of them too, into Matches[d + kBandReach]. The values and their products are whole numbers
// held exactly (far below 2^53), so that the sums are the same in any order: the shifts two lanes at a
// time (four where the processor has AVX2), band by band of the rest.
void MatchBands(const double* own, const double* rest, int n, std::array<double, kBandShifts>& matches) {
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) return MatchBandsWide(own, rest, n, matches);
#endif
#if defined(__SSE2__)
    __m128d sums[kBandShifts / 2];
    for (__m128d& sum : sums) sum = _mm_setzero_pd();
    for (int j = 0; j < n; ++j) {
        const __m128d other = _mm_set1_pd(rest[j]);
#pragma GCC unroll 8
        for (int q = 0; q < kBandShifts / 2; ++q)
            sums[q] = _mm_add_pd(sums[q], _mm_mul_pd(other, _mm_loadu_pd(own + j - kBandReach + 2 * q)));
    }
    for (int q = 0; q < kBandShifts / 2; ++q) _mm_storeu_pd(matches.data() + 2 * q, sums[q]);
#else
    matches.fill(0.0);
    for (int j = 0; j < n; ++j)
        for (int e = 0; e < kBandShifts; ++e) matches[static_cast<std::size_t>(e)] += rest[j] * own[j - kBandReach + e];
#endif
}

// Sum of Own[k] x (Whole[k] - Other[k]) for k = 0 .. N - 1, in doubles, which hold the products and
// their sums exactly (far below 2^53): the same in any order, four lines at a time.
double MatchRest(const int* own, const int* whole, const int* other, int n) {
    double sum = 0;
    int k = 0;
#if defined(__SSE2__)
    __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
    for (; k + 4 <= n; k += 4) {
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own + k));
        const __m128i rest = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(whole + k)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + k)));
        low = _mm_add_pd(low, _mm_mul_pd(_mm_cvtepi32_pd(o), _mm_cvtepi32_pd(rest)));
        high = _mm_add_pd(high, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(o, 8)), _mm_cvtepi32_pd(_mm_srli_si128(rest, 8))));
    }
    double lanes[2];
    _mm_storeu_pd(lanes, _mm_add_pd(low, high));
    sum = lanes[0] + lanes[1];
#endif
    for (; k < n; ++k) sum += static_cast<double>(own[k]) * static_cast<double>(whole[k] - other[k]);
    return sum;
}

// The rows before the first that SelfMatch reads as 0.
constexpr int kSelfPad = 56;

#if defined(LUMI_SKEW_AVX2)
// Of V[0 .. N - 1], V[-1] .. V[-kSelfPad] reading 0: Self[j] = the sum of V[k] x V[k - D0 - j] for
// j = 0 .. 4 Vectors - 1, each summed in its own order of rows, top to bottom; four shifts to a lane quad.
template <int Vectors>
__attribute__((target("avx2"))) void SelfMatchWide(const double* v, int n, int d0, double* self) {
    static_assert(Vectors > 0);
    // Quad q holds shifts D0 + 4q + 3 down to D0 + 4q.
    __m256d sums[Vectors];
    for (__m256d& sum : sums) sum = _mm256_setzero_pd();
    for (int k = 0; k < n; ++k) {
        const __m256d here = _mm256_broadcast_sd(v + k);
#pragma GCC unroll 7
        for (int q = 0; q < Vectors; ++q)
            sums[q] = _mm256_add_pd(sums[q], _mm256_mul_pd(here, _mm256_loadu_pd(v + k - d0 - 4 * q - 3)));
    }
    for (int q = 0; q < Vectors; ++q) {
        double lanes[4];
        _mm256_storeu_pd(lanes, sums[q]);
        for (int j = 0; j < 4; ++j) self[4 * q + j] = lanes[3 - j];
    }
}
#endif

// Of V[0 .. N - 1], V[-1] .. V[-kSelfPad] reading 0: Self[d] = the sum of V[k] x V[k - d] for every shift
// d, each summed in its own order of rows, top to bottom (k = 0 .. N - 1). Ten shifts at a time, two to a
// lane pair; where the processor has AVX2, 28 and then 24 at a time, four to a lane quad.
template <std::size_t Shifts>
void SelfMatch(const double* v, int n, std::array<double, Shifts>& self) {
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) {
        static_assert(Shifts <= 52 && kSelfPad >= 52);
        std::array<double, 52> wide;
        SelfMatchWide<7>(v, n, 0, wide.data());
        SelfMatchWide<6>(v, n, 28, wide.data() + 28);
        std::copy_n(wide.begin(), Shifts, self.begin());
        return;
    }
#endif
    constexpr int kLags = 10;
    static_assert(Shifts % kLags == 0 && Shifts <= kSelfPad);
    for (int d0 = 0; d0 < static_cast<int>(Shifts); d0 += kLags) {
#if defined(__SSE2__)
        // Pair q holds shifts d0 + 2q + 1 and d0 + 2q, in that order.
        __m128d sums[kLags / 2];
        for (__m128d& sum : sums) sum = _mm_setzero_pd();
        for (int k = 0; k < n; ++k) {
            const __m128d here = _mm_set1_pd(v[k]);
#pragma GCC unroll 5
            for (int q = 0; q < kLags / 2; ++q)
                sums[q] = _mm_add_pd(sums[q], _mm_mul_pd(here, _mm_loadu_pd(v + k - d0 - 2 * q - 1)));
        }
        for (int q = 0; q < kLags / 2; ++q) {
            double lanes[2];
            _mm_storeu_pd(lanes, sums[q]);
            self[static_cast<std::size_t>(d0 + 2 * q)] = lanes[1];
            self[static_cast<std::size_t>(d0 + 2 * q + 1)] = lanes[0];
        }
#else
        std::array<double, kLags> sums{};
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < kLags; ++j) sums[static_cast<std::size_t>(j)] += v[k] * v[k - d0 - j];
        for (int j = 0; j < kLags; ++j) self[static_cast<std::size_t>(d0 + j)] = sums[static_cast<std::size_t>(j)];
#endif
    }
}

#if defined(LUMI_SKEW_AVX2)
// EdgeWords (see below) sixteen lines at a time as far as they go; the lines done.
__attribute__((target("avx2"))) int EdgeWordsWide(const int* edge, const int* all, int n, std::int16_t* own, std::int16_t* rest) {
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(edge + k));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(edge + k + 8));
        const __m256i restLow = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(all + k)), low);
        const __m256i restHigh = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(all + k + 8)), high);
        // Packed a half at a time (0..3 8..11 | 4..7 12..15), then the quarters put in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(own + k), _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rest + k), _mm256_permute4x64_epi64(_mm256_packs_epi32(restLow, restHigh), 0xD8));
    }
    return k;
}
#endif

// Of a strip's edges, Edge[0 .. N - 1], and the page's, All[0 .. N - 1]: the strip's into Own and the
// rest's (the page's less the strip's) into Rest, as 16-bit numbers, which hold them.
void EdgeWords(const int* edge, const int* all, int n, std::int16_t* own, std::int16_t* rest) {
    int k = 0;
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) k = EdgeWordsWide(edge, all, n, own, rest);
#endif
#if defined(__SSE2__)
    for (; k + 8 <= n; k += 8) {
        const auto at = [k](const int* v, int q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k + 4 * q)); };
        const __m128i low = at(edge, 0), high = at(edge, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(own + k), _mm_packs_epi32(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rest + k),
                         _mm_packs_epi32(_mm_sub_epi32(at(all, 0), low), _mm_sub_epi32(at(all, 1), high)));
    }
#endif
    for (; k < n; ++k) {
        own[k] = static_cast<std::int16_t>(edge[k]);
        rest[k] = static_cast<std::int16_t>(all[k] - edge[k]);
    }
}

// To[k] = A[k] - B[k] for k = 0 .. N - 1, two at a time.
void Difference(const double* a, const double* b, int n, double* to) {
    int k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2) _mm_storeu_pd(to + k, _mm_sub_pd(_mm_loadu_pd(a + k), _mm_loadu_pd(b + k)));
#endif
    for (; k < n; ++k) to[k] = a[k] - b[k];
}

// To[k] = A[k] - B[k] for k = 0 .. N - 1, four at a time.
void Difference(const int* a, const int* b, int n, int* to) {
    int k = 0;
#if defined(__SSE2__)
    const auto at = [](const int* v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)); };
    for (; k + 4 <= n; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_sub_epi32(at(a + k), at(b + k)));
#endif
    for (; k < n; ++k) to[k] = a[k] - b[k];
}

// To[k] = V[k] - Mean for k = 0 .. N - 1, two at a time.
void Centre(const int* v, int n, double mean, double* to) {
    int k = 0;
#if defined(__SSE2__)
    const __m128d middle = _mm_set1_pd(mean);
    for (; k + 4 <= n; k += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k));
        _mm_storeu_pd(to + k, _mm_sub_pd(_mm_cvtepi32_pd(four), middle));
        _mm_storeu_pd(to + k + 2, _mm_sub_pd(_mm_cvtepi32_pd(_mm_srli_si128(four, 8)), middle));
    }
#endif
    for (; k < n; ++k) to[k] = v[k] - mean;
}

}  // namespace

double TStripFit::StudentT95(int freedom) {
    static constexpr double kQuantiles[] = {12.71, 4.30, 3.18, 2.78, 2.57, 2.45, 2.36, 2.31,
                                            2.26,  2.23, 2.20, 2.18, 2.16, 2.14, 2.13};
    return freedom >= 1 && freedom <= static_cast<int>(std::size(kQuantiles)) ? kQuantiles[freedom - 1] : 2.12;
}

TStripFit::TStripFit(const TColumnCounts& counts, int maxDrop, bool edgesCut)
    : counts_(counts), maxDrop_(maxDrop), edgesCut_(edgesCut), lines_(counts.Counts(false) + 2 * maxDrop + 2) {
    const int columns = counts.Columns(), size = TColumnCounts::kColumn;
    ink_.resize(static_cast<std::size_t>(columns));
    offsets_.resize(static_cast<std::size_t>(columns));
    const double centre = counts.Width() / 2.0;
    for (int c = 0; c < columns; ++c) {
        ink_[static_cast<std::size_t>(c)] = counts.ColumnTotal(c);
        offsets_[static_cast<std::size_t>(c)] = std::min(c * size + size / 2.0, (c * size + counts.Width()) / 2.0) - centre;
    }
    while (first_ < columns && ink_[static_cast<std::size_t>(first_)] == 0) ++first_;
    last_ = columns - 1;
    while (last_ > first_ && ink_[static_cast<std::size_t>(last_)] == 0) --last_;
}

std::optional<TStripFit::TFit> TStripFit::operator()(double slope) {
    for (int round = 0;; ++round) {
        const std::optional<TStrips> strips = StripsAt(slope);
        if (!strips) return std::nullopt;
        const std::optional<TLines> whole = FitLines(*strips, 0, lines_);
        if (!whole) return std::nullopt;
        // Followed while it moves a row or more at the page's edges, for a few rounds at most.
        if (round < 3 && std::fabs(whole->Correction) * counts_.Width() / 2.0 >= 1.0) {
            slope += whole->Correction;
            continue;
        }
        const double variance = std::max(whole->Variance, LinesApart(*strips));
        return TFit{slope + whole->Correction, StudentT95(whole->Fitted - 2) * std::sqrt(variance), whole->Fitted};
    }
}

std::optional<TStripFit::TStrips> TStripFit::StripsAt(double slope) const {
    const int size = TColumnCounts::kColumn;
    const int top = counts_.FirstInk(false), inked = counts_.LastInk(false) - top + 1;
    const int span = last_ - first_ + 1;
    const int strips = std::min(kMaxStrips, span * size / kLeastStripPixels);
    if (strips < kLeastStrips || !(std::fabs(slope) * counts_.Width() / 2.0 < maxDrop_)) return std::nullopt;
    const auto L = static_cast<std::size_t>(lines_);
    // Each strip's ink along the lines, then its edges.
    constexpr int kBand = TColumnCounts::kBand;
    const int bands = (lines_ + kBand - 1) / kBand;
    const auto B = static_cast<std::size_t>(bands);
    auto edges = std::make_unique_for_overwrite<int[]>(static_cast<std::size_t>(strips) * L);
    std::vector<int> all(L), allInk(L), allBands(B);
    // Written whole: the strips' bands by StripLines, the rest's by Difference.
    const std::size_t stripBands = static_cast<std::size_t>(strips) * B;
    auto ownBands = std::make_unique_for_overwrite<double[]>(stripBands);
    auto ownCounts = std::make_unique_for_overwrite<int[]>(stripBands);
    std::unique_ptr<double[]> restBands;
    std::unique_ptr<int[]> restCounts;
    std::vector<int> bandSteps;
    std::vector<double> place(static_cast<std::size_t>(strips));
    std::vector<int> columns(static_cast<std::size_t>(strips));  // that hold ink, of each strip
    {
        TLineInk lineInk(lines_);
        const int rows = counts_.Counts(false);
        const bool goesUp = edgesCut_ && top == 0, goesDown = edgesCut_ && counts_.LastInk(false) == rows - 1;
        std::vector<std::pair<int, int>> goingOn;  // lines and the change to their edges
        for (int s = 0; s < strips; ++s) {
            lineInk.Begin();
            goingOn.clear();
            const int from = first_ + span * s / strips, to = first_ + span * (s + 1) / strips;
            double inkPlace = 0, inkSum = 0;
            int inkedColumns = 0;
            for (int c = from; c < to; ++c) {
                if (ink_[static_cast<std::size_t>(c)] == 0) continue;
                const double x = offsets_[static_cast<std::size_t>(c)];
                const int drop = static_cast<int>(std::lround(slope * x));
                const int start = maxDrop_ + 1 - drop;
                // Only the rows from the first that any column has ink in to the last.
                const std::uint8_t* column = counts_.Column(false, c);
                lineInk.Add(start + top, column + top, inked);
                if (goesUp && column[0] > 0) goingOn.emplace_back(start, -column[0]);
                if (goesDown && column[rows - 1] > 0) goingOn.emplace_back(start + rows, column[rows - 1]);
                ++inkedColumns;
                const auto ink = static_cast<double>(ink_[static_cast<std::size_t>(c)]);
                inkPlace += ink * x;
                inkSum += ink;
            }
            place[static_cast<std::size_t>(s)] = inkSum > 0 ? inkPlace / inkSum : 0.0;
            columns[static_cast<std::size_t>(s)] = inkedColumns;
            int* edge = edges.get() + static_cast<std::size_t>(s) * L;
            StripLines(lineInk.Lines(), lines_, edge, allInk.data(), ownBands.get() + static_cast<std::size_t>(s) * B,
                       ownCounts.get() + static_cast<std::size_t>(s) * B, allBands.data());
            for (const auto& [line, change] : goingOn) {
                edge[line] += change;
                all[static_cast<std::size_t>(line)] += change;
            }
        }
        // The strips' edges summed: their first and last rows' changes (added above), and the differences
        // between the adjacent lines of their ink summed.
        for (std::size_t k = 0; k < L; ++k) all[k] += allInk[k] - (k > 0 ? allInk[k - 1] : 0);
        // The rest's bands, as whole numbers where they are matched so (see BandSteps), else as doubles.
#if defined(LUMI_SKEW_AVX2)
        const std::int64_t mostBand = std::int64_t{size} * kBand;  // of a column
        const int inkedColumns = std::accumulate(columns.begin(), columns.end(), 0);
        const bool wholeBands = HasAvx2() && std::all_of(columns.begin(), columns.end(), [&](int own) {
            return mostBand * own * mostBand * (inkedColumns - own) <= std::numeric_limits<std::int32_t>::max();
        });
        if (wholeBands) {
            restCounts = std::make_unique_for_overwrite<int[]>(stripBands);
            for (int s = 0; s < strips; ++s) {
                const auto i = static_cast<std::size_t>(s);
                Difference(allBands.data(), ownCounts.get() + i * B, bands, restCounts.get() + i * B);
                bandSteps.push_back(ProductSteps(mostBand * columns[i], mostBand * (inkedColumns - columns[i])));
            }
        }
#endif
        if (bandSteps.empty()) {
            restBands = std::make_unique_for_overwrite<double[]>(stripBands);
            const std::vector<double> wholeBands(allBands.begin(), allBands.end());
            for (int s = 0; s < strips; ++s)
                Difference(wholeBands.data(), ownBands.get() + static_cast<std::size_t>(s) * B, bands, restBands.get() + static_cast<std::size_t>(s) * B);
        }
    }
    // The edges in 16 bits, where they fit: a column adds to a line's edge no more than its width, for its
    // ink on the line less that on the line before (the first and last rows that go on beyond the edges
    // add nothing there).
    std::unique_ptr<std::int16_t[]> words;
    std::vector<int> steps;
    const int inkedColumns = std::accumulate(columns.begin(), columns.end(), 0);
    if (static_cast<std::int64_t>(size) * inkedColumns <= std::numeric_limits<std::int16_t>::max()) {
        // Sixteen more, read past the last strip's (see WordProducts).
        const std::size_t used = 2 * static_cast<std::size_t>(strips) * L;
        words = std::make_unique_for_overwrite<std::int16_t[]>(used + 16);
        std::fill(words.get() + used, words.get() + used + 16, 0);
        for (int s = 0; s < strips; ++s) {
            const auto i = static_cast<std::size_t>(s);
            std::int16_t* own = words.get() + 2 * i * L;
            EdgeWords(edges.get() + i * L, all.data(), lines_, own, own + L);
            const std::int64_t mostOwn = std::int64_t{size} * columns[i], mostRest = std::int64_t{size} * (inkedColumns - columns[i]);
            steps.push_back(WordSteps(mostOwn, std::max(mostOwn, mostRest)));
        }
    }
    // The offsets are sought within half the line pitch: the first rise of the ink's match with itself
    // shifted to a top above the mean, after it has fallen below (the white between the lines; no more
    // than kReach where the lines are further apart, or one line).
    int reach = kReach;
    {
        // Summed whole: the sums are whole numbers far below 2^53, exact either way.
        const double mean = static_cast<double>(std::accumulate(allInk.begin(), allInk.end(), std::int64_t{0})) / static_cast<double>(L);
        // Centred, after zeros: a row shifted above the first reads 0, whose product added to a sum leaves
        // it as it was (or 0 as it began).
        constexpr int kShifts = 2 * kReach + 2;
        auto centred = std::make_unique_for_overwrite<double[]>(L + kSelfPad);
        std::fill(centred.get(), centred.get() + kSelfPad, 0.0);
        Centre(allInk.data(), lines_, mean, centred.get() + kSelfPad);
        std::array<double, kShifts> self;
        SelfMatch(centred.get() + kSelfPad, lines_, self);
        int d = 1;
        while (d <= 2 * kReach && self[static_cast<std::size_t>(d)] > 0) ++d;
        while (d <= 2 * kReach && self[static_cast<std::size_t>(d + 1)] < self[static_cast<std::size_t>(d)]) ++d;
        while (d <= 2 * kReach && self[static_cast<std::size_t>(d + 1)] >= self[static_cast<std::size_t>(d)]) ++d;
        if (d <= 2 * kReach && self[static_cast<std::size_t>(d)] > 0) reach = std::max(1, d / 2 - 1);
    }
    return TStrips{strips,
                   reach,
                   bands,
                   std::move(edges),
                   std::move(all),
                   std::move(words),
                   std::move(steps),
                   std::move(allInk),
                   std::move(ownBands),
                   std::move(restBands),
                   std::move(ownCounts),
                   std::move(restCounts),
                   std::move(bandSteps),
                   std::move(place)};
}

std::optional<TStripFit::TLines> TStripFit::FitLines(const TStrips& counted, int lo, int hi) const {
    const int strips = counted.Strips, reach = counted.Reach;
    const int* edges = counted.Edges.get();
    const std::int16_t* words = counted.Words.get();
    const std::vector<int>& all = counted.All;
    const std::vector<double>& place = counted.Place;
    constexpr int kBand = TColumnCounts::kBand;
    const auto L = static_cast<std::size_t>(lines_);
    const auto B = static_cast<std::size_t>(counted.Bands);
    // Each strip's offset against the rest over those lines: the shift that best matches its edges with
    // theirs.
    std::array<double, kMaxStrips> energy{}, shift{}, weight{};
    double totalEnergy = 0;
    for (int s = 0; s < strips; ++s) {
        // Summed whole: the squares and their sums are whole numbers far below 2^53, exact either way.
        const auto i = static_cast<std::size_t>(s);
        const std::int64_t e = words ? WordProducts(words + 2 * i * L + lo, words + 2 * i * L + lo, hi - lo, counted.Steps[i])
                                     : SquareSum(edges + i * L + lo, hi - lo);
        energy[static_cast<std::size_t>(s)] = static_cast<double>(e);
        totalEnergy += static_cast<double>(e);
    }
    if (!(totalEnergy > 0)) return std::nullopt;
    // A strip with under a fortieth of an even share of the edges holds a mark or two: left out. Each of the
    // others is fitted or lost; the fit fails where too few are fitted or too many lost, as soon as that is
    // sure.
    const auto heldOut = [&](std::size_t i) { return energy[i] * strips * 40 < totalEnergy; };
    int held = 0;
    for (int s = 0; s < strips; ++s) held += !heldOut(static_cast<std::size_t>(s));
    const auto failed = [&](int lostSoFar) { return held - lostSoFar < kLeastStrips || lostSoFar * 4 > held - lostSoFar; };
    if (failed(0)) return std::nullopt;
    // The bands that the lines reach into, and room for a strip's ink over them between zeros.
    const int bandLo = lo / kBand, bandHi = (hi + kBand - 1) / kBand;
    std::vector<double> paddedBands(static_cast<std::size_t>(bandHi - bandLo + 2 * kBandPad));
    std::vector<int> paddedCounts(counted.BandSteps.empty() ? 0 : paddedBands.size());
    int fitted = 0, lost = 0;
    double heldEnergy = 0;
    for (int s = 0; s < strips; ++s) {
        const auto i = static_cast<std::size_t>(s);
        weight[i] = 0;
        if (heldOut(i)) continue;
        // The strip's row offset against the rest: first by its ink as a whole (each line of text a
        // hump, whose match with the rest's has one top within half a line pitch), then by its edges,
        // which pin the offset within a fraction of a row from there. Edges alone match at many
        // offsets a few rows apart (a line's top, its baseline, its strokes), the nearest to where the
        // climb starts, which would keep any slope it starts from.
        const int* edge = edges + i * L;
        const std::int16_t* ownWords = words ? words + 2 * i * L : nullptr;
        const auto matchWith = [&](const int* own, const std::vector<int>& whole, int d) {
            const int from = std::max(lo, lo + d), to = std::min(hi, hi + d);
            if (ownWords)
                return static_cast<double>(WordProducts(ownWords + from, ownWords + L + (from - d), to - from, counted.Steps[i]));
            return MatchRest(own + from, whole.data() + (from - d), own + (from - d), to - from);
        };
        const auto climbFrom = [&](int at, const auto& match) {
            double here = match(at);
            for (int step : {1, -1}) {
                for (;;) {
                    if (std::abs(at + step) > kReach) break;
                    const double next = match(at + step);
                    if (!(next > here)) break;
                    at += step;
                    here = next;
                }
            }
            return at;
        };
        // Each shift's match is worked out once.
        std::array<double, 2 * kReach + 3> matched;
        std::uint64_t known = 0;  // of the shifts matched, one bit each
        static_assert(matched.size() <= 64);
        const auto match = [&](int d) {
            const int at = d + kReach + 1;
            double& m = matched[static_cast<std::size_t>(at)];
            if (!(known >> at & 1)) m = matchWith(edge, all, d), known |= std::uint64_t{1} << at;
            return m;
        };
        // The ink is matched in bands of kBand rows (a line's hump is many rows high), the edges then
        // climbed row by row from the best band.
        const int bandReach = (reach + kBand - 1) / kBand;
        std::array<double, kBandShifts> bandMatches;
#if defined(LUMI_SKEW_AVX2)
        if (!counted.BandSteps.empty()) {
            static_assert(kBandShifts == 16);
            const int* ownCounts = counted.OwnCounts.get() + i * B;
            std::copy(ownCounts + bandLo, ownCounts + bandHi, paddedCounts.begin() + kBandPad);
            ShiftedProducts(paddedCounts.data() + kBandPad, counted.RestCounts.get() + i * B + bandLo, bandHi - bandLo, -kBandReach,
                            counted.BandSteps[i], bandMatches.data());
        } else
#endif
        {
            const double* ownBands = counted.OwnBands.get() + i * B;
            std::copy(ownBands + bandLo, ownBands + bandHi, paddedBands.begin() + kBandPad);
            MatchBands(paddedBands.data() + kBandPad, counted.RestBands.get() + i * B + bandLo, bandHi - bandLo, bandMatches);
        }
        const auto matchBands = [&](int d) { return bandMatches[static_cast<std::size_t>(d + kBandReach)]; };
        int at = 0;
        double best = matchBands(0);
        for (int d = -bandReach; d <= bandReach; ++d)
            if (const double m = matchBands(d); m > best) best = m, at = d;
        if (bandReach > 0 && std::abs(at) == bandReach) {  // the best match lies beyond the reach
            if (failed(++lost)) return std::nullopt;
            continue;
        }
        at *= kBand;
        at = climbFrom(at, match);
        const double here = match(at);
        const double before = match(at - 1), after = match(at + 1);
        if (!(here > 0) || std::abs(at) >= kReach) {
            if (failed(++lost)) return std::nullopt;
            continue;
        }
        const double bend = before - 2 * here + after;
        shift[i] = at + (bend < 0 ? std::clamp(0.5 * (before - after) / bend, -0.5, 0.5) : 0.0);
        weight[i] = energy[i];
        heldEnergy += energy[i];
        ++fitted;
    }
    if (fitted < kLeastStrips || lost * 4 > fitted) return std::nullopt;
    // Each strip's place from the rest's place, the rest weighted by its edges as the strip is.
    std::array<double, kMaxStrips> apart{};
    double placeSum = 0;
    for (int s = 0; s < strips; ++s) placeSum += weight[static_cast<std::size_t>(s)] * place[static_cast<std::size_t>(s)];
    for (int s = 0; s < strips; ++s) {
        const auto i = static_cast<std::size_t>(s);
        if (weight[i] > 0) apart[i] = place[i] - (placeSum - weight[i] * place[i]) / (heldEnergy - weight[i]);
    }
    // Weighted least squares of Shift = A + B x Apart, the weights scaled to a mean of 1. One strip
    // whose offset lies far off the line of the others (a mark, a rule's end, a picture's edge beside
    // the text) is left out once: more than four of the others' scatter off their line.
    double a = 0, b = 0, sxx = 0, residuals = 0;
    const auto fitLine = [&] {
        double sw = 0, sx = 0, sy = 0;
        for (int s = 0; s < strips; ++s) {
            const auto i = static_cast<std::size_t>(s);
            const double w = weight[i] * fitted / heldEnergy;
            sw += w, sx += w * apart[i], sy += w * shift[i];
        }
        const double mx = sx / sw, my = sy / sw;
        double sxy = 0;
        sxx = 0;
        for (int s = 0; s < strips; ++s) {
            const auto i = static_cast<std::size_t>(s);
            const double w = weight[i] * fitted / heldEnergy;
            sxx += w * (apart[i] - mx) * (apart[i] - mx);
            sxy += w * (apart[i] - mx) * (shift[i] - my);
        }
        if (!(sxx > 0)) return false;
        b = sxy / sxx, a = my - b * mx;
        residuals = 0;
        for (int s = 0; s < strips; ++s) {
            const auto i = static_cast<std::size_t>(s);
            const double w = weight[i] * fitted / heldEnergy;
            const double r = shift[i] - a - b * apart[i];
            residuals += w * r * r;
        }
        return true;
    };
    if (!fitLine()) return std::nullopt;
    {
        int worst = -1;
        double worstShare = 0;
        for (int s = 0; s < strips; ++s) {
            const auto i = static_cast<std::size_t>(s);
            if (weight[i] <= 0) continue;
            const double w = weight[i] * fitted / heldEnergy;
            const double r = shift[i] - a - b * apart[i];
            if (w * r * r > worstShare) worstShare = w * r * r, worst = s;
        }
        const double others = (residuals - worstShare) / (fitted - 3);
        if (worst >= 0 && fitted - 1 >= kLeastStrips && worstShare > 16 * others) {
            const auto i = static_cast<std::size_t>(worst);
            heldEnergy -= weight[i];
            weight[i] = 0;
            --fitted;
            if (!fitLine()) return std::nullopt;
        }
    }
    // A row's rounding of each column's drop and of the offsets themselves: no fit is closer than that.
    const double scatter = std::max(residuals / (fitted - 2), 1.0 / 12 / fitted);
    return TLines{b, scatter / sxx, fitted};
}

double TStripFit::LinesApart(const TStrips& counted) const {
    const std::vector<int>& allInk = counted.AllInk;
    const int most = *std::max_element(allInk.begin(), allInk.end());
    const auto inked = [&](int k) { return 10 * allInk[static_cast<std::size_t>(k)] > most; };
    std::vector<TLines> own;
    for (int k = 0; k < lines_;) {
        while (k < lines_ && !inked(k)) ++k;
        const int start = k;
        while (k < lines_ && inked(k)) ++k;
        if (k > start)
            if (const auto fit = FitLines(counted, std::max(0, start - counted.Reach), std::min(lines_, k + counted.Reach)))
                own.push_back(*fit);
    }
    if (own.size() < 2) return 0.0;
    double weights = 0, sum = 0;
    for (const TLines& line : own) weights += 1 / line.Variance, sum += line.Correction / line.Variance;
    const double mean = sum / weights;
    double scatter = 0;
    for (const TLines& line : own) scatter += (line.Correction - mean) * (line.Correction - mean) / line.Variance;
    const double ratio = scatter / static_cast<double>(own.size() - 1);
    return ratio > 1 ? ratio / weights : 0.0;
}

}  // namespace lumi::skew

#include "correction/skew/SlopeScore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMI_SKEW_AVX2 1  // the sums of the slope search have an AVX2 form, taken where the processor has it
#endif

namespace lumi::skew {

namespace {

constexpr int kBlock = 16;
constexpr int kWideBlock = 32;  // of the AVX2 form
constexpr int kGroup = 8;
// The most by which the first lines of the columns summed together may differ: the columns' padding
// takes that and a block's overrun.
constexpr int kSpread = 16;
static_assert(TColumnCounts::kPad >= kSpread + kWideBlock);
using TByteBlock = std::uint8_t __attribute__((vector_size(kBlock)));

std::size_t Blocks(int lines) { return (static_cast<std::size_t>(lines) + kBlock - 1) / kBlock * kBlock; }

// std::lround without its library call: halves away from 0.
int RoundHalfAway(double v) {
    const int whole = static_cast<int>(v);
    const double part = v - whole;
    return whole + static_cast<int>(part >= 0.5) - static_cast<int>(part <= -0.5);
}

TByteBlock Load(const std::uint8_t* counts) {
    TByteBlock block;
    std::memcpy(&block, counts, kBlock);
    return block;
}

// Wide[j] += Counts[j] for j = 0 .. kBlock - 1.
void AddBlock(TByteBlock counts, std::uint16_t* wide) {
#if defined(__SSE2__)
    static_assert(kBlock == 16);
    __m128i bytes;
    std::memcpy(&bytes, &counts, kBlock);
    const __m128i zero = _mm_setzero_si128();
    __m128i* low = reinterpret_cast<__m128i*>(wide);
    __m128i* high = reinterpret_cast<__m128i*>(wide + 8);
    _mm_storeu_si128(low, _mm_add_epi16(_mm_loadu_si128(low), _mm_unpacklo_epi8(bytes, zero)));
    _mm_storeu_si128(high, _mm_add_epi16(_mm_loadu_si128(high), _mm_unpackhi_epi8(bytes, zero)));
#else
    for (int j = 0; j < kBlock; ++j) wide[j] = static_cast<std::uint16_t>(wide[j] + counts[j]);
#endif
}

// Wide[j] += From[0][j] + .. + From[N - 1][j] for j = 0 .. Length - 1, and for up to a block past it;
// N = sizeof...(I), the columns' pointers held apart.
template <std::size_t... I>
void SumColumns(const std::uint8_t* const* from, int length, std::uint16_t* wide, std::index_sequence<I...>) {
    const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
    for (int j = 0; j < length; j += kBlock) AddBlock((Load(at[I] + j) + ...), wide + j);
}

#if defined(LUMI_SKEW_AVX2)
// SumColumns a block of kWideBlock lines at a time, for up to a wide block past Length.
template <std::size_t... I>
__attribute__((target("avx2"))) void SumColumnsWide(const std::uint8_t* const* from, int length,
                                                           std::uint16_t* wide, std::index_sequence<I...>) {
    const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
    for (int j = 0; j < length; j += kWideBlock) {
        __m256i bytes = _mm256_setzero_si256();
        ((bytes = _mm256_add_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[I] + j)))), ...);
        __m256i* low = reinterpret_cast<__m256i*>(wide + j);
        __m256i* high = reinterpret_cast<__m256i*>(wide + j + kWideBlock / 2);
        _mm256_storeu_si256(low, _mm256_add_epi16(_mm256_loadu_si256(low), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes))));
        _mm256_storeu_si256(high,
                            _mm256_add_epi16(_mm256_loadu_si256(high), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1))));
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Sum(std::make_index_sequence<N>()) for N = 1 .. kGroup.
template <typename TSum>
void ForGroupOf(int n, const TSum& sum) {
    static_assert(kGroup == 8);
    switch (n) {
        case 1: return sum(std::make_index_sequence<1>());
        case 2: return sum(std::make_index_sequence<2>());
        case 3: return sum(std::make_index_sequence<3>());
        case 4: return sum(std::make_index_sequence<4>());
        case 5: return sum(std::make_index_sequence<5>());
        case 6: return sum(std::make_index_sequence<6>());
        case 7: return sum(std::make_index_sequence<7>());
        default: return sum(std::make_index_sequence<8>());
    }
}

void SumColumns(const std::uint8_t* const* from, int n, int length, std::uint16_t* wide) {
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) return ForGroupOf(n, [&](auto columns) { SumColumnsWide(from, length, wide, columns); });
#endif
    ForGroupOf(n, [&](auto columns) { SumColumns(from, length, wide, columns); });
}

}  // namespace

TSlopeScore::TSlopeScore(const TColumnCounts& counts, int maxDrop, bool edgesCut)
    : counts_(counts), maxDrop_(maxDrop), edgesCut_(edgesCut),
      profile_(Blocks(std::max(counts.Counts(false) + 2 * maxDrop,
                               counts.Counts(true) + 2 * (maxDrop / TColumnCounts::kBand + 2)))),
      wide_(profile_.size() + kWideBlock), offsets_(static_cast<std::size_t>(counts.Columns())),
      edgeSteps_(profile_.size() + 1) {
    // A column's lines are offset by the drop at its middle (the middle of its own pixels for the
    // last), counted from the page's middle.
    const double centre = counts_.Width() / 2.0;
    const int size = TColumnCounts::kColumn;
    for (int c = 0; c < counts.Columns(); ++c) {
        offsets_[static_cast<std::size_t>(c)] = std::min(c * size + size / 2.0, (c * size + counts_.Width()) / 2.0) - centre;
        if (counts.ColumnTotal(c) > 0) inked_.push_back(c);
    }
    starts_.resize(inked_.size());
}

std::int64_t TSlopeScore::operator()(double slope, bool banded) {
    const int unit = banded ? TColumnCounts::kBand : 1;
    // The drop in counts: in a band a row to spare beyond MaxDrop's own.
    const int maxDrop = banded ? maxDrop_ / unit + 2 : maxDrop_;
    const int counts = counts_.Counts(banded), lines = counts + 2 * maxDrop;
    // Only the columns with ink are summed, and of each only the counts from the first that any
    // column has ink in to the last: the rest are 0 and leave the profile as it is.
    const int top = counts_.FirstInk(banded), inked = counts_.LastInk(banded) - top + 1;
    std::fill(profile_.begin() + dirty_.first, profile_.begin() + dirty_.second, 0);
    dirty_ = {0, 0};
    if (inked_.empty()) return 0;
    const int size = TColumnCounts::kColumn;
    // Dividing by a band's rows, a power of 2, is multiplying by its inverse.
    const double perUnit = 1.0 / unit;
    // Up to Group columns whose lines start near each other are summed in bytes (a count holds at most
    // Size x Unit pixels), a block of lines at a time, and their sums added to 16-bit sums, which take
    // up to Widened columns before they are added to the profile.
    const int group = std::min(kGroup, 255 / (size * unit));
    const int widened = 65535 / (size * unit) - group;
    std::array<const std::uint8_t*, kGroup> column{};
    std::array<int, kGroup> start{};
    int n = 0, first = 0, last = 0, summed = 0;
    // The lines that the columns summed so far reach: From .. To - 1.
    int from = lines, to = 0;
    const auto sum = [&] {
        // Count r of column i lies on line Start[i] + r; the lines First + Top .. Last + Top + Inked - 1
        // are summed, the columns' counts 0 before Top, after their last ink and in their padding.
        std::array<const std::uint8_t*, kGroup> at{};
        for (int i = 0; i < n; ++i) at[i] = column[i] + (first + top - start[i]);
        SumColumns(at.data(), n, last + inked - first, wide_.data() + first + top);
        from = std::min(from, first + top);
        to = std::max(to, last + top + inked);
        summed += n;
        n = 0;
        if (summed > widened) {
            Widen(from, to);
            summed = 0;
        }
    };
    // Each column's drop, worked out first in one run for all of them.
    for (std::size_t i = 0; i < inked_.size(); ++i)
        starts_[i] = maxDrop - RoundHalfAway(slope * offsets_[static_cast<std::size_t>(inked_[i])] * perUnit);
    for (std::size_t i = 0; i < inked_.size(); ++i) {
        const int c = inked_[i], at = starts_[i];
        if (n > 0 && std::max(last, at) - std::min(first, at) > kSpread) sum();
        first = n == 0 ? at : std::min(first, at);
        last = n == 0 ? at : std::max(last, at);
        column[n] = counts_.Column(banded, c);
        start[n] = at;
        if (++n == group) sum();
    }
    if (n > 0) sum();
    Widen(from, to);
    dirty_ = {from, to};
    // The first and the last line lie beyond the page at every slope (a row to spare): the differences
    // at both ends are those of the page's edges. Lines outside From .. To - 1 are 0.
    const std::int64_t steps = SquaredSteps(std::max(from, 1), std::min(to, lines - 1));
    return edgesCut_ ? steps + EdgesGoingOn(banded, counts) : steps;
}

int TSlopeScore::Bands(double slope) const {
    const int reach = static_cast<int>(std::ceil(std::fabs(slope) * counts_.Width() / 2.0));
    const int first = maxDrop_ + reach, end = maxDrop_ + counts_.Counts(false) - reach;
    if (first >= end) return 0;
    const auto at = [&](int k) { return profile_[static_cast<std::size_t>(k)]; };
    int most = 0;
    for (int k = first; k < end; ++k) most = std::max(most, at(k));
    // Only bands with white beside them count: no line of a halftone's field is white.
    int bands = 0;
    bool dark = false, opened = false;
    for (int k = first; k < end; ++k) {
        const bool now = 100 * at(k) > most;
        if (now && !dark) opened = k > first;
        if (!now && dark && !opened) ++bands;  // white after it only
        if (now && !dark && opened) ++bands;   // white before it
        dark = now;
    }
    return bands;
}

std::int64_t TSlopeScore::EdgesGoingOn(bool banded, int counts) {
    const bool top = counts_.FirstInk(banded) == 0, bottom = counts_.LastInk(banded) == counts - 1;
    if (!top && !bottom) return 0;
    touched_.clear();
    const auto add = [&](int line, int change) {
        if (change == 0) return;
        touched_.push_back(line);
        edgeSteps_[static_cast<std::size_t>(line)] += change;
    };
    // The rows of the last count, and a count of those rows raised to a whole count's.
    const int unit = banded ? TColumnCounts::kBand : 1;
    const int lastRows = counts_.Counts(false) - (counts - 1) * unit;
    const auto whole = [&](int count) { return (count * unit + lastRows / 2) / lastRows; };
    for (std::size_t i = 0; i < inked_.size(); ++i) {
        const std::uint8_t* column = counts_.Column(banded, inked_[i]);
        const int first = column[0], last = column[counts - 1];
        if (top) add(starts_[i], -(counts == 1 ? whole(first) : first));
        if (bottom) {
            add(starts_[i] + counts - 1, whole(last) - last);
            add(starts_[i] + counts, last);
        }
    }
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    std::int64_t gain = 0;
    for (const int k : touched_) {
        const auto line = static_cast<std::size_t>(k);
        const std::int64_t step = profile_[line] - profile_[line - 1], change = edgeSteps_[line];
        gain += (step + change) * (step + change) - step * step;
        edgeSteps_[line] = 0;
    }
    return gain;
}

void TSlopeScore::Widen(int from, int to) {
    int k = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k + 8 <= to; k += 8) {
        __m128i* sums = reinterpret_cast<__m128i*>(wide_.data() + k);
        const __m128i words = _mm_loadu_si128(sums);
        _mm_storeu_si128(sums, zero);
        __m128i* low = reinterpret_cast<__m128i*>(profile_.data() + k);
        __m128i* high = reinterpret_cast<__m128i*>(profile_.data() + k + 4);
        _mm_storeu_si128(low, _mm_add_epi32(_mm_loadu_si128(low), _mm_unpacklo_epi16(words, zero)));
        _mm_storeu_si128(high, _mm_add_epi32(_mm_loadu_si128(high), _mm_unpackhi_epi16(words, zero)));
    }
#endif
    for (; k < to; ++k) {
        profile_[static_cast<std::size_t>(k)] += wide_[static_cast<std::size_t>(k)];
        wide_[static_cast<std::size_t>(k)] = 0;
    }
}

std::int64_t TSlopeScore::SquaredSteps(int from, int to) const {
    std::int64_t score = 0;
    int k = from;
#if defined(__SSE2__)
    // Four steps at a time, their sizes squared as unsigned 32-bit numbers into 64-bit sums.
    __m128i sums = _mm_setzero_si128();
    for (; k + 4 <= to + 1; k += 4) {
        const __m128i d = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(profile_.data() + k)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(profile_.data() + k - 1)));
        const __m128i sign = _mm_srai_epi32(d, 31);
        const __m128i size = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
        sums = _mm_add_epi64(sums, _mm_mul_epu32(size, size));
        const __m128i odd = _mm_srli_epi64(size, 32);
        sums = _mm_add_epi64(sums, _mm_mul_epu32(odd, odd));
    }
    std::int64_t halves[2];
    std::memcpy(halves, &sums, sizeof halves);
    score = halves[0] + halves[1];
#endif
    for (; k <= to; ++k) {
        const std::int64_t d = profile_[static_cast<std::size_t>(k)] - profile_[static_cast<std::size_t>(k - 1)];
        score += d * d;
    }
    return score;
}

}  // namespace lumi::skew

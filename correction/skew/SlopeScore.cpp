#include "correction/skew/SlopeScore.h"
#include "correction/skew/Avx2.h"
#include "correction/skew/SquareSums.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumi::skew {

namespace {

constexpr int kBlock = 16;
constexpr int kWideBlock = 32;  // of the AVX2 form
constexpr int kGroup = 16;
// The most by which the first lines of the columns summed together may differ: the columns' padding
// takes that and a block's overrun.
constexpr int kSpread = 16;
static_assert(TColumnCounts::kPad >= kSpread + kWideBlock);
// The columns whose counts per band a byte holds the sum of (a count holds at most a column's width times
// a band's height of pixels); per row, a byte holds a whole group's.
constexpr std::size_t kBandsPerByte = 255 / (TColumnCounts::kColumn * TColumnCounts::kBand);
static_assert(255 / TColumnCounts::kColumn >= kGroup && kBandsPerByte < kGroup);
template <std::size_t Per>
using TPerByte = std::integral_constant<std::size_t, Per>;

std::size_t Blocks(int lines) { return (static_cast<std::size_t>(lines) + kBlock - 1) / kBlock * kBlock; }

// std::lround without its library call: halves away from 0.
int RoundHalfAway(double v) {
    const int whole = static_cast<int>(v);
    const double part = v - whole;
    return whole + static_cast<int>(part >= 0.5) - static_cast<int>(part <= -0.5);
}

// Starts[i] = MaxDrop - RoundHalfAway(Slope x Offsets[i] x PerUnit) for i = 0 .. N - 1: the line of each
// column's first count. Two columns at a time, rounded as RoundHalfAway rounds.
void FirstLines(const double* offsets, std::size_t n, double slope, double perUnit, int maxDrop, int* starts) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d slopes = _mm_set1_pd(slope), units = _mm_set1_pd(perUnit);
    const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5);
    const __m128i drops = _mm_set1_epi32(maxDrop);
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_mul_pd(_mm_mul_pd(slopes, _mm_loadu_pd(offsets + i)), units);
        const __m128i whole = _mm_cvttpd_epi32(v);
        const __m128d part = _mm_sub_pd(v, _mm_cvtepi32_pd(whole));
        // All ones (-1) in the low half of each lane where the part rounds away.
        const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(part, half)), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(part, minusHalf)), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i rounded = _mm_add_epi32(_mm_sub_epi32(whole, up), down);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(starts + i), _mm_sub_epi32(drops, rounded));
    }
#endif
    for (; i < n; ++i) starts[i] = maxDrop - RoundHalfAway(slope * offsets[i] * perUnit);
}


#if defined(LUMI_SKEW_AVX2)
// The four lanes of a word of 32-bit numbers taken where a 4-bit mask has their bits, packed to the
// front in order: the bytes that a byte shuffle takes for each mask.
struct TPacks {
    alignas(16) std::uint8_t Bytes[16][16];
};
constexpr TPacks MakePacks() {
    TPacks packs{};
    for (int mask = 0; mask < 16; ++mask) {
        int to = 0;
        for (int lane = 0; lane < 4; ++lane)
            if ((mask >> lane & 1) != 0) {
                for (int b = 0; b < 4; ++b) packs.Bytes[mask][4 * to + b] = static_cast<std::uint8_t>(4 * lane + b);
                ++to;
            }
    }
    return packs;
}
constexpr TPacks kPacks = MakePacks();

// FirstLines into Next four columns at a time, as far as whole fours reach: the columns worked out; rounded
// in doubles (the whole part and a whole 1 taken or added are exact). And where Held is given, the indices
// I of the columns whose first line moves from Held[I] written on from Moved[Count] (Count counting them),
// without a branch on which: each four written whole, the next written over those that do not move (Moved
// holds three more than the columns).
__attribute__((target("avx2"))) std::size_t NextLinesWide(const double* offsets, std::size_t n, double slope,
                                                          double perUnit, int maxDrop, int* next, const int* held,
                                                          int* moved, std::size_t& count) {
    const __m256d slopes = _mm256_set1_pd(slope), units = _mm256_set1_pd(perUnit);
    const __m256d half = _mm256_set1_pd(0.5), minusHalf = _mm256_set1_pd(-0.5), one = _mm256_set1_pd(1.0);
    const __m128i drops = _mm_set1_epi32(maxDrop);
    __m128i indices = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d v = _mm256_mul_pd(_mm256_mul_pd(slopes, _mm256_loadu_pd(offsets + i)), units);
        const __m256d whole = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d part = _mm256_sub_pd(v, whole);
        const __m256d up = _mm256_and_pd(_mm256_cmp_pd(part, half, _CMP_GE_OQ), one);
        const __m256d down = _mm256_and_pd(_mm256_cmp_pd(part, minusHalf, _CMP_LE_OQ), one);
        const __m128i rounded = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_add_pd(whole, up), down));
        const __m128i lines = _mm_sub_epi32(drops, rounded);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(next + i), lines);
        if (held != nullptr) {
            const __m128i same = _mm_cmpeq_epi32(lines, _mm_loadu_si128(reinterpret_cast<const __m128i*>(held + i)));
            const unsigned mask = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(same))) & 0xFu;
            const __m128i pack = _mm_load_si128(reinterpret_cast<const __m128i*>(kPacks.Bytes[mask]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(moved + count), _mm_shuffle_epi8(indices, pack));
            count += static_cast<std::size_t>(std::popcount(mask));
        }
        indices = _mm_add_epi32(indices, four);
    }
    return i;
}
#endif

// FirstLines into Next, and the indices I of the columns whose first line moves from Held[I] (where
// given) written on from Moved[Count] (Count counting them).
void NextLines(const double* offsets, std::size_t n, double slope, double perUnit, int maxDrop, int* next,
               const int* held, int* moved, std::size_t& count) {
    std::size_t i = 0;
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) i = NextLinesWide(offsets, n, slope, perUnit, maxDrop, next, held, moved, count);
#endif
    FirstLines(offsets + i, n - i, slope, perUnit, maxDrop, next + i);
    if (held != nullptr)
        for (; i < n; ++i)
            if (next[i] != held[i]) moved[count++] = static_cast<int>(i);
}

// The sums of the columns At[I] over lines J .. J + kBlock - 1 in 16 bits, summed in bytes Per columns at
// a time.
#if defined(__SSE2__)
struct TBlockSums {
    __m128i Low, High;
};
template <std::size_t Per, std::size_t... I>
TBlockSums BlockSums(const std::array<const std::uint8_t*, sizeof...(I)>& at, int j, std::index_sequence<I...>) {
    static_assert(kBlock == 16);
    constexpr std::size_t kBytes = (sizeof...(I) + Per - 1) / Per;
    __m128i bytes[kBytes] = {};
    ((bytes[I / Per] = _mm_add_epi8(bytes[I / Per], _mm_loadu_si128(reinterpret_cast<const __m128i*>(at[I] + j)))), ...);
    const __m128i zero = _mm_setzero_si128();
    TBlockSums sums{_mm_unpacklo_epi8(bytes[0], zero), _mm_unpackhi_epi8(bytes[0], zero)};
    for (std::size_t c = 1; c < kBytes; ++c) {
        sums.Low = _mm_add_epi16(sums.Low, _mm_unpacklo_epi8(bytes[c], zero));
        sums.High = _mm_add_epi16(sums.High, _mm_unpackhi_epi8(bytes[c], zero));
    }
    return sums;
}

// Wide[j] += Sums[j] for j = 0 .. kBlock - 1, or -= where Taken, in 16 bits.
template <bool Taken>
void AddBlock(const TBlockSums& sums, std::int16_t* wide) {
    const auto add = [](__m128i a, __m128i b) { return Taken ? _mm_sub_epi16(a, b) : _mm_add_epi16(a, b); };
    __m128i* low = reinterpret_cast<__m128i*>(wide);
    __m128i* high = reinterpret_cast<__m128i*>(wide + 8);
    _mm_storeu_si128(low, add(_mm_loadu_si128(low), sums.Low));
    _mm_storeu_si128(high, add(_mm_loadu_si128(high), sums.High));
}
#else
struct TBlockSums {
    std::array<std::int16_t, kBlock> Words;
};
template <std::size_t Per, std::size_t... I>
TBlockSums BlockSums(const std::array<const std::uint8_t*, sizeof...(I)>& at, int j, std::index_sequence<I...>) {
    TBlockSums sums{};
    for (int k = 0; k < kBlock; ++k) sums.Words[k] = static_cast<std::int16_t>((0 + ... + at[I][j + k]));
    return sums;
}

template <bool Taken>
void AddBlock(const TBlockSums& sums, std::int16_t* wide) {
    for (int k = 0; k < kBlock; ++k)
        wide[k] = static_cast<std::int16_t>(Taken ? wide[k] - sums.Words[k] : wide[k] + sums.Words[k]);
}
#endif

// Wide[j] += From[0][j] + .. + From[N - 1][j] for j = 0 .. Length - 1, and for up to a block past it;
// N = sizeof...(I), the columns' pointers held apart, their counts summed in bytes Per at a time.
template <std::size_t Per, std::size_t... I>
void SumColumns(const std::uint8_t* const* from, int length, std::int16_t* wide, std::index_sequence<I...> columns) {
    const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
    for (int j = 0; j < length; j += kBlock) AddBlock<false>(BlockSums<Per>(at, j, columns), wide + j);
}

// Wide[j] -= From[0][j] + .. + From[N - 1][j] and Wide[j + Shift] += the same for j = 0 .. Length - 1,
// and for up to a block past it: the columns moved by Shift lines. Taken in one run and added in the
// next, so that no sum is read while a store that overlaps it, Shift words off, is still on its way.
template <std::size_t Per, std::size_t... I>
void MoveColumns(const std::uint8_t* const* from, int length, std::int16_t* wide, int shift,
                 std::index_sequence<I...> columns) {
    const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
    for (int j = 0; j < length; j += kBlock) AddBlock<true>(BlockSums<Per>(at, j, columns), wide + j);
    for (int j = 0; j < length; j += kBlock) AddBlock<false>(BlockSums<Per>(at, j, columns), wide + j + shift);
}

#if defined(LUMI_SKEW_AVX2)
// To[j] += Sums[j] for j = 0 .. 15, or -= where Taken.
template <bool Taken>
__attribute__((target("avx2"))) inline void AddWords(std::int16_t* to, __m256i sums) {
    __m256i* words = reinterpret_cast<__m256i*>(to);
    const __m256i now = _mm256_loadu_si256(words);
    _mm256_storeu_si256(words, Taken ? _mm256_sub_epi16(now, sums) : _mm256_add_epi16(now, sums));
}

// The sums of the columns At[I] over lines J .. J + kWideBlock - 1, summed in bytes Per columns at a time,
// in 16 bits: the first half's and the second's.
struct TWideSums {
    __m256i Low, High;
};
template <std::size_t Per, std::size_t... I>
__attribute__((target("avx2"))) inline TWideSums WideSums(
    const std::array<const std::uint8_t*, sizeof...(I)>& at, int j, std::index_sequence<I...>) {
    constexpr std::size_t kBytes = (sizeof...(I) + Per - 1) / Per;
    __m256i bytes[kBytes] = {};
    ((bytes[I / Per] = _mm256_add_epi8(bytes[I / Per], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[I] + j)))),
     ...);
    TWideSums sums{_mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes[0])),
                   _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes[0], 1))};
    for (std::size_t c = 1; c < kBytes; ++c) {
        sums.Low = _mm256_add_epi16(sums.Low, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes[c])));
        sums.High = _mm256_add_epi16(sums.High, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes[c], 1)));
    }
    return sums;
}

// SumColumns a block of kWideBlock lines at a time, for up to a wide block past Length.
template <std::size_t Per, std::size_t... I>
__attribute__((target("avx2"))) void SumColumnsWide(const std::uint8_t* const* from, int length,
                                                           std::int16_t* wide, std::index_sequence<I...> columns) {
    const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
    for (int j = 0; j < length; j += kWideBlock) {
        const TWideSums sums = WideSums<Per>(at, j, columns);
        AddWords<false>(wide + j, sums.Low);
        AddWords<false>(wide + j + kWideBlock / 2, sums.High);
    }
}

// The sixteen words of Words moved one word on (up) or back (down), the word moved in taken from the
// end of Before or the start of After.
__attribute__((target("avx2"))) inline __m256i WordsUp(__m256i words, __m256i before) {
    return _mm256_alignr_epi8(words, _mm256_permute2x128_si256(before, words, 0x21), 14);
}
__attribute__((target("avx2"))) inline __m256i WordsDown(__m256i words, __m256i after) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(words, after, 0x21), words, 2);
}

// MoveColumnsWide by one line down the profile (Shift 1): each block of the profile takes the columns'
// sums and gains them a line up, in one run: Wide[j] += Sums[j - 1] - Sums[j]. The sums before the first
// line and from Length on are 0 (the columns' counts before their ink and past it), and the run goes on
// to the line after the last that the sums reach.
template <std::size_t Per, std::size_t... I>
__attribute__((target("avx2"))) void MoveColumnsDownWide(const std::array<const std::uint8_t*, sizeof...(I)>& at,
                                                         int length, std::int16_t* wide, std::index_sequence<I...> columns) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i before = zero;  // the high half of the block before
    for (int j = 0; j <= length; j += kWideBlock) {
        const TWideSums now = j < length ? WideSums<Per>(at, j, columns) : TWideSums{zero, zero};
        AddWords<false>(wide + j, _mm256_sub_epi16(WordsUp(now.Low, before), now.Low));
        AddWords<false>(wide + j + kWideBlock / 2, _mm256_sub_epi16(WordsUp(now.High, now.Low), now.High));
        before = now.High;
    }
}

// MoveColumnsWide by one line up the profile (Shift -1): Wide[j] += Sums[j + 1] - Sums[j] in one run,
// each block's sums worked out before the block before it is moved, and the first line's sum added to the
// line before it.
template <std::size_t Per, std::size_t... I>
__attribute__((target("avx2"))) void MoveColumnsUpWide(const std::array<const std::uint8_t*, sizeof...(I)>& at,
                                                       int length, std::int16_t* wide, std::index_sequence<I...> columns) {
    const __m256i zero = _mm256_setzero_si256();
    TWideSums now = WideSums<Per>(at, 0, columns);
    wide[-1] = static_cast<std::int16_t>(wide[-1] + _mm256_extract_epi16(now.Low, 0));
    for (int j = 0; j < length; j += kWideBlock) {
        const TWideSums next = j + kWideBlock < length ? WideSums<Per>(at, j + kWideBlock, columns) : TWideSums{zero, zero};
        AddWords<false>(wide + j, _mm256_sub_epi16(WordsDown(now.Low, now.High), now.Low));
        AddWords<false>(wide + j + kWideBlock / 2, _mm256_sub_epi16(WordsDown(now.High, next.Low), now.High));
        now = next;
    }
}

// MoveColumns a block of kWideBlock lines at a time, for up to a wide block past Length, the columns
// counts read once: by one line, in one run; else their sums held in Held between the two runs.
template <std::size_t Per, std::size_t... I>
__attribute__((target("avx2"))) void MoveColumnsWide(const std::uint8_t* const* from, int length, std::int16_t* wide,
                                                     int shift, std::int16_t* held, std::index_sequence<I...> columns) {
    const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
    if (shift == 1) return MoveColumnsDownWide<Per>(at, length, wide, columns);
    if (shift == -1) return MoveColumnsUpWide<Per>(at, length, wide, columns);
    for (int j = 0; j < length; j += kWideBlock) {
        const TWideSums sums = WideSums<Per>(at, j, columns);
        AddWords<true>(wide + j, sums.Low);
        AddWords<true>(wide + j + kWideBlock / 2, sums.High);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(held + j), sums.Low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(held + j + kWideBlock / 2), sums.High);
    }
    for (int j = 0; j < length; j += kWideBlock / 2)
        AddWords<false>(wide + j + shift, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(held + j)));
}
#endif

#if defined(LUMI_SKEW_AVX2)
// The sum of (Lines[k] - Lines[k - 1])^2 for k = K .. To, sixteen steps at a time as far as they reach,
// as SquaredWordSteps sums them; K moved past the steps summed.
__attribute__((target("avx2"))) std::int64_t SquaredWordStepsWide(const std::int16_t* lines, int to, int& k) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i sums = zero;
    for (; k + 16 <= to + 1; k += 16) {
        const __m256i d = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines + k)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines + k - 1)));
        const __m256i squares = _mm256_madd_epi16(d, d);
        sums = _mm256_add_epi64(sums, _mm256_add_epi64(_mm256_unpacklo_epi32(squares, zero), _mm256_unpackhi_epi32(squares, zero)));
    }
    std::int64_t lanes[4];
    std::memcpy(lanes, &sums, sizeof lanes);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}
#endif

// Ints[k] = Words[k] for k = 0 .. N - 1, eight at a time where the processor has SSE2.
void WordsToInts(const std::int16_t* words, std::size_t n, int* ints) {
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= n; k += 8) {
        // Each word in the high half of a 32-bit lane, shifted down with its sign.
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ints + k), _mm_srai_epi32(_mm_unpacklo_epi16(eight, eight), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ints + k + 4), _mm_srai_epi32(_mm_unpackhi_epi16(eight, eight), 16));
    }
#endif
    for (; k < n; ++k) ints[k] = words[k];
}

// Words[k] -= Bytes[k] for k = 0 .. N - 1, sixteen at a time where the processor has SSE2: up to 15 bytes
// past the last are read, which must be 0, and the words they meet written as they were.
void TakeBytes(const std::uint8_t* bytes, int n, std::int16_t* words) {
    int k = 0;
#if defined(__SSE2__)
    static_assert(TWhiteRows::kPad >= 15);
    const __m128i zero = _mm_setzero_si128();
    for (; k < n; k += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
        __m128i* low = reinterpret_cast<__m128i*>(words + k);
        __m128i* high = reinterpret_cast<__m128i*>(words + k + 8);
        _mm_storeu_si128(low, _mm_sub_epi16(_mm_loadu_si128(low), _mm_unpacklo_epi8(sixteen, zero)));
        _mm_storeu_si128(high, _mm_sub_epi16(_mm_loadu_si128(high), _mm_unpackhi_epi8(sixteen, zero)));
    }
#endif
    for (; k < n; ++k) words[k] = static_cast<std::int16_t>(words[k] - bytes[k]);
}

// Sum(std::make_index_sequence<N>()) for N = 1 .. kGroup.
template <typename TSum>
void ForGroupOf(int n, const TSum& sum) {
    static_assert(kGroup == 16);
    switch (n) {
        case 1: return sum(std::make_index_sequence<1>());
        case 2: return sum(std::make_index_sequence<2>());
        case 3: return sum(std::make_index_sequence<3>());
        case 4: return sum(std::make_index_sequence<4>());
        case 5: return sum(std::make_index_sequence<5>());
        case 6: return sum(std::make_index_sequence<6>());
        case 7: return sum(std::make_index_sequence<7>());
        case 8: return sum(std::make_index_sequence<8>());
        case 9: return sum(std::make_index_sequence<9>());
        case 10: return sum(std::make_index_sequence<10>());
        case 11: return sum(std::make_index_sequence<11>());
        case 12: return sum(std::make_index_sequence<12>());
        case 13: return sum(std::make_index_sequence<13>());
        case 14: return sum(std::make_index_sequence<14>());
        case 15: return sum(std::make_index_sequence<15>());
        default: return sum(std::make_index_sequence<16>());
    }
}

// Sum(TPerByte<Per>()) for the columns summed in a byte, Per: kBandsPerByte or a whole group.
template <typename TSum>
void ForPerByte(std::size_t per, const TSum& sum) {
    if (per == kBandsPerByte) return sum(TPerByte<kBandsPerByte>());
    sum(TPerByte<kGroup>());
}

void SumColumns(const std::uint8_t* const* from, int n, std::size_t per, int length, std::int16_t* wide) {
    ForPerByte(per, [&](auto bytes) {
        constexpr std::size_t kPer = decltype(bytes)::value;
#if defined(LUMI_SKEW_AVX2)
        if (HasAvx2()) return ForGroupOf(n, [&](auto columns) { SumColumnsWide<kPer>(from, length, wide, columns); });
#endif
        ForGroupOf(n, [&](auto columns) { SumColumns<kPer>(from, length, wide, columns); });
    });
}

void MoveColumns(const std::uint8_t* const* from, int n, std::size_t per, int length, std::int16_t* wide, int shift,
                 std::int16_t* held) {
#if !defined(LUMI_SKEW_AVX2)
    static_cast<void>(held);
#endif
    ForPerByte(per, [&](auto bytes) {
        constexpr std::size_t kPer = decltype(bytes)::value;
#if defined(LUMI_SKEW_AVX2)
        if (HasAvx2())
            return ForGroupOf(n, [&](auto columns) { MoveColumnsWide<kPer>(from, length, wide, shift, held, columns); });
#endif
        ForGroupOf(n, [&](auto columns) { MoveColumns<kPer>(from, length, wide, shift, columns); });
    });
}

}  // namespace

void TRowLines::Keep(double slope, const std::int16_t* words, int from, int to) {
    const std::size_t at = words_.size();
    spans_.push_back({slope, from, to, at});
    // Room for a search's few dozen slopes at once.
    if (words_.capacity() < at + static_cast<std::size_t>(to - from))
        words_.reserve(std::max(2 * words_.capacity(), 32 * static_cast<std::size_t>(to - from)));
    words_.insert(words_.end(), words + from, words + to);
}

std::optional<TRowLines::TKept> TRowLines::Find(double slope) const {
    for (const TSpan& span : spans_)
        if (span.Slope == slope) return TKept{span.From, span.To, words_.data() + span.At};
    return std::nullopt;
}

TSlopeScore::TSlopeScore(const TColumnCounts& counts, int maxDrop, bool edgesCut, TRowLines* rows)
    : counts_(counts), maxDrop_(maxDrop), edgesCut_(edgesCut), rows_(rows),
      profile_(Blocks(std::max(counts.Counts(false) + 2 * maxDrop,
                               counts.Counts(true) + 2 * (maxDrop / TColumnCounts::kBand + 2)))),
      wide_(profile_.size() + kWideBlock),
      moving_(profile_.size() + kWideBlock),
      edgeSteps_(profile_.size() + 1) {
    for (int c = 0; c < counts.Columns(); ++c) {
        if (counts.ColumnTotal(c) > 0) {
            inked_.push_back(c);
            rowsOf_.push_back(counts.Column(false, c));
            bandsOf_.push_back(counts.Column(true, c));
            offsets_.push_back(Offset(c));
        }
    }
    starts_.resize(inked_.size());
    next_.resize(inked_.size());
    every_.resize(inked_.size());
    std::iota(every_.begin(), every_.end(), 0);
    moved_.resize(inked_.size() + 3);
}

std::int64_t TSlopeScore::operator()(double slope, bool banded) {
    const int unit = banded ? TColumnCounts::kBand : 1;
    // The drop in counts: in a band a row to spare beyond MaxDrop's own.
    const int maxDrop = banded ? maxDrop_ / unit + 2 : maxDrop_;
    const int counts = counts_.Counts(banded), lines = counts + 2 * maxDrop;
    if (inked_.empty()) return 0;
    // Dividing by a band's rows, a power of 2, is multiplying by its inverse.
    const double perUnit = 1.0 / unit;
    // Each column's drop, worked out first in one run for all of them, and the columns whose lines move
    // from those last scored, where they were counted the same way.
    // The lines last scored are moved to this slope where fewer of their columns move than three quarters
    // of those with ink: each moved column is taken out where it lay and added where it lies now, its
    // counts read once for both (see Move), while the lines summed anew sum every column once and are
    // first made 0. Whole numbers either way, the same lines; where no column moves, the score is the one
    // last given.
    std::size_t moved = 0;  // the columns in moved_
    NextLines(offsets_.data(), inked_.size(), slope, perUnit, maxDrop, next_.data(),
              held_ == banded ? starts_.data() : nullptr, moved_.data(), moved);
    if (held_ == banded && moved == 0) {  // the same lines
        if (!banded) KeepRows(slope);
        return last_;
    }
    TSummed summed;
    summed.Whole = InWords(banded);
    std::pair<int, int> reach{lines, 0};  // the lines that may not be 0: From .. To - 1
    if (held_ == banded && 4 * moved < 3 * inked_.size()) {
        reach = dirty_;
        Move(std::span<const int>(moved_.data(), moved), banded, summed);
    } else {
        if (words_)
            std::fill(wide_.begin() + dirty_.first, wide_.begin() + dirty_.second, std::int16_t{0});
        else
            std::fill(profile_.begin() + dirty_.first, profile_.begin() + dirty_.second, 0);
        // The lines of the page the rows made white were taken from, where it scored this slope, less
        // those rows; else every column summed.
        if (banded || !TakeRows(slope, summed)) Sum(every_, next_, banded, summed);
    }
    if (summed.From < summed.To) {
        if (!summed.Whole) Widen(summed.From, summed.To);
        reach = {std::min(reach.first, summed.From), std::max(reach.second, summed.To)};
    }
    starts_.swap(next_);
    held_ = banded;
    words_ = summed.Whole;
    dirty_ = reach;
    // The first and the last line lie beyond the page at every slope (a row to spare): the differences
    // at both ends are those of the page's edges. Lines outside From .. To - 1 are 0.
    const int from = std::max(reach.first, 1), to = std::min(reach.second, lines - 1);
    const std::int64_t steps = words_ ? SquaredWordSteps(from, to) : SquaredSteps(from, to);
    last_ = edgesCut_ ? steps + EdgesGoingOn(banded, counts) : steps;
    if (!banded) KeepRows(slope);
    return last_;
}

double TSlopeScore::Offset(int c) const {
    // A column's lines are offset by the drop at its middle (the middle of its own pixels for the last),
    // counted from the page's middle.
    const int size = TColumnCounts::kColumn;
    return std::min(c * size + size / 2.0, (c * size + counts_.Width()) / 2.0) - counts_.Width() / 2.0;
}

void TSlopeScore::KeepRows(double slope) {
    if (rows_ == nullptr || rows_->Taking() || !words_ || rows_->Find(slope)) return;
    rows_->Keep(slope, wide_.data(), dirty_.first, dirty_.second);
}

bool TSlopeScore::TakeRows(double slope, TSummed& summed) {
    if (rows_ == nullptr || !rows_->Taking() || !summed.Whole) return false;
    const std::optional<TRowLines::TKept> kept = rows_->Find(slope);
    if (!kept) return false;
    std::copy(kept->Words, kept->Words + (kept->To - kept->From), wide_.begin() + kept->From);
    // Each run made white taken from the lines it lay on: row Y of column C on line Start + Y, Start its
    // column's first line, the columns' worked out together as FirstLines works them out.
    const TWhiteRows& white = rows_->White();
    if (whiteOffsets_.empty())
        for (const TWhiteRows::TRun& run : white.Runs)
            if (whiteOffsets_.empty() || run.Column != whiteColumn_)
                whiteColumn_ = run.Column, whiteOffsets_.push_back(Offset(run.Column));
    whiteStarts_.resize(whiteOffsets_.size());
    FirstLines(whiteOffsets_.data(), whiteOffsets_.size(), slope, 1.0, maxDrop_, whiteStarts_.data());
    std::size_t column = 0;
    for (std::size_t i = 0; i < white.Runs.size(); ++i) {
        const TWhiteRows::TRun& run = white.Runs[i];
        column += static_cast<std::size_t>(i > 0 && run.Column != white.Runs[i - 1].Column);
        TakeBytes(white.Counts.data() + run.At, run.To - run.From, wide_.data() + whiteStarts_[column] + run.From);
    }
    summed.From = kept->From;
    summed.To = kept->To;
    return true;
}

TSlopeScore::TGrouping TSlopeScore::GroupingOf(bool banded) const {
    const int pixels = TColumnCounts::kColumn * (banded ? TColumnCounts::kBand : 1);
    const int top = counts_.FirstInk(banded);
    const auto perByte = static_cast<std::size_t>(std::min(kGroup, 255 / pixels));
    return {.Top = top, .Inked = counts_.LastInk(banded) - top + 1, .PerByte = perByte, .Widened = 32767 / pixels - kGroup};
}

void TSlopeScore::Added(int from, int to, int columns, int widened, TSummed& summed) {
    summed.From = std::min(summed.From, from);
    summed.To = std::max(summed.To, to);
    summed.Columns += columns;
    if (!summed.Whole && summed.Columns > widened) {
        Widen(summed.From, summed.To);
        summed.Columns = 0;
    }
}

void TSlopeScore::Move(std::span<const int> which, bool banded, TSummed& summed) {
    // As Sum sums them: up to 16 columns whose lines start near each other, now each run of them that
    // moves by the same Shift, summed in bytes where they lay and the sums moved. The run is gathered in
    // locals, flushed by value.
    const TGrouping grouping = GroupingOf(banded);
    TGathered gathered;
    int n = 0, first = 0, last = 0, shift = 0;
    // Read through pointers held here, not reloaded after every run moved.
    const int* const starts = starts_.data();
    const int* const next = next_.data();
    const std::uint8_t* const* const columns = (banded ? bandsOf_ : rowsOf_).data();
    for (const int i : which) {
        const auto k = static_cast<std::size_t>(i);
        const int at = starts[k], by = next[k] - at;
        if (n > 0 && (by != shift || std::max(last, at) - std::min(first, at) > kSpread)) {
            MoveGathered(gathered, {n, first, last}, shift, grouping, summed);
            n = 0;
        }
        first = n == 0 ? at : std::min(first, at);
        last = n == 0 ? at : std::max(last, at);
        shift = by;
        gathered.Columns[static_cast<std::size_t>(n)] = columns[k];
        gathered.Starts[static_cast<std::size_t>(n)] = at;
        if (++n == kGroup) {
            MoveGathered(gathered, {n, first, last}, shift, grouping, summed);
            n = 0;
        }
    }
    if (n > 0) MoveGathered(gathered, {n, first, last}, shift, grouping, summed);
}

void TSlopeScore::Sum(std::span<const int> which, std::span<const int> starts, bool banded, TSummed& summed) {
    // The columns grouped as GroupingOf says, a block of lines at a time; each group gathered in locals,
    // flushed by value.
    const TGrouping grouping = GroupingOf(banded);
    TGathered gathered;
    int n = 0, first = 0, last = 0;
    // Read through a pointer held here, not reloaded after every group summed.
    const std::uint8_t* const* const columns = (banded ? bandsOf_ : rowsOf_).data();
    for (const int i : which) {
        const auto k = static_cast<std::size_t>(i);
        const int at = starts[k];
        if (n > 0 && std::max(last, at) - std::min(first, at) > kSpread) {
            SumGathered(gathered, {n, first, last}, grouping, summed);
            n = 0;
        }
        first = n == 0 ? at : std::min(first, at);
        last = n == 0 ? at : std::max(last, at);
        gathered.Columns[static_cast<std::size_t>(n)] = columns[k];
        gathered.Starts[static_cast<std::size_t>(n)] = at;
        if (++n == kGroup) {
            SumGathered(gathered, {n, first, last}, grouping, summed);
            n = 0;
        }
    }
    if (n > 0) SumGathered(gathered, {n, first, last}, grouping, summed);
}

TSlopeScore::TReads TSlopeScore::ReadsOf(const TGathered& gathered, TSpan span, const TGrouping& grouping) {
    static_assert(kGroup == kMostGathered);
    // Count r of column i lies on line Start[i] + r; the lines First + Top .. Last + Top + Inked - 1 are
    // read, the columns' counts 0 before Top, after their last ink and in their padding.
    TReads reads;
    const int from = span.First + grouping.Top;
    for (std::size_t i = 0; i < static_cast<std::size_t>(span.Size); ++i)
        reads.At[i] = gathered.Columns[i] + (from - gathered.Starts[i]);
    reads.From = from;
    reads.Length = span.Last + grouping.Inked - span.First;
    return reads;
}

void TSlopeScore::MoveGathered(const TGathered& gathered, TSpan span, int shift, const TGrouping& grouping,
                               TSummed& summed) {
    const TReads reads = ReadsOf(gathered, span, grouping);
    MoveColumns(reads.At.data(), span.Size, grouping.PerByte, reads.Length, wide_.data() + reads.From, shift,
                moving_.data());
    Added(reads.From + std::min(shift, 0), reads.From + reads.Length + std::max(shift, 0), span.Size, grouping.Widened,
          summed);
}

void TSlopeScore::SumGathered(const TGathered& gathered, TSpan span, const TGrouping& grouping, TSummed& summed) {
    const TReads reads = ReadsOf(gathered, span, grouping);
    SumColumns(reads.At.data(), span.Size, grouping.PerByte, reads.Length, wide_.data() + reads.From);
    Added(reads.From, reads.From + reads.Length, span.Size, grouping.Widened, summed);
}

void TSlopeScore::KeepLines(std::vector<int>& kept) const {
    kept.resize(profile_.size());
    if (words_)
        WordsToInts(wide_.data(), profile_.size(), kept.data());
    else
        std::copy(profile_.begin(), profile_.end(), kept.begin());
}

template <class TAt>
int TSlopeScore::BandsOf(double slope, TAt at) const {
    const int reach = static_cast<int>(std::ceil(std::fabs(slope) * counts_.Width() / 2.0));
    const int first = maxDrop_ + reach, end = maxDrop_ + counts_.Counts(false) - reach;
    if (first >= end) return 0;
    int most = 0;
    for (int k = first; k < end; ++k) most = std::max(most, at(static_cast<std::size_t>(k)));
    // Only bands with white beside them count: no line of a halftone's field is white.
    int bands = 0;
    bool dark = false, opened = false;
    for (int k = first; k < end; ++k) {
        const bool now = 100 * at(static_cast<std::size_t>(k)) > most;
        if (now && !dark) opened = k > first;
        if (!now && dark && !opened) ++bands;  // white after it only
        if (now && !dark && opened) ++bands;   // white before it
        dark = now;
    }
    return bands;
}

int TSlopeScore::Bands(double slope) const {
    return BandsOf(slope, [this](std::size_t k) { return Line(k); });
}

int TSlopeScore::Bands(double slope, std::span<const int> kept) const {
    return BandsOf(slope, [kept](std::size_t k) { return kept[k]; });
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
        const std::int64_t step = Line(line) - Line(line - 1), change = edgeSteps_[line];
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
        // Each 16-bit sum in the high half of a 32-bit lane, shifted down with its sign.
        const __m128i lows = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
        const __m128i highs = _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16);
        __m128i* low = reinterpret_cast<__m128i*>(profile_.data() + k);
        __m128i* high = reinterpret_cast<__m128i*>(profile_.data() + k + 4);
        _mm_storeu_si128(low, _mm_add_epi32(_mm_loadu_si128(low), lows));
        _mm_storeu_si128(high, _mm_add_epi32(_mm_loadu_si128(high), highs));
    }
#endif
    for (; k < to; ++k) {
        profile_[static_cast<std::size_t>(k)] += wide_[static_cast<std::size_t>(k)];
        wide_[static_cast<std::size_t>(k)] = 0;
    }
}

std::int64_t TSlopeScore::SquaredWordSteps(int from, int to) const {
    const std::int16_t* lines = wide_.data();
    int k = from;
    std::int64_t score = 0;
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) score = SquaredWordStepsWide(lines, to, k);
#endif
#if defined(__SSE2__)
    // Eight steps at a time, squared and added in pairs into 32 bits (at most 2 x 32767^2, below 2^31),
    // those sums into 64-bit ones.
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; k + 8 <= to + 1; k += 8) {
        const __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lines + k)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines + k - 1)));
        const __m128i squares = _mm_madd_epi16(d, d);
        sums = _mm_add_epi64(sums, _mm_add_epi64(_mm_unpacklo_epi32(squares, zero), _mm_unpackhi_epi32(squares, zero)));
    }
    score += LaneTotal(sums);
#endif
    for (; k <= to; ++k) {
        const std::int64_t d = lines[k] - lines[k - 1];
        score += d * d;
    }
    return score;
}

std::int64_t TSlopeScore::SquaredSteps(int from, int to) const {
    std::int64_t score = 0;
    int k = from;
#if defined(__SSE2__)
    // Four steps at a time, their sizes squared as unsigned 32-bit numbers into 64-bit sums.
    __m128i sums = _mm_setzero_si128();
    for (; k + 4 <= to + 1; k += 4) {
        const auto* at = reinterpret_cast<const __m128i*>(profile_.data() + k);
        const auto* before = reinterpret_cast<const __m128i*>(profile_.data() + k - 1);
        sums = AddSquares(sums, _mm_sub_epi32(_mm_loadu_si128(at), _mm_loadu_si128(before)));
    }
    score = LaneTotal(sums);
#endif
    for (; k <= to; ++k) {
        const std::int64_t d = profile_[static_cast<std::size_t>(k)] - profile_[static_cast<std::size_t>(k - 1)];
        score += d * d;
    }
    return score;
}

}  // namespace lumi::skew

#pragma once
// Sums of products of 16-bit whole numbers, eight at a time where the processor has SSE2, sixteen where it
// has AVX2; and of 32-bit ones at sixteen shifts at once, where it has AVX2.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "correction/skew/Avx2.h"
#include "correction/skew/SquareSums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumi::skew {

// The steps that WordProducts may sum in 32 bits before it adds them to 64-bit sums, where no A[k] is
// larger in size than MostA and no B[k] than MostB (each at most 32767): each step adds two products to
// each 32-bit lane.
constexpr int WordSteps(std::int64_t mostA, std::int64_t mostB) {
    const std::int64_t step = 2 * std::max<std::int64_t>(1, mostA * mostB);
    return static_cast<int>(std::max<std::int64_t>(1, std::numeric_limits<std::int32_t>::max() / step));
}

// Sum of A[k] x B[k] for k = 0 .. N - 1, no number larger in size than 32767: eight at a time, each two
// products summed into one of four 32-bit lanes for at most Steps steps (see WordSteps), then into 64 bits.
// Up to 15 numbers past the last of A and of B are read (and count for nothing): they must be readable.
inline std::int64_t WordProductsBy8(const std::int16_t* a, const std::int16_t* b, int n, int steps) {
#if defined(__SSE2__)
    // The first 8 - r of the 16 hold every bit: those of A's last r numbers that are read.
    static constexpr std::int16_t kKept[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto load = [](const std::int16_t* v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)); };
    __m128i sums = _mm_setzero_si128();
    for (int k = 0; k < n;) {
        const int end = (n - k + 7) / 8 > steps ? k + 8 * steps : n;
        __m128i lanes = _mm_setzero_si128();
        for (; k + 8 <= end; k += 8) lanes = _mm_add_epi32(lanes, _mm_madd_epi16(load(a + k), load(b + k)));
        if (k < end) {
            const __m128i kept = _mm_and_si128(load(a + k), load(kKept + 8 - (end - k)));
            lanes = _mm_add_epi32(lanes, _mm_madd_epi16(kept, load(b + k)));
            k = end;
        }
        const __m128i sign = _mm_srai_epi32(lanes, 31);
        sums = _mm_add_epi64(sums, _mm_add_epi64(_mm_unpacklo_epi32(lanes, sign), _mm_unpackhi_epi32(lanes, sign)));
    }
    return LaneTotal(sums);
#else
    static_cast<void>(steps);
    std::int64_t sum = 0;
    for (int k = 0; k < n; ++k) sum += std::int64_t{a[k]} * b[k];
    return sum;
#endif
}

#if defined(LUMI_SKEW_AVX2)
// WordProductsBy8 sixteen at a time, into eight lanes.
__attribute__((target("avx2"))) inline std::int64_t WordProductsBy16(const std::int16_t* a, const std::int16_t* b, int n,
                                                                     int steps) {
    static constexpr std::int16_t kKept[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
    __m256i sums = _mm256_setzero_si256();
    for (int k = 0; k < n;) {
        const int end = (n - k + 15) / 16 > steps ? k + 16 * steps : n;
        __m256i lanes = _mm256_setzero_si256();
        for (; k + 16 <= end; k += 16)
            lanes = _mm256_add_epi32(lanes, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k)),
                                                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k))));
        if (k < end) {
            const __m256i kept = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k)),
                                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kKept + 16 - (end - k))));
            lanes = _mm256_add_epi32(lanes, _mm256_madd_epi16(kept, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k))));
            k = end;
        }
        const __m256i sign = _mm256_srai_epi32(lanes, 31);
        sums = _mm256_add_epi64(sums, _mm256_add_epi64(_mm256_unpacklo_epi32(lanes, sign), _mm256_unpackhi_epi32(lanes, sign)));
    }
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return LaneTotal(half);
}

// The shifts that ShiftedProducts sums in 32 bits before it adds them to 64-bit sums, where no Own[k] is
// larger in size than MostOwn and no Rest[j] than MostRest (their products at most 2^31 - 1): each shift adds
// one product to each lane.
constexpr int ProductSteps(std::int64_t mostOwn, std::int64_t mostRest) {
    return static_cast<int>(std::max<std::int64_t>(1, std::numeric_limits<std::int32_t>::max() / std::max<std::int64_t>(1, mostOwn * mostRest)));
}

// For each shift d = First .. First + 15, the sum of Rest[j] x Own[j + d] for j = 0 .. N - 1 into Sums[d - First],
// as a double (which holds it exactly, far below 2^53); Own[First .. N + First + 14] are read (those past the
// ones wanted must be 0). Eight shifts to a register, each product summed into a 32-bit lane for at most
// Steps of Rest at a time (see ProductSteps), then into 64 bits; where N is no more than Steps, the lanes
// are the sums.
__attribute__((target("avx2"))) inline void ShiftedProducts(const std::int32_t* own, const std::int32_t* rest, int n, int first,
                                                            int steps, double* sums) {
    std::int64_t wide[16] = {};
    for (int j = 0; j < n;) {
        const int end = n - j > steps ? j + steps : n;
        const bool whole = j == 0 && end == n;
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        for (; j < end; ++j) {
            const __m256i other = _mm256_set1_epi32(rest[j]);
            low = _mm256_add_epi32(low, _mm256_mullo_epi32(other, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + j + first))));
            high = _mm256_add_epi32(high, _mm256_mullo_epi32(other, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + j + first + 8))));
        }
        if (whole) {
            _mm256_storeu_pd(sums, _mm256_cvtepi32_pd(_mm256_castsi256_si128(low)));
            _mm256_storeu_pd(sums + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(low, 1)));
            _mm256_storeu_pd(sums + 8, _mm256_cvtepi32_pd(_mm256_castsi256_si128(high)));
            _mm256_storeu_pd(sums + 12, _mm256_cvtepi32_pd(_mm256_extracti128_si256(high, 1)));
            return;
        }
        std::int32_t lanes[16];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 8), high);
        for (int e = 0; e < 16; ++e) wide[e] += lanes[e];
    }
    for (int e = 0; e < 16; ++e) sums[e] = static_cast<double>(wide[e]);
}

#endif

// WordProductsBy16 where the processor has AVX2, else WordProductsBy8.
inline std::int64_t WordProducts(const std::int16_t* a, const std::int16_t* b, int n, int steps) {
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) return WordProductsBy16(a, b, n, steps);
#endif
    return WordProductsBy8(a, b, n, steps);
}

}  // namespace lumi::skew

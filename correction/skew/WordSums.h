#pragma once
// Sums of products of 16-bit whole numbers, eight at a time where the processor has SSE2.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "correction/skew/SquareSums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumi::skew {

// The steps of eight numbers that WordProducts may sum in 32 bits before it adds them to 64-bit sums, where
// no A[k] is larger in size than MostA and no B[k] than MostB (each at most 32767): each step adds two
// products to each 32-bit lane.
constexpr int WordSteps(std::int64_t mostA, std::int64_t mostB) {
    const std::int64_t step = 2 * std::max<std::int64_t>(1, mostA * mostB);
    return static_cast<int>(std::max<std::int64_t>(1, std::numeric_limits<std::int32_t>::max() / step));
}

// Sum of A[k] x B[k] for k = 0 .. N - 1, no number larger in size than 32767: eight at a time, each two
// products summed into one of four 32-bit lanes for at most Steps steps (see WordSteps), then into 64 bits.
inline std::int64_t WordProducts(const std::int16_t* a, const std::int16_t* b, int n, int steps) {
    std::int64_t sum = 0;
    int k = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    while (n - k >= 8) {
        const int end = k + 8 * std::min(steps, (n - k) / 8);
        __m128i lanes = _mm_setzero_si128();
        for (; k < end; k += 8)
            lanes = _mm_add_epi32(lanes, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k))));
        const __m128i sign = _mm_srai_epi32(lanes, 31);
        sums = _mm_add_epi64(sums, _mm_add_epi64(_mm_unpacklo_epi32(lanes, sign), _mm_unpackhi_epi32(lanes, sign)));
    }
    sum = LaneTotal(sums);
#else
    static_cast<void>(steps);
#endif
    for (; k < n; ++k) sum += std::int64_t{a[k]} * b[k];
    return sum;
}

}  // namespace lumi::skew

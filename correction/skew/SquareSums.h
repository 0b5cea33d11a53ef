#pragma once
// Sums of squares of 32-bit whole numbers, four at a time where the processor has SSE2.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumi::skew {

#if defined(__SSE2__)
// Sums (two 64-bit lanes) plus the squares of the four 32-bit numbers of D: their sizes squared as unsigned
// 32-bit numbers, so that no square overflows.
inline __m128i AddSquares(__m128i sums, __m128i d) {
    const __m128i sign = _mm_srai_epi32(d, 31);
    const __m128i size = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
    sums = _mm_add_epi64(sums, _mm_mul_epu32(size, size));
    const __m128i odd = _mm_srli_epi64(size, 32);
    return _mm_add_epi64(sums, _mm_mul_epu32(odd, odd));
}

// The total of the two 64-bit lanes of Sums.
inline std::int64_t LaneTotal(__m128i sums) {
    std::int64_t halves[2];
    std::memcpy(halves, &sums, sizeof halves);
    return halves[0] + halves[1];
}
#endif

}  // namespace lumi::skew

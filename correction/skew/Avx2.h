#pragma once
// Whether the skew search's loops may take their AVX2 forms: built where the compiler can target AVX2 by
// function (LUMI_SKEW_AVX2), taken where the processor has it.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMI_SKEW_AVX2 1
#endif

namespace lumi::skew {

#if defined(LUMI_SKEW_AVX2)
inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace lumi::skew

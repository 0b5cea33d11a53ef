#pragma once
// Counting 1 bits a byte at a time.

#include <array>
#include <cstdint>

namespace lumi::skew {

constexpr std::array<std::uint8_t, 256> MakeBitCounts() {
    std::array<std::uint8_t, 256> counts{};
    for (int i = 0; i < 256; ++i)
        for (int v = i; v != 0; v >>= 1) counts[i] = static_cast<std::uint8_t>(counts[i] + (v & 1));
    return counts;
}

// The number of 1 bits of every byte value.
inline constexpr std::array<std::uint8_t, 256> kBitCounts = MakeBitCounts();

}  // namespace lumi::skew

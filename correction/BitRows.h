#pragma once
// Word access to 1-bit rows: 64 pixels per word, the leftmost pixel in the most significant bit (the
// row's own bit order), so that runs and neighbourhoods are found with shifts and bit counts instead of
// pixel by pixel. Only the bytes that hold pixels are read or written, never the row's padding beyond.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumi::bitrows {

using TWord = std::uint64_t;
constexpr int kWordBits = 64;

constexpr int WordCount(int width) { return (width + kWordBits - 1) / kWordBits; }

// Bits of the pixels First..Last (inclusive) of word Index; zero when the word holds none of them.
inline TWord RangeMask(int index, int first, int last) {
    const int lo = index * kWordBits;
    const int hi = lo + kWordBits - 1;
    if (last < lo || first > hi || last < first) return 0;
    const int a = first > lo ? first - lo : 0;   // first bit position (from the left) inside the word
    const int b = last < hi ? last - lo : 63;    // last bit position
    const TWord fromA = ~TWord{0} >> a;
    const TWord toB = b == 63 ? ~TWord{0} : ~(~TWord{0} >> (b + 1));
    return fromA & toB;
}

// Reads the pixels of a row of Width pixels into Words (WordCount(Width) words). Bits past the last
// pixel come out as PadBit.
inline void LoadRow(const std::uint8_t* row, int width, std::vector<TWord>& words, bool padBit) {
    const int count = WordCount(width);
    const int bytes = (width + 7) / 8;
    words.resize(count);
    for (int k = 0; k < count; ++k) {
        const int offset = k * 8;
        TWord w = 0;
        if (offset + 8 <= bytes) {
            std::memcpy(&w, row + offset, 8);
            if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
        } else {
            for (int i = 0; i < 8; ++i)
                w = (w << 8) | (offset + i < bytes ? row[offset + i] : std::uint8_t{0});
        }
        words[k] = w;
    }
    if (count > 0) {
        const TWord valid = RangeMask(count - 1, 0, width - 1);
        words[count - 1] = padBit ? (words[count - 1] | ~valid) : (words[count - 1] & valid);
    }
}

// Writes word Index back into a row of Width pixels; only the pixels in Mask change.
inline void StoreWord(std::uint8_t* row, int width, int index, TWord value, TWord mask) {
    if (mask == 0) return;
    const int bytes = (width + 7) / 8;
    for (int i = 0; i < 8; ++i) {
        const int at = index * 8 + i;
        const auto m = static_cast<std::uint8_t>(mask >> (56 - 8 * i));
        if (m != 0 && at < bytes) {
            const auto v = static_cast<std::uint8_t>(value >> (56 - 8 * i));
            row[at] = static_cast<std::uint8_t>((row[at] & ~m) | (v & m));
        }
    }
}

// Pixel X - 1 at the place of pixel X: Prev is the word to the left (0 for the first word).
inline TWord LeftNeighbours(TWord w, TWord prev) { return (w >> 1) | (prev << 63); }
// Pixel X + 1 at the place of pixel X: Next is the word to the right (0 past the last word).
inline TWord RightNeighbours(TWord w, TWord next) { return (w << 1) | (next >> 63); }

}  // namespace lumi::bitrows

#pragma once
// Inline pixel access on raw rows, for the loops of the transforms: a pixel value is the palette index
// (1, 4 and 8 bits) or the colour $00RRGGBB (24 bits). The layouts are those of TDibGraphic.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "image/Colors.h"
#include "image/DibGraphic.h"

namespace lumi::pixels {

template <int Bits>
struct TPixel;

template <>
struct TPixel<1> {
    static std::uint32_t Get(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }
    static void Put(std::uint8_t* row, int x, std::uint32_t value) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
        if (value)
            row[x >> 3] |= mask;
        else
            row[x >> 3] &= static_cast<std::uint8_t>(~mask);
    }
};

template <>
struct TPixel<4> {
    static std::uint32_t Get(const std::uint8_t* row, int x) {
        const std::uint8_t b = row[x >> 1];
        return (x & 1) ? (b & 0x0Fu) : (b >> 4);
    }
    static void Put(std::uint8_t* row, int x, std::uint32_t value) {
        std::uint8_t& b = row[x >> 1];
        if (x & 1)
            b = static_cast<std::uint8_t>((b & 0xF0u) | (value & 0x0Fu));
        else
            b = static_cast<std::uint8_t>((b & 0x0Fu) | ((value & 0x0Fu) << 4));
    }
};

template <>
struct TPixel<8> {
    static std::uint32_t Get(const std::uint8_t* row, int x) { return row[x]; }
    static void Put(std::uint8_t* row, int x, std::uint32_t value) { row[x] = static_cast<std::uint8_t>(value); }
};

template <>
struct TPixel<24> {
    static std::uint32_t Get(const std::uint8_t* row, int x) {
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    }
    static void Put(std::uint8_t* row, int x, std::uint32_t value) {
        std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        p[0] = static_cast<std::uint8_t>(value);
        p[1] = static_cast<std::uint8_t>(value >> 8);
        p[2] = static_cast<std::uint8_t>(value >> 16);
    }
};

// Calls F with std::integral_constant<int, bits> for the image's bit count (1, 4, 8 or 24).
template <class F>
decltype(auto) WithBitCount(int bitCount, F&& f) {
    switch (bitCount) {
        case 1: return f(std::integral_constant<int, 1>{});
        case 4: return f(std::integral_constant<int, 4>{});
        case 8: return f(std::integral_constant<int, 8>{});
        default: return f(std::integral_constant<int, 24>{});
    }
}

// Reads rows of an image as colours, one $00RRGGBB value per pixel.
class TRowColorReader {
public:
    explicit TRowColorReader(const TDibGraphic& image) : image_(image) {
        const TMaxLogPalette& pal = image.LogPalette();
        for (int i = 0; i < 256; ++i) {
            const TPaletteEntry& e = pal.palPalEntry[i];
            table_[i] = ToUInt(MakeRgbQuad(e.peRed, e.peGreen, e.peBlue));
        }
    }
    // Out holds Width entries.
    void Read(int y, std::uint32_t* out) const {
        const std::uint8_t* row = image_.ScanLine(y);
        const int width = image_.Width();
        WithBitCount(image_.BitCount(), [&](auto bits) {
            constexpr int kBits = decltype(bits)::value;
            if constexpr (kBits == 24) {
                for (int x = 0; x < width; ++x) out[x] = TPixel<24>::Get(row, x);
            } else if constexpr (kBits == 8) {
                for (int x = 0; x < width; ++x) out[x] = table_[row[x]];
            } else {
                for (int x = 0; x < width; ++x) out[x] = table_[TPixel<kBits>::Get(row, x)];
            }
        });
    }

private:
    const TDibGraphic& image_;
    std::uint32_t table_[256];
};

}  // namespace lumi::pixels

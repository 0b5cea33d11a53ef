#pragma once
// Inline pixel access on raw rows, for the loops of the transforms: a pixel value is the palette index
// (1, 4 and 8 bits) or the colour $00RRGGBB (24 bits). The layouts are those of TDibGraphic.

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>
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

// The index that TDibGraphic::SetPixel stores for a colour in a palettized image (the nearest entry,
// the lowest index on ties), with exact shortcuts for the two-entry and default grey palettes. For other
// palettes the colour cube is cut into 32768 cells of 8 x 8 x 8; the first colour of a cell lists the
// entries that can be nearest to any colour of the cell (those whose least distance to the cell is not
// above the smallest greatest distance of any entry), and later colours search only that list.
class TNearestIndex {
public:
    explicit TNearestIndex(const TDibGraphic& image) : palette_(image.LogPalette()) {
        count_ = std::min<int>(palette_.palNumEntries, 256);
        if (count_ == 2)
            kind_ = kTwo;
        else if (image.ImageFormat() == pxGray256 && palette_ == DefaultPalette(pxGray256))
            kind_ = kGrey256;
        else if (image.ImageFormat() == pxGray16 && palette_ == DefaultPalette(pxGray16))
            kind_ = kGrey16;
    }
    TNearestIndex(const TNearestIndex&) = delete;
    TNearestIndex& operator=(const TNearestIndex&) = delete;

    std::uint32_t operator()(std::uint32_t colour) {
        const TRgbQuadColor c{colour};
        const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
        switch (kind_) {
            case kTwo: {
                const TPaletteEntry& e0 = palette_.palPalEntry[0];
                const TPaletteEntry& e1 = palette_.palPalEntry[1];
                const int d0 = Sq(r - e0.peRed) + Sq(g - e0.peGreen) + Sq(b - e0.peBlue);
                const int d1 = Sq(r - e1.peRed) + Sq(g - e1.peGreen) + Sq(b - e1.peBlue);
                return d1 < d0 ? 1u : 0u;
            }
            // Entry i of a grey ramp is nearest to the mean of the channels; the mean, a third of
            // an integer, is never halfway between two entries.
            case kGrey256: return static_cast<std::uint32_t>((r + g + b + 1) / 3);
            case kGrey16: return static_cast<std::uint32_t>((2 * (r + g + b) + 51) / 102);
            default: break;
        }
        if (count_ == 0) return 0;
        if (cells_.empty()) cells_.assign(kCells, kUnset);
        const int cell = (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10);
        if (cells_[cell] == kUnset) ListCell(cell);
        const std::uint32_t start = cells_[cell];
        const std::uint32_t stop = start + 1 + lists_[start];
        int best = std::numeric_limits<int>::max();
        std::uint32_t index = 0;
        for (std::uint32_t i = start + 1; i < stop; ++i) {  // in index order: the first wins a tie
            const TPaletteEntry& e = palette_.palPalEntry[lists_[i]];
            const int d = Sq(r - e.peRed) + Sq(g - e.peGreen) + Sq(b - e.peBlue);
            if (d < best) best = d, index = lists_[i];
        }
        return index;
    }

private:
    static constexpr int kCells = 32768;
    static constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
    static int Sq(int v) { return v * v; }
    // Least and greatest squared distance from V to the span Low..Low + 7 of one channel.
    static int Least(int v, int low) { return v < low ? Sq(low - v) : v > low + 7 ? Sq(v - low - 7) : 0; }
    static int Most(int v, int low) { return std::max(Sq(v - low), Sq(v - low - 7)); }

    void ListCell(int cell) {
        const int r0 = (cell & 31) << 3, g0 = ((cell >> 5) & 31) << 3, b0 = (cell >> 10) << 3;
        int least[256];
        int bound = std::numeric_limits<int>::max();
        for (int i = 0; i < count_; ++i) {
            const TPaletteEntry& e = palette_.palPalEntry[i];
            least[i] = Least(e.peRed, r0) + Least(e.peGreen, g0) + Least(e.peBlue, b0);
            bound = std::min(bound, Most(e.peRed, r0) + Most(e.peGreen, g0) + Most(e.peBlue, b0));
        }
        const std::size_t at = lists_.size();
        lists_.push_back(0);
        for (int i = 0; i < count_; ++i)
            if (least[i] <= bound) lists_.push_back(static_cast<std::uint32_t>(i));
        lists_[at] = static_cast<std::uint32_t>(lists_.size() - at - 1);
        cells_[cell] = static_cast<std::uint32_t>(at);
    }

    enum { kGeneral, kTwo, kGrey256, kGrey16 } kind_ = kGeneral;
    const TMaxLogPalette& palette_;
    int count_ = 0;
    std::vector<std::uint32_t> cells_;  // start of each cell's list in lists_, or kUnset
    std::vector<std::uint32_t> lists_;  // per listed cell: the count, then the entry indices
};

}  // namespace lumi::pixels

#pragma once
// Inline pixel access on raw rows, for the loops of the transforms: a pixel value is the palette index
// (1, 4 and 8 bits) or the colour $00RRGGBB (24 bits). The layouts are those of TDibGraphic.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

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
// above the smallest greatest distance of any entry), and later colours search only that list, without
// a branch on the distances. Entry also gives the entry's colour, so that error diffusion needs no
// further look-up.
class TNearestIndex {
public:
    explicit TNearestIndex(const TDibGraphic& image) : palette_(image.LogPalette()) {
        count_ = std::min<int>(palette_.palNumEntries, 256);
        for (std::uint32_t i = 0; i < 256; ++i) {
            const TPaletteEntry& e = palette_.palPalEntry[i];
            entries_[i] = (i << 24) | (std::uint32_t{e.peRed} << 16) | (std::uint32_t{e.peGreen} << 8) | e.peBlue;
            channels_[0][i] = e.peRed, channels_[1][i] = e.peGreen, channels_[2][i] = e.peBlue;
        }
        if (count_ == 2)
            kind_ = kTwo;
        else if (image.ImageFormat() == pxGray256 && palette_ == DefaultPalette(pxGray256))
            kind_ = kGrey256;
        else if (image.ImageFormat() == pxGray16 && palette_ == DefaultPalette(pxGray16))
            kind_ = kGrey16;
    }
    TNearestIndex(const TNearestIndex&) = delete;
    TNearestIndex& operator=(const TNearestIndex&) = delete;

    std::uint32_t operator()(std::uint32_t colour) { return Entry(colour) >> 24; }

    // The nearest entry as its index in the high byte and its colour, $RRGGBB, below.
    [[gnu::always_inline]] std::uint32_t Entry(std::uint32_t colour) {
        const TRgbQuadColor c{colour};
        const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
        switch (kind_) {
            case kTwo: {
                const TPaletteEntry& e0 = palette_.palPalEntry[0];
                const TPaletteEntry& e1 = palette_.palPalEntry[1];
                const int d0 = Sq(r - e0.peRed) + Sq(g - e0.peGreen) + Sq(b - e0.peBlue);
                const int d1 = Sq(r - e1.peRed) + Sq(g - e1.peGreen) + Sq(b - e1.peBlue);
                return entries_[d1 < d0 ? 1 : 0];
            }
            // Entry i of a grey ramp is nearest to the mean of the channels; the mean, a third of
            // an integer, is never halfway between two entries.
            case kGrey256: return entries_[static_cast<std::size_t>((r + g + b + 1) / 3)];
            case kGrey16: return entries_[static_cast<std::size_t>((2 * (r + g + b) + 51) / 102)];
            default: break;
        }
        if (count_ == 0) return entries_[0];
        const std::size_t cell = static_cast<std::size_t>((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
        if (!blocks_.empty()) [[likely]] {
            const std::uint32_t* block = blocks_.data() + kBlockSize * cell;
            if (block[0] <= block[1]) [[likely]]  // a listed cell's block ascends; others hold kNoBlock
                return NearestOfFour(block, r, g, b);
        }
        return SearchList(cell, r, g, b);
    }

private:
    static constexpr int kCells = 32768;
    static constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
    static constexpr std::uint32_t kInBlock = 0xFFFFFFFEu;
    // Lists of up to four entries are kept in the cell's own block as Entry gives them, in index order
    // and filled up with the last entry again (which never wins over itself).
    static constexpr std::size_t kBlockSize = 4;
    // The first two words of a cell without a block: descending, which the entries of a block never are
    // (their indices ascend).
    static constexpr std::uint32_t kNoBlock[2] = {0xFFFFFFFFu, 0};

    // The first of the nearest of a block's four entries: the pairs (0, 1) and (2, 3), then their
    // winners, each time the later one only when strictly nearer.
    static std::uint32_t NearestOfFour(const std::uint32_t* block, int r, int g, int b) {
        const auto distance = [r, g, b](std::uint32_t e) {
            return Sq(r - static_cast<int>(e >> 16 & 0xFF)) + Sq(g - static_cast<int>(e >> 8 & 0xFF)) +
                   Sq(b - static_cast<int>(e & 0xFF));
        };
        const int d0 = distance(block[0]), d1 = distance(block[1]), d2 = distance(block[2]), d3 = distance(block[3]);
        const int d01 = d1 < d0 ? d1 : d0, d23 = d3 < d2 ? d3 : d2;
        const std::uint32_t e01 = d1 < d0 ? block[1] : block[0], e23 = d3 < d2 ? block[3] : block[2];
        return d23 < d01 ? e23 : e01;
    }

    [[gnu::noinline]] std::uint32_t SearchList(std::size_t cell, int r, int g, int b) {
        if (cells_.empty()) {
            cells_.assign(kCells, kUnset);
            blocks_.resize(kBlockSize * kCells);
            for (std::size_t i = 0; i < blocks_.size(); i += kBlockSize)
                blocks_[i] = kNoBlock[0], blocks_[i + 1] = kNoBlock[1];
        }
        std::uint32_t list = cells_[cell];
        if (list == kUnset) list = ListCell(cell);
        if (list == kInBlock) return NearestOfFour(blocks_.data() + kBlockSize * cell, r, g, b);
        return Nearest(lists_.data() + list + 1, lists_[list], r, g, b);
    }

    // The first of the nearest of Count entries, in the form Entry gives them.
    static std::uint32_t Nearest(const std::uint32_t* entries, std::size_t count, int r, int g, int b) {
        int best = std::numeric_limits<int>::max();
        std::uint32_t nearest = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t e = entries[k];
            const int d = Sq(r - static_cast<int>(e >> 16 & 0xFF)) + Sq(g - static_cast<int>(e >> 8 & 0xFF)) +
                          Sq(b - static_cast<int>(e & 0xFF));
            const bool nearer = d < best;
            best = nearer ? d : best;
            nearest = nearer ? e : nearest;
        }
        return nearest;
    }

    static int Sq(int v) { return v * v; }

    // Lists the entries that can be nearest to a colour of Cell; returns the cell's new state.
    std::uint32_t ListCell(std::size_t cell) {
        const int low[3] = {static_cast<int>(cell & 31) << 3, static_cast<int>((cell >> 5) & 31) << 3,
                            static_cast<int>(cell >> 10) << 3};
        // Per entry the least and the greatest squared distance to the cell's span Low..Low + 7 in each
        // channel, summed; over all 256 entries (a fixed count the compiler can keep in vectors).
        int least[256] = {}, most[256] = {};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                const int v = channels_[c][i];
                const int outside = std::max(std::max(low[c] - v, v - low[c] - 7), 0);
                least[i] += outside * outside;
                const int far = std::max(std::abs(v - low[c]), std::abs(v - low[c] - 7));
                most[i] += far * far;
            }
        const int bound = *std::min_element(most, most + count_);
        std::uint32_t listed[256];
        std::size_t n = 0;
        for (int i = 0; i < count_; ++i)
            if (least[i] <= bound) listed[n++] = static_cast<std::uint32_t>(i);
        if (n <= kBlockSize) {
            std::uint32_t* block = blocks_.data() + kBlockSize * cell;
            for (std::size_t k = 0; k < kBlockSize; ++k) block[k] = entries_[listed[std::min(k, n - 1)]];
            return cells_[cell] = kInBlock;
        }
        const auto at = static_cast<std::uint32_t>(lists_.size());
        lists_.push_back(static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k < n; ++k) lists_.push_back(entries_[listed[k]]);
        return cells_[cell] = at;
    }

    enum { kGeneral, kTwo, kGrey256, kGrey16 } kind_ = kGeneral;
    const TMaxLogPalette& palette_;
    int count_ = 0;
    std::vector<std::uint32_t> cells_;          // start of each cell's list in lists_, kInBlock or kUnset
    std::array<std::uint32_t, 256> entries_{};  // index and colour of every entry, as Entry gives them
    int channels_[3][256] = {};                 // red, green and blue of every entry
    std::vector<std::uint32_t> blocks_;         // kBlockSize entries per cell
    std::vector<std::uint32_t> lists_;          // per longer list: the count, then the entries
};

}  // namespace lumi::pixels

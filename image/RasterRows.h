#pragma once
// Row-level raster helpers of the canvas: fills and block operations on one row of pixels in each bit
// depth, and the mapping of colours to the values a destination image stores.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/Canvas.h"
#include "image/Colors.h"
#include "image/DibGraphic.h"

namespace lumi::raster {

// Sets bits [X0, X1) of a 1-bit row (leftmost pixel in the most significant bit) to Value.
void FillBits(std::uint8_t* row, int x0, int x1, bool value);
// Sets pixels [X0, X1) of a 4-bit row to the nibble Value.
void FillNibbles(std::uint8_t* row, int x0, int x1, std::uint8_t value);
// Sets pixels [X0, X1) of a 24-bit row to the colour $00RRGGBB.
void FillTriples(std::uint8_t* row, int x0, int x1, std::uint32_t color);

// Combines Count bits of Src starting at bit SrcBit into Dst starting at bit DstBit: copy, AND or OR.
// Works on 64-bit words; never reads Src beyond SrcBytes bytes, never writes Dst bits outside the range.
void CopyBits(std::uint8_t* dst, long long dstBit, const std::uint8_t* src, long long srcBit, long long count,
              std::size_t srcBytes, TRasterOp op);

// True when every bit of [X0, X1) of a 1-bit row is set.
bool AllBitsSet(const std::uint8_t* row, int x0, int x1);

// True when both images have the same format and, when palettized, the same palette entries.
bool SameFormatAndPalette(const TDibGraphic& a, const TDibGraphic& b);

// Colour of palette entry Index of an image, $00RRGGBB.
inline std::uint32_t EntryColor(const TDibGraphic& image, int index) {
    const TPaletteEntry& e = image.LogPalette().palPalEntry[static_cast<std::size_t>(index)];
    return (std::uint32_t{e.peRed} << 16) | (std::uint32_t{e.peGreen} << 8) | e.peBlue;
}

inline int LuminanceOf(std::uint32_t color) {
    return Luminance(static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
                     static_cast<std::uint8_t>(color));
}

// Luminance times 1000 (299 R + 587 G + 114 B): orders colours from dark to light without dividing.
inline int Brightness(std::uint32_t color) {
    return 299 * static_cast<int>(color >> 16 & 0xFF) + 587 * static_cast<int>(color >> 8 & 0xFF) +
           114 * static_cast<int>(color & 0xFF);
}

// Maps colours to what a destination stores: the nearest palette index on palettized images (a 1-bit
// image keeps its two entries), the colour itself on true colour. Default grey and black-and-white
// palettes are answered by formula, which gives the same index as the nearest-colour search.
class TColorMapper {
public:
    explicit TColorMapper(TDibGraphic& dest);
    std::uint32_t Map(std::uint32_t color) {
        switch (kind_) {
            case TKind::Direct: return color & 0xFFFFFFu;
            case TKind::BlackWhite: {
                const unsigned sum = (color >> 16 & 0xFF) + (color >> 8 & 0xFF) + (color & 0xFF);
                return sum >= 383 ? white_ : 1 - white_;
            }
            case TKind::Gray16: return ((color >> 16 & 0xFF) + (color >> 8 & 0xFF) + (color & 0xFF) + 25) / 51;
            case TKind::Gray256: return ((color >> 16 & 0xFF) + (color >> 8 & 0xFF) + (color & 0xFF) + 1) / 3;
            case TKind::TwoEntries: return NearestOfTwo(color);
            case TKind::Search: break;
        }
        if (color != lastColor_) {
            lastColor_ = color;
            lastValue_ = static_cast<std::uint32_t>(converter_->NearestIndex(TRgbQuadColor{color}));
        }
        return lastValue_;
    }

private:
    enum class TKind { Direct, BlackWhite, TwoEntries, Gray16, Gray256, Search };
    TKind kind_ = TKind::Direct;
    std::uint32_t white_ = 1;
    std::array<std::uint32_t, 2> two_{};
    TRgbToPaletteConverter* converter_ = nullptr;
    std::uint32_t lastColor_ = 0xFFFFFFFFu;
    std::uint32_t lastValue_ = 0;
    std::uint32_t NearestOfTwo(std::uint32_t color) const;
};

// What the canvas knows about a destination image: its format, the mapping of colours, and the
// luminance of each stored value (for the darker/lighter raster operations).
class TDestination {
public:
    explicit TDestination(TDibGraphic& image);
    TDibGraphic& Image() { return image_; }
    int BitCount() const { return bitCount_; }
    std::uint32_t Map(std::uint32_t color) { return mapper_.Map(color); }
    // Brightness of a stored value: what the darker/lighter raster operations compare.
    int ValueBrightness(std::uint32_t value) const {
        return bitCount_ == 24 ? Brightness(value) : brightness_[value & 0xFF];
    }
    // Fills pixels [X0, X1) of Row with the stored value Value.
    void FillSpan(int row, int x0, int x1, std::uint32_t value);
    // Writes Count stored values to Row from column X0 with the raster operation: on 1-bit images the
    // bits are combined; elsewhere AND keeps the darker and OR the lighter pixel.
    void WriteSpan(int row, int x0, const std::uint32_t* values, int count, TRasterOp op);

private:
    TDibGraphic& image_;
    int bitCount_;
    TColorMapper mapper_;
    std::array<int, 256> brightness_{};
    std::vector<std::uint8_t> bitRow_;
};

// Reads what a source image stores for pixels [X0, X0 + Count) of Row: palette indices or colours.
void ReadSpan(const TDibGraphic& image, int row, int x0, int count, std::uint32_t* values);

}  // namespace lumi::raster

#pragma once
// Colour values. The image units pass colours as $00RRGGBB (blue in the low byte, the byte order of a
// true-colour pixel read as a little-endian number). The platform's colour order (red in the low byte)
// is a different type, so the two cannot be mixed by accident.

#include <cstdint>

namespace lumi {

// $00RRGGBB, as made by MakeRgbQuad.
enum class TRgbQuadColor : std::uint32_t {};
// The platform's colour order: $00BBGGRR.
enum class TColorRef : std::uint32_t {};

constexpr TRgbQuadColor MakeRgbQuad(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return TRgbQuadColor{(std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue};
}
constexpr std::uint32_t ToUInt(TRgbQuadColor c) { return static_cast<std::uint32_t>(c); }
constexpr std::uint8_t RedOf(TRgbQuadColor c) { return static_cast<std::uint8_t>(ToUInt(c) >> 16); }
constexpr std::uint8_t GreenOf(TRgbQuadColor c) { return static_cast<std::uint8_t>(ToUInt(c) >> 8); }
constexpr std::uint8_t BlueOf(TRgbQuadColor c) { return static_cast<std::uint8_t>(ToUInt(c)); }

constexpr TColorRef MakeColorRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return TColorRef{(std::uint32_t{blue} << 16) | (std::uint32_t{green} << 8) | red};
}
constexpr std::uint8_t RedOf(TColorRef c) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(c)); }
constexpr std::uint8_t GreenOf(TColorRef c) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(c) >> 8); }
constexpr std::uint8_t BlueOf(TColorRef c) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(c) >> 16); }

constexpr TColorRef ToColorRef(TRgbQuadColor c) { return MakeColorRef(RedOf(c), GreenOf(c), BlueOf(c)); }
constexpr TRgbQuadColor ToRgbQuad(TColorRef c) { return MakeRgbQuad(RedOf(c), GreenOf(c), BlueOf(c)); }

constexpr TRgbQuadColor kWhite = MakeRgbQuad(255, 255, 255);
constexpr TRgbQuadColor kBlack = MakeRgbQuad(0, 0, 0);

// Luminance Round(0.299 R + 0.587 G + 0.114 B), half to even, in integer arithmetic.
constexpr int Luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const int scaled = 299 * red + 587 * green + 114 * blue;  // luminance x 1000
    const int whole = scaled / 1000;
    const int rest = scaled % 1000;
    if (rest > 500 || (rest == 500 && (whole & 1))) return whole + 1;
    return whole;
}
constexpr int Luminance(TRgbQuadColor c) { return Luminance(RedOf(c), GreenOf(c), BlueOf(c)); }

}  // namespace lumi

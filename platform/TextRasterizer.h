#pragma once
// Text rasteriser: turns a line of text into a coverage mask that the image canvas composites.

#include <cstdint>
#include <string>
#include <vector>

namespace lumi {

struct TFontSpec {
    std::string Name = "NanumGothic";
    int PixelHeight = 16;  // height of the character cell in image pixels
    bool Bold = false;
    bool Italic = false;
};

// Coverage 0 (none) to 255 (full), one byte per pixel, rows top-down.
struct TTextMask {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Coverage;
    std::uint8_t At(int x, int y) const { return Coverage[static_cast<size_t>(y) * Width + x]; }
};

class ITextRasterizer {
public:
    virtual ~ITextRasterizer() = default;
    // Text is UTF-8. The mask's width and height are the text's advance and cell height.
    virtual TTextMask Render(const TFontSpec& font, const std::string& text) const = 0;
};

// Rasteriser for machines without a text engine: it measures an empty line and draws nothing.
class TNullTextRasterizer : public ITextRasterizer {
public:
    TTextMask Render(const TFontSpec& font, const std::string& text) const override;
};

}  // namespace lumi

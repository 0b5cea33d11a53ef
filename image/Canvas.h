#pragma once
// TDibCanvas: the drawing surface over an image's pixels, for all six formats: rectangle fills, block
// copies (copy, AND, OR, also between formats), stretched copies in three modes, polygons, lines,
// frames and text. Everything is clipped to the image.
//
// Colours are mapped to the destination's format: to the nearest palette index on palettized images
// (the 1-bit page keeps its two entries), to bytes on true colour. AND and OR on a 1-bit page work
// on the bits; on grey, palette and colour pages AND keeps the darker and OR the lighter colour
// (never a bitwise operation on indices or bytes).

#include <span>
#include <string>

#include "image/Colors.h"
#include "image/Geometry.h"
#include "platform/TextRasterizer.h"

namespace lumi {

class TDibGraphic;

enum class TRasterOp {
    SrcCopy,   // the source replaces the destination
    SrcAnd,    // the darker of the two (bits ANDed on 1-bit pages)
    SrcPaint,  // the lighter of the two (bits ORed on 1-bit pages)
};

enum class TStretchMode {
    BlackOnWhite,  // shrinking combines the dropped pixels keeping the darkest (the default)
    ColorOnColor,  // shrinking drops pixels (nearest pixel)
    Halftone,      // shrinking averages the source area
};

class TDibCanvas {
public:
    explicit TDibCanvas(TDibGraphic& image) : image_(image) {}
    TDibCanvas(const TDibCanvas&) = delete;
    TDibCanvas& operator=(const TDibCanvas&) = delete;

    TDibGraphic& Image() const { return image_; }

    // A new canvas has a solid white brush and a black pen of width 1. Code that changes the brush
    // sets it back to white when done.
    TRgbQuadColor BrushColor = kWhite;
    TRgbQuadColor PenColor = kBlack;
    int PenWidth = 1;
    TFontSpec Font;
    TRgbQuadColor FontColor = kBlack;
    TStretchMode StretchMode = TStretchMode::BlackOnWhite;

    // Fills Rect (right and bottom exclusive) with the brush.
    void FillRect(const TRect& rect);
    // A one-pixel frame of Rect in the brush colour.
    void FrameRect(const TRect& rect);
    // Outline with the pen, inside filled with the brush.
    void Rectangle(const TRect& rect);
    // Lines with the pen; LineTo draws from the pen position up to, not including, the end point.
    void MoveTo(int x, int y) { penPos_ = {x, y}; }
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    // Fills the polygon with the brush (even-odd rule) and outlines it with the pen.
    void Polygon(std::span<const TPoint> points);

    // Copies W x H pixels of Source at (SX, SY) to (DX, DY), converting between formats.
    void BitBlt(int dx, int dy, int w, int h, const TDibGraphic& source, int sx, int sy,
                TRasterOp op = TRasterOp::SrcCopy);
    // Copies SourceRect of Source stretched into DestRect, in the canvas's StretchMode.
    void StretchBlt(const TRect& destRect, const TDibGraphic& source, const TRect& sourceRect,
                    TRasterOp op = TRasterOp::SrcCopy);
    // The same, leaving unchanged the destination pixels where the source has TransparentColor.
    void StretchBltTransparent(const TRect& destRect, const TDibGraphic& source, const TRect& sourceRect,
                               TRgbQuadColor transparentColor);

    // Draws UTF-8 text in FontColor with its top-left corner at (X, Y), through the platform's
    // text rasteriser; the background is left as it is.
    void TextOut(int x, int y, const std::string& text);
    TSize TextExtent(const std::string& text) const;

private:
    TDibGraphic& image_;
    TPoint penPos_;
};

}  // namespace lumi

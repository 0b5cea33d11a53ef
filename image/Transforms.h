#pragma once
// The transform family: objects that make one TDibGraphic out of another. A caller sets a transform's
// fields, then applies it to an image in place (Apply) or writes the result of a source image into a
// destination image (ApplyOnDest). Source and destination belong to the caller; ApplyOnDest never
// changes the source and replaces the whole destination image.

#include <cstdint>

#include "image/Colors.h"
#include "image/DibGraphic.h"
#include "image/Progress.h"

namespace lumi {

class TImageTransform {
public:
    TImageTransform() = default;
    virtual ~TImageTransform() = default;
    TImageTransform(const TImageTransform&) = delete;
    TImageTransform& operator=(const TImageTransform&) = delete;

    virtual const char* ClassName() const { return "TImageTransform"; }

    // Runs ApplyOnDest into a temporary image and assigns the result to Graphic. When the work fails the
    // exception passes on and Graphic is left as it was.
    virtual void Apply(TDibGraphic& graphic);
    // Base: EVadodovaError "Method "ApplyOnDest" not implemented for <class> class".
    virtual void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest);

    TVadodovaProgressEvent OnProgress;
    // The last percentage reported in the current run (255 before the first report).
    std::uint8_t LastPercent = 0;

protected:
    // Reports Pos of Min..Max to OnProgress when the percentage differs from LastPercent.
    void Progress(long long pos, long long min, long long max);
    // Starts a run: LastPercent := 255, then position 0 of 0..100.
    void StartProgress();
    void FinishProgress() { Progress(100, 0, 100); }
    // When Source and Dest are one image, runs ApplyOnDest from a copy of it and returns True.
    bool ApplyFromCopyIfSame(const TDibGraphic& source, TDibGraphic& dest);
};

// Rotation by Angle degrees; a positive angle turns the content clockwise as displayed. Whole quarter
// turns are exact pixel permutations; any other angle is a free rotation about the image centre into the
// bounding box of the turned image, with BackgroundColor where no source pixel lands.
class TRotateTransform : public TImageTransform {
public:
    TRotateTransform() = default;
    const char* ClassName() const override { return "TRotateTransform"; }

    // Raises EVadodovaError "Invalid rotation angle" for an angle that is not finite.
    void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

    double Angle = 90.0;
    TRgbQuadColor BackgroundColor = MakeRgbQuad(255, 255, 255);

    // The turn ApplyOnDest takes for an angle: 0, 90, 180 or 270 for a whole angle that is a multiple
    // of 90 (a copy or a quarter turn), -1 for a free rotation. Whole means within 0.005 degree of an
    // integer, measured in thousandths of a degree: 90.004 is whole, 90.005 is not.
    static int QuarterTurnOf(double angle);

protected:
    // Each makes Dest a new image of the source's format, palette and resolution and fills it.
    virtual void Rotate90(const TDibGraphic& source, TDibGraphic& dest);
    virtual void Rotate180(const TDibGraphic& source, TDibGraphic& dest);
    virtual void Rotate270(const TDibGraphic& source, TDibGraphic& dest);
    virtual void RotateAngle(const TDibGraphic& source, TDibGraphic& dest);

    // The free rotation by Angle; KeepSize gives Dest the source's size instead of the bounding box.
    void RotateFree(const TDibGraphic& source, TDibGraphic& dest, bool keepSize);
};

// The same rotation; its free rotation can keep the page size.
class TRotateTransform2 : public TRotateTransform {
public:
    const char* ClassName() const override { return "TRotateTransform2"; }
    bool KeepSize = false;

protected:
    void RotateAngle(const TDibGraphic& source, TDibGraphic& dest) override;
};

// Conversion between the six image formats: by Floyd-Steinberg error diffusion (Dither) or by mapping
// every colour onto the nearest entry of the target's palette. A 16- or 256-colour target takes a
// palette built from the image (OptimizePalette), the caller's preset Palette, or the format's default.
class TImageFormatTransform : public TImageTransform {
public:
    TImageFormatTransform() = default;
    const char* ClassName() const override { return "TImageFormatTransform"; }

    // Does nothing, not even progress, when Graphic already has the target format.
    void Apply(TDibGraphic& graphic) override;
    // Always converts, also between equal formats.
    void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

    TImageFormat Format = pxRgb24;
    // The 16- or 256-colour palette: preset, built by a run, or the default filled in by a run; it keeps
    // the palette of the last run.
    TMaxLogPalette Palette{};
    bool OptimizePalette = true;
    // Error diffusion instead of nearest-colour mapping; no effect for a true-colour target.
    bool Dither = true;

protected:
    // Forwards the palette building's percentage into this transform's progress range.
    void PaletteProgress(std::uint8_t percent);
    // Floyd-Steinberg on the three channels into Dest, already shaped; Halfway reports 50 to 100 %.
    void DitherConvert(const TDibGraphic& source, TDibGraphic& dest, bool halfway);
    // Every pixel onto the nearest colour of Dest's format and palette.
    void MapConvert(const TDibGraphic& source, TDibGraphic& dest);
};

// Scaling to Width x Height by a stretched copy: averaging (halftone) for true-colour sources of more than
// 1024 pixels, nearest pixel (colour-on-colour) otherwise. The resolution is carried over, not rescaled.
class TResizeTransform : public TImageTransform {
public:
    const char* ClassName() const override { return "TResizeTransform"; }
    void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

    int Width = 300;
    int Height = 200;
    // The result takes Format instead of the source's format.
    bool ChangeFormat = false;
    TImageFormat Format = pxRgb24;
};

// Colour to grey with integer luminance weights.
class TConvertToGrayTransform : public TImageTransform {
public:
    const char* ClassName() const override { return "TConvertToGrayTransform"; }
    void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

    double RedWeight = 0.299;
    double GreenWeight = 0.587;
    double BlueWeight = 0.114;

    TImageFormat Format() const { return format_; }
    // pxGray16, pxGray256 or pxRgb24; any other value raises EVadodovaError "Not a gray scale image
    // format" and leaves the format unchanged.
    void SetFormat(TImageFormat value);

private:
    TImageFormat format_ = pxGray256;
};

// Inverts an image in the way that suits its format: the indices of 1-bit and grey images, the palette
// of 16- and 256-colour images, the colour bytes of true colour.
class TNegativeTransform : public TImageTransform {
public:
    const char* ClassName() const override { return "TNegativeTransform"; }
    void Apply(TDibGraphic& graphic) override;
    void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
    // Complements every palette entry; every pixel keeps its index.
    void InvertPalette(TDibGraphic& graphic);
};

// Reduces a 1-bit page to 256 greys, each pixel the share of white in the block it covers. Any other
// image is left as it is (copied by ApplyOnDest).
class TAntiAliasTransform : public TImageTransform {
public:
    const char* ClassName() const override { return "TAntiAliasTransform"; }
    void Apply(TDibGraphic& graphic) override;
    void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

    // Output size; 0 takes the source's width or height.
    int Width = 0;
    int Height = 0;
};

// Copies a rectangle given as margins (Bottom and Right count the rows and columns cut) or, with
// Absolute, as edges (Bottom and Right exclusive). The rectangle is clipped to the image; an empty or
// inverted one raises EVadodovaError "Invalid crop parameters".
class TCropTransform : public TImageTransform {
public:
    const char* ClassName() const override { return "TCropTransform"; }
    void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

    int Top = 0;
    int Left = 0;
    int Bottom = 0;
    int Right = 0;
    bool Absolute = false;
};

// Hue, saturation and lightness in 0..1; a hue of -1 marks a grey.
void RgbToHsl(TRgbQuadColor color, float& h, float& s, float& l);
// Sets the red, green and blue bytes of Color; its top byte stays as it was.
void HslToRgb(float h, float s, float l, TRgbQuadColor& color);

}  // namespace lumi

#pragma once
// JPEG files: reading grey, RGB, YCbCr, CMYK and YCCK streams into a 256-grey or true-colour page with
// its resolution, and writing a 256-grey or true-colour page as JFIF with a quality.
//
// Errors: EJpegError for what this class refuses (colour space, number of samples, image format to save)
// and for a fatal error of the compression library (damaged data, not a JPEG, a stream that ends early),
// which carries the library's own message. A warning of the library that the coded
// data is damaged ("Corrupt JPEG data: ...", "Premature end of JPEG file") is such an error too: a page
// the decoder patched up with grey blocks is never taken for the stored one. A picture beyond the
// bounds of image/MemoryBounds.h, or one the library cannot get memory for, raises EOutOfResources
// before the image is allocated.

#include <cstdint>

#include "image/DibGraphic.h"

namespace lumi {

// Dots per inch from a JFIF density: unit 1 is dots per inch, unit 2 dots per centimetre, anything else
// (0: an aspect ratio only) none (0). A density beyond what a 16-bit resolution holds counts as none.
std::uint16_t DpiOfDensity(int unit, unsigned density);

// How the decoded samples are taken.
struct TJpegSamples {
    // CMYK and YCCK samples are stored inverted, 255 meaning no ink, as JPEG files with the Adobe marker
    // are written. A PDF image holds ink amounts unless its /Decode inverts them.
    bool CmykInverted = true;
    // Grey and colour samples are inverted (a PDF /Decode of [1 0 ...]).
    bool InvertGreyAndRgb = false;
};

// Reads the JPEG that starts at the stream's position straight into Image (a 256-grey or true-colour
// page with the file's resolution), reporting progress through Image.OnProgress. Errors as
// TJpegGraphic::LoadImage; a failure once decoding has begun leaves Image at the picture's size with
// the rows decoded so far and the others zero.
void ReadJpegImage(TStream& stream, TDibGraphic& image, const TJpegSamples& samples);

class TJpegGraphic : public TDibGraphic {
public:
    TJpegGraphic() = default;

    std::unique_ptr<TDibGraphic> CreateNew() const override { return std::make_unique<TJpegGraphic>(); }
    const char* ClassName() const override { return "TJpegGraphic"; }
    const char* ReaderName() const override { return "JPEG"; }
    static const TDibGraphicClass& Class();

    // Quality given to the encoder (1 to 100).
    std::uint8_t Quality = 80;
    // Write a progressive file with the library's simple progression script.
    bool Progressive = false;
    // Write optimised Huffman tables.
    bool OptimizeCoding = false;

    // True when the first 20 bytes start a JFIF stream (FF D8 FF E0, length, "JFIF", 0); the stream's
    // position is left where it was.
    bool IsValidFormat(TStream& stream) override;
    // Reads the JPEG that starts at the stream's position (ReadJpegImage with CMYK stored inverted); a
    // JPEG holds one image, Index is not used.
    void LoadImage(TStream& stream, int index) override;
    // Writes the image as JFIF from the stream's position on.
    void SaveToStream(TStream& stream) override;
};

}  // namespace lumi

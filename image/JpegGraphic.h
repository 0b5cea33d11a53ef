#pragma once
// JPEG files: reading grey, RGB, YCbCr, CMYK and YCCK streams into a 256-grey or true-colour page with
// its resolution, and writing a 256-grey or true-colour page as JFIF with a quality.
//
// Errors: EJpegError for what this class refuses (colour space, number of samples, image format to save);
// a fatal error of the compression library (damaged data, not a JPEG, a stream that ends early) is a
// plain std::runtime_error carrying the library's own message.

#include <cstdint>

#include "image/DibGraphic.h"

namespace lumi {

class TJpegGraphic : public TDibGraphic {
public:
    TJpegGraphic() = default;

    std::unique_ptr<TDibGraphic> CreateNew() const override { return std::make_unique<TJpegGraphic>(); }
    const char* ClassName() const override { return "TJpegGraphic"; }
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
    // Reads the JPEG that starts at the stream's position; a JPEG holds one image, Index is not used.
    void LoadImage(TStream& stream, int index) override;
    // Writes the image as JFIF from the stream's position on.
    void SaveToStream(TStream& stream) override;
};

}  // namespace lumi

/*
 * Connects PDF DCT images to the JPEG codec. Reading wraps the bytes in a memory stream and
 * decodes them with inversion flags. Writing saves the image through TJpegGraphic and returns the
 * stream's bytes.
 */
#include "image/PdfJpeg.h"

#include "image/JpegGraphic.h"

namespace lumi {

void ReadPdfJpeg(const std::uint8_t* data, std::size_t length, bool invertedDecode, TDibGraphic& image) {
    TMemoryStream m(data, length);
    TJpegSamples samples;
    samples.CmykInverted = invertedDecode;
    samples.InvertGreyAndRgb = invertedDecode;
    ReadJpegImage(m, image, samples);
}

std::vector<std::uint8_t> WritePdfJpeg(const TDibGraphic& image) {
    TJpegGraphic jpeg;
    jpeg.Assign(&image);
    TMemoryStream m;
    jpeg.SaveToStream(m);
    return std::move(m.Data());
}

}  // namespace lumi

#include "image/PdfJpeg.h"

#include "image/JpegGraphic.h"

namespace lumi {

std::unique_ptr<TDibGraphic> ReadPdfJpeg(const std::uint8_t* data, std::size_t length) {
    TMemoryStream m(data, length);
    auto jpeg = std::make_unique<TJpegGraphic>();
    jpeg->LoadFromStream(m);
    return jpeg;
}

std::vector<std::uint8_t> WritePdfJpeg(const TDibGraphic& image) {
    TJpegGraphic jpeg;
    jpeg.Assign(&image);
    TMemoryStream m;
    jpeg.SaveToStream(m);
    return std::move(m.Data());
}

}  // namespace lumi

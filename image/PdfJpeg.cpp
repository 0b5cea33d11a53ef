#include "image/PdfJpeg.h"

#include "image/PdfParser.h"

namespace lumi {

// The JPEG reader and writer are not part of this build yet: DCT pages raise a clear error.

std::unique_ptr<TDibGraphic> ReadPdfJpeg(const std::uint8_t*, std::size_t) {
    throw EPdfError("PDF pages coded as JPEG cannot be read: the JPEG reader is not built in");
}

std::vector<std::uint8_t> WritePdfJpeg(const TDibGraphic&) {
    throw EPdfError("Grey and colour PDF pages cannot be written: the JPEG writer is not built in");
}

}  // namespace lumi

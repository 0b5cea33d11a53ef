#pragma once
// The JPEG side of PDF pages: a DCT page image read by the JPEG reader, and a grey or colour page coded by
// the JPEG writer with its defaults (quality 80, baseline, standard tables).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/DibGraphic.h"

namespace lumi {

// Decodes a DCT page image straight into Image. CMYK samples are ink amounts and grey and colour
// samples are taken as they are, unless InvertedDecode (a /Decode of [1 0] for every component) inverts
// them, as the reference renderers draw them; the Adobe marker's colour transform is the library's.
void ReadPdfJpeg(const std::uint8_t* data, std::size_t length, bool invertedDecode, TDibGraphic& image);
// Image is pxGray256 or pxRgb24.
std::vector<std::uint8_t> WritePdfJpeg(const TDibGraphic& image);

}  // namespace lumi

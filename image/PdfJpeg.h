#pragma once
// The JPEG side of PDF pages: a DCT page image read by the JPEG reader, and a grey or colour page coded by
// the JPEG writer with its defaults (quality 80, baseline, standard tables).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/DibGraphic.h"

namespace lumi {

std::unique_ptr<TDibGraphic> ReadPdfJpeg(const std::uint8_t* data, std::size_t length);
// Image is pxGray256 or pxRgb24.
std::vector<std::uint8_t> WritePdfJpeg(const TDibGraphic& image);

}  // namespace lumi

#pragma once
// The colour quantizer: chooses up to 256 palette colours for an image.

#include <cstdint>

#include "image/DibGraphic.h"
#include "image/Progress.h"

namespace lumi {

// Fills Palette with MaxColors entries (at most 256) chosen from Graphic's colours.
//
// Colours are counted in 32768 bins of 5 bits per channel; every bin whose count passes a threshold
// that grows with the number of distinct bins (2 below 1250, then 5, 10, 15, 20 from 10000) becomes a
// candidate, as the bin's low corner colour, in bin order. When no bin passes the threshold every
// occupied bin is a candidate. With more candidates than MaxColors the palette starts with the
// candidate nearest to white and goes on with the candidate least crowded by those already chosen
// (crowding: the sum of 2^30 div squared distance); with fewer, the candidates in bin order are followed
// by black entries.
//
// The selection reports positions 0..MaxColors - 1 of 0..MaxColors through Progress (Sender nullptr)
// when the percentage differs from LastPercent, which follows the reports.
void BuildPalette(const TDibGraphic& graphic, TMaxLogPalette& palette, std::uint16_t maxColors,
                  const TVadodovaProgressEvent& progress, std::uint8_t& lastPercent);

}  // namespace lumi

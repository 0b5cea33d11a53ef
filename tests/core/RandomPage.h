#pragma once
// A page of random pixels of any format, the same for the same seed.

#include <cstdint>
#include <random>

#include "image/DibGraphic.h"

namespace lumi::test {

inline void MakeRandomPage(TDibGraphic& g, TImageFormat format, int w, int h, unsigned seed,
                           std::uint16_t dpi = 300) {
    g.NewImage(w, h, format, nullptr, dpi, dpi);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (format == pxRgb24)
                g.SetPixel(x, y, TRgbQuadColor{static_cast<std::uint32_t>(rng()) & 0xFFFFFF});
            else
                g.SetPixelIndex(x, y, static_cast<std::uint8_t>(rng() % (1u << g.BitCount())));
        }
}

}  // namespace lumi::test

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

// A page of random bytes, filled a row at a time: for benchmarks of routines that do not look at the
// content (faster than MakeRandomPage on large pages; other pixels for the same seed).
inline void MakeRandomBytesPage(TDibGraphic& g, TImageFormat format, int w, int h, unsigned seed) {
    g.NewImage(w, h, format, nullptr, 300, 300);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = g.ScanLine(y);
        for (int i = 0; i < g.BytesPerScanLine(); ++i) row[i] = static_cast<std::uint8_t>(rng());
    }
}

}  // namespace lumi::test

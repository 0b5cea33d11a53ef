#pragma once
// Leptonica's skew reading of a black-and-white page (pixFindSkew), the yardstick the skew benchmarks set
// ours beside; NaN where the build did not find Leptonica or it reads no angle.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "image/DibGraphic.h"

#ifdef LUMI_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace lumi::bench {

#ifdef LUMI_HAVE_LEPTONICA
constexpr bool kHaveLeptonica = true;
#else
constexpr bool kHaveLeptonica = false;
#endif

struct TPeerSkew {
    double Angle = NAN;       // degrees, in DetectAngle's sign
    double Confidence = NAN;  // Leptonica's: its peak's score over the lowest of its sweep
};

// The page's dark pixels as Leptonica holds them, 1 for black: our 0 bits where palette entry 0 is black,
// else our 1 bits.
inline TPeerSkew LeptonicaFindSkew(const TDibGraphic& g) {
#ifdef LUMI_HAVE_LEPTONICA
    setMsgSeverity(L_SEVERITY_NONE);
    const TPaletteEntry& entry0 = g.LogPalette().palPalEntry[0];
    const std::uint32_t flip = entry0.peRed == 0 && entry0.peGreen == 0 && entry0.peBlue == 0 ? ~0u : 0u;
    PIX* pix = pixCreate(g.Width(), g.Height(), 1);
    if (!pix) return {};
    const int wpl = pixGetWpl(pix);
    l_uint32* data = pixGetData(pix);
    for (int y = 0; y < g.Height(); ++y)
        for (int i = 0; i < wpl; ++i) {
            std::uint32_t v;
            std::memcpy(&v, g.ScanLine(y) + 4 * i, 4);
            data[static_cast<std::size_t>(y) * wpl + i] = __builtin_bswap32(v) ^ flip;
        }
    l_float32 angle = 0, conf = 0;
    const bool ok = pixFindSkew(pix, &angle, &conf) == 0;
    pixDestroy(&pix);
    return ok ? TPeerSkew{angle, conf} : TPeerSkew{};
#else
    (void)g;
    return {};
#endif
}

}  // namespace lumi::bench

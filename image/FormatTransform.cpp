// TImageFormatTransform: conversion between the six image formats.
#include <algorithm>
#include <vector>

#include "image/PixelAccess.h"
#include "image/Quantizer.h"
#include "image/Transforms.h"

namespace lumi {

using pixels::TNearestIndex;
using pixels::TPixel;
using pixels::TRowColorReader;
using pixels::WithBitCount;

namespace {

// Writes the W bits of a 1-bit row eight pixels a byte, BitOf(x) giving pixel x's index (0 or 1); the
// bits after the last pixel of the last byte are 0.
template <class BitOf>
void PackRow(std::uint8_t* out, int w, BitOf bitOf) {
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k) byte = (byte << 1) | bitOf(x + k);
        *out++ = static_cast<std::uint8_t>(byte);
    }
    if (x == w) return;
    unsigned byte = 0;
    const int rest = w - x;
    for (; x < w; ++x) byte = (byte << 1) | bitOf(x);
    *out = static_cast<std::uint8_t>(byte << (8 - rest));
}

// Every pixel onto the nearer entry of a 1-bit Dest, eight pixels a byte.
void MapToBits(const TDibGraphic& source, TDibGraphic& dest, TNearestIndex& nearest) {
    const int w = source.Width(), h = source.Height();
    if (source.ImageFormat() == pxRgb24 && dest.LogPalette() == DefaultPalette(pxBilevel)) {
        // White is nearer than black exactly when r + g + b > 382.5: 3 x 255^2 - 2 x 255 (r + g + b) < 0.
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = source.ScanLine(y);
            PackRow(dest.ScanLine(y), w, [row](int x) {
                const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
                return p[0] + p[1] + p[2] >= 383 ? 1u : 0u;
            });
        }
        return;
    }
    if (source.ImageFormat() == pxRgb24) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = source.ScanLine(y);
            PackRow(dest.ScanLine(y), w, [&](int x) { return nearest(TPixel<24>::Get(row, x)) & 1u; });
        }
        return;
    }
    // A palettized source: each of its entries is mapped once.
    std::uint8_t map[256];
    const TMaxLogPalette& pal = source.LogPalette();
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry& e = pal.palPalEntry[i];
        map[i] = static_cast<std::uint8_t>(nearest(ToUInt(MakeRgbQuad(e.peRed, e.peGreen, e.peBlue))) & 1u);
    }
    WithBitCount(source.BitCount(), [&](auto sourceBits) {
        using In = TPixel<decltype(sourceBits)::value>;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = source.ScanLine(y);
            PackRow(dest.ScanLine(y), w, [row, &map](int x) { return unsigned{map[In::Get(row, x) & 0xFF]}; });
        }
    });
}

}  // namespace

void TImageFormatTransform::Apply(TDibGraphic& graphic) {
    if (graphic.ImageFormat() == Format) return;
    TImageTransform::Apply(graphic);
}

void TImageFormatTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
    if (ApplyFromCopyIfSame(source, dest)) return;
    StartProgress();
    const TMaxLogPalette* palette = nullptr;
    if (Format == pxColor16 || Format == pxColor256) {
        const std::uint16_t entries = Format == pxColor16 ? 16 : 256;
        if (OptimizePalette) {
            std::uint8_t selectionPercent = 255;
            BuildPalette(source, Palette, entries, [this](const void*, std::uint8_t p) { PaletteProgress(p); },
                         selectionPercent);
        } else if (Palette.palNumEntries == 0) {
            Palette = DefaultPalette(Format);
        }
        palette = &Palette;
    }
    // Both conversions write every pixel, and whole bytes of 1-bit rows (the mapping packs them), so the
    // new pixel memory needs no zero fill; only 4-bit rows are written a nibble at a time.
    if (ImageFormatBitCount(Format) == 4 || (Dither && Format == pxBilevel))
        dest.NewImage(source.Width(), source.Height(), Format, palette, source.XDpi(), source.YDpi());
    else
        dest.NewImageForOverwrite(source.Width(), source.Height(), Format, palette, source.XDpi(), source.YDpi());
    if (Dither && Format != pxRgb24)
        DitherConvert(source, dest, OptimizePalette);
    else
        MapConvert(source, dest);
    Progress(100, 0, 100);
}

void TImageFormatTransform::PaletteProgress(std::uint8_t percent) {
    if (Dither)
        Progress(percent, 0, 200);
    else
        Progress(percent, 0, 99);
}

void TImageFormatTransform::MapConvert(const TDibGraphic& source, TDibGraphic& dest) {
    const int w = source.Width(), h = source.Height();
    if (dest.ImageFormat() == pxRgb24) {
        const TRowColorReader reader(source);
        std::vector<std::uint32_t> colours(static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            reader.Read(y, colours.data());
            std::uint8_t* out = dest.ScanLine(y);
            for (int x = 0; x < w; ++x) TPixel<24>::Put(out, x, colours[x]);
        }
        return;
    }
    TNearestIndex nearest(dest);
    if (dest.BitCount() == 1) {
        MapToBits(source, dest, nearest);
        return;
    }
    WithBitCount(dest.BitCount(), [&](auto destBits) {
        using Out = TPixel<decltype(destBits)::value>;
        if (source.ImageFormat() == pxRgb24) {
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* row = source.ScanLine(y);
                std::uint8_t* out = dest.ScanLine(y);
                for (int x = 0; x < w; ++x) Out::Put(out, x, nearest(TPixel<24>::Get(row, x)));
            }
            return;
        }
        // A palettized source: each of its entries is mapped once.
        std::uint32_t map[256];
        const TMaxLogPalette& pal = source.LogPalette();
        for (int i = 0; i < 256; ++i) {
            const TPaletteEntry& e = pal.palPalEntry[i];
            map[i] = nearest(ToUInt(MakeRgbQuad(e.peRed, e.peGreen, e.peBlue)));
        }
        WithBitCount(source.BitCount(), [&](auto sourceBits) {
            using In = TPixel<decltype(sourceBits)::value>;
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* row = source.ScanLine(y);
                std::uint8_t* out = dest.ScanLine(y);
                for (int x = 0; x < w; ++x) Out::Put(out, x, map[In::Get(row, x) & 0xFF]);
            }
        });
    });
}

void TImageFormatTransform::DitherConvert(const TDibGraphic& source, TDibGraphic& dest, bool halfway) {
    const int w = source.Width(), h = source.Height();
    const std::size_t n = static_cast<std::size_t>(w);
    // The current row's channels and the error carried into the next row.
    std::vector<int> curR(n, 0), curG(n, 0), curB(n, 0), nextR(n, 0), nextG(n, 0), nextB(n, 0);
    std::vector<std::uint32_t> colours(n);
    const TRowColorReader reader(source);
    TNearestIndex nearest(dest);
    const TMaxLogPalette& pal = dest.LogPalette();
    const auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };

    WithBitCount(dest.BitCount(), [&](auto destBits) {
        using Out = TPixel<decltype(destBits)::value>;
        for (int y = 0; y < h; ++y) {
            Progress(halfway ? y + (h - 1 - y) / 2 : y, 0, h - 1);
            reader.Read(y, colours.data());
            for (int x = 0; x < w; ++x) {
                const TRgbQuadColor c{colours[x]};
                curR[x] = clamp(nextR[x] + RedOf(c));
                curG[x] = clamp(nextG[x] + GreenOf(c));
                curB[x] = clamp(nextB[x] + BlueOf(c));
                nextR[x] = nextG[x] = nextB[x] = 0;
            }
            std::uint8_t* out = dest.ScanLine(y);
            const auto store = [&](int x) {
                const std::uint32_t index = nearest(ToUInt(MakeRgbQuad(static_cast<std::uint8_t>(curR[x]),
                                                                       static_cast<std::uint8_t>(curG[x]),
                                                                       static_cast<std::uint8_t>(curB[x]))));
                Out::Put(out, x, index);
                return index;
            };
            const auto spread = [&](std::vector<int>& cur, std::vector<int>& next, int x, int e) {
                cur[x + 1] = clamp(cur[x + 1] + 7 * e / 16);
                next[x - 1] = clamp(next[x - 1] + 3 * e / 16);
                next[x] = clamp(next[x] + 5 * e / 16);
                next[x + 1] = clamp(next[x + 1] + e / 16);
            };
            store(0);  // the first pixel passes no error on
            for (int x = 1; x <= w - 2; ++x) {
                const TPaletteEntry& q = pal.palPalEntry[store(x) & 0xFF];
                spread(curR, nextR, x, curR[x] - q.peRed);
                spread(curG, nextG, x, curG[x] - q.peGreen);
                spread(curB, nextB, x, curB[x] - q.peBlue);
            }
            store(w - 1);  // nor does the last
        }
    });
}

}  // namespace lumi

// TImageFormatTransform: conversion between the six image formats.
#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Floyd-Steinberg on one row, a pixel at a time, with the three channels of a pixel in one register:
// 16-bit lanes of blue, green, red and a fourth lane that stays 0. Every share is the signed quotient by
// 16 rounded toward zero and every addition is clamped to 0..255, as in the scalar rule. A pixel's
// corrected value is the error carried into it (from In, which is zeroed as it is read) plus its colour,
// then the share of its left neighbour; the error it passes down goes to Out. The first and the last
// pixel of a row pass no error on.
template <class Out>
class TDiffusionRow {
public:
    TDiffusionRow(TNearestIndex& nearest, int width) : nearest_(nearest), width_(width) {}

    // Pixel 0, and the corrected value of pixel 1.
    [[gnu::always_inline]] void Start(std::int16_t* in, std::int16_t* out, const std::uint32_t* colours,
                                      std::uint8_t* pixels) {
        in_ = in, out_ = out, colours_ = colours, pixels_ = pixels;
        Out::Put(pixels_, 0, nearest_.Entry(ColourOf(Corrected(0))) >> 24);
        if (width_ > 1) here_ = Corrected(1);
    }
    // Pixel X, 1 <= X <= Width - 2: reads In at X + 1, writes Out at X - 1 .. X + 1.
    [[gnu::always_inline]] void Step(int x) {
        const std::uint32_t entry = nearest_.Entry(ColourOf(here_));
        Out::Put(pixels_, x, entry >> 24);
        const __m128i error = _mm_sub_epi16(here_, Lanes(entry));
        here_ = Clamp(_mm_add_epi16(Corrected(x + 1), Sixteenth(_mm_sub_epi16(_mm_slli_epi16(error, 3), error))));
        std::int16_t* below = out_ + 4 * static_cast<std::size_t>(x);
        Save(below - 4, Clamp(_mm_add_epi16(Load(below - 4), Sixteenth(_mm_mullo_epi16(error, _mm_set1_epi16(3))))));
        Save(below, Clamp(_mm_add_epi16(Load(below), Sixteenth(_mm_mullo_epi16(error, _mm_set1_epi16(5))))));
        Save(below + 4, Clamp(_mm_add_epi16(Load(below + 4), Sixteenth(error))));
    }
    // The last pixel.
    [[gnu::always_inline]] void Finish() {
        if (width_ > 1) Out::Put(pixels_, width_ - 1, nearest_.Entry(ColourOf(here_)) >> 24);
    }

private:
    static __m128i Load(const std::int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
    static void Save(std::int16_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
    static __m128i Clamp(__m128i v) { return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255)); }
    static __m128i Sixteenth(__m128i v) {  // v div 16, toward zero
        return _mm_srai_epi16(_mm_add_epi16(v, _mm_and_si128(_mm_srai_epi16(v, 15), _mm_set1_epi16(15))), 4);
    }
    // Blue, green, red of a colour $00RRGGBB (or of an entry, its index masked off) in the low lanes.
    static __m128i Lanes(std::uint32_t colour) {
        return _mm_and_si128(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(colour)), _mm_setzero_si128()),
                             _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1));
    }
    static std::uint32_t ColourOf(__m128i v) {
        return (static_cast<std::uint32_t>(_mm_extract_epi16(v, 2)) << 16) |
               (static_cast<std::uint32_t>(_mm_extract_epi16(v, 1)) << 8) |
               static_cast<std::uint32_t>(_mm_extract_epi16(v, 0));
    }
    __m128i Corrected(int x) {
        std::int16_t* carried = in_ + 4 * static_cast<std::size_t>(x);
        const __m128i v = Clamp(_mm_add_epi16(Load(carried), Lanes(colours_[x])));
        Save(carried, _mm_setzero_si128());
        return v;
    }

    TNearestIndex& nearest_;
    const int width_;
    std::int16_t* in_ = nullptr;
    std::int16_t* out_ = nullptr;
    const std::uint32_t* colours_ = nullptr;
    std::uint8_t* pixels_ = nullptr;
    __m128i here_ = _mm_setzero_si128();  // the corrected value of the pixel the next Step maps
};

// Error diffusion over the whole image; RowStart(y) is called before each row. Rows are worked two at a
// time, the second two pixels behind the first: pixel X of the second row needs the first row's error
// from pixels up to X + 2 and nothing later, so every value is the one a row-by-row pass gives, while
// the two rows' chains of dependent look-ups overlap in the processor.
template <class Out, class RowStart>
void DiffuseRows(const TDibGraphic& source, TDibGraphic& dest, TNearestIndex& nearest, RowStart rowStart) {
    const int w = source.Width(), h = source.Height();
    const std::size_t n = static_cast<std::size_t>(w);
    // The error carried into the rows being worked and into the one after them, four lanes a pixel.
    std::vector<std::int16_t> carried(3 * 4 * n, 0);
    std::int16_t* rows[3] = {carried.data(), carried.data() + 4 * n, carried.data() + 8 * n};
    std::vector<std::uint32_t> colours(2 * n);
    const TRowColorReader reader(source);
    TDiffusionRow<Out> first(nearest, w), second(nearest, w);
    int y = 0;
    for (; w >= 4 && y + 1 < h; y += 2) {
        rowStart(y);
        reader.Read(y, colours.data());
        rowStart(y + 1);
        reader.Read(y + 1, colours.data() + n);
        first.Start(rows[0], rows[1], colours.data(), dest.ScanLine(y));
        first.Step(1);
        first.Step(2);
        second.Start(rows[1], rows[2], colours.data() + n, dest.ScanLine(y + 1));
        for (int x = 3; x <= w - 2; ++x) {
            first.Step(x);
            second.Step(x - 2);
        }
        first.Finish();
        second.Step(w - 3);
        second.Step(w - 2);
        second.Finish();
        std::rotate(rows, rows + 2, rows + 3);  // the third carries into the next pair's first row
    }
    for (; y < h; ++y) {
        rowStart(y);
        reader.Read(y, colours.data());
        first.Start(rows[0], rows[1], colours.data(), dest.ScanLine(y));
        for (int x = 1; x <= w - 2; ++x) first.Step(x);
        first.Finish();
        std::swap(rows[0], rows[1]);
    }
}
#endif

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
#if defined(__SSE2__)
    const int h = source.Height();
    TNearestIndex lookup(dest);
    WithBitCount(dest.BitCount(), [&](auto destBits) {
        DiffuseRows<TPixel<decltype(destBits)::value>>(
            source, dest, lookup, [&](int y) { Progress(halfway ? y + (h - 1 - y) / 2 : y, 0, h - 1); });
    });
#else
    const int w = source.Width(), h = source.Height();
    const std::size_t n = static_cast<std::size_t>(w);
    // The current row's channels and the error carried into the next row, red, green and blue of each
    // pixel side by side.
    std::vector<int> cur(3 * n, 0), next(3 * n, 0);
    std::vector<std::uint32_t> colours(n);
    const TRowColorReader reader(source);
    TNearestIndex nearest(dest);
    const auto clamp = [](int v) { return std::min(std::max(v, 0), 255); };

    WithBitCount(dest.BitCount(), [&](auto destBits) {
        using Out = TPixel<decltype(destBits)::value>;
        for (int y = 0; y < h; ++y) {
            Progress(halfway ? y + (h - 1 - y) / 2 : y, 0, h - 1);
            reader.Read(y, colours.data());
            int* c = cur.data();
            int* e = next.data();
            for (std::size_t x = 0; x < n; ++x, c += 3, e += 3) {
                const TRgbQuadColor p{colours[x]};
                c[0] = clamp(e[0] + RedOf(p));
                c[1] = clamp(e[1] + GreenOf(p));
                c[2] = clamp(e[2] + BlueOf(p));
                e[0] = e[1] = e[2] = 0;
            }
            std::uint8_t* out = dest.ScanLine(y);
            const auto store = [&](int x) {
                const int* v = cur.data() + 3 * static_cast<std::size_t>(x);
                const std::uint32_t index =
                    nearest((static_cast<std::uint32_t>(v[0]) << 16) | (static_cast<std::uint32_t>(v[1]) << 8) |
                            static_cast<std::uint32_t>(v[2]));
                Out::Put(out, x, index);
                return index;
            };
            store(0);  // the first pixel passes no error on
            if (w > 2) {
                // Pixel x's corrected channels stay in registers from one pixel to the next: each
                // depends on the error of the one before.
                int r = cur[3], g = cur[4], b = cur[5];
                for (int x = 1; x <= w - 2; ++x) {
                    const std::uint32_t entry =
                        nearest.Entry((static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
                                      static_cast<std::uint32_t>(b));
                    Out::Put(out, x, entry >> 24);
                    int* right = cur.data() + 3 * (static_cast<std::size_t>(x) + 1);
                    int* below = next.data() + 3 * static_cast<std::size_t>(x);
                    // Passes one channel's error on; gives the right neighbour's corrected value.
                    const auto spread = [right, below, &clamp](int k, int error) {
                        below[k - 3] = clamp(below[k - 3] + 3 * error / 16);
                        below[k] = clamp(below[k] + 5 * error / 16);
                        below[k + 3] = clamp(below[k + 3] + error / 16);
                        return right[k] = clamp(right[k] + 7 * error / 16);
                    };
                    r = spread(0, r - static_cast<int>(entry >> 16 & 0xFF));
                    g = spread(1, g - static_cast<int>(entry >> 8 & 0xFF));
                    b = spread(2, b - static_cast<int>(entry & 0xFF));
                }
            }
            store(w - 1);  // nor does the last
        }
    });
#endif
}

}  // namespace lumi

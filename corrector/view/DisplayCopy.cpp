#include "corrector/view/DisplayCopy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/Errors.h"

namespace lumi {
namespace {

// The source pixels that make one display pixel along an axis: [First, Last) when averaging, Sample when
// taking the nearest pixel. The same spans as the canvas's stretched copy.
struct TSpan {
    int First;
    int Last;
    int Sample;
};

std::vector<TSpan> MakeSpans(int destLen, int srcLen) {
    std::vector<TSpan> spans(static_cast<std::size_t>(destLen));
    const bool shrink = srcLen > destLen;
    for (int j = 0; j < destLen; ++j) {
        long long sample = (2LL * j + 1) * srcLen / (2LL * destLen);
        long long first = sample, last = sample + 1;
        if (shrink) {
            first = static_cast<long long>(j) * srcLen / destLen;
            last = std::max(first + 1, (static_cast<long long>(j) + 1) * srcLen / destLen);
        }
        first = std::clamp<long long>(first, 0, srcLen - 1);
        last = std::clamp<long long>(last, first + 1, srcLen);
        sample = std::clamp<long long>(sample, 0, srcLen - 1);
        spans[static_cast<std::size_t>(j)] = {int(first), int(last), int(sample)};
    }
    return spans;
}

// Blue, green, red of each stored value.
using TLut = std::array<std::array<std::uint8_t, 3>, 256>;

TLut PaletteLut(const TDibGraphic& source, bool invert) {
    TLut lut{};
    const std::uint8_t x = invert ? 0xFF : 0;
    const int entries = 1 << std::min(8, source.BitCount());
    for (int i = 0; i < entries; ++i) {
        const TPaletteEntry& e = source.LogPalette().palPalEntry[static_cast<std::size_t>(i)];
        lut[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(e.peBlue ^ x),
                                            static_cast<std::uint8_t>(e.peGreen ^ x),
                                            static_cast<std::uint8_t>(e.peRed ^ x)};
    }
    return lut;
}

TLut GreyLut(bool invert) {
    TLut lut{};
    for (int i = 0; i < 256; ++i) {
        const auto g = static_cast<std::uint8_t>(invert ? 255 - i : i);
        lut[static_cast<std::size_t>(i)] = {g, g, g};
    }
    return lut;
}

inline int BitAt(const std::uint8_t* row, int x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

// Writes one display row from the value each display column takes through Lut.
template <class ValueOf>
void WriteLutRow(std::uint8_t* out, int width, const TLut& lut, ValueOf valueOf) {
    for (int i = 0; i < width; ++i, out += 3) {
        const auto& c = lut[valueOf(i)];
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
    }
}

// Nearest pixel through a lookup table, one source row per display row; a display row that samples the
// same source row as the one before is copied.
template <class RowValues>
void NearestRows(const std::vector<TSpan>& rows, TDibGraphic& dest, RowValues rowValues) {
    const std::size_t bytes = static_cast<std::size_t>(dest.Width()) * 3;
    int lastSample = -1;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::uint8_t* out = dest.ScanLine(static_cast<int>(r));
        if (rows[r].Sample == lastSample) {
            std::memcpy(out, dest.ScanLine(static_cast<int>(r) - 1), bytes);
            continue;
        }
        lastSample = rows[r].Sample;
        rowValues(lastSample, out);
    }
}

void BuildNearest(const TDibGraphic& source, const std::vector<TSpan>& cols, const std::vector<TSpan>& rows,
                  const TDisplayOptions& options, TDibGraphic& dest) {
    const int width = dest.Width();
    std::vector<int> sx(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) sx[i] = cols[i].Sample;
    const int* s = sx.data();

    if (source.ImageFormat() == pxBilevel && options.AntiAliased) {
        // The grey of the 1 x 2 block each source pixel heads (the anti-alias transform at the source
        // size), sampled: 255 both white, 0 both black, 127 one of each; the last column is white.
        const TLut lut = GreyLut(options.Invert);
        const int lastCol = source.Width() - 1;
        const int lastRow = source.Height() - 1;
        static constexpr std::array<std::uint8_t, 3> kGrey2 = {0, 127, 255};
        NearestRows(rows, dest, [&](int sy, std::uint8_t* out) {
            const std::uint8_t* a = source.ScanLine(sy);
            const std::uint8_t* b = sy < lastRow ? source.ScanLine(sy + 1) : nullptr;
            WriteLutRow(out, width, lut, [&](int i) -> std::size_t {
                const int x = s[i];
                if (x >= lastCol) return 255;
                if (!b) return BitAt(a, x) ? 255 : 0;
                return kGrey2[static_cast<std::size_t>(BitAt(a, x) + BitAt(b, x))];
            });
        });
        return;
    }

    switch (source.BitCount()) {
        case 1: {
            const TLut lut = PaletteLut(source, options.Invert);
            NearestRows(rows, dest, [&](int sy, std::uint8_t* out) {
                const std::uint8_t* row = source.ScanLine(sy);
                WriteLutRow(out, width, lut, [&](int i) -> std::size_t { return BitAt(row, s[i]); });
            });
            return;
        }
        case 4: {
            const TLut lut = PaletteLut(source, options.Invert);
            NearestRows(rows, dest, [&](int sy, std::uint8_t* out) {
                const std::uint8_t* row = source.ScanLine(sy);
                WriteLutRow(out, width, lut, [&](int i) -> std::size_t {
                    const int x = s[i];
                    return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
                });
            });
            return;
        }
        case 8: {
            const TLut lut = PaletteLut(source, options.Invert);
            NearestRows(rows, dest, [&](int sy, std::uint8_t* out) {
                const std::uint8_t* row = source.ScanLine(sy);
                WriteLutRow(out, width, lut, [&](int i) -> std::size_t { return row[s[i]]; });
            });
            return;
        }
        default: {
            const std::uint8_t x = options.Invert ? 0xFF : 0;
            NearestRows(rows, dest, [&](int sy, std::uint8_t* out) {
                const std::uint8_t* row = source.ScanLine(sy);
                for (int i = 0; i < width; ++i, out += 3) {
                    const std::uint8_t* p = row + 3 * static_cast<std::size_t>(s[i]);
                    out[0] = p[0] ^ x;
                    out[1] = p[1] ^ x;
                    out[2] = p[2] ^ x;
                }
            });
            return;
        }
    }
}

// Average of the source area of each display pixel (true-colour shrink): the rows of a span are summed
// byte by byte, then each display column sums its columns of that row sum.
void BuildAverage(const TDibGraphic& source, const std::vector<TSpan>& cols, const std::vector<TSpan>& rows,
                  const TDisplayOptions& options, TDibGraphic& dest) {
    const std::size_t rowBytes = static_cast<std::size_t>(source.Width()) * 3;
    std::vector<std::uint32_t> acc(rowBytes);
    std::vector<double> colInverse(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) colInverse[i] = 1.0 / (cols[i].Last - cols[i].First);
    const std::uint8_t x = options.Invert ? 0xFF : 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TSpan& rs = rows[r];
        {
            const std::uint8_t* line = source.ScanLine(rs.First);
            std::uint32_t* a = acc.data();
            for (std::size_t b = 0; b < rowBytes; ++b) a[b] = line[b];
        }
        for (int y = rs.First + 1; y < rs.Last; ++y) {
            const std::uint8_t* line = source.ScanLine(y);
            std::uint32_t* a = acc.data();
            for (std::size_t b = 0; b < rowBytes; ++b) a[b] += line[b];
        }
        const int height = rs.Last - rs.First;
        const double rowInverse = 1.0 / height;
        std::uint8_t* out = dest.ScanLine(static_cast<int>(r));
        for (std::size_t i = 0; i < cols.size(); ++i, out += 3) {
            const std::uint32_t* a = acc.data() + 3 * static_cast<std::size_t>(cols[i].First);
            std::uint64_t blue = 0, green = 0, red = 0;
            for (int c = cols[i].First; c < cols[i].Last; ++c, a += 3) {
                blue += a[0];
                green += a[1];
                red += a[2];
            }
            const std::uint64_t n = static_cast<std::uint64_t>(height) * (cols[i].Last - cols[i].First);
            // (Sum + n / 2) div n; the reciprocal product is exact for these sizes, the integer division
            // takes over for blocks too large for it.
            const auto avg = [&](std::uint64_t sum) -> std::uint8_t {
                const std::uint64_t num = sum + n / 2;
                if (n >= (1u << 24)) return static_cast<std::uint8_t>(num / n);
                return static_cast<std::uint8_t>(
                    std::floor(static_cast<double>(num) * rowInverse * colInverse[i] + 1e-9));
            };
            out[0] = avg(blue) ^ x;
            out[1] = avg(green) ^ x;
            out[2] = avg(red) ^ x;
        }
    }
}

}  // namespace

void BuildDisplayCopy(const TDibGraphic& source, int width, int height, const TDisplayOptions& options,
                      TDibGraphic& dest) {
    if (source.IsEmpty()) throw EVadodovaError("Cannot build the display of an empty image");
    if (&source == &dest) throw EVadodovaError("The display copy must not be its own source");
    width = std::max(1, width);
    height = std::max(1, height);
    dest.NewImageForOverwrite(width, height, pxRgb24, nullptr, source.XDpi(), source.YDpi());
    dest.SetXPelsPerMeter(source.XPelsPerMeter());
    dest.SetYPelsPerMeter(source.YPelsPerMeter());
    const int sw = source.Width();
    const int sh = source.Height();
    const std::vector<TSpan> cols = MakeSpans(width, sw);
    const std::vector<TSpan> rows = MakeSpans(height, sh);
    const bool shrinking = sw > width || sh > height;
    const bool halftone = source.ImageFormat() == pxRgb24 && static_cast<long long>(sw) * sh > 1024;
    if (halftone && shrinking)
        BuildAverage(source, cols, rows, options, dest);
    else
        BuildNearest(source, cols, rows, options, dest);
}

}  // namespace lumi

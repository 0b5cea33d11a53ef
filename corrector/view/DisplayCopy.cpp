/*
 * Builds the true-colour display copy of a page at a given size, choosing for each build between a
 * nearest-sample path and an area-average path. Both paths start from per-axis TSpan tables made
 * by MakeSpans, so each display column and row knows its source range and its centre sample. The
 * nearest path turns each sampled value into a colour through a 256-entry table built from the
 * palette or a grey ramp, with inversion folded into the table. It also copies a display row
 * whenever that row samples the same source row as the row above. The average path sums the rows
 * of each span into an accumulator, then divides each block sum with a precomputed reciprocal when
 * blocks are small enough.
 */
#include "corrector/view/DisplayCopy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "image/Errors.h"

namespace lumi {
namespace {

// The source pixels that make one display pixel along an axis: [First, Last) when averaging, Sample when
// taking the nearest pixel. The same spans as the canvas's stretched copy.
struct TSpan {
    // MakeSpans keeps 0 <= First < Last <= source length and 0 <= Sample < source length.
    int First;
    int Last;
    int Sample;
};

std::vector<TSpan> MakeSpans(int destLen, int srcLen) {
    std::vector<TSpan> spans(static_cast<std::size_t>(destLen));
    const bool shrink = srcLen > destLen;
    for (int j = 0; j < destLen; ++j) {
        // The centre of display pixel j mapped to the source; with 4 display and 10 source pixels,
        // j = 0..3 sample 1, 3, 6 and 8.
        long long sample = (2LL * j + 1) * srcLen / (2LL * destLen);
        long long first = sample, last = sample + 1;
        if (shrink) {
            // When shrinking, each display pixel covers [j x src / dest, (j + 1) x src / dest), at
            // least one pixel; with 4 and 10 the spans are [0,2), [2,5), [5,7), [7,10). An axis
            // that is not shrunk keeps one-pixel spans at the sample, even on the average path.
            first = static_cast<long long>(j) * srcLen / destLen;
            last = std::max(first + 1, (static_cast<long long>(j) + 1) * srcLen / destLen);
        }
        // These clamps rely on srcLen being at least 1; BuildDisplayCopy ensures it by rejecting
        // an empty source.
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
    // XOR with 0xFF complements each channel, for example 0x30 becomes 0xCF; folding this into the
    // table costs nothing per pixel.
    const std::uint8_t x = invert ? 0xFF : 0;
    // A 1-bit page reads 2 entries, 4-bit 16 and 8-bit 256; the rest of the table stays zero and
    // is never indexed for those depths.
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
        // The inverted ramp 255 - i gives the same result as XOR with 0xFF on the palette path.
        const auto g = static_cast<std::uint8_t>(invert ? 255 - i : i);
        lut[static_cast<std::size_t>(i)] = {g, g, g};
    }
    return lut;
}

// Most significant bit first: x = 10 reads byte 1 and shifts it right by 7 - 2 = 5.
inline int BitAt(const std::uint8_t* row, int x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

// Writes one display row from the value each display column takes through Lut.
template <class ValueOf>
void WriteLutRow(std::uint8_t* out, int width, const TLut& lut, ValueOf valueOf) {
    for (int i = 0; i < width; ++i, out += 3) {
        // ValueOf must return a value below 256, the size of the table.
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
    // Only the pixel bytes are copied, never the row padding.
    const std::size_t bytes = static_cast<std::size_t>(dest.Width()) * 3;
    int lastSample = -1;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::uint8_t* out = dest.ScanLine(static_cast<int>(r));
        // When enlarging, consecutive display rows share a sample; at 200% each source row is
        // built once and copied once. LastSample starts at -1, so row 0 is always built.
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
    // The sample columns are gathered into a flat array once, so the per-row lambdas read them
    // through a plain pointer.
    std::vector<int> sx(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) sx[i] = cols[i].Sample;
    const int* s = sx.data();

    // The bits are taken directly as 1 = white, 0 = black; the palette is not consulted on this
    // path.
    if (source.ImageFormat() == pxBilevel && options.AntiAliased) {
        // The grey of the 1 x 2 block each source pixel heads (the anti-alias transform at the source
        // size), sampled: 255 both white, 0 both black, 127 one of each; the last column is white.
        const TLut lut = GreyLut(options.Invert);
        const int lastCol = source.Width() - 1;
        const int lastRow = source.Height() - 1;
        static constexpr std::array<std::uint8_t, 3> kGrey2 = {0, 127, 255};
        NearestRows(rows, dest, [&](int sy, std::uint8_t* out) {
            const std::uint8_t* a = source.ScanLine(sy);
            // The bottom row has no pixel below it, so its pixel becomes 0 or 255 on its own and
            // never 127.
            const std::uint8_t* b = sy < lastRow ? source.ScanLine(sy + 1) : nullptr;
            WriteLutRow(out, width, lut, [&](int i) -> std::size_t {
                const int x = s[i];
                // The last source column is white before inversion, so on an inverted display it
                // shows black.
                if (x >= lastCol) return 255;
                if (!b) return BitAt(a, x) ? 255 : 0;
                // The sum of the two bits, 0, 1 or 2, selects black, mid grey or white.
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
                    // Two pixels per byte, high nibble first: x = 5 reads the low nibble of byte
                    // 2.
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
        // Any other depth is read as 3 bytes per pixel in the display's own byte order and copied,
        // each byte complemented when inverting.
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

// (Num div N) as (Num x M) >> 40 with M = 2^40 div N + 1: exact while Num x N < 2^40, which holds for
// blocks below 65536 pixels (Num is at most 256 N).
constexpr int kReciprocalShift = 40;
constexpr std::uint64_t kMaxReciprocalBlock = 65535;

// For n = 3, M = 2^40 div 3 + 1, and (7 x M) >> 40 gives 2, the same as 7 div 3.
std::uint64_t ReciprocalOf(std::uint64_t n) { return (std::uint64_t{1} << kReciprocalShift) / n + 1; }

// Row sums: eight bytes at a time widened to eight 16-bit sums (vector extensions of GCC and Clang,
// compiled for whatever vector unit the target has), the rest one by one.
using TBytes8 = std::uint8_t __attribute__((vector_size(8)));
using TWords8 = std::uint16_t __attribute__((vector_size(16)));

template <bool Add>
void SumRow(std::uint16_t* acc, const std::uint8_t* line, std::size_t count) {
    std::size_t b = 0;
    // The bytes are zero-extended to 16-bit lanes; memcpy avoids any alignment demand on the row
    // or the accumulator. For 10 pixels (30 bytes), three vector steps cover 24 bytes and the tail
    // loop the last 6.
    for (; b + 8 <= count; b += 8) {
        TBytes8 bytes;
        std::memcpy(&bytes, line + b, sizeof bytes);
        TWords8 words = __builtin_convertvector(bytes, TWords8);
        if constexpr (Add) {
            TWords8 sum;
            std::memcpy(&sum, acc + b, sizeof sum);
            words += sum;
        }
        std::memcpy(acc + b, &words, sizeof words);
    }
    for (; b < count; ++b) acc[b] = static_cast<std::uint16_t>((Add ? acc[b] : 0) + line[b]);
}

template <bool Add>
void SumRow(std::uint32_t* acc, const std::uint8_t* line, std::size_t count) {
    // The 32-bit overload has no vector path; it serves spans taller than 257 rows, whose sums
    // overflow 16 bits.
    for (std::size_t b = 0; b < count; ++b) acc[b] = (Add ? acc[b] : 0) + line[b];
}

// Average of the source area of each display pixel (true-colour shrink): the rows of a span are summed
// byte by byte into Acc, then each display column sums its columns of that row sum.
template <class TAcc>
void AverageRows(const TDibGraphic& source, const std::vector<TSpan>& cols, const std::vector<TSpan>& rows,
                 const TDisplayOptions& options, TDibGraphic& dest) {
    const std::size_t rowBytes = static_cast<std::size_t>(source.Width()) * 3;
    // One sum per source byte (3 per pixel), holding the column sums over the rows of the current
    // span.
    std::vector<TAcc> acc(rowBytes);
    int maxCols = 1;
    for (const TSpan& c : cols) maxCols = std::max(maxCols, c.Last - c.First);
    int maxRows = 1;
    for (const TSpan& r : rows) maxRows = std::max(maxRows, r.Last - r.First);
    const std::uint64_t maxBlock = static_cast<std::uint64_t>(maxCols) * maxRows;
    std::vector<std::uint64_t> reciprocal;
    if (maxBlock <= kMaxReciprocalBlock) {
        // The table is indexed directly by block size; entry 0 is never read.
        reciprocal.resize(maxBlock + 1);
        for (std::uint64_t n = 1; n <= maxBlock; ++n) reciprocal[n] = ReciprocalOf(n);
    }
    const std::uint8_t x = options.Invert ? 0xFF : 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TSpan& rs = rows[r];
        // The first row overwrites the accumulator, so no clearing is needed between display rows.
        SumRow<false>(acc.data(), source.ScanLine(rs.First), rowBytes);
        for (int y = rs.First + 1; y < rs.Last; ++y) SumRow<true>(acc.data(), source.ScanLine(y), rowBytes);
        const auto height = static_cast<std::uint64_t>(rs.Last - rs.First);
        std::uint8_t* out = dest.ScanLine(static_cast<int>(r));
        for (std::size_t i = 0; i < cols.size(); ++i, out += 3) {
            const TAcc* a = acc.data() + 3 * static_cast<std::size_t>(cols[i].First);
            std::uint64_t blue = 0, green = 0, red = 0;
            for (int c = cols[i].First; c < cols[i].Last; ++c, a += 3) {
                blue += a[0];
                green += a[1];
                red += a[2];
            }
            const std::uint64_t n = height * static_cast<std::uint64_t>(cols[i].Last - cols[i].First);
            // Adding half a block rounds to nearest: four pixels whose blue sums to 102 give (102
            // + 2) / 4 = 26.
            const std::uint64_t half = n / 2;
            if (!reciprocal.empty()) {
                const std::uint64_t m = reciprocal[n];
                out[0] = static_cast<std::uint8_t>(((blue + half) * m) >> kReciprocalShift) ^ x;
                out[1] = static_cast<std::uint8_t>(((green + half) * m) >> kReciprocalShift) ^ x;
                out[2] = static_cast<std::uint8_t>(((red + half) * m) >> kReciprocalShift) ^ x;
            } else {
                out[0] = static_cast<std::uint8_t>((blue + half) / n) ^ x;
                out[1] = static_cast<std::uint8_t>((green + half) / n) ^ x;
                out[2] = static_cast<std::uint8_t>((red + half) / n) ^ x;
            }
        }
    }
}

void BuildAverage(const TDibGraphic& source, const std::vector<TSpan>& cols, const std::vector<TSpan>& rows,
                  const TDisplayOptions& options, TDibGraphic& dest) {
    // MaxRows starts at 1, so an empty row list still takes the 16-bit path.
    int maxRows = 1;
    for (const TSpan& r : rows) maxRows = std::max(maxRows, r.Last - r.First);
    // 16-bit sums hold up to 257 rows of 255.
    if (maxRows <= 257)
        AverageRows<std::uint16_t>(source, cols, rows, options, dest);
    else
        AverageRows<std::uint32_t>(source, cols, rows, options, dest);
}

}  // namespace

void BuildDisplayCopy(const TDibGraphic& source, int width, int height, const TDisplayOptions& options,
                      TDibGraphic& dest) {
    if (source.IsEmpty()) throw EVadodovaError("Cannot build the display of an empty image");
    // Dest is reinitialised before any source pixel is read, so one object cannot serve as both.
    if (&source == &dest) throw EVadodovaError("The display copy must not be its own source");
    // A size of at least 1 keeps MakeSpans from working with a zero display length.
    width = std::max(1, width);
    height = std::max(1, height);
    // The dpi goes through NewImageForOverwrite, and the pels per metre are copied separately.
    dest.NewImageForOverwrite(width, height, pxRgb24, nullptr, source.XDpi(), source.YDpi());
    dest.SetXPelsPerMeter(source.XPelsPerMeter());
    dest.SetYPelsPerMeter(source.YPelsPerMeter());
    const int sw = source.Width();
    const int sh = source.Height();
    const std::vector<TSpan> cols = MakeSpans(width, sw);
    const std::vector<TSpan> rows = MakeSpans(height, sh);
    // Shrinking on either axis counts. Averaging also needs a true-colour page of more than 1024
    // pixels: a 32 x 32 page (exactly 1024) samples, and 1-bit and palette pages always sample.
    const bool shrinking = sw > width || sh > height;
    const bool halftone = source.ImageFormat() == pxRgb24 && static_cast<long long>(sw) * sh > 1024;
    if (halftone && shrinking)
        BuildAverage(source, cols, rows, options, dest);
    else
        BuildNearest(source, cols, rows, options, dest);
}

}  // namespace lumi

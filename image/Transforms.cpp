/*
 * Image transforms that each build a result from a source image: quarter and free rotation, grey
 * conversion, negative, black-and-white to grey anti-aliasing and crop, plus HSL conversion of
 * single colours. Apply, where a transform does not replace it, runs ApplyOnDest into a temporary
 * and hands the result to the graphic with TakeImage. A transform given the same image as source
 * and destination first copies it (ApplyFromCopyIfSame), so it never reads pixels it has already
 * overwritten. Progress reports only changes of percent, and the per-pixel loops are built once
 * per bit count through WithBitCount and TPixel.
 */
#include "image/Transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/PixelAccess.h"

namespace lumi {

namespace {

using pixels::TPixel;
using pixels::WithBitCount;

// Nearest integer, halves to even (the default rounding mode of the processor).
inline int RoundEven(double v) {
#if defined(__SSE2__)
    // _mm_cvtsd_si32 converts with the processor's current rounding mode, nearest even by default:
    // 2.5 gives 2 and 3.5 gives 4.
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    // nearbyint follows the current floating-point rounding mode, which is to nearest even by
    // default.
    return static_cast<int>(std::nearbyint(v));
#endif
}

// Makes Dest a new image of the given size with Source's format, palette and resolution, for a caller
// that writes every pixel: whole-byte pixels are not zero-filled first; pixels of 1 and 4 bits are set
// into their bytes, so those start from zero.
void NewLike(const TDibGraphic& source, TDibGraphic& dest, int width, int height) {
    // True colour carries no palette; every other format passes Source's palette, so the copied
    // indices keep their colours.
    const TMaxLogPalette* palette = source.ImageFormat() == pxRgb24 ? nullptr : &source.LogPalette();
    if (source.BitCount() >= 8)
        dest.NewImageForOverwrite(width, height, source.ImageFormat(), palette, source.XDpi(), source.YDpi());
    else
        dest.NewImage(width, height, source.ImageFormat(), palette, source.XDpi(), source.YDpi());
}

}  // namespace

// --- TImageTransform ------------------------------------------------------------------------------

void TImageTransform::Apply(TDibGraphic& graphic) {
    // The result is built in a separate image, so the source stays readable while every
    // destination pixel is written.
    TDibGraphic temporary;
    ApplyOnDest(graphic, temporary);
    // Graphic's own image is replaced only after ApplyOnDest returned, so a transform that raises
    // leaves Graphic as it was.
    graphic.TakeImage(temporary);
}

void TImageTransform::ApplyOnDest(const TDibGraphic&, TDibGraphic&) {
    // This is the default for transforms that replace only Apply; calling it on them raises with
    // the class name.
    throw EVadodovaError(std::string("Method \"ApplyOnDest\" not implemented for ") + ClassName() + " class");
}

void TImageTransform::Progress(long long pos, long long min, long long max) {
    const std::uint8_t percent = ProgressPercent(pos, min, max);
    // A row that rounds to the same percent as the last report is dropped, so OnProgress sees each
    // percent once.
    if (percent == LastPercent) return;
    LastPercent = percent;
    if (OnProgress) OnProgress(this, percent);
}

bool TImageTransform::ApplyFromCopyIfSame(const TDibGraphic& source, TDibGraphic& dest) {
    // This happens only when source and destination are one object: the transform then reads from
    // a full copy while writing into Dest, and a true result tells the caller the work is already
    // done.
    if (&source != &dest) return false;
    TDibGraphic copy;
    copy.Assign(&source);
    ApplyOnDest(copy, dest);
    return true;
}

void TImageTransform::StartProgress() {
    // The remembered percent is set to 255 before the start is reported, so an earlier run of this
    // transform does not hide it.
    LastPercent = 255;
    Progress(0, 0, 100);
}

// --- TRotateTransform -----------------------------------------------------------------------------

int TRotateTransform::QuarterTurnOf(double angle) {
    long long whole;  // the nearest integer, when the angle counts as whole
    // fmod brings a huge angle below 360 in magnitude, keeping its sign, before the cast, so the
    // long long cannot overflow.
    if (std::fabs(angle) >= 1e15) {
        whole = 0;  // every double this large is an integer; only its remainder matters
        const double rest = std::fmod(angle, 360.0);
        whole = static_cast<long long>(rest);
    } else {
        // The angle rounded to three decimals, as text read back in thousandths of a degree.
        char text[64];
        // At three decimals the digits without the point are the angle in thousandths: 90.0004
        // prints 90.000, read as 90000, and -89.9996 prints -90.000, read as -90000.
        std::snprintf(text, sizeof text, "%.3f", angle);
        std::string digits;
        for (const char* p = text; *p; ++p)
            if (*p != '.') digits += *p;
        const long long thousandths = std::strtoll(digits.c_str(), nullptr, 10);
        const long long nearest = std::llrint(angle);  // halves to even
        // An angle counts as whole only when it is within 0.005 degree of an integer: 90.004 gives
        // 90004 against 90000, a difference of 4, and is a quarter turn; 90.006 differs by 6 and
        // goes to the free rotation.
        if (std::llabs(nearest * 1000 - thousandths) >= 5) return -1;
        whole = nearest;
    }
    // The whole angle is brought into 0..359 (-90 becomes 270, 450 becomes 90, and -450 needs the
    // loop to reach 270); only the four quarter turns are returned, and anything else gives -1.
    long long a = (whole + 360) % 360;
    while (a < 0) a = (a + 360) % 360;
    return (a == 0 || a == 90 || a == 180 || a == 270) ? static_cast<int>(a) : -1;
}

void TRotateTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
    // Infinity and NaN are refused before any copy or progress report.
    if (!std::isfinite(Angle)) throw EVadodovaError("Invalid rotation angle");
    if (ApplyFromCopyIfSame(source, dest)) return;
    StartProgress();
    // Exact quarter turns move pixels without resampling, and 0 is a plain copy; every other angle
    // goes through RotateAngle.
    switch (QuarterTurnOf(Angle)) {
        case 0: dest.Assign(&source); break;
        case 90: Rotate90(source, dest); break;
        case 180: Rotate180(source, dest); break;
        case 270: Rotate270(source, dest); break;
        default: RotateAngle(source, dest); break;
    }
    Progress(100, 0, 100);
}

void TRotateTransform::Rotate90(const TDibGraphic& source, TDibGraphic& dest) {
    const int w = source.Width(), h = source.Height();
    // Width and height swap: the result is h pixels wide and w high.
    NewLike(source, dest, h, w);
    WithBitCount(source.BitCount(), [&](auto bits) {
        using Px = TPixel<decltype(bits)::value>;
        for (int y = 0; y < h; ++y) {
            Progress(y, 0, h - 1);
            const std::uint8_t* row = source.ScanLine(y);
            const int dx = h - 1 - y;
            // Source row y becomes destination column h-1-y, and source column x becomes
            // destination row x, so the top row becomes the right-hand column; with w=3 and h=2,
            // pixel (0,0) goes to (1,0) and pixel (2,1) goes to (0,2).
            for (int x = 0; x < w; ++x) Px::Put(dest.ScanLine(x), dx, Px::Get(row, x));
        }
    });
}

void TRotateTransform::Rotate180(const TDibGraphic& source, TDibGraphic& dest) {
    const int w = source.Width(), h = source.Height();
    NewLike(source, dest, w, h);
    WithBitCount(source.BitCount(), [&](auto bits) {
        using Px = TPixel<decltype(bits)::value>;
        for (int y = 0; y < h; ++y) {
            Progress(y, 0, h - 1);
            const std::uint8_t* row = source.ScanLine(y);
            std::uint8_t* out = dest.ScanLine(h - 1 - y);
            // Each pixel moves to the mirrored row and column: in a 4x3 image, (0,0) goes to
            // (3,2).
            for (int x = 0; x < w; ++x) Px::Put(out, w - 1 - x, Px::Get(row, x));
        }
    });
}

void TRotateTransform::Rotate270(const TDibGraphic& source, TDibGraphic& dest) {
    const int w = source.Width(), h = source.Height();
    NewLike(source, dest, h, w);
    WithBitCount(source.BitCount(), [&](auto bits) {
        using Px = TPixel<decltype(bits)::value>;
        for (int y = 0; y < h; ++y) {
            Progress(y, 0, h - 1);
            const std::uint8_t* row = source.ScanLine(y);
            // Source row y becomes destination column y, and source column x becomes row w-1-x, so
            // the top row becomes the left-hand column read from the bottom; with w=3, pixel (0,0)
            // lands in column 0 of row 2.
            for (int x = 0; x < w; ++x) Px::Put(dest.ScanLine(w - 1 - x), y, Px::Get(row, x));
        }
    });
}

void TRotateTransform::RotateAngle(const TDibGraphic& source, TDibGraphic& dest) {
    RotateFree(source, dest, false);
}

void TRotateTransform::RotateFree(const TDibGraphic& source, TDibGraphic& dest, bool keepSize) {
    // Degrees become radians with pi in long double, narrowed to double on storing.
    const double a = Angle * std::numbers::pi_v<long double> / 180.0L;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const int w = source.Width(), h = source.Height();
    // These are integer centres: for an even size the centre is the pixel right of and below the
    // middle.
    const int cx = w / 2, cy = h / 2;

    // The bounding box of the four corners turned forward about the centre.
    const int corners[4][2] = {{0, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 1, 0}};
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0] - cx, y = corners[i][1] - cy;
        // Corners are turned and rounded like the pixel loop below. With w=4, h=2 and 45 degrees,
        // the corner (0,0) lands at (1,-1) and the corner (3,1) at (3,2).
        const int tx = RoundEven(x * c - y * s + cx);
        const int ty = RoundEven(x * s + y * c + cy);
        if (i == 0) {
            minX = maxX = tx;
            minY = maxY = ty;
        } else {
            minX = std::min(minX, tx);
            maxX = std::max(maxX, tx);
            minY = std::min(minY, ty);
            maxY = std::max(maxY, ty);
        }
    }
    // Without KeepSize the result takes the box's size: in the 45-degree example the corners span
    // x 1..3 and y -1..2, giving 3x4; with KeepSize the source's size stays and the turned corners
    // are cut off.
    const int nw = keepSize ? w : maxX - minX + 1;
    const int nh = keepSize ? h : maxY - minY + 1;
    NewLike(source, dest, nw, nh);

    const bool trueColour = source.ImageFormat() == pxRgb24;
    // This fills pixels that map outside the source: in true colour it is the colour itself,
    // otherwise the index in Dest's palette nearest to BackgroundColor.
    const std::uint32_t background =
        trueColour ? ToUInt(BackgroundColor)
                   : static_cast<std::uint32_t>(dest.PaletteConverter()->NearestIndex(BackgroundColor));
    const int ncx = nw / 2, ncy = nh / 2;
    WithBitCount(source.BitCount(), [&](auto bits) {
        using Px = TPixel<decltype(bits)::value>;
        for (int y = 0; y < nh; ++y) {
            Progress(y, 0, nh - 1);
            const int dy = y - ncy;
            // Each destination pixel is mapped back to the source rather than source pixels
            // forward, so no destination pixel is left unset; the row's terms are computed once
            // per row.
            const double rowX = dy * s + w / 2;
            const double rowY = dy * c + h / 2;
            std::uint8_t* out = dest.ScanLine(y);
            for (int x = 0; x < nw; ++x) {
                const int dx = x - ncx;
                // This is the turn by -Angle: the offset (dx, dy) from the new centre reads the
                // source at (cx + dx·c + dy·s, cy - dx·s + dy·c).
                int sx = RoundEven(dx * c + rowX);
                int sy = RoundEven(-dx * s + rowY);
                // A coordinate that rounds to one past the last column or row is pulled back onto
                // the edge, so the image's border is not lost to rounding; anything farther out
                // takes the background.
                if (sx == w) sx = w - 1;
                if (sy == h) sy = h - 1;
                if (sx < 0 || sx >= w || sy < 0 || sy >= h)
                    Px::Put(out, x, background);
                else
                    Px::Put(out, x, Px::Get(source.ScanLine(sy), sx));
            }
        }
    });
}

void TRotateTransform2::RotateAngle(const TDibGraphic& source, TDibGraphic& dest) {
    RotateFree(source, dest, KeepSize);
}

// --- TConvertToGrayTransform ----------------------------------------------------------------------

void TConvertToGrayTransform::SetFormat(TImageFormat value) {
    // Only the two grey formats and true colour can be produced; true colour gets three equal
    // channels.
    if (value != pxGray16 && value != pxGray256 && value != pxRgb24)
        throw EVadodovaError("Not a gray scale image format");
    format_ = value;
}

void TConvertToGrayTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
    if (ApplyFromCopyIfSame(source, dest)) return;
    StartProgress();
    const int w = source.Width(), h = source.Height();
    // Every byte of every row is written below (16 greys two pixels a byte).
    dest.NewImageForOverwrite(w, h, format_, nullptr, source.XDpi(), source.YDpi());
    // Weights become integer thousandths (0.299 becomes 299), so each grey is (r·wr + g·wg + b·wb)
    // / 1000 in integers, clamped to 0..255.
    const auto weight = [](double v) { return static_cast<int>(std::nearbyint(v * 1000)); };
    const int wr = weight(RedWeight), wg = weight(GreenWeight), wb = weight(BlueWeight);
    const auto grey = [wr, wg, wb](int r, int g, int b) {
        return static_cast<std::uint8_t>(std::clamp((r * wr + g * wg + b * wb) / 1000, 0, 255));
    };

    // With weights of no sign the sums are unsigned and need only the upper limit.
    const bool unsignedSums = wr >= 0 && wg >= 0 && wb >= 0 && 255LL * wr + 255LL * wg + 255LL * wb <= INT32_MAX;
    const unsigned ur = static_cast<unsigned>(wr), ug = static_cast<unsigned>(wg), ub = static_cast<unsigned>(wb);

    // A palettized source has at most 256 greys: one per palette entry.
    std::array<std::uint8_t, 256> entryGrey{};
    const bool palettized = source.ImageFormat() != pxRgb24;
    // The grey of each of the 256 entries is computed once, however many the palette uses, so
    // palettized rows cost one table lookup per pixel.
    if (palettized)
        for (int i = 0; i < 256; ++i) {
            const TPaletteEntry& e = source.LogPalette().palPalEntry[static_cast<std::size_t>(i)];
            entryGrey[static_cast<std::size_t>(i)] = grey(e.peRed, e.peGreen, e.peBlue);
        }
    // This holds a row's greys, one byte per pixel, when they must still be packed or widened into
    // the destination row.
    std::vector<std::uint8_t> greys(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        Progress(y, 0, h - 1);
        const std::uint8_t* row = source.ScanLine(y);
        // The greys of the row, straight into an 8-bit destination.
        std::uint8_t* g = format_ == pxGray256 ? dest.ScanLine(y) : greys.data();
        // True colour with weights that cannot overflow takes the unsigned path; any other weights
        // use the signed, clamped grey.
        if (!palettized && unsignedSums) {
            for (int x = 0; x < w; ++x, row += 3) {
                // Rows store blue, green, red: with weights 299, 587 and 114, the pixel red 255,
                // green 0, blue 0 gives 76245 / 1000 = 76.
                const unsigned q = (row[2] * ur + row[1] * ug + row[0] * ub) / 1000u;
                g[x] = static_cast<std::uint8_t>(q > 255u ? 255u : q);
            }
        } else if (!palettized) {
            for (int x = 0; x < w; ++x, row += 3) g[x] = grey(row[2], row[1], row[0]);
        } else {
            WithBitCount(source.BitCount(), [&](auto bits) {
                using In = TPixel<decltype(bits)::value>;
                // The & 0xFF keeps the index inside the 256-entry table.
                for (int x = 0; x < w; ++x) g[x] = entryGrey[In::Get(row, x) & 0xFF];
            });
        }
        std::uint8_t* out = dest.ScanLine(y);
        if (format_ == pxGray16) {
            // Each grey is stored as its nearest entry of the 16-grey ramp, Round(grey / 17) (never a tie).
            const auto level = [](unsigned v) { return (v * 2 + 17) / 34; };
            for (int x = 0; x < w; x += 2)
                *out++ = static_cast<std::uint8_t>(level(g[x]) << 4 | (x + 1 < w ? level(g[x + 1]) : 0));
        } else if (format_ == pxRgb24) {
            for (int x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = g[x];
        }
    }
    FinishProgress();
}

// --- TNegativeTransform ---------------------------------------------------------------------------

void TNegativeTransform::Apply(TDibGraphic& graphic) {
    // An empty image is left alone and reports no progress.
    if (graphic.IsEmpty()) return;
    const TImageFormat format = graphic.ImageFormat();
    StartProgress();
    // Colour palettes are inverted instead of indices, because the complement of an index would
    // pick an unrelated colour; the pixel bytes stay as they are.
    if (format == pxColor16 || format == pxColor256) {
        InvertPalette(graphic);
    } else {
        const int h = graphic.Height();
        const int stride = graphic.BytesPerScanLine();
        const int used = format == pxRgb24 ? graphic.Width() * 3 : stride;  // 24 bits: padding stays
        for (int y = 0; y < h; ++y) {
            Progress(y, 0, h - 1);
            std::uint8_t* row = graphic.ScanLine(y);
            // The complement of every bit inverts 1-bit indices, 4-bit halves (15 - n), bytes (255 - b)
            // and colour channels alike.
            for (int i = 0; i < used; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
        }
    }
    FinishProgress();
}

void TNegativeTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
    // A separate destination first receives a copy, and then that copy is inverted in place.
    if (&source != &dest) dest.Assign(&source);
    Apply(dest);
}

void TNegativeTransform::InvertPalette(TDibGraphic& graphic) {
    // The pixel bytes are set aside because NewImage starts a new image; they are copied back
    // unchanged after the new palette is in place.
    const std::vector<std::uint8_t> saved(graphic.Bits(), graphic.Bits() + graphic.ImageSize());
    TMaxLogPalette palette{};
    // 0x300 is the version value of the Windows LOGPALETTE layout.
    palette.palVersion = 0x300;
    palette.palNumEntries = graphic.LogPalette().palNumEntries;
    // At most 256 entries are read, whatever palNumEntries says; entries past the count stay zero.
    for (int i = 0; i < std::min<int>(palette.palNumEntries, 256); ++i) {
        const TPaletteEntry& e = graphic.LogPalette().palPalEntry[i];
        // Each channel becomes 255 minus itself: (10, 200, 255) becomes (245, 55, 0).
        palette.palPalEntry[i] = TPaletteEntry{static_cast<std::uint8_t>(255 - e.peRed),
                                               static_cast<std::uint8_t>(255 - e.peGreen),
                                               static_cast<std::uint8_t>(255 - e.peBlue), 0};
    }
    graphic.NewImage(graphic.Width(), graphic.Height(), graphic.ImageFormat(), &palette, graphic.XDpi(),
                     graphic.YDpi());
    std::memcpy(graphic.Bits(), saved.data(), saved.size());
}

// --- TAntiAliasTransform --------------------------------------------------------------------------

void TAntiAliasTransform::Apply(TDibGraphic& graphic) {
    // Only a non-empty black-and-white image is converted; any other image is left unchanged.
    if (graphic.ImageFormat() == pxBilevel && !graphic.IsEmpty()) TImageTransform::Apply(graphic);
}

void TAntiAliasTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
    if (&source == &dest) {
        // Source and destination are one image, so the work goes through Apply, which builds the
        // result in a temporary.
        Apply(dest);
        return;
    }
    // A source that is not black and white is copied unchanged.
    if (source.ImageFormat() != pxBilevel) {
        dest.Assign(&source);
        return;
    }
    StartProgress();
    const int sw = source.Width(), sh = source.Height();
    // A Width or Height of 0 keeps the source's size.
    const int dw = Width != 0 ? Width : sw;
    const int dh = Height != 0 ? Height : sh;
    dest.NewImage(dw, dh, pxGray256, nullptr, source.XDpi(), source.YDpi());

    std::vector<int> mapX(static_cast<std::size_t>(dw) + 1), mapY(static_cast<std::size_t>(dh) + 1);
    // Destination column i starts at source column i·sw/dw, so sw=10 and dw=4 give 0, 2, 5 and 7,
    // with the last entry set to 9.
    for (int i = 0; i < dw; ++i) mapX[i] = static_cast<int>(static_cast<long long>(i) * sw / dw);
    mapX[dw] = sw - 1;
    for (int j = 0; j < dh; ++j) mapY[j] = static_cast<int>(static_cast<long long>(j) * sh / dh);
    // The last entry is the last source row, so the bottom block ends on a real row; rows are
    // counted from top to bottom inclusive, so neighbouring block rows share their boundary row.
    mapY[dh] = sh - 1;

    // Black pixels per source column, summed over the rows of one block row. Whole bytes are counted
    // eight columns at a time: each byte adds its eight black flags as eight byte-wide counters of one
    // word, emptied into the column sums before a counter could pass 255.
    std::vector<int> blackInColumn(static_cast<std::size_t>(sw));
    const int wholeBytes = sw / 8;
    std::vector<std::uint64_t> packed(static_cast<std::size_t>(wholeBytes));
    const auto flush = [&] {
        for (int b = 0; b < wholeBytes; ++b) {
            std::uint64_t counters = packed[b];
            for (int k = 0; k < 8; ++k, counters >>= 8) blackInColumn[b * 8 + k] += static_cast<int>(counters & 0xFF);
            packed[b] = 0;
        }
    };
    // The table is built once, and entry v has byte k set to 1 where bit 7-k of v is 0 (black),
    // most significant bit first, so 0x0F sets bytes 0..3.
    static const auto blackFlags = [] {
        std::array<std::uint64_t, 256> table{};
        for (int v = 0; v < 256; ++v)
            for (int k = 0; k < 8; ++k)
                if (((v >> (7 - k)) & 1) == 0) table[v] |= std::uint64_t{1} << (8 * k);  // column k of the byte
        return table;
    }();
    for (int y = 0; y < dh; ++y) {
        Progress(y, 0, dh - 1);
        const int top = mapY[y], bottom = mapY[y + 1];
        const int rows = bottom - top + 1;
        std::fill(blackInColumn.begin(), blackInColumn.end(), 0);
        int counted = 0;
        for (int sy = top; sy <= bottom; ++sy) {
            const std::uint8_t* row = source.ScanLine(sy);
            // Up to eight black flags are added per byte in one 64-bit addition, and each counter
            // gains at most 1 per row.
            for (int b = 0; b < wholeBytes; ++b) packed[b] += blackFlags[row[b]];
            // Columns past the last whole byte are counted one pixel at a time.
            for (int sx = wholeBytes * 8; sx < sw; ++sx) blackInColumn[sx] += 1 - static_cast<int>(TPixel<1>::Get(row, sx));
            // After 255 rows a counter could carry into its neighbour, so the counters are emptied
            // first.
            if (++counted == 255) {
                flush();
                counted = 0;
            }
        }
        flush();
        std::uint8_t* out = dest.ScanLine(y);
        for (int x = 0; x < dw; ++x) {
            const int left = mapX[x], right = mapX[x + 1];  // right excluded
            // n is the block's pixel count; a block with no columns (when dw exceeds sw) has n and
            // k of 0 and turns white.
            const int n = right > left ? (right - left) * rows : 0;
            int k = 0;
            for (int sx = left; sx < right; ++sx) k += blackInColumn[sx];
            int value;
            // A block that is all white or all black keeps its level; one with less than an eighth
            // white becomes black, one with less than an eighth black becomes white, and the rest
            // take the white share of 255. For n=16 and k=5, 16/8 = 2 is above neither 11 nor 5,
            // so the value is 11·255/16 = 175.
            if (k == 0)
                value = 255;
            else if (k == n)
                value = 0;
            else if (n / 8 > n - k)
                value = 0;
            else if (n / 8 > k)
                value = 255;
            else
                value = (n - k) * 255 / n;
            out[x] = static_cast<std::uint8_t>(value);
        }
    }
    FinishProgress();
}

// --- TCropTransform -------------------------------------------------------------------------------

void TCropTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
    const int w = source.Width(), h = source.Height();
    int left = Left, top = Top;
    // With Absolute, Right and Bottom are coordinates; otherwise they are margins from the right
    // and bottom edges, so w=100 and Right=10 give right = 90, which is excluded.
    int right = Absolute ? Right : w - Right;
    int bottom = Absolute ? Bottom : h - Bottom;
    // The rectangle is checked twice: this first check rejects an empty or reversed rectangle, and
    // the second rejects one that lies wholly off the image.
    if (top >= bottom || left >= right) throw EVadodovaError("Invalid crop parameters");
    // Only the part of the rectangle that lies on the image is copied.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, w);
    bottom = std::min(bottom, h);
    if (top >= bottom || left >= right) throw EVadodovaError("Invalid crop parameters");
    // This comes after both checks, so invalid parameters raise before any copy is made.
    if (ApplyFromCopyIfSame(source, dest)) return;
    const int width = right - left, height = bottom - top;
    StartProgress();
    NewLike(source, dest, width, height);
    WithBitCount(source.BitCount(), [&](auto bits) {
        constexpr int kBits = decltype(bits)::value;
        using Px = TPixel<kBits>;
        for (int i = 0; i < height; ++i) {
            Progress(i, 0, height - 1);
            const std::uint8_t* row = source.ScanLine(i + top);
            std::uint8_t* out = dest.ScanLine(i);
            if constexpr (kBits >= 8) {
                // Whole-byte pixels are copied as one run per row; for a 24-bit image with left 5,
                // the run starts at byte 15.
                std::memcpy(out, row + static_cast<std::size_t>(left) * (kBits / 8),
                            static_cast<std::size_t>(width) * (kBits / 8));
            } else {
                // Pixels of 1 and 4 bits may start in the middle of a byte, so they are moved one
                // at a time.
                for (int j = 0; j < width; ++j) Px::Put(out, j, Px::Get(row, j + left));
            }
        }
    });
    FinishProgress();
}

// --- hue, saturation, lightness -------------------------------------------------------------------

void RgbToHsl(TRgbQuadColor color, float& h, float& s, float& l) {
    const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const float mx = static_cast<float>(max) / 255.0f;
    const float mn = static_cast<float>(min) / 255.0f;
    // A hue of -1 and a saturation of 0 mark a grey, where max equals min and there is no hue.
    h = -1.0f;
    s = 0.0f;
    // Lightness is the mean of the largest and smallest channel on a 0..1 scale, hence (max + min)
    // / 510.
    l = static_cast<float>(max + min) / 510.0f;
    if (max == min) return;
    const float d = mx - mn;
    // The channel spread is divided by the sum or by 2 minus the sum, depending on which side of
    // mid-grey the lightness lies.
    s = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    const float fr = static_cast<float>(r) / 255.0f;
    const float fg = static_cast<float>(g) / 255.0f;
    const float fb = static_cast<float>(b) / 255.0f;
    // The hue is found in sixths: the largest and smallest channel pick the sextant, and the third
    // channel gives the fraction within it. Pure red (255, 0, 0) has min equal to g, so h = 5 + (1
    // - 0)/1 = 6, which becomes 1 after the division.
    if (max == r)
        h = min == g ? 5.0f + (mx - fb) / d : 1.0f - (mx - fg) / d;
    else if (max == g)
        h = min == b ? 1.0f + (mx - fr) / d : 3.0f - (mx - fb) / d;
    else
        h = min == r ? 3.0f + (mx - fg) / d : 5.0f - (mx - fr) / d;
    h = h / 6.0f;
}

void HslToRgb(float h, float s, float l, TRgbQuadColor& color) {
    const auto toByte = [](float v) {
        // Each channel is rounded to nearest and clamped to 0..255.
        return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v * 255.0f), 0.0f, 255.0f));
    };
    // The top byte of Color is kept; only the three channel bytes are replaced.
    const std::uint32_t top = ToUInt(color) & 0xFF000000u;
    // m2 is the upper channel level and m1 = 2l - m2 the lower one: l=0.5 and s=1 give m2=1 and
    // m1=0.
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    if (s == 0.0f || h == -1.0f) {
        // A grey (no saturation, or the -1 hue) gets l·255 rounded half up in all three channels:
        // l=0.5 gives 128.
        const auto v = static_cast<std::uint8_t>(std::clamp(std::trunc(l * 255.0f + 0.5f), 0.0f, 255.0f));
        color = TRgbQuadColor{top | ToUInt(MakeRgbQuad(v, v, v))};
        return;
    }
    const float h6 = h * 6.0f;
    // The sextant is the integer part of 6h. An h of 1 gives 6, which falls to the default like 0,
    // so pure red from RgbToHsl comes back as (255, 0, 0).
    const int sector = static_cast<int>(std::trunc(h6));
    const float f = h6 - static_cast<float>(sector);
    const float m1 = 2.0f * l - m2;
    // Across the sextant, up rises from m1 to m2 and down falls from m2 to m1; in each sextant one
    // channel is m2, one is m1 and one moves.
    const float up = m1 + (m2 - m1) * f;
    const float down = m2 - (m2 - m1) * f;
    float r, g, b;
    switch (sector) {
        case 1: r = down, g = m2, b = m1; break;
        case 2: r = m1, g = m2, b = up; break;
        case 3: r = m1, g = down, b = m2; break;
        case 4: r = up, g = m1, b = m2; break;
        case 5: r = m2, g = m1, b = down; break;
        default: r = m2, g = up, b = m1; break;
    }
    color = TRgbQuadColor{top | ToUInt(MakeRgbQuad(toByte(r), toByte(g), toByte(b)))};
}

}  // namespace lumi

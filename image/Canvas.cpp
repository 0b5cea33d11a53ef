/*
 * Drawing on a TDibGraphic: fills, frames, rectangles, lines, polygons, straight and stretched
 * copies between images, and text. Each drawing method wraps the image in a raster::TDestination,
 * turns a colour into the stored value with its Map, and writes spans clipped to the image.
 * Stretching goes through TStretcher: MakeSpans gives, for every visible destination pixel, the
 * source pixels it covers, and the stretch mode and source depth choose nearest-pixel, averaging,
 * AND-of-bits or darkest-pixel combining. Drawing an image onto itself first copies the source. A
 * drawing call on an empty image returns without drawing, and LineTo still moves the pen.
 */
#include "image/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "image/DibGraphic.h"
#include "image/RasterRows.h"
#include "platform/Platform.h"

namespace lumi {

using raster::TDestination;

namespace {

// The whole image from the origin; every fill is clipped against it.
TRect Bounds(const TDibGraphic& image) { return TRect{0, 0, image.Width(), image.Height()}; }

// Fills Rect (clipped to the image) with a stored value.
void FillValue(TDestination& dest, const TRect& rect, std::uint32_t value) {
    TDibGraphic& image = dest.Image();
    const TRect r = IntersectRect(rect, Bounds(image));
    if (r.IsEmpty()) return;
    dest.FillSpan(r.Top, r.Left, r.Right, value);
    // At 24 bits a pixel starts at byte 3 x X, so the filled first row's bytes can be copied to
    // the other rows as they stand; other depths fill each row through FillSpan.
    if (dest.BitCount() == 24) {
        // Later rows copy the first one.
        const std::uint8_t* first = image.ScanLine(r.Top) + 3 * static_cast<std::size_t>(r.Left);
        const std::size_t bytes = 3 * static_cast<std::size_t>(r.Width());
        for (int y = r.Top + 1; y < r.Bottom; ++y)
            std::memcpy(image.ScanLine(y) + 3 * static_cast<std::size_t>(r.Left), first, bytes);
    } else {
        for (int y = r.Top + 1; y < r.Bottom; ++y) dest.FillSpan(y, r.Left, r.Right, value);
    }
}

// A line of square dots Width pixels wide, from A to B; B itself only when IncludeEnd.
void DrawLine(TDestination& dest, std::uint32_t value, TPoint a, TPoint b, int width, bool includeEnd) {
    const int w = std::max(1, width);
    // Off centres the square dot on its point: width 3 gives off 1 and covers X-1..X+1; width 4
    // also gives off 1 and covers X-1..X+2, one extra pixel right and below.
    const int off = (w - 1) / 2;
    // The pixel range X0..X1, Y0..Y1 of dot centres becomes one rectangle, so a straight run of
    // dots is a single fill.
    auto dot = [&](int x0, int y0, int x1, int y1) {  // inclusive pixel range of dot centres
        FillValue(dest, TRect{x0 - off, y0 - off, x1 - off + w, y1 - off + w}, value);
    };
    // Equal ends draw one dot with IncludeEnd and nothing without it.
    if (a == b) {
        if (includeEnd) dot(a.X, a.Y, a.X, a.Y);
        return;
    }
    // A horizontal or vertical line is filled as one rectangle instead of dot by dot.
    if (a.Y == b.Y || a.X == b.X) {
        int x0 = std::min(a.X, b.X), x1 = std::max(a.X, b.X);
        int y0 = std::min(a.Y, b.Y), y1 = std::max(a.Y, b.Y);
        if (!includeEnd) {
            // Without IncludeEnd the end is pulled one pixel back towards A: A=(2,5), B=(7,5)
            // gives centres 2..6; A=(7,5), B=(2,5) gives 3..7.
            if (a.Y == b.Y) (b.X > a.X ? x1 : x0) += (b.X > a.X ? -1 : 1);
            else (b.Y > a.Y ? y1 : y0) += (b.Y > a.Y ? -1 : 1);
        }
        dot(x0, y0, x1, y1);
        return;
    }
    // Bresenham's error stepping with Dy negative: X steps when 2 x Err >= Dy, Y steps when 2 x
    // Err <= Dx, and both step on a diagonal move.
    const int dx = std::abs(b.X - a.X), sx = a.X < b.X ? 1 : -1;
    const int dy = -std::abs(b.Y - a.Y), sy = a.Y < b.Y ? 1 : -1;
    int err = dx + dy;
    int x = a.X, y = a.Y;
    for (;;) {
        // Each point before B gets a dot; B itself is drawn only when IncludeEnd.
        if (x == b.X && y == b.Y) {
            if (includeEnd) dot(x, y, x, y);
            return;
        }
        dot(x, y, x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Turns what a source stores (palette index or colour) into what the destination stores.
class TValueMap {
public:
    // With Identity the stored values pass unchanged. A palettized source gets a table of its
    // 2^BitCount entries, each entry's colour mapped once through the destination; a 24-bit source
    // maps each colour as it comes.
    TValueMap(const TDibGraphic& source, TDestination& dest, bool identity)
        : palettized_(source.ImageFormat() != pxRgb24), identity_(identity), dest_(dest) {
        if (palettized_ && !identity_) {
            const int n = 1 << source.BitCount();
            for (int i = 0; i < n; ++i) lut_[static_cast<std::size_t>(i)] = dest.Map(raster::EntryColor(source, i));
        }
    }
    std::uint32_t operator()(std::uint32_t v) {
        if (identity_) return v;
        // The mask keeps the index within the 256-entry table.
        if (palettized_) return lut_[v & 0xFF];
        return dest_.Map(v);
    }
    // Converts in place; with Identity the values stay as read.
    void Apply(std::uint32_t* values, int count) {
        if (identity_) return;
        for (int i = 0; i < count; ++i) values[i] = (*this)(values[i]);
    }

private:
    bool palettized_;
    bool identity_;
    TDestination& dest_;
    std::array<std::uint32_t, 256> lut_{};
};

// The colour and darkness of what a source stores.
class TSourceColors {
public:
    // For a palettized source the colours and dark keys of all 256 indices are built once, so
    // lookups during stretching are table reads.
    explicit TSourceColors(const TDibGraphic& source)
        : palettized_(source.ImageFormat() != pxRgb24), bilevel_(source.BitCount() == 1) {
        if (palettized_)
            for (int i = 0; i < 256; ++i) {
                const std::uint32_t color = raster::EntryColor(source, i);
                colors_[static_cast<std::size_t>(i)] = color;
                darkKeys_[static_cast<std::size_t>(i)] = Key(color, static_cast<std::uint32_t>(i));
            }
    }
    // The palette colour of an index, or the value itself for a 24-bit source.
    std::uint32_t Color(std::uint32_t v) const { return palettized_ ? colors_[v & 0xFF] : v; }
    // Smaller keys are darker; the low 24 bits give the stored value back. A 1-bit source is ranked by
    // its bit, so that keeping the smallest is an AND of the bits.
    std::uint64_t DarkKey(std::uint32_t v) const {
        if (bilevel_) return v;
        if (palettized_) return darkKeys_[v & 0xFF];
        return Key(v, v);
    }

private:
    bool palettized_;
    bool bilevel_;
    std::array<std::uint32_t, 256> colors_{};
    std::array<std::uint64_t, 256> darkKeys_{};
    // Brightness sits above bit 24 and the stored value below it, so the minimum key is the
    // darkest pixel, ties going to the smaller value: brightness 10 with value 0x123456 gives
    // 0x0A123456.
    static std::uint64_t Key(std::uint32_t color, std::uint32_t value) {
        return (static_cast<std::uint64_t>(raster::Brightness(color)) << 24) | value;
    }
};

// The source pixels that make one destination pixel along an axis: [First, Last) when combining,
// Sample when taking the nearest pixel.
struct TSpan {
    int First;
    int Last;
    int Sample;
};

// For destination pixels From..To of a range that starts at DestStart with DestLen pixels, the
// matching pixels of a source range at SrcStart with SrcLen pixels. J counts from DestStart, not
// From, so clipping the destination does not change the scale. Sample is the source pixel under
// the destination pixel's centre; when shrinking, [First, Last) covers J x SrcLen / DestLen up to
// (J+1) x SrcLen / DestLen, at least one pixel. SrcLen 10, DestLen 4, J 1: Sample 3, span [2, 5).
std::vector<TSpan> MakeSpans(int destStart, int destLen, int from, int to, int srcStart, int srcLen, int srcLimit) {
    std::vector<TSpan> spans;
    spans.reserve(static_cast<std::size_t>(std::max(0, to - from)));
    const bool shrink = srcLen > destLen;
    for (int d = from; d < to; ++d) {
        const long long j = d - destStart;
        // The products are taken in 64 bits so that large lengths cannot overflow.
        long long sample = (2 * j + 1) * srcLen / (2LL * destLen);
        long long first = sample, last = sample + 1;
        if (shrink) {
            first = j * srcLen / destLen;
            last = std::max(first + 1, (j + 1) * srcLen / destLen);
        }
        // Spans are clamped into [0, SrcLimit), Last at least First + 1, so a source rectangle
        // reaching past the image still reads only real pixels.
        first = std::clamp<long long>(first + srcStart, 0, srcLimit - 1);
        last = std::clamp<long long>(last + srcStart, first + 1, srcLimit);
        sample = std::clamp<long long>(sample + srcStart, 0, srcLimit - 1);
        spans.push_back({int(first), int(last), int(sample)});
    }
    return spans;
}

// Destination columns in runs for copying between rows of the same format: neighbouring columns that
// take neighbouring single source columns form one run (Dest, Source, Length); a column that combines
// several source columns (black on white, Combines) is a run of its own.
struct TColumnRun {
    std::size_t Dest, Source, Length;
    bool Combines;
};

// BySample runs on the nearest pixel (Sample), otherwise on First. Source columns 3, 4, 5, 7 give
// runs (0, 3, 3) and (3, 7, 1); an enlargement that repeats a column starts a new run at each
// repeat.
std::vector<TColumnRun> MakeColumnRuns(const std::vector<TSpan>& cols, bool bySample) {
    std::vector<TColumnRun> runs;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const auto first = static_cast<std::size_t>(bySample ? cols[i].Sample : cols[i].First);
        const bool combines = !bySample && cols[i].Last - cols[i].First > 1;
        if (!combines && !runs.empty() && !runs.back().Combines && runs.back().Source + runs.back().Length == first)
            ++runs.back().Length;
        else
            runs.push_back({i, first, 1, combines});
    }
    return runs;
}

// Writes Count values from X0 of Row, skipping the pixels not marked in Keep.
void WriteKept(TDestination& dest, int row, int x0, const std::uint32_t* values, const std::uint8_t* keep,
               int count, TRasterOp op) {
    // Splits the row into runs of kept pixels, one WriteSpan each: Keep 1, 1, 0, 1 writes [0, 2)
    // and [3, 4).
    int i = 0;
    while (i < count) {
        while (i < count && !keep[i]) ++i;
        int j = i;
        while (j < count && keep[j]) ++j;
        if (j > i) dest.WriteSpan(row, x0 + i, values + i, j - i, op);
        i = j;
    }
}

class TStretcher {
public:
    // Keeps a reference to the source, so the source must outlive the stretcher; the destination
    // rectangle may reach past the image.
    TStretcher(TDibGraphic& image, const TDibGraphic& source, const TRect& destRect, const TRect& sourceRect)
        : dest_(image), source_(source), destRect_(destRect), sourceRect_(sourceRect) {}

    void Run(TStretchMode mode, TRasterOp op, std::optional<std::uint32_t> transparent) {
        TDibGraphic& image = dest_.Image();
        // Only the visible part of the destination rectangle gets spans.
        const TRect clip = IntersectRect(destRect_, Bounds(image));
        if (clip.IsEmpty()) return;
        cols_ = MakeSpans(destRect_.Left, destRect_.Width(), clip.Left, clip.Right, sourceRect_.Left,
                          sourceRect_.Width(), source_.Width());
        rows_ = MakeSpans(destRect_.Top, destRect_.Height(), clip.Top, clip.Bottom, sourceRect_.Top,
                          sourceRect_.Height(), source_.Height());
        x0_ = clip.Left;
        y0_ = clip.Top;
        // SrcX0_ and SrcCount_ are the narrowest window of source columns covering every span and
        // sample; a row is read for just that window, and a column C is at index C - SrcX0_.
        srcX0_ = source_.Width();
        int srcX1 = 0;
        for (const TSpan& s : cols_) {
            srcX0_ = std::min({srcX0_, s.First, s.Sample});
            srcX1 = std::max({srcX1, s.Last, s.Sample + 1});
        }
        srcCount_ = srcX1 - srcX0_;
        // Shrinking on either axis counts; along an axis that grows, each span is the single
        // sample pixel.
        const bool shrinking = sourceRect_.Width() > destRect_.Width() || sourceRect_.Height() > destRect_.Height();
        // Transparency, no shrinking or ColorOnColor take the nearest pixel. Halftone averages.
        // Any other mode keeps the darkest pixel, chosen by source depth: 1-bit ANDs bits, 24- and
        // 8-bit read rows in place, and the remaining depths go through ReadSpan.
        if (transparent || !shrinking || mode == TStretchMode::ColorOnColor)
            Nearest(op, transparent);
        else if (mode == TStretchMode::Halftone)
            Average(op);
        else if (source_.BitCount() == 1)
            AndBits(op);
        else if (source_.BitCount() == 24)
            DarkestInPlace<24>(op);
        else if (source_.BitCount() == 8)
            DarkestInPlace<8>(op);
        else
            Darkest(op);
    }

private:
    TDestination dest_;
    const TDibGraphic& source_;
    TRect destRect_;
    TRect sourceRect_;
    std::vector<TSpan> cols_, rows_;
    int x0_ = 0, y0_ = 0, srcX0_ = 0, srcCount_ = 0;

    int Count() const { return static_cast<int>(cols_.size()); }

    // Colour-on-colour: every destination pixel takes its nearest source pixel.
    void Nearest(TRasterOp op, std::optional<std::uint32_t> transparent) {
        // A plain copy between same-format, same-palette images of 8 or 24 bits copies bytes
        // directly.
        if (!transparent && op == TRasterOp::SrcCopy && source_.BitCount() >= 8 &&
            raster::SameFormatAndPalette(source_, dest_.Image())) {
            CopyNearest();
            return;
        }
        TValueMap map(source_, dest_, raster::SameFormatAndPalette(source_, dest_.Image()));
        const TSourceColors colors(source_);
        std::vector<std::uint32_t> src(static_cast<std::size_t>(srcCount_));
        std::vector<std::uint32_t> out(cols_.size());
        std::vector<std::uint8_t> keep(cols_.size(), 1);
        // Consecutive destination rows with the same sample row, as when enlarging, reuse Out and
        // Keep without reading the source again.
        int lastRow = -1;
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const int sy = rows_[r].Sample;
            if (sy != lastRow) {
                raster::ReadSpan(source_, sy, srcX0_, srcCount_, src.data());
                for (std::size_t i = 0; i < cols_.size(); ++i) {
                    const std::uint32_t v = src[static_cast<std::size_t>(cols_[i].Sample - srcX0_)];
                    // Transparency compares the resolved source colour, so a palette index is
                    // matched by its colour; skipped pixels keep what the destination held.
                    if (transparent) keep[i] = colors.Color(v) != *transparent;
                    out[i] = map(v);
                }
                lastRow = sy;
            }
            WriteKept(dest_, y0_ + int(r), x0_, out.data(), keep.data(), Count(), op);
        }
    }

    // Nearest for a plain copy between images of the same 8- or 24-bit format and palette: runs of
    // neighbouring source pixels are copied together, and a row that repeats the one above is copied.
    void CopyNearest() {
        // 1 or 3 bytes per pixel, as only 8- and 24-bit images take this path.
        const auto bytes = static_cast<std::size_t>(source_.BitCount() / 8);
        const std::vector<TColumnRun> runs = MakeColumnRuns(cols_, true);
        TDibGraphic& image = dest_.Image();
        const std::size_t offset = bytes * static_cast<std::size_t>(x0_);
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            std::uint8_t* line = image.ScanLine(y0_ + int(r)) + offset;
            // A repeated sample row copies the destination row just written above it; rows are
            // written top down, so that row is already complete.
            if (r > 0 && rows_[r].Sample == rows_[r - 1].Sample) {
                std::memcpy(line, image.ScanLine(y0_ + int(r) - 1) + offset, bytes * cols_.size());
                continue;
            }
            const std::uint8_t* row = source_.ScanLine(rows_[r].Sample);
            for (const TColumnRun& run : runs)
                std::memcpy(line + bytes * run.Dest, row + bytes * run.Source, bytes * run.Length);
        }
    }

    // Black-on-white shrink of a 1-bit source: a destination pixel is 1 only where every source bit it
    // covers is 1 (AND of the bits).
    void AndBits(TRasterOp op) {
        TValueMap map(source_, dest_, raster::SameFormatAndPalette(source_, dest_.Image()));
        // Whole source rows are ANDed byte by byte over the span's rows; AllBitsSet then tests
        // each column span in the accumulated row, giving 1 or 0 before mapping.
        const std::size_t stride = static_cast<std::size_t>(source_.BytesPerScanLine());
        std::vector<std::uint8_t> acc(stride);
        std::vector<std::uint32_t> out(cols_.size());
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const TSpan& rs = rows_[r];
            std::memcpy(acc.data(), source_.ScanLine(rs.First), stride);
            for (int y = rs.First + 1; y < rs.Last; ++y) {
                const std::uint8_t* line = source_.ScanLine(y);
                for (std::size_t b = 0; b < stride; ++b) acc[b] &= line[b];
            }
            for (std::size_t i = 0; i < cols_.size(); ++i)
                out[i] = map(raster::AllBitsSet(acc.data(), cols_[i].First, cols_[i].Last) ? 1u : 0u);
            dest_.WriteSpan(y0_ + int(r), x0_, out.data(), Count(), op);
        }
    }

    // Black-on-white shrink of other sources: each destination pixel keeps the darkest source pixel.
    void Darkest(TRasterOp op) {
        TValueMap map(source_, dest_, raster::SameFormatAndPalette(source_, dest_.Image()));
        const TSourceColors colors(source_);
        std::vector<std::uint32_t> line(static_cast<std::size_t>(srcCount_));
        std::vector<std::uint64_t> acc(static_cast<std::size_t>(srcCount_));
        std::vector<std::uint32_t> out(cols_.size());
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const TSpan& rs = rows_[r];
            // All ones is above any key, so the first key read replaces it.
            std::fill(acc.begin(), acc.end(), ~std::uint64_t{0});
            for (int y = rs.First; y < rs.Last; ++y) {
                raster::ReadSpan(source_, y, srcX0_, srcCount_, line.data());
                // The minimum is taken down each column first, then across each span's columns
                // below.
                for (int i = 0; i < srcCount_; ++i) acc[i] = std::min(acc[i], colors.DarkKey(line[i]));
            }
            for (std::size_t i = 0; i < cols_.size(); ++i) {
                const auto first = acc.begin() + (cols_[i].First - srcX0_);
                const auto last = acc.begin() + (cols_[i].Last - srcX0_);
                // The low 24 bits of the winning key are the stored value.
                out[i] = map(static_cast<std::uint32_t>(*std::min_element(first, last) & 0xFFFFFFu));
            }
            dest_.WriteSpan(y0_ + int(r), x0_, out.data(), Count(), op);
        }
    }

    // Darkest for 8- and 24-bit sources, block by block on the source rows as they lie: a destination
    // pixel that covers one source pixel copies it, others rank their pixels by DarkKey made in place.
    // The same images and raster copy write the destination rows straight.
    template <int Bits>
    void DarkestInPlace(TRasterOp op) {
        constexpr std::size_t kBytes = Bits / 8;
        const bool same = raster::SameFormatAndPalette(source_, dest_.Image());
        // Direct writes straight into the destination rows and needs both the same format and
        // palette and a plain copy; otherwise values are collected in Out, mapped and written with
        // the raster op.
        const bool direct = same && op == TRasterOp::SrcCopy;
        TValueMap map(source_, dest_, same);
        const TSourceColors colors(source_);
        const auto load = [](const std::uint8_t* row, int x) -> std::uint32_t {
            if constexpr (Bits == 8) {
                return row[x];
            } else {
                const std::uint8_t* p = row + kBytes * static_cast<std::size_t>(x);
                return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
            }
        };
        const auto key = [&](std::uint32_t v) -> std::uint64_t {
            if constexpr (Bits == 8) {
                return colors.DarkKey(v);
            } else {
                // For 24 bits the key is built from the colour itself, the same as TSourceColors'
                // key for a 24-bit source.
                return (static_cast<std::uint64_t>(raster::Brightness(v)) << 24) | v;
            }
        };
        // Runs on First are used only when a destination row covers one source row; a combining
        // column is a run of its own.
        const std::vector<TColumnRun> runs = MakeColumnRuns(cols_, false);  // for rows of one source row
        const auto stride = static_cast<std::size_t>(source_.BytesPerScanLine());
        const auto store = [](std::uint8_t* line, std::size_t i, std::uint32_t v) {
            for (std::size_t b = 0; b < kBytes; ++b) line[kBytes * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
        };
        std::vector<std::uint32_t> out(cols_.size());
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const TSpan& rs = rows_[r];
            const std::uint8_t* top = source_.ScanLine(rs.First);
            const int rowCount = rs.Last - rs.First;
            std::uint8_t* line = dest_.Image().ScanLine(y0_ + int(r)) + kBytes * static_cast<std::size_t>(x0_);
            // One source row with direct writing: single-column runs are copied as bytes, and
            // combining columns take the darkest pixel of their span in that row.
            if (direct && rowCount == 1) {
                for (const TColumnRun& run : runs) {
                    if (!run.Combines) {
                        std::memcpy(line + kBytes * run.Dest, top + kBytes * run.Source, kBytes * run.Length);
                        continue;
                    }
                    std::uint64_t darkest = ~std::uint64_t{0};
                    for (int x = cols_[run.Dest].First; x < cols_[run.Dest].Last; ++x)
                        darkest = std::min(darkest, key(load(top, x)));
                    store(line, run.Dest, static_cast<std::uint32_t>(darkest & 0xFFFFFFu));
                }
                continue;
            }
            for (std::size_t i = 0; i < cols_.size(); ++i) {
                const TSpan& cs = cols_[i];
                std::uint32_t v;
                if (rowCount == 1 && cs.Last - cs.First == 1) {
                    v = load(top, cs.First);
                } else {
                    std::uint64_t darkest = ~std::uint64_t{0};
                    const std::uint8_t* row = top;
                    // Later rows of the span are reached by adding the stride to the first row's
                    // pointer, so this path needs the source rows stored one after another in row
                    // order.
                    for (int y = 0; y < rowCount; ++y, row += stride)
                        for (int x = cs.First; x < cs.Last; ++x) darkest = std::min(darkest, key(load(row, x)));
                    v = static_cast<std::uint32_t>(darkest & 0xFFFFFFu);
                }
                if (direct)
                    store(line, i, v);
                else
                    out[i] = map(v);
            }
            if (!direct) dest_.WriteSpan(y0_ + int(r), x0_, out.data(), Count(), op);
        }
    }

    // Halftone shrink: each destination pixel is the average colour of the source area it covers.
    void Average(TRasterOp op) {
        const TSourceColors colors(source_);
        std::vector<std::uint32_t> line(static_cast<std::size_t>(srcCount_));
        // Three sums per source column (red, green, blue) over the span's rows; columns are summed
        // across each span afterwards.
        std::vector<std::uint32_t> sums(3 * static_cast<std::size_t>(srcCount_));
        std::vector<std::uint32_t> out(cols_.size());
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const TSpan& rs = rows_[r];
            std::fill(sums.begin(), sums.end(), 0u);
            for (int y = rs.First; y < rs.Last; ++y) {
                raster::ReadSpan(source_, y, srcX0_, srcCount_, line.data());
                std::uint32_t* s = sums.data();
                for (int i = 0; i < srcCount_; ++i, s += 3) {
                    const std::uint32_t c = colors.Color(line[i]);
                    s[0] += c >> 16 & 0xFF;
                    s[1] += c >> 8 & 0xFF;
                    s[2] += c & 0xFF;
                }
            }
            // N is the span's rows times columns; the average rounds half up, so a sum of 5 over N
            // 2 gives (5 + 1) / 2 = 3.
            const auto height = static_cast<std::uint64_t>(rs.Last - rs.First);
            for (std::size_t i = 0; i < cols_.size(); ++i) {
                std::uint64_t red = 0, green = 0, blue = 0;
                for (int x = cols_[i].First; x < cols_[i].Last; ++x) {
                    const std::uint32_t* s = sums.data() + 3 * static_cast<std::size_t>(x - srcX0_);
                    red += s[0];
                    green += s[1];
                    blue += s[2];
                }
                const std::uint64_t n = height * static_cast<std::uint64_t>(cols_[i].Last - cols_[i].First);
                const auto avg = [n](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + n / 2) / n); };
                // The averaged colour is mapped through the destination directly, since the
                // average is a colour and not a stored value.
                out[i] = dest_.Map((avg(red) << 16) | (avg(green) << 8) | avg(blue));
            }
            dest_.WriteSpan(y0_ + int(r), x0_, out.data(), Count(), op);
        }
    }
};

// A copy of Rect of an image, so that an image can be drawn onto itself.
void CopyRect(const TDibGraphic& image, const TRect& rect, TDibGraphic& copy) {
    // The copy has the source's format and palette, so the following BitBlt takes a same-format
    // path.
    copy.NewImage(rect.Width(), rect.Height(), image.ImageFormat(), &image.LogPalette(), 1, 1);
    // Blits into the separate copy, so the self-blit branch is not taken again.
    TDibCanvas(copy).BitBlt(0, 0, rect.Width(), rect.Height(), image, rect.Left, rect.Top);
}

}  // namespace

void TDibCanvas::FillRect(const TRect& rect) {
    if (image_.IsEmpty()) return;
    TDestination dest(image_);
    // The brush colour is mapped once to the stored value used for every row.
    FillValue(dest, rect, dest.Map(ToUInt(BrushColor)));
}

void TDibCanvas::FrameRect(const TRect& rect) {
    if (image_.IsEmpty() || rect.IsEmpty()) return;
    TDestination dest(image_);
    const std::uint32_t v = dest.Map(ToUInt(BrushColor));
    // Four one-pixel strips, top, bottom, left and right; the corners are filled twice. A
    // rectangle (0, 0, 4, 3) frames rows 0 and 2 and columns 0 and 3.
    FillValue(dest, TRect{rect.Left, rect.Top, rect.Right, rect.Top + 1}, v);
    FillValue(dest, TRect{rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, v);
    FillValue(dest, TRect{rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, v);
    FillValue(dest, TRect{rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, v);
}

void TDibCanvas::Rectangle(const TRect& rect) {
    if (image_.IsEmpty() || rect.IsEmpty()) return;
    TDestination dest(image_);
    // The pen is at least one pixel wide; the brush fills the inside inset by the pen width, then
    // the four pen bands are drawn over it.
    const int w = std::max(1, PenWidth);
    FillValue(dest, TRect{rect.Left + w, rect.Top + w, rect.Right - w, rect.Bottom - w},
              dest.Map(ToUInt(BrushColor)));
    const std::uint32_t pen = dest.Map(ToUInt(PenColor));
    // Each band is kept within the rectangle, so a rectangle thinner than the pen does not get
    // bands past its far edge.
    FillValue(dest, TRect{rect.Left, rect.Top, rect.Right, std::min(rect.Bottom, rect.Top + w)}, pen);
    FillValue(dest, TRect{rect.Left, std::max(rect.Top, rect.Bottom - w), rect.Right, rect.Bottom}, pen);
    FillValue(dest, TRect{rect.Left, rect.Top, std::min(rect.Right, rect.Left + w), rect.Bottom}, pen);
    FillValue(dest, TRect{std::max(rect.Left, rect.Right - w), rect.Top, rect.Right, rect.Bottom}, pen);
}

void TDibCanvas::LineTo(int x, int y) {
    // The pen moves before the empty-image check, so the next LineTo starts here even when nothing
    // is drawn.
    const TPoint from = penPos_;
    penPos_ = {x, y};
    if (image_.IsEmpty()) return;
    TDestination dest(image_);
    // The end point is left undrawn, so consecutive LineTo calls do not draw their shared point
    // twice.
    DrawLine(dest, dest.Map(ToUInt(PenColor)), from, penPos_, PenWidth, false);
}

void TDibCanvas::Polygon(std::span<const TPoint> points) {
    if (image_.IsEmpty() || points.size() < 2) return;
    TDestination dest(image_);
    const std::size_t n = points.size();
    // Fill, even-odd: a pixel is inside when its centre is.
    int top = points[0].Y, bottom = points[0].Y;
    for (const TPoint& p : points) {
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    // Only rows that are both inside the polygon's vertical extent and inside the image are
    // scanned.
    top = std::max(top, 0);
    bottom = std::min(bottom, image_.Height());
    const std::uint32_t brush = dest.Map(ToUInt(BrushColor));
    std::vector<double> xs;
    for (int y = top; y < bottom; ++y) {
        // Each row is sampled at the pixel centre's height.
        const double yc = y + 0.5;
        xs.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const TPoint& a = points[i];
            const TPoint& b = points[(i + 1) % n];
            // Horizontal edges never cross a centre line and are skipped.
            if (a.Y == b.Y) continue;
            const double lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
            // The half-open test counts a vertex shared by two edges only once, keeping the
            // even-odd pairing right.
            if (yc < lo || yc >= hi) continue;
            xs.push_back(a.X + (yc - a.Y) * (b.X - a.X) / double(b.Y - a.Y));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // A pixel is inside when its centre X + 0.5 lies between a pair of crossings, so its
            // first column is Ceil(crossing - 0.5): crossings 2.3 and 6.0 fill columns 2..5.
            const double x0 = std::clamp(std::ceil(xs[k] - 0.5), 0.0, double(image_.Width()));
            const double x1 = std::clamp(std::ceil(xs[k + 1] - 0.5), 0.0, double(image_.Width()));
            if (x1 > x0) dest.FillSpan(y, int(x0), int(x1), brush);
        }
    }
    const std::uint32_t pen = dest.Map(ToUInt(PenColor));
    // The outline is drawn over the fill, each edge without its end; the closing edge ends at the
    // first point, which the first edge has drawn.
    for (std::size_t i = 0; i < n; ++i) DrawLine(dest, pen, points[i], points[(i + 1) % n], PenWidth, false);
}

void TDibCanvas::BitBlt(int dx, int dy, int w, int h, const TDibGraphic& source, int sx, int sy, TRasterOp op) {
    if (image_.IsEmpty() || source.IsEmpty()) return;
    // Clip against both images; a negative origin moves the other one with it.
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    // Limits the size to what fits in both images from the adjusted origins.
    w = std::min({w, image_.Width() - dx, source.Width() - sx});
    h = std::min({h, image_.Height() - dy, source.Height() - sy});
    if (w <= 0 || h <= 0) return;
    // Drawing an image onto itself goes through a copy of the source area, so overlapping areas do
    // not read pixels already written.
    if (&source == &image_) {
        TDibGraphic copy;
        CopyRect(source, TRect{sx, sy, sx + w, sy + h}, copy);
        BitBlt(dx, dy, w, h, copy, 0, 0, op);
        return;
    }
    const int bits = image_.BitCount();
    const bool same = raster::SameFormatAndPalette(source, image_);
    const auto srcStride = static_cast<std::size_t>(source.BytesPerScanLine());
    // Same-format packed rows are copied as bit ranges: 1-bit rows with any raster op, 4-bit rows
    // only for a plain copy.
    if (same && (bits == 1 || (op == TRasterOp::SrcCopy && bits == 4))) {
        for (int y = 0; y < h; ++y)
            raster::CopyBits(image_.ScanLine(dy + y), (long long)dx * bits, source.ScanLine(sy + y),
                             (long long)sx * bits, (long long)w * bits, srcStride, op);
        return;
    }
    // Same-format byte-aligned rows for a plain copy are copied as bytes.
    if (same && op == TRasterOp::SrcCopy) {
        const std::size_t bytesPerPixel = static_cast<std::size_t>(bits / 8);
        for (int y = 0; y < h; ++y)
            std::memcpy(image_.ScanLine(dy + y) + dx * bytesPerPixel, source.ScanLine(sy + y) + sx * bytesPerPixel,
                        static_cast<std::size_t>(w) * bytesPerPixel);
        return;
    }
    // Any other case reads stored values, maps them to the destination's and writes them with the
    // raster op.
    TDestination dest(image_);
    TValueMap map(source, dest, same);
    std::vector<std::uint32_t> values(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        raster::ReadSpan(source, sy + y, sx, w, values.data());
        map.Apply(values.data(), w);
        dest.WriteSpan(dy + y, dx, values.data(), w, op);
    }
}

void TDibCanvas::StretchBlt(const TRect& destRect, const TDibGraphic& source, const TRect& sourceRect,
                            TRasterOp op) {
    if (image_.IsEmpty() || source.IsEmpty() || destRect.IsEmpty() || sourceRect.IsEmpty()) return;
    // Equal sizes go to BitBlt, so the stretch mode plays no part then.
    if (destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height()) {
        BitBlt(destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), source, sourceRect.Left,
               sourceRect.Top, op);
        return;
    }
    // Drawing onto itself stretches from a copy of the whole image, keeping the source coordinates
    // as given.
    if (&source == &image_) {
        TDibGraphic copy;
        copy.Assign(&source);
        StretchBlt(destRect, copy, sourceRect, op);
        return;
    }
    TStretcher(image_, source, destRect, sourceRect).Run(StretchMode, op, std::nullopt);
}

void TDibCanvas::StretchBltTransparent(const TRect& destRect, const TDibGraphic& source, const TRect& sourceRect,
                                       TRgbQuadColor transparentColor) {
    // There is no equal-size shortcut here, as transparency is handled only by the stretcher's
    // nearest-pixel path.
    if (image_.IsEmpty() || source.IsEmpty() || destRect.IsEmpty() || sourceRect.IsEmpty()) return;
    if (&source == &image_) {
        TDibGraphic copy;
        copy.Assign(&source);
        StretchBltTransparent(destRect, copy, sourceRect, transparentColor);
        return;
    }
    TStretcher(image_, source, destRect, sourceRect)
        .Run(StretchMode, TRasterOp::SrcCopy, ToUInt(transparentColor) & 0xFFFFFFu);
}

void TDibCanvas::TextOut(int x, int y, const std::string& text) {
    if (image_.IsEmpty() || text.empty()) return;
    // The platform rasterizer renders the text in Font as a coverage mask whose origin is placed
    // at (X, Y).
    const TTextMask mask = Platform().TextRasterizer().Render(Font, text);
    if (mask.Width <= 0 || mask.Height <= 0) return;
    TDestination dest(image_);
    const std::uint32_t ink = ToUInt(FontColor) & 0xFFFFFFu;
    const std::uint32_t inkValue = dest.Map(ink);
    const bool bilevel = image_.BitCount() == 1;
    // The mask is clipped to the image; a pixel reads the mask at its offset from (X, Y).
    const int x0 = std::max(0, x), x1 = std::min(image_.Width(), x + mask.Width);
    const int y0 = std::max(0, y), y1 = std::min(image_.Height(), y + mask.Height);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) {
            const unsigned cover = mask.At(px - x, py - y);
            // A 1-bit image takes ink where coverage is at least 128 and leaves the rest; other
            // images skip only zero coverage.
            if (cover == 0 || (bilevel && cover < 128)) continue;
            std::uint32_t value = inkValue;
            // Partial coverage blends each channel, rounded: under 200, ink 0, cover 128 gives
            // (200 x 127 + 127) / 255 = 100.
            if (cover < 255 && !bilevel) {
                // Blend the ink over what is there.
                const std::uint32_t under = ToUInt(image_.GetPixel(px, py));
                std::uint32_t blended = 0;
                // Shifts 0, 8 and 16 cover the three colour channels; the top byte is left 0.
                for (int shift = 0; shift <= 16; shift += 8) {
                    const unsigned a = under >> shift & 0xFF, b = ink >> shift & 0xFF;
                    blended |= ((a * (255 - cover) + b * cover + 127) / 255) << shift;
                }
                value = dest.Map(blended);
            }
            dest.FillSpan(py, px, px + 1, value);
        }
}

TSize TDibCanvas::TextExtent(const std::string& text) const {
    // Renders the whole mask just to measure it; this works on an empty image too.
    const TTextMask mask = Platform().TextRasterizer().Render(Font, text);
    return TSize{mask.Width, mask.Height};
}

}  // namespace lumi

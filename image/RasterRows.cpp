/*
 * Does per-row pixel work for 1-, 4-, 8- and 24-bit images: span fills, bit-block copies with
 * copy, AND or OR, reading and writing runs of stored values, and turning colours into what a
 * destination stores. 1-bit rows keep the leftmost pixel in the top bit and 4-bit rows keep it in
 * the high nibble. 24-bit pixels are stored blue, green, red and passed around as $00RRGGBB.
 * TDestination builds a TColorMapper and a brightness table for its image and dispatches FillSpan
 * and WriteSpan on the bit count; 1-bit writes are packed into a scratch row and handed to
 * CopyBits.
 */
#include "image/RasterRows.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumi::raster {

namespace {

// 1-bit rows keep the leftmost pixel in the most significant bit, so a row read as big-endian words
// keeps pixel order from the top bit down.
inline std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    // The bytes are swapped on little-endian hosts only; big-endian hosts load in this order
    // already.
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

inline void StoreBigEndian64(std::uint8_t* p, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

// The 8 bits of Src that start at bit Q, the first in the top bit; bytes at or beyond N read as 0.
inline std::uint8_t Get8(const std::uint8_t* src, long long q, std::size_t n) {
    const auto b = static_cast<std::size_t>(q >> 3);
    const int s = static_cast<int>(q & 7);
    const unsigned hi = b < n ? src[b] : 0u;
    if (s == 0) return static_cast<std::uint8_t>(hi);
    const unsigned lo = b + 1 < n ? src[b + 1] : 0u;
    // Example Q = 11: byte 1 shifted left 3, ORed with the top 3 bits of byte 2, truncated to 8
    // bits.
    return static_cast<std::uint8_t>((hi << s) | (lo >> (8 - s)));
}

template <typename T>
inline T Combine(T d, T s, TRasterOp op) {
    switch (op) {
        case TRasterOp::SrcAnd: return d & s;
        case TRasterOp::SrcPaint: return d | s;
        case TRasterOp::SrcCopy: break;
    }
    // SrcCopy, and any value the switch does not list, returns Src unchanged.
    return s;
}

inline std::uint8_t Merge(std::uint8_t d, std::uint8_t bits, TRasterOp op, std::uint8_t mask) {
    const std::uint8_t r = Combine<std::uint8_t>(d, bits, op);
    // Only the bits in Mask take the combined value; the rest of D stays.
    return static_cast<std::uint8_t>((d & ~mask) | (r & mask));
}

// Mask of bits [Off, Off + N) of a byte, counted from the top bit.
inline std::uint8_t BitMask(int off, int n) {
    // Example Off = 2, N = 3: $3F and $F8 give $38, bits 2 to 4 from the top. Off + N must not
    // exceed 8.
    return static_cast<std::uint8_t>((0xFFu >> off) & (0xFFu << (8 - off - n)));
}

}  // namespace

void FillBits(std::uint8_t* row, int x0, int x1, bool value) {
    if (x1 <= x0) return;
    const std::uint8_t fill = value ? 0xFF : 0x00;
    int b0 = x0 >> 3;
    // B0 and B1 are the bytes holding the first and the last pixel.
    const int b1 = (x1 - 1) >> 3;
    if (b0 == b1) {
        const std::uint8_t mask = BitMask(x0 & 7, x1 - x0);
        row[b0] = static_cast<std::uint8_t>((row[b0] & ~mask) | (fill & mask));
        return;
    }
    if (x0 & 7) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
        row[b0] = static_cast<std::uint8_t>((row[b0] & ~mask) | (fill & mask));
        ++b0;
    }
    const int tailBits = x1 & 7;
    // When X1 ends on a byte boundary, the last byte is whole and goes to the memset. For example,
    // X0 = 3, X1 = 21 masks byte 0 with $1F, sets byte 1 and masks byte 2 with $F8.
    const int wholeEnd = tailBits ? b1 : b1 + 1;
    if (wholeEnd > b0) std::memset(row + b0, fill, static_cast<std::size_t>(wholeEnd - b0));
    if (tailBits) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0xFFu << (8 - tailBits));
        row[b1] = static_cast<std::uint8_t>((row[b1] & ~mask) | (fill & mask));
    }
}

void FillNibbles(std::uint8_t* row, int x0, int x1, std::uint8_t value) {
    if (x1 <= x0) return;
    value &= 0x0F;
    // An odd start pixel is the low nibble of its byte, so it is written alone. An odd end leaves
    // its last pixel, an even one, in a high nibble, also written alone, and what remains spans
    // whole bytes.
    if (x0 & 1) {
        row[x0 >> 1] = static_cast<std::uint8_t>((row[x0 >> 1] & 0xF0) | value);
        ++x0;
    }
    if (x1 > x0 && (x1 & 1)) {
        --x1;
        row[x1 >> 1] = static_cast<std::uint8_t>((row[x1 >> 1] & 0x0F) | (value << 4));
    }
    if (x1 > x0) std::memset(row + (x0 >> 1), (value << 4) | value, static_cast<std::size_t>((x1 - x0) >> 1));
}

void FillTriples(std::uint8_t* row, int x0, int x1, std::uint32_t color) {
    if (x1 <= x0) return;
    std::uint8_t* p = row + 3 * static_cast<std::size_t>(x0);
    const std::uint8_t b = static_cast<std::uint8_t>(color), g = static_cast<std::uint8_t>(color >> 8),
                       r = static_cast<std::uint8_t>(color >> 16);
    p[0] = b;
    p[1] = g;
    p[2] = r;
    // Doubling copies: the filled part grows 3, 6, 12, ... bytes.
    std::size_t done = 3;
    const std::size_t total = 3 * static_cast<std::size_t>(x1 - x0);
    while (done < total) {
        // N never exceeds the part already filled, so source and destination never overlap for
        // memcpy; e.g. 5 pixels copy 3, 6, then 3 bytes.
        const std::size_t n = std::min(done, total - done);
        std::memcpy(p + done, p, n);
        done += n;
    }
}

void CopyBits(std::uint8_t* dst, long long dstBit, const std::uint8_t* src, long long srcBit, long long count,
              std::size_t srcBytes, TRasterOp op) {
    if (count <= 0) return;
    long long d = dstBit;
    long long q = srcBit;
    const long long end = dstBit + count;
    if (d & 7) {  // leading part of a byte
        // Stop is the end or the next byte boundary, whichever comes first.
        const long long stop = std::min(end, (d | 7) + 1);
        const int off = static_cast<int>(d & 7);
        const int n = static_cast<int>(stop - d);
        // Shifting right by Off lines the source bits up with the destination's bit position
        // inside the byte.
        const std::uint8_t bits = static_cast<std::uint8_t>(Get8(src, q, srcBytes) >> off);
        dst[d >> 3] = Merge(dst[d >> 3], bits, op, BitMask(off, n));
        q += n;
        d = stop;
        if (d == end) return;
    }
    std::uint8_t* p = dst + (d >> 3);
    const long long wholeBytes = (end - d) >> 3;
    // From here on the destination is byte aligned; S is how far the source is off a byte
    // boundary.
    const int s = static_cast<int>(q & 7);
    long long i = 0;
    for (; i + 8 <= wholeBytes; i += 8, q += 64) {
        const auto b = static_cast<std::size_t>(q >> 3);
        // The word path needs 8 source bytes, or 9 when shifted. Near the end of Src it stops, and
        // the byte loop finishes with Get8, which reads bytes past SrcBytes as zeros.
        if (b + 8 + (s ? 1 : 0) > srcBytes) break;
        std::uint64_t v = LoadBigEndian64(src + b);
        if (s) v = (v << s) | (src[b + 8] >> (8 - s));
        // Copy skips reading the destination word.
        if (op != TRasterOp::SrcCopy) v = Combine(LoadBigEndian64(p + i), v, op);
        StoreBigEndian64(p + i, v);
    }
    for (; i < wholeBytes; ++i, q += 8) p[i] = Combine(p[i], Get8(src, q, srcBytes), op);
    const int tail = static_cast<int>((end - d) & 7);
    // A partial last byte takes the top Tail bits from the source and leaves the rest of the
    // destination byte.
    if (tail) p[wholeBytes] = Merge(p[wholeBytes], Get8(src, q, srcBytes), op, BitMask(0, tail));
}

bool AllBitsSet(const std::uint8_t* row, int x0, int x1) {
    // An empty range counts as all set; the byte split matches FillBits.
    if (x1 <= x0) return true;
    int b0 = x0 >> 3;
    const int b1 = (x1 - 1) >> 3;
    if (b0 == b1) {
        const std::uint8_t mask = BitMask(x0 & 7, x1 - x0);
        return (row[b0] & mask) == mask;
    }
    if (x0 & 7) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
        if ((row[b0] & mask) != mask) return false;
        ++b0;
    }
    const int tailBits = x1 & 7;
    const int wholeEnd = tailBits ? b1 : b1 + 1;
    for (int b = b0; b < wholeEnd; ++b)
        if (row[b] != 0xFF) return false;
    if (tailBits) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0xFFu << (8 - tailBits));
        if ((row[b1] & mask) != mask) return false;
    }
    return true;
}

bool SameFormatAndPalette(const TDibGraphic& a, const TDibGraphic& b) {
    if (a.ImageFormat() != b.ImageFormat()) return false;
    if (a.ImageFormat() == pxRgb24) return true;
    // Compares 2, 16 or 256 entries by bit count; true colour images have no palette to compare.
    const int n = 1 << a.BitCount();
    for (int i = 0; i < n; ++i)
        if (EntryColor(a, i) != EntryColor(b, i)) return false;
    return true;
}

// --- colour mapping -------------------------------------------------------------------------------

TColorMapper::TColorMapper(TDibGraphic& dest) {
    if (dest.ImageFormat() == pxRgb24) {
        kind_ = TKind::Direct;
        return;
    }
    const TMaxLogPalette& pal = dest.LogPalette();
    // Grey level L means three equal channels, L * $010101.
    auto isGrey = [&](int i, int level) { return EntryColor(dest, i) == std::uint32_t(level) * 0x010101u; };
    if (dest.BitCount() == 1) {
        two_ = {EntryColor(dest, 0), EntryColor(dest, 1)};
        if (isGrey(0, 0) && isGrey(1, 255)) {
            kind_ = TKind::BlackWhite;
            // White_ is the index of the white entry, so Map handles the two entries in either
            // order.
            white_ = 1;
        } else if (isGrey(0, 255) && isGrey(1, 0)) {
            kind_ = TKind::BlackWhite;
            white_ = 0;
        } else {
            kind_ = TKind::TwoEntries;
        }
        return;
    }
    auto isRamp = [&](int count, int step) {
        // A ramp needs exactly Count entries, with entry i grey at i * Step: 0, 17, ..., 255 for
        // 16 entries and 0..255 for 256.
        if (pal.palNumEntries != count) return false;
        for (int i = 0; i < count; ++i)
            if (!isGrey(i, i * step)) return false;
        return true;
    };
    if (isRamp(16, 17))
        kind_ = TKind::Gray16;
    else if (isRamp(256, 1))
        kind_ = TKind::Gray256;
    else {
        kind_ = TKind::Search;
        converter_ = dest.PaletteConverter();
        // Any other palette is searched through the image's converter, and Map caches the answer
        // for the last colour.
        if (converter_ == nullptr) throw EVadodovaError("The image does not have a palette");
    }
}

std::uint32_t TColorMapper::NearestOfTwo(std::uint32_t color) const {
    auto dist = [color](std::uint32_t e) {
        const int dr = int(color >> 16 & 0xFF) - int(e >> 16 & 0xFF);
        const int dg = int(color >> 8 & 0xFF) - int(e >> 8 & 0xFF);
        const int db = int(color & 0xFF) - int(e & 0xFF);
        return dr * dr + dg * dg + db * db;
    };
    // Ties go to entry 0.
    return dist(two_[1]) < dist(two_[0]) ? 1u : 0u;
}

// --- destination rows -----------------------------------------------------------------------------

TDestination::TDestination(TDibGraphic& image) : image_(image), bitCount_(image.BitCount()), mapper_(image) {
    // True colour compares colours directly, so only palettized images get the table, which covers
    // all 256 entries.
    if (bitCount_ != 24)
        for (int i = 0; i < 256; ++i) brightness_[i] = Brightness(EntryColor(image, i));
}

void TDestination::FillSpan(int row, int x0, int x1, std::uint32_t value) {
    std::uint8_t* line = image_.ScanLine(row);
    switch (bitCount_) {
        case 1: FillBits(line, x0, x1, value != 0); break;
        case 4: FillNibbles(line, x0, x1, static_cast<std::uint8_t>(value)); break;
        case 8:
            // 8-bit rows store one byte per pixel; the guard keeps memset from getting a negative
            // size.
            if (x1 > x0) std::memset(line + x0, static_cast<int>(value & 0xFF), static_cast<std::size_t>(x1 - x0));
            break;
        default: FillTriples(line, x0, x1, value); break;
    }
}

void TDestination::WriteSpan(int row, int x0, const std::uint32_t* values, int count, TRasterOp op) {
    if (count <= 0) return;
    std::uint8_t* line = image_.ScanLine(row);
    if (bitCount_ == 1) {
        const std::size_t bytes = (static_cast<std::size_t>(count) + 7) / 8;
        // Packs nonzero values into a scratch row, leftmost in the top bit, and lets CopyBits
        // combine them at bit X0; assign keeps the member's capacity across calls.
        bitRow_.assign(bytes, 0);
        for (int i = 0; i < count; ++i)
            if (values[i]) bitRow_[static_cast<std::size_t>(i) >> 3] |= static_cast<std::uint8_t>(0x80u >> (i & 7));
        CopyBits(line, x0, bitRow_.data(), 0, count, bytes, op);
        return;
    }
    auto keep = [&](std::uint32_t current, std::uint32_t v) {
        if (op == TRasterOp::SrcCopy) return true;
        const int lv = ValueBrightness(v), lc = ValueBrightness(current);
        // For AND and OR, equal brightness keeps the current pixel.
        return op == TRasterOp::SrcAnd ? lv < lc : lv > lc;
    };
    switch (bitCount_) {
        case 4:
            for (int i = 0; i < count; ++i) {
                const int x = x0 + i;
                std::uint8_t& b = line[x >> 1];
                // Even columns are the high nibble.
                const std::uint32_t cur = (x & 1) ? (b & 0x0Fu) : (b >> 4u);
                if (!keep(cur, values[i])) continue;
                const std::uint8_t v = static_cast<std::uint8_t>(values[i] & 0x0F);
                b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | v) : static_cast<std::uint8_t>((b & 0x0F) | (v << 4));
            }
            break;
        case 8:
            if (op == TRasterOp::SrcCopy) {
                for (int i = 0; i < count; ++i) line[x0 + i] = static_cast<std::uint8_t>(values[i]);
            } else {
                for (int i = 0; i < count; ++i)
                    if (keep(line[x0 + i], values[i])) line[x0 + i] = static_cast<std::uint8_t>(values[i]);
            }
            break;
        default:
            for (int i = 0; i < count; ++i) {
                std::uint8_t* p = line + 3 * static_cast<std::size_t>(x0 + i);
                const std::uint32_t cur = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
                if (!keep(cur, values[i])) continue;
                p[0] = static_cast<std::uint8_t>(values[i]);
                p[1] = static_cast<std::uint8_t>(values[i] >> 8);
                p[2] = static_cast<std::uint8_t>(values[i] >> 16);
            }
            break;
    }
}

void ReadSpan(const TDibGraphic& image, int row, int x0, int count, std::uint32_t* values) {
    const std::uint8_t* line = image.ScanLine(row);
    switch (image.BitCount()) {
        case 1:
            for (int i = 0; i < count; ++i) {
                const int x = x0 + i;
                values[i] = (line[x >> 3] >> (7 - (x & 7))) & 1u;
            }
            break;
        case 4:
            for (int i = 0; i < count; ++i) {
                const int x = x0 + i;
                values[i] = (x & 1) ? (line[x >> 1] & 0x0Fu) : (line[x >> 1] >> 4u);
            }
            break;
        case 8:
            for (int i = 0; i < count; ++i) values[i] = line[x0 + i];
            break;
        default: {
            const std::uint8_t* p = line + 3 * static_cast<std::size_t>(x0);
            for (int i = 0; i < count; ++i, p += 3)
                values[i] = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
            break;
        }
    }
}

}  // namespace lumi::raster

#include "correction/BilevelOps.h"

#include "image/Transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace lumi {

namespace {

// 1-bit rows are handled as big-endian words: the leftmost pixel of a group in the most significant bit.
inline std::uint32_t LoadBE32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

inline void StoreBE32(std::uint8_t* p, std::uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// 64 bits of a row from byte Index on; bytes past the row's end read as 0.
inline std::uint64_t LoadBE64(const std::uint8_t* row, int rowBytes, int index) {
    if (index + 8 <= rowBytes) {
        std::uint64_t v;
        std::memcpy(&v, row + index, 8);
        return __builtin_bswap64(v);
    }
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | (index + i < rowBytes ? row[index + i] : 0u);
    return v;
}

// Count (1..32) pixels of a row from pixel X on, right-aligned.
inline std::uint32_t ReadBits(const std::uint8_t* row, int rowBytes, int x, int count) {
    const std::uint64_t v = LoadBE64(row, rowBytes, x >> 3);
    return static_cast<std::uint32_t>((v << (x & 7)) >> (64 - count));
}

inline std::uint32_t ReadBit(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }

inline std::uint32_t ReverseBits32(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(v);
}

// Mask of the pixels 0 .. Count - 1 of a big-endian word (Count 1..32).
inline std::uint32_t LeadingMask(int count) { return count >= 32 ? ~0u : ~(~0u >> count); }

// Transposes a 32 x 32 bit matrix in place: row r, column c (c = 0 at the most significant bit)
// goes to row c, column r.
void Transpose32(std::array<std::uint32_t, 32>& a) {
    std::uint32_t m = 0x0000FFFFu;
    for (int j = 16; j != 0; j >>= 1, m ^= (m << j)) {
        for (int k = 0; k < 32; k = (k + j + 1) & ~j) {
            const std::uint32_t t = (a[k] ^ (a[k + j] >> j)) & m;
            a[k] ^= t;
            a[k + j] ^= (t << j);
        }
    }
}

// Appends bits to a 1-bit row from its left edge; bits after the last one written stay 0.
class TBitRowWriter {
public:
    explicit TBitRowWriter(std::uint8_t* row) : row_(row) {}
    // Count (0..32) right-aligned bits.
    void Put(std::uint32_t bits, int count) {
        if (count <= 0) return;
        acc_ = (acc_ << count) | (bits & (count >= 32 ? ~0u : ((1u << count) - 1u)));
        n_ += count;
        if (n_ >= 32) {
            n_ -= 32;
            StoreBE32(row_, static_cast<std::uint32_t>(acc_ >> n_));
            row_ += 4;
        }
    }
    void Repeat(std::uint32_t bit, int count) {
        const std::uint32_t word = bit ? ~0u : 0u;
        for (; count > 0; count -= 32) Put(word, std::min(count, 32));
    }
    void Finish() {
        if (n_ == 0) return;
        std::uint64_t rest = acc_ << (64 - n_);  // pending bits at the top, zeros below
        for (int left = n_; left > 0; left -= 8) {
            *row_++ = static_cast<std::uint8_t>(rest >> 56);
            rest <<= 8;
        }
        n_ = 0;
    }

private:
    std::uint8_t* row_;
    std::uint64_t acc_ = 0;
    int n_ = 0;
};

// Runs Turn into Dest, through a temporary when Dest is the source itself.
template <class TTurn>
void IntoDest(const TDibGraphic& source, TDibGraphic& dest, TTurn turn) {
    if (&source != &dest) {
        turn(source, dest);
        return;
    }
    TDibGraphic temp;
    turn(source, temp);
    dest.Assign(&temp);
}

void CheckNotEmpty(const TDibGraphic& source) {
    if (source.IsEmpty()) throw EVadodovaError("Cannot turn an empty image");
}

// Overwrite: the caller writes every byte of every row, so the memory need not be zeroed first.
void MakeDest(const TDibGraphic& source, TDibGraphic& dest, int width, int height, bool overwrite = false) {
    if (overwrite)
        dest.NewImageForOverwrite(width, height, pxBilevel, &source.LogPalette(), source.XDpi(), source.YDpi());
    else
        dest.NewImage(width, height, pxBilevel, &source.LogPalette(), source.XDpi(), source.YDpi());
}

void Turn90(const TDibGraphic& source, TDibGraphic& dest) {
    const int w = source.Width();
    const int h = source.Height();
    MakeDest(source, dest, h, w, true);
    const int words = (w + 31) / 32;
    std::array<std::uint32_t, 32> block;
    // Band k takes source rows H - 32 (k + 1) .. H - 1 - 32 k, bottom row first, and fills Dest columns
    // 32 k .. 32 k + 31; Dest column 32 k + 31 - i comes from band row i.
    for (int k = 0, bandStart = h - 32; bandStart > -32; ++k, bandStart -= 32) {
        for (int m = 0; m < words; ++m) {
            for (int i = 0; i < 32; ++i) {
                const int row = bandStart + i;
                block[31 - i] = row >= 0 ? LoadBE32(source.ScanLine(row) + 4 * m) : 0u;
            }
            Transpose32(block);
            const int rows = std::min(32, w - 32 * m);
            for (int p = 0; p < rows; ++p) StoreBE32(dest.ScanLine(32 * m + p) + 4 * k, block[p]);
        }
    }
}

void Turn270(const TDibGraphic& source, TDibGraphic& dest) {
    const int w = source.Width();
    const int h = source.Height();
    MakeDest(source, dest, h, w, true);
    const int words = (w + 31) / 32;
    std::array<std::uint32_t, 32> block;
    // Band k takes source rows 32 k .. 32 k + 31 and fills Dest columns 32 k .. 32 k + 31; source pixel
    // 32 m + p goes to Dest row W - 1 - 32 m - p.
    for (int k = 0, bandStart = 0; bandStart < h; ++k, bandStart += 32) {
        for (int m = 0; m < words; ++m) {
            for (int i = 0; i < 32; ++i) {
                const int row = bandStart + i;
                block[i] = row < h ? LoadBE32(source.ScanLine(row) + 4 * m) : 0u;
            }
            Transpose32(block);
            const int rows = std::min(32, w - 32 * m);
            for (int p = 0; p < rows; ++p) StoreBE32(dest.ScanLine(w - 1 - 32 * m - p) + 4 * k, block[p]);
        }
    }
}

void Turn180(const TDibGraphic& source, TDibGraphic& dest) {
    const int w = source.Width();
    const int h = source.Height();
    MakeDest(source, dest, w, h, true);
    const int words = (w + 31) / 32;
    // Reversing a row of Words words puts source pixel x at bit 32 Words - 1 - x; Dest pixel x is source
    // pixel W - 1 - x, so the reversed row is shifted left by the padding width.
    const int pad = 32 * words - w;
    const std::uint32_t lastMask = LeadingMask(32 - pad);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = source.ScanLine(h - 1 - y);
        std::uint8_t* dst = dest.ScanLine(y);
        std::uint32_t current = ReverseBits32(LoadBE32(src + 4 * (words - 1)));
        for (int j = 0; j < words; ++j) {
            const std::uint32_t next = j + 1 < words ? ReverseBits32(LoadBE32(src + 4 * (words - 2 - j))) : 0u;
            std::uint32_t word = pad == 0 ? current : (current << pad) | (next >> (32 - pad));
            if (j == words - 1) word &= lastMask;
            StoreBE32(dst + 4 * j, word);
            current = next;
        }
    }
}

// What both free rotations below work on: the pages, the mapping, their sizes (Dest's columns centred on
// ncx_) and the mapping's current Dest row.
class TBWTurnFrame {
protected:
    TBWTurnFrame(const TDibGraphic& source, TDibGraphic& dest, const TBWAngleMapping& map, int destWidth,
                 std::uint32_t background)
        : source_(source),
          dest_(dest),
          map_(map),
          w_(source.Width()),
          h_(source.Height()),
          nw_(destWidth),
          ncx_(destWidth / 2),
          rowBytes_(source.BytesPerScanLine()),
          background_(background) {}

    const TDibGraphic& source_;
    TDibGraphic& dest_;
    const TBWAngleMapping& map_;
    const int w_, h_, nw_, ncx_, rowBytes_;
    const std::uint32_t background_;
    TBWAngleMapping::TRow row_{};
};

// The free rotation, row by row. Along a Dest row the source point moves monotonically, so the pixels
// that fall inside the source form one interval, and within it the pixels whose source point walks
// along one source row one column per pixel form runs that are copied as whole bit groups.
class TBWAngleTurn : private TBWTurnFrame {
public:
    TBWAngleTurn(const TDibGraphic& source, TDibGraphic& dest, const TBWAngleMapping& map, int destWidth,
                 std::uint32_t background)
        : TBWTurnFrame(source, dest, map, destWidth, background),
          ySteps_(map.Sin != 0 ? 1.0 / std::fabs(map.Sin) : 0.0),
          xSteps_(map.Cos < 1 ? 1.0 / (1.0 - map.Cos) : 0.0) {}

    void Row(int y, int dy) {
        row_ = map_.Row(dy);
        TBitRowWriter out(dest_.ScanLine(y));
        int first = 0;
        int last = nw_ - 1;
        if (!InsideInterval(first, last)) {
            out.Repeat(background_, nw_);
            out.Finish();
            return;
        }
        out.Repeat(background_, first);
        int x = first;
        TPoint p = PointAt(x);
        while (x <= last) {
            if (p.X >= w_ || p.Y >= h_) {  // one past the right or bottom edge: the last column or row
                out.Put(ReadBit(source_.ScanLine(std::min(p.Y, h_ - 1)), std::min(p.X, w_ - 1)), 1);
                ++x;
                if (x <= last) p = PointAt(x);
                continue;
            }
            TPoint next;
            const int length = RunLength(x, p, std::min(w_ - p.X, last - x + 1), next);
            const std::uint8_t* src = source_.ScanLine(p.Y);
            for (int done = 0; done < length; done += 32) {
                const int n = std::min(32, length - done);
                out.Put(ReadBits(src, rowBytes_, p.X + done, n), n);
            }
            x += length;
            if (x <= last) p = next.Known ? next : PointAt(x);
        }
        out.Repeat(background_, nw_ - 1 - last);
        out.Finish();
    }

private:
    struct TPoint {
        int X = 0;
        int Y = 0;
        double FracX = 0;  // exact minus rounded, -0.5 .. 0.5
        double FracY = 0;
        bool Known = false;
    };

    const double ySteps_;  // pixels per unit change of the exact source row
    const double xSteps_;  // pixels per unit slip of the exact source column against the Dest column

    int SourceX(int x) const { return map_.SourceX(row_, x - ncx_); }
    int SourceY(int x) const { return map_.SourceY(row_, x - ncx_); }

    TPoint PointAt(int x) const {
        const long double ex = map_.ExactX(row_, x - ncx_);
        const long double ey = map_.ExactY(row_, x - ncx_);
        const int rx = RoundExtended(ex);
        const int ry = RoundExtended(ey);
        return {rx + map_.HalfW, ry + map_.HalfH, static_cast<double>(ex - rx), static_cast<double>(ey - ry), true};
    }

    // Narrows First..Last to the pixels whose source point lies in 0..W x 0..H (the edge one past the
    // last column or row is taken as the last one). False when there is none.
    bool InsideInterval(int& first, int& last) const {
        const auto narrow = [&](auto inside) {
            const bool atStart = inside(0);
            const bool atEnd = inside(nw_ - 1);
            if (atStart == atEnd) return atStart;
            int lo = 0, hi = nw_ - 1;  // inside(lo) == atStart, inside(hi) == atEnd
            while (hi - lo > 1) {
                const int mid = lo + (hi - lo) / 2;
                (inside(mid) == atStart ? lo : hi) = mid;
            }
            if (atStart)
                last = std::min(last, lo);
            else
                first = std::max(first, hi);
            return true;
        };
        const bool any = narrow([&](int x) { return SourceX(x) >= 0; }) &&
                         narrow([&](int x) { return SourceX(x) <= w_; }) &&
                         narrow([&](int x) { return SourceY(x) >= 0; }) &&
                         narrow([&](int x) { return SourceY(x) <= h_; });
        return any && first <= last;
    }

    // The exact source point moves by (cos a, -sin a) per pixel. Its distance from a rounding edge
    // is known far better than kMargin, so a predicted point that far from every edge rounds as the
    // mapping itself rounds it.
    static constexpr double kMargin = 1e-6;
    double SlipX(const TPoint& p, int k) const { return p.FracX - k * (1.0 - map_.Cos); }
    double SlipY(const TPoint& p, int k) const { return p.FracY - k * map_.Sin; }
    bool ClearlyInRun(const TPoint& p, int k) const {
        return std::fabs(SlipX(p, k)) < 0.5 - kMargin && std::fabs(SlipY(p, k)) < 0.5 - kMargin;
    }
    bool ClearlyOutOfRun(const TPoint& p, int k) const {
        return std::fabs(SlipX(p, k)) > 0.5 + kMargin || std::fabs(SlipY(p, k)) > 0.5 + kMargin;
    }

    // True when pixel X + Length - 1 still maps to (P.X + Length - 1, P.Y); its point goes to At.
    bool Straight(int x, const TPoint& p, int length, TPoint& at) const {
        at = PointAt(x + length - 1);
        return at.Y == p.Y && at.X == p.X + length - 1;
    }

    // The longest run (1..MaxLength) from X whose source points are (P.X + k, P.Y). The end is first
    // estimated from the slopes and then checked; a wrong estimate falls back to a bisection. Next gets
    // the point of X + length when it was computed on the way.
    int RunLength(int x, const TPoint& p, int maxLength, TPoint& next) const {
        next.Known = false;
        if (maxLength <= 1) return 1;
        double steps = maxLength;
        if (map_.Sin > 0) steps = std::min(steps, (p.FracY + 0.5) * ySteps_);
        if (map_.Sin < 0) steps = std::min(steps, (0.5 - p.FracY) * ySteps_);
        if (map_.Cos < 1) steps = std::min(steps, (p.FracX + 0.5) * xSteps_);
        const int guess = std::clamp(static_cast<int>(steps) + 1, 1, maxLength);
        if (ClearlyInRun(p, guess - 1) && (guess == maxLength || ClearlyOutOfRun(p, guess))) return guess;

        TPoint at;
        int good = 1;             // known straight
        int bad = maxLength + 1;  // known not straight (or beyond the limit)
        if (guess == 1 || Straight(x, p, guess, at)) {
            if (guess == maxLength) return guess;
            if (!Straight(x, p, guess + 1, next)) return guess;
            good = guess + 1;
        } else {
            bad = guess;
        }
        while (bad - good > 1) {
            const int mid = good + (bad - good) / 2;
            (Straight(x, p, mid, at) ? good : bad) = mid;
        }
        next.Known = false;
        return good;
    }
};

// Appends bits to a 1-bit row from its left edge, 64 at a time. Finish writes the pending bits and
// zeroes the rest of the row, so every byte of the row is written.
class TBitRowWriter64 {
public:
    TBitRowWriter64(std::uint8_t* row, int rowBytes) : row_(row), end_(row + rowBytes) {}

    // Count (1..64) bits at the top of Bits; the bits below them must be 0.
    void Put(std::uint64_t bits, int count) {
        acc_ |= bits >> n_;
        n_ += count;
        if (n_ >= 64) {
            Store(acc_);
            n_ -= 64;
            acc_ = n_ == 0 ? 0 : bits << (count - n_);
        }
    }
    void Repeat(std::uint32_t bit, int count) {
        for (; count >= 64; count -= 64) Put(bit ? ~std::uint64_t{0} : 0, 64);
        if (count > 0) Put(bit ? ~(~std::uint64_t{0} >> count) : 0, count);
    }
    void Finish() {
        if (n_ > 0) Store(acc_);
        while (row_ < end_) Store(0);
        n_ = 0;
        acc_ = 0;
    }

private:
    std::uint8_t* row_;
    std::uint8_t* const end_;
    std::uint64_t acc_ = 0;
    int n_ = 0;

    void Store(std::uint64_t v) {
        if (end_ - row_ >= 8) {
            v = __builtin_bswap64(v);
            std::memcpy(row_, &v, 8);
            row_ += 8;
            return;
        }
        for (; row_ < end_; v <<= 8) *row_++ = static_cast<std::uint8_t>(v >> 56);
    }
};

// Count (1..57) pixels of a row from pixel X on, at the top of the word with zeros below.
inline std::uint64_t TopBits(const std::uint8_t* row, int rowBytes, int x, int count) {
    return (LoadBE64(row, rowBytes, x >> 3) << (x & 7)) & ~(~std::uint64_t{0} >> count);
}

// The free rotation by an angle whose cosine lies strictly between 0 and 1 (any turn of less than 90
// degrees either way, skew corrections above all). Along a Dest row the exact source point moves by
// (cos a, -sin a) per pixel, so the rounded source row changes by one at a time and the rounded source
// column advances by one per pixel except where it slips back by one. Between two such events a Dest
// row copies consecutive pixels of one source row. The events are found from the fractional source
// position carried in doubles; only where that lies within kMargin of a rounding edge is the mapping
// itself evaluated, so every Dest pixel is exactly the pixel the mapping names.
class TBWSmallAngleTurn : private TBWTurnFrame {
public:
    TBWSmallAngleTurn(const TDibGraphic& source, TDibGraphic& dest, const TBWAngleMapping& map, int destWidth,
                      std::uint32_t background)
        : TBWTurnFrame(source, dest, map, destWidth, background),
          destRowBytes_(dest.BytesPerScanLine()),
          sourceBits_(source.Bits()),
          ySign_(map.Sin > 0 ? -1 : 1),
          yPerPixel_(1.0 / std::fabs(map.Sin)),
          yMargin_(kMargin * yPerPixel_),
          xPerPixel_(1.0 / (1.0 - map.Cos)),
          xMargin_(kMargin * xPerPixel_) {}

    // Angles whose events this class can find: sin a not 0 and 1 - cos a well above the rounding
    // noise of the mapping, so that one step moves the source column by less than one.
    static bool Suits(const TBWAngleMapping& map) { return map.Sin != 0 && map.Cos > 0 && 1.0 - map.Cos > 1e-12; }

    void Row(int y, int dy) {
        row_ = map_.Row(dy);
        TBitRowWriter64 out(dest_.ScanLine(y), destRowBytes_);
        const long double ex = map_.ExactX(row_, -ncx_);
        const long double ey = map_.ExactY(row_, -ncx_);
        // The rounded source row ry and slip q (the rounded source column less dx) at Dest column x.
        int ry = RoundExtended(ey);
        int q = RoundExtended(ex) + ncx_;
        // The real columns at which the exact source row and slip reach their next rounding edges,
        // carried from event to event: each edge lies one unit, PerPixel columns, after the last.
        double yEdge = (ySign_ < 0 ? static_cast<double>(ey) - (ry - 0.5) : (ry + 0.5) - static_cast<double>(ey)) *
                       yPerPixel_;
        double xEdge = (static_cast<double>(ex) + ncx_ - (q - 0.5)) * xPerPixel_;
        const auto sameRow = [&](int col) { return RoundExtended(map_.ExactY(row_, col - ncx_)) == ry; };
        const auto sameSlip = [&](int col) {
            const int dx = col - ncx_;
            return RoundExtended(map_.ExactX(row_, dx)) - dx == q;
        };
        int x = 0;
        int nextY = EventAfter(x, yEdge, yMargin_, sameRow);
        int nextX = EventAfter(x, xEdge, xMargin_, sameSlip);
        for (;;) {
            const int e = std::min(nextY, nextX);
            Emit(out, ry + map_.HalfH, x - ncx_ + q + map_.HalfW, e - x);
            x = e;
            if (x >= nw_) break;
            if (e == nextY) {
                ry += ySign_;
                yEdge += yPerPixel_;
                nextY = EventAfter(x, yEdge, yMargin_, sameRow);
            }
            if (e == nextX) {
                --q;
                xEdge += xPerPixel_;
                nextX = EventAfter(x, xEdge, xMargin_, sameSlip);
            }
        }
        out.Finish();
    }

private:
    // How far (in value units) the carried approximation may be from the exact mapping before a
    // rounding decision is left to the mapping itself; the approximation is good to about 1e-12.
    static constexpr double kMargin = 1e-6;

    const int destRowBytes_;
    const std::uint8_t* const sourceBits_;
    const int ySign_;          // the change of the source row at each row event
    const double yPerPixel_;   // columns per unit change of the exact source row: 1 / |sin a|
    const double yMargin_;     // kMargin in columns of the row events
    const double xPerPixel_;   // columns per unit slip of the exact source column: 1 / (1 - cos a)
    const double xMargin_;

    // The first column after X whose rounded value differs from the one at X, or nw_ when the row has
    // none. Edge is the real column at which the approximate value crosses its rounding edge; only the
    // columns within Margin of it are decided by InRun, the exact mapping, which holds at X.
    template <class TInRun>
    int EventAfter(int x, double edge, double margin, const TInRun& inRun) const {
        const double surelyIn = edge - margin;
        if (surelyIn >= nw_ - 1) return nw_;
        int in = surelyIn > x ? static_cast<int>(surelyIn) : x;
        const double surelyOut = edge + margin;
        int out = surelyOut >= nw_ ? nw_ : static_cast<int>(surelyOut) + 1;
        while (out - in > 1) {
            const int mid = in + (out - in) / 2;
            (inRun(mid) ? in : out) = mid;
        }
        return out;
    }

    // Count Dest pixels whose source points are (Sx, Sy), (Sx + 1, Sy), ...: the edge one past the last
    // column or row reads the last one, points further out take the background.
    void Emit(TBitRowWriter64& out, int sy, int sx, int count) const {
        if (static_cast<unsigned>(sy) < static_cast<unsigned>(h_) && sx >= 0 && count <= 56 && sx + count <= w_) {
            out.Put(TopBits(sourceBits_ + static_cast<std::size_t>(sy) * rowBytes_, rowBytes_, sx, count), count);
            return;
        }
        if (sy < 0 || sy > h_) {
            out.Repeat(background_, count);
            return;
        }
        const std::uint8_t* src = source_.ScanLine(std::min(sy, h_ - 1));
        if (sx < 0) {
            const int before = std::min(count, -sx);
            out.Repeat(background_, before);
            sx += before;
            count -= before;
        }
        const int inside = std::max(0, std::min(count, w_ - sx));
        for (int done = 0; done < inside; done += 56) {
            const int n = std::min(56, inside - done);
            out.Put(TopBits(src, rowBytes_, sx + done, n), n);
        }
        sx += inside;
        count -= inside;
        if (count > 0 && sx == w_) {
            out.Put(static_cast<std::uint64_t>(ReadBit(src, w_ - 1)) << 63, 1);
            --count;
        }
        if (count > 0) out.Repeat(background_, count);
    }
};

void TurnAngle(const TDibGraphic& source, TDibGraphic& dest, bool enlarge, std::uint32_t background, double angle) {
    const long double a = static_cast<long double>(angle) * std::numbers::pi_v<long double> / 180.0L;
    TBWAngleMapping map;
    map.Sin = static_cast<double>(std::sin(a));
    map.Cos = static_cast<double>(std::cos(a));
    const int w = source.Width();
    const int h = source.Height();
    map.HalfW = w / 2;
    map.HalfH = h / 2;
    int nw = w;
    int nh = h;
    if (enlarge) {
        const int corners[4][2] = {{0, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 1, 0}};
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            int rx, ry;
            RotatePoint(corners[i][0], corners[i][1], 0, map.Sin, map.Cos, 0, w / 2, h / 2, rx, ry);
            if (i == 0) {
                minX = maxX = rx;
                minY = maxY = ry;
            }
            minX = std::min(minX, rx);
            maxX = std::max(maxX, rx);
            minY = std::min(minY, ry);
            maxY = std::max(maxY, ry);
        }
        nw = maxX - minX + 1;
        nh = maxY - minY + 1;
    }
    const int ncy = nh / 2;
    if (TBWSmallAngleTurn::Suits(map)) {
        MakeDest(source, dest, nw, nh, true);
        TBWSmallAngleTurn turn(source, dest, map, nw, background);
        for (int y = 0; y < nh; ++y) turn.Row(y, y - ncy);
        return;
    }
    MakeDest(source, dest, nw, nh);
    TBWAngleTurn turn(source, dest, map, nw, background);
    for (int y = 0; y < nh; ++y) turn.Row(y, y - ncy);
}

}  // namespace

bool RotateBW90(const TDibGraphic& Source, TDibGraphic& Dest) {
    if (Source.ImageFormat() != pxBilevel) return false;
    CheckNotEmpty(Source);
    IntoDest(Source, Dest, Turn90);
    return true;
}

bool RotateBW180(const TDibGraphic& Source, TDibGraphic& Dest) {
    if (Source.ImageFormat() != pxBilevel) return false;
    CheckNotEmpty(Source);
    IntoDest(Source, Dest, Turn180);
    return true;
}

bool RotateBW270(const TDibGraphic& Source, TDibGraphic& Dest) {
    if (Source.ImageFormat() != pxBilevel) return false;
    CheckNotEmpty(Source);
    IntoDest(Source, Dest, Turn270);
    return true;
}

double RotateBWAngle(const TDibGraphic& Source, TDibGraphic& Dest, bool Enlarge, TRgbQuadColor Color,
                     double /*Limit*/, double Angle) {
    if (Source.ImageFormat() != pxBilevel) return 0.0;
    CheckNotEmpty(Source);
    if (!std::isfinite(Angle)) throw EVadodovaError("Invalid rotation angle");
    const std::uint32_t background = RedOf(Color) == 255 ? 1u : 0u;
    IntoDest(Source, Dest, [&](const TDibGraphic& s, TDibGraphic& d) { TurnAngle(s, d, Enlarge, background, Angle); });
    return Angle;
}

double RotateBWAngleWhite(const TDibGraphic& Source, TDibGraphic& Dest, bool Enlarge, double Limit, double Angle) {
    return RotateBWAngle(Source, Dest, Enlarge, MakeRgbQuad(255, 255, 255), Limit, Angle);
}

bool RotateBWAsTransform(const TDibGraphic& Source, TDibGraphic& Dest, bool KeepSize, double Angle) {
    if (Source.ImageFormat() != pxBilevel) return false;
    if (TRgbToPaletteConverter(&Source.LogPalette()).NearestIndex(MakeRgbQuad(255, 255, 255)) != 1) return false;
    if (!std::isfinite(Angle)) throw EVadodovaError("Invalid rotation angle");
    switch (TRotateTransform::QuarterTurnOf(Angle)) {
        case 0:
            if (&Dest != &Source) Dest.Assign(&Source);
            return true;
        case 90: return RotateBW90(Source, Dest);
        case 180: return RotateBW180(Source, Dest);
        case 270: return RotateBW270(Source, Dest);
        default: break;
    }
    // The two mappings round the same exact points, computed from sines and cosines that may differ in
    // their last bit, so they part only where a source point lies on a rounding edge. That happens for
    // whole rows and columns only where the sine or cosine is a simple fraction: among rational angles,
    // the multiples of 30 degrees (quarter turns aside); those stay with the generic rotation.
    const double fromThirty = std::fabs(std::remainder(Angle, 30.0));
    if (fromThirty < 1e-6) return false;
    RotateBWAngleWhite(Source, Dest, !KeepSize, 45.0, Angle);
    return true;
}

void RotatePoint(int X, int Y, int OffX, double Sin, double Cos, int OffY, int CX, int CY, int& RX, int& RY) {
    RX = static_cast<int>(std::nearbyint((X - CX) * Cos - (Y - CY) * Sin + CX + OffX));
    RY = static_cast<int>(std::nearbyint((X - CX) * Sin + (Y - CY) * Cos + CY + OffY));
}

int ColumnBlackCount(const TDibGraphic& Graphic, int X, int Y1, int Y2) {
    if (X < 0 || X >= Graphic.Width()) return 0;
    const int top = std::min(Y1, Y2);
    const int bottom = std::max(Y1, Y2);
    const int byte = X >> 3;
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (X & 7));
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        if ((Graphic.ScanLine(y)[byte] & mask) == 0) ++count;
    return count;
}

}  // namespace lumi

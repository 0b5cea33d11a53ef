/*
 * Finds the box of dark content on a page, then moves, centres, shifts, fits or zooms the page's
 * pixels relative to such a box. Dark pixels are counted per row and per column by counters chosen
 * by pixel format: bit counts for 1-bit rows, palette lookups for 4- and 8-bit, and a luminance
 * test for 24-bit. Search walks in from each side to the first row or column that reaches the
 * minimum count. The page operations first fill Backup from the page, then clear all or part of
 * the page with the canvas brush and copy or stretch Backup back onto it. Backup is both the undo
 * copy and the source of the redraw, so it must be filled before anything is cleared.
 */
#include "correction/ContentBox.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "correction/BilevelOps.h"
#include "image/Canvas.h"
#include "platform/BusyCursor.h"

namespace lumi {

namespace {

// Dark test of a true-colour pixel without dividing: Round(s / 1000) < Threshold, with
// s = 299 R + 587 G + 114 B and halves going to the even neighbour, is s < Limit.
class TRgbDarkTest {
public:
    // Clamping to 0..256 makes 0 mark nothing dark: the limit is -500. At 256 every pixel is dark,
    // because the largest sum, 255000, is below 255500.
    explicit TRgbDarkTest(int threshold) {
        const int t = std::clamp(threshold, 0, 256);
        // Round(s/1000) < t holds when s < 1000t - 500, and also at the tie s = 1000t - 500 when t
        // is odd, because the tie then rounds down to the even t - 1. Example t = 127: the limit
        // is 126501, and s = 126500 (126.5, rounded to 126) counts as dark. For t = 128 the limit
        // is 127500, so 127.5, rounded to 128, does not.
        limit_ = 1000 * t - 500 + (t & 1);
    }
    // Bytes are in blue, green, red order, so red is at index 2. The largest sum, 255000, fits an
    // int.
    bool operator()(const std::uint8_t* bgr) const { return 299 * bgr[2] + 587 * bgr[1] + 114 * bgr[0] < limit_; }

private:
    int limit_;
};

// 1 for each palette index whose colour is dark.
std::array<std::uint8_t, 256> DarkIndices(const TDibGraphic& g, int threshold) {
    // All 256 palette entries are tested whatever the image depth. The 4-bit counters read only
    // indices 0..15.
    std::array<std::uint8_t, 256> dark{};
    const TMaxLogPalette& pal = g.LogPalette();
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry& e = pal.palPalEntry[static_cast<std::size_t>(i)];
        dark[static_cast<std::size_t>(i)] = Luminance(e.peRed, e.peGreen, e.peBlue) < threshold ? 1 : 0;
    }
    return dark;
}

// The number of dark 4-bit pixels in each byte value.
std::array<std::uint8_t, 256> DarkPairs(const std::array<std::uint8_t, 256>& dark) {
    std::array<std::uint8_t, 256> pairs{};
    // The high nibble is the left pixel. Byte 0x3A counts dark[3] + dark[10], so one lookup counts
    // two pixels.
    for (int b = 0; b < 256; ++b) pairs[static_cast<std::size_t>(b)] = dark[b >> 4] + dark[b & 15];
    return pairs;
}

int CountRgbRow(const TDibGraphic& g, int row, const TRgbDarkTest& dark) {
    const std::uint8_t* p = g.ScanLine(row);
    int count = 0;
    // Steps 3 bytes per pixel across the row from ScanLine.
    for (int x = 0; x < g.Width(); ++x, p += 3) count += dark(p);
    return count;
}

int CountRgbColumn(const TDibGraphic& g, int column, const TRgbDarkTest& dark) {
    int count = 0;
    const std::size_t offset = 3 * static_cast<std::size_t>(column);
    // Reads one pixel per row, at byte offset 3 * column of each scan line.
    for (int y = 0; y < g.Height(); ++y) count += dark(g.ScanLine(y) + offset);
    return count;
}

int Count8BitRow(const TDibGraphic& g, int row, const std::array<std::uint8_t, 256>& dark) {
    const std::uint8_t* p = g.ScanLine(row);
    int count = 0;
    for (int x = 0; x < g.Width(); ++x) count += dark[p[x]];
    return count;
}

int Count8BitColumn(const TDibGraphic& g, int column, const std::array<std::uint8_t, 256>& dark) {
    int count = 0;
    for (int y = 0; y < g.Height(); ++y) count += dark[g.ScanLine(y)[column]];
    return count;
}

int Count4BitRow(const TDibGraphic& g, int row, const std::array<std::uint8_t, 256>& dark,
                 const std::array<std::uint8_t, 256>& pairs) {
    const std::uint8_t* p = g.ScanLine(row);
    const int w = g.Width();
    int count = 0;
    // Each of the Width div 2 whole bytes holds two pixels and is counted through the pairs table.
    for (int b = 0; b < w / 2; ++b) count += pairs[p[b]];
    // With an odd width, the last pixel is the high nibble of byte Width div 2. Its low nibble is
    // padding and is not counted. Example: width 5 uses pairs for bytes 0 and 1, then the high
    // nibble of byte 2.
    if (w & 1) count += dark[p[w / 2] >> 4];
    return count;
}

int Count4BitColumn(const TDibGraphic& g, int column, const std::array<std::uint8_t, 256>& dark) {
    int count = 0;
    // An even column is the high nibble (shift 4) and an odd column the low nibble.
    const int byte = column >> 1, shift = (column & 1) ? 0 : 4;
    for (int y = 0; y < g.Height(); ++y) count += dark[(g.ScanLine(y)[byte] >> shift) & 15];
    return count;
}

// The four edge searches, each stopping at the first qualifying row or column from its side.
struct TContentSearch {
    // Rows and Columns are set independently. Top/Bottom and Left/Right hold meaning only when
    // their flag is set.
    bool Rows = false;
    bool Columns = false;
    int Top = 0, Bottom = 0, Left = 0, Right = 0;
    bool Found() const { return Rows && Columns; }
};

template <typename RowCount, typename ColumnCount>
TContentSearch Search(const TDibGraphic& g, int minRowCount, int minColCount, RowCount rowCount,
                      ColumnCount columnCount) {
    TContentSearch s;
    const int w = g.Width(), h = g.Height();
    // Top is the first row from the top whose count reaches the minimum. With a minimum of 0 or
    // less, row 0 qualifies at once and Bottom becomes H - 1.
    for (int y = 0; y < h && !s.Rows; ++y)
        if (rowCount(y) >= minRowCount) s.Rows = true, s.Top = y;
    // The upward search stops no lower than Top, and Top itself qualifies, so Bottom >= Top
    // whenever Rows is set. Rows between are never counted.
    if (s.Rows)
        for (int y = h - 1; y >= s.Top; --y)
            if (rowCount(y) >= minRowCount) {
                s.Bottom = y;
                break;
            }
    for (int x = 0; x < w && !s.Columns; ++x)
        if (columnCount(x) >= minColCount) s.Columns = true, s.Left = x;
    if (s.Columns)
        for (int x = w - 1; x >= s.Left; --x)
            if (columnCount(x) >= minColCount) {
                s.Right = x;
                break;
            }
    return s;
}

// The black (0) pixels of every column of a 1-bit image, ColumnBlackCount over all rows for each
// column, counted in one pass over the rows: each 64-pixel group adds its black pixels to their columns.
std::vector<int> ColumnBlackCounts(const TDibGraphic& g) {
    const int w = g.Width();
    const int bytes = (w + 7) / 8;
    // Sized to whole 64-pixel groups, so the last group can add to all 64 of its slots even when
    // the row has fewer than 64 bytes left.
    std::vector<int> counts(static_cast<std::size_t>(bytes) * 8 + 64, 0);
    for (int y = 0; y < g.Height(); ++y) {
        const std::uint8_t* row = g.ScanLine(y);
        for (int b = 0; b < bytes; b += 8) {
            // In the partial last group, bytes past the row shift in as 0xFF (white), so they add
            // no black. The initial all-ones value is shifted out completely.
            std::uint64_t v = ~std::uint64_t{0};
            if (b + 8 <= bytes) {
                std::memcpy(&v, row + b, 8);
                // On a little-endian host the swap puts the row's first byte in the top bits, so
                // pixel b*8 + i sits at bit 63 - i.
                v = __builtin_bswap64(v);
            } else {
                for (int i = 0; i < 8; ++i) v = (v << 8) | (b + i < bytes ? row[b + i] : 0xFFu);
            }
            std::uint64_t black = ~v;
            int* column = &counts[static_cast<std::size_t>(b) * 8];
            // Each step clears the lowest set bit. Bit position p belongs to column 63 - p of the
            // group, so black = 1 << 63 adds to column b*8.
            for (; black != 0; black &= black - 1) ++column[63 - std::countr_zero(black)];
        }
    }
    // Padding bits in the row's last byte are read as stored and can be counted. Cutting the
    // vector to Width drops them.
    counts.resize(static_cast<std::size_t>(w));  // the padding bits past the last column are dropped
    return counts;
}

TContentSearch SearchBW(const TDibGraphic& g, int minRowCount, int minColCount) {
    const int w = g.Width();
    const std::vector<int> columns = ColumnBlackCounts(g);
    // Row counts are computed on demand, while column counts are computed once up front, so each
    // column query is a lookup.
    return Search(
        g, minRowCount, minColCount, [&](int y) { return RowBlackCount(w, g.ScanLine(y)); },
        [&](int x) { return columns[static_cast<std::size_t>(x)]; });
}

TContentSearch SearchRGB(const TDibGraphic& g, int minRowCount, int minColCount, int threshold) {
    const TRgbDarkTest dark(threshold);
    return Search(
        g, minRowCount, minColCount, [&](int y) { return CountRgbRow(g, y, dark); },
        [&](int x) { return CountRgbColumn(g, x, dark); });
}

TContentSearch Search8Bit(const TDibGraphic& g, int minRowCount, int minColCount, int threshold) {
    const auto dark = DarkIndices(g, threshold);
    return Search(
        g, minRowCount, minColCount, [&](int y) { return Count8BitRow(g, y, dark); },
        [&](int x) { return Count8BitColumn(g, x, dark); });
}

TContentSearch Search4Bit(const TDibGraphic& g, int minRowCount, int minColCount, int threshold) {
    const auto dark = DarkIndices(g, threshold);
    const auto pairs = DarkPairs(dark);
    return Search(
        g, minRowCount, minColCount, [&](int y) { return Count4BitRow(g, y, dark, pairs); },
        [&](int x) { return Count4BitColumn(g, x, dark); });
}

TContentSearch SearchByFormat(const TDibGraphic& g, int minRowCount, int minColCount, int threshold) {
    switch (g.ImageFormat()) {
        case pxBilevel: return SearchBW(g, minRowCount, minColCount);
        case pxGray16:
        case pxColor16: return Search4Bit(g, minRowCount, minColCount, threshold);
        case pxGray256:
        case pxColor256: return Search8Bit(g, minRowCount, minColCount, threshold);
        case pxRgb24: break;
    }
    // pxRgb24, and any value not listed in the switch, use the true-colour search.
    return SearchRGB(g, minRowCount, minColCount, threshold);
}

// Edges that were not found: 0 for Top and Left, and Default for Right and Bottom.
TRect BoxOf(const TContentSearch& s, int defaultRight, int defaultBottom) {
    // A found Right or Bottom is the last content pixel, inclusive. ContentRectBW passes 0 for the
    // defaults, while the other ContentRect functions pass the page size.
    return TRect{s.Columns ? s.Left : 0, s.Rows ? s.Top : 0, s.Columns ? s.Right : defaultRight,
                 s.Rows ? s.Bottom : defaultBottom};
}

// Offset of one axis: Near and Far are the first and last content pixel (inclusive).
int AlignOffset(TContentAlign align, int size, int nearEdge, int farEdge, int margin) {
    switch (align) {
        // Example: size 100 with content 10..29 gives (100 - 29 - 10) / 2 = 30, which moves the
        // content to 40..59 with 40 pixels free on each side. Division truncates toward zero.
        case caCenter: return (size - farEdge - nearEdge) / 2;
        case caNear: return margin - nearEdge;
        case caFar: return size - farEdge - margin;
        case caNone: break;
    }
    return 0;  // also for a value outside the four modes
}

// Fills the whole page with the canvas brush (white).
void ClearPage(TDibGraphic& g) { g.Canvas().FillRect({0, 0, g.Width(), g.Height()}); }

}  // namespace

int CountZeroBits(std::uint8_t Byte) { return 8 - std::popcount(Byte); }

// Counts the 0 bits among the first PixelCount bits of the row. Bits after them are ignored.
int RowBlackCount(int PixelCount, const std::uint8_t* Row) {
    if (PixelCount <= 0) return 0;
    const int whole = PixelCount / 8;
    int ones = 0;
    int b = 0;
    // Byte order does not matter for a popcount, so whole bytes go eight at a time through an
    // unaligned memcpy.
    for (; b + 8 <= whole; b += 8) {
        std::uint64_t word;
        std::memcpy(&word, Row + b, sizeof word);
        ones += std::popcount(word);
    }
    for (; b < whole; ++b) ones += std::popcount(Row[b]);
    int zeros = 8 * whole - ones;
    // OR-ing with 0xFF >> rest sets every bit after the first rest pixels, so padding never counts
    // as black. Example: 10 pixels gives whole 1 and rest 2, and Row[1] | 0x3F leaves only its top
    // two bits.
    if (const int rest = PixelCount % 8) zeros += CountZeroBits(static_cast<std::uint8_t>(Row[whole] | (0xFFu >> rest)));
    return zeros;
}

// Each of these single-row or single-column wrappers builds its dark test or palette table anew on
// every call.
int RowDarkCountRGB(const TDibGraphic& Graphic, int Row, int Threshold) {
    return CountRgbRow(Graphic, Row, TRgbDarkTest(Threshold));
}
int ColumnDarkCountRGB(const TDibGraphic& Graphic, int Column, int Threshold) {
    return CountRgbColumn(Graphic, Column, TRgbDarkTest(Threshold));
}
int RowDarkCount8Bit(const TDibGraphic& Graphic, int Row, int Threshold) {
    return Count8BitRow(Graphic, Row, DarkIndices(Graphic, Threshold));
}
int ColumnDarkCount8Bit(const TDibGraphic& Graphic, int Column, int Threshold) {
    return Count8BitColumn(Graphic, Column, DarkIndices(Graphic, Threshold));
}
int RowDarkCount4Bit(const TDibGraphic& Graphic, int Row, int Threshold) {
    const auto dark = DarkIndices(Graphic, Threshold);
    return Count4BitRow(Graphic, Row, dark, DarkPairs(dark));
}
int ColumnDarkCount4Bit(const TDibGraphic& Graphic, int Column, int Threshold) {
    return Count4BitColumn(Graphic, Column, DarkIndices(Graphic, Threshold));
}

// On a 1-bit page, an edge that is not found gives Right or Bottom 0, not the page size.
void ContentRectBW(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, TRect& Rect) {
    Rect = BoxOf(SearchBW(Graphic, MinRowCount, MinColCount), 0, 0);
}

void ContentRectRGB(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, int Threshold, TRect& Rect) {
    Rect = BoxOf(SearchRGB(Graphic, MinRowCount, MinColCount, Threshold), Graphic.Width(), Graphic.Height());
}

void ContentRect8Bit(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, int Threshold, TRect& Rect) {
    Rect = BoxOf(Search8Bit(Graphic, MinRowCount, MinColCount, Threshold), Graphic.Width(), Graphic.Height());
}

void ContentRect4Bit(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, int Threshold, TRect& Rect) {
    Rect = BoxOf(Search4Bit(Graphic, MinRowCount, MinColCount, Threshold), Graphic.Width(), Graphic.Height());
}

bool FitSourceRect(const TDibGraphic& Graphic, int MinRowCount, int MinColCount, int Threshold, TRect& Rect) {
    if (Graphic.IsEmpty()) return false;
    const TImageFormat f = Graphic.ImageFormat();
    // Formats other than 1-bit and 24-bit are not searched: the whole page is returned with true.
    if (f != pxBilevel && f != pxRgb24) {
        Rect = TRect{0, 0, Graphic.Width(), Graphic.Height()};
        return true;
    }
    const TContentSearch s = f == pxBilevel ? SearchBW(Graphic, MinRowCount, MinColCount)
                                            : SearchRGB(Graphic, MinRowCount, MinColCount, Threshold);
    if (!s.Found()) return false;
    // The inclusive edges become an exclusive right and bottom. Content in columns 5..9 gives Left
    // 5 and Right 10.
    Rect = TRect{s.Left, s.Top, s.Right + 1, s.Bottom + 1};
    return true;
}

void AlignContent(TDibGraphic& Graphic, TDibGraphic* Backup, TContentAlign HAlign, int HMargin,
                  TContentAlign VAlign, int VMargin, int MinRowCount, int MinColCount, int Threshold) {
    if (Graphic.IsEmpty() || Backup == nullptr) return;
    TBusyCursorScope busy;
    // The search runs on the page before Backup is overwritten.
    const TContentSearch s = SearchByFormat(Graphic, MinRowCount, MinColCount, Threshold);
    // Backup is filled even when nothing is found, so it then holds the unchanged page.
    Backup->Assign(&Graphic);
    if (!s.Found()) return;  // nothing to place: the page stays as it is
    const int w = Graphic.Width(), h = Graphic.Height();
    const int dx = AlignOffset(HAlign, w, s.Left, s.Right, HMargin);
    const int dy = AlignOffset(VAlign, h, s.Top, s.Bottom, VMargin);
    ClearPage(Graphic);
    // The whole page is copied at offset (dx, dy). Pixels shifted past an edge are lost, and the
    // area left uncovered keeps the cleared colour.
    Graphic.Canvas().BitBlt(dx, dy, w, h, *Backup, 0, 0);
}

void CenterRect(TDibGraphic& Graphic, TDibGraphic& Backup, const TRect& Rect) {
    if (Graphic.IsEmpty()) return;
    TBusyCursorScope busy;
    Backup.Assign(&Graphic);
    // An empty Rect leaves the page as it is, while Backup still receives a copy.
    if (Rect.IsEmpty()) return;
    // Places Rect's left edge at (W - Rect width) div 2. With W 100 and Rect 20..60, x is 30 and
    // the 40-pixel block lands at 30..70.
    const int x = (Graphic.Width() + Rect.Left - Rect.Right) / 2;
    const int y = (Graphic.Height() + Rect.Top - Rect.Bottom) / 2;
    ClearPage(Graphic);
    Graphic.Canvas().BitBlt(x, y, Rect.Width(), Rect.Height(), Backup, Rect.Left, Rect.Top);
}

void ShiftImage(TDibGraphic& Graphic, TDibGraphic* Backup, int Direction, int Pixels) {
    if (Graphic.IsEmpty() || Backup == nullptr || Pixels <= 0) return;
    int sx = 0, sy = 0, dx = 0, dy = 0;
    switch (Direction) {
        // Direction -2 reads from Pixels lower down, so content moves up. -1 moves it left, 1
        // moves it right and 2 moves it down.
        case -2: sy = Pixels; break;
        case -1: sx = Pixels; break;
        case 1: dx = Pixels; break;
        case 2: dy = Pixels; break;
        // For any other direction the function returns before Backup is touched.
        default: return;
    }
    TBusyCursorScope busy;
    Backup->Assign(&Graphic);
    ClearPage(Graphic);
    Graphic.Canvas().BitBlt(dx, dy, Graphic.Width(), Graphic.Height(), *Backup, sx, sy);
}

void FitToMargins(TDibGraphic& Graphic, TDibGraphic* Backup, const TRect& SourceRect, const TRect& TargetRect) {
    if (Graphic.IsEmpty() || Backup == nullptr) return;
    TBusyCursorScope busy;
    if (SourceRect.IsEmpty() || TargetRect.IsEmpty()) {  // nothing to fit, or no room: page unchanged
        Backup->Assign(&Graphic);
        return;
    }
    // A stretch writes every pixel of the target on the page, and so does a plain copy of a source
    // within the page: then only the page around the target needs clearing.
    const int w = Graphic.Width(), h = Graphic.Height();
    const TRect whole{0, 0, w, h};
    const bool sameSize = SourceRect.Width() == TargetRect.Width() && SourceRect.Height() == TargetRect.Height();
    // A same-size copy whose source reaches past the page does not cover the whole target, so the
    // whole page is cleared instead of the strips around the target.
    const bool clearFirst = sameSize && IntersectRect(SourceRect, whole) != SourceRect;
    // When every pixel byte is written below, the undo copy takes the page's pixels over and the page
    // gets fresh memory; otherwise the page keeps its pixels where nothing is drawn, and is copied.
    const bool rewritesAll =
        Graphic.BitCount() >= 8 && (clearFirst || (IntersectRect(SourceRect, whole) == SourceRect &&
                                                   IntersectRect(TargetRect, whole) == TargetRect));
    if (rewritesAll) {
        // The pixels-per-metre values are kept before TakeImage and set again after the new image
        // is made from the DPI values, so the page keeps its exact resolution fields.
        const int xPelsPerMeter = Graphic.XPelsPerMeter(), yPelsPerMeter = Graphic.YPelsPerMeter();
        // Moves the page's pixel memory into Backup. The page must then receive new pixels before
        // it is drawn.
        Backup->TakeImage(Graphic);
        try {
            Graphic.NewImageForOverwrite(w, h, Backup->ImageFormat(), &Backup->LogPalette(), Backup->XDpi(),
                                         Backup->YDpi());
        } catch (...) {
            // If allocation fails, the pixels move back, Backup becomes a copy again and the error
            // is rethrown, so the page is left as it was.
            Graphic.TakeImage(*Backup);  // the page as it was
            Backup->Assign(&Graphic);
            throw;
        }
        Graphic.SetXPelsPerMeter(xPelsPerMeter);
        Graphic.SetYPelsPerMeter(yPelsPerMeter);
    } else {
        Backup->Assign(&Graphic);
    }
    if (clearFirst) {
        ClearPage(Graphic);
    } else {
        TDibCanvas& page = Graphic.Canvas();
        // The four strips are top, bottom, left and right of the target. The target itself is
        // written by the stretch.
        page.FillRect({0, 0, w, TargetRect.Top});
        page.FillRect({0, TargetRect.Bottom, w, h});
        page.FillRect({0, TargetRect.Top, TargetRect.Left, TargetRect.Bottom});
        page.FillRect({TargetRect.Right, TargetRect.Top, w, TargetRect.Bottom});
    }
    TDibCanvas canvas(Graphic);  // the default stretch mode: black on white
    // Reads from Backup, which is why Backup must hold the old page before any clearing.
    canvas.StretchBlt(TargetRect, *Backup, SourceRect);
}

void ZoomImage(TDibGraphic& Graphic, TDibGraphic* Backup, int Percent, bool Enlarge) {
    if (Graphic.IsEmpty() || Backup == nullptr) return;
    TBusyCursorScope busy;
    Backup->Assign(&Graphic);
    // Only 1..99 percent changes the page. Other values leave it as it is after the backup.
    if (Percent <= 0 || Percent >= 100) return;
    const int w = Graphic.Width(), h = Graphic.Height();
    // Round(Size * Percent / 100), a half to the even neighbour, in integers.
    auto scaled = [Percent](int size) {
        const long long n = static_cast<long long>(size) * Percent;
        long long q = n / 100;
        const long long r = n % 100;
        // Example: width 101 at 50% gives n = 5050, q = 50 and r = 50. Since q is even, it stays
        // 50.
        if (r > 50 || (r == 50 && (q & 1))) ++q;
        return static_cast<int>(q);
    };
    const int dw = scaled(w), dh = scaled(h);
    // The centred rectangle is (100 - Percent)% of the page. Width 1000 at 80% gives dw = 800 and
    // x from 400 to 600, centred on 500.
    const TRect centre{dw / 2, dh / 2, dw / 2 + (w - dw), dh / 2 + (h - dh)};
    // Near 100 percent, W - dw can be 0, which makes the rectangle empty and leaves the page
    // unchanged.
    if (centre.IsEmpty()) return;
    TDibCanvas canvas(Graphic);  // the default stretch mode: black on white
    if (Enlarge) {
        // Enlarge stretches the centred part over the whole page. Otherwise the whole page is
        // shrunk into the centred part on a cleared page.
        canvas.StretchBlt({0, 0, w, h}, *Backup, centre);
    } else {
        ClearPage(Graphic);
        canvas.StretchBlt(centre, *Backup, {0, 0, w, h});
    }
}

}  // namespace lumi

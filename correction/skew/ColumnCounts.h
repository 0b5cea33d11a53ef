#pragma once
// The dark pixels of a 1-bit image counted in columns of 8 pixels, per row and per band of rows.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "image/DibGraphic.h"

namespace lumi::skew {

// The rows of some of a page's columns that begin a field (TColumnCounts::FieldStarts), as words of rows
// (Y0, and the rows Y0 + r for each bit r of Found), top to bottom: those that one reading of the fields
// found, kept for the next so that it reads those columns no more.
class TFieldWords {
public:
    struct TWord {
        int Y0;
        std::uint32_t Found;
    };

    // None kept yet of Columns columns.
    explicit TFieldWords(int columns) : spans_(static_cast<std::size_t>(columns), {kNone, kNone}) {}

    // Column C's words, Add'ed from Begin(C) until End(C).
    void Begin(int c) { spans_[static_cast<std::size_t>(c)].first = words_.size(); }
    void Add(int y0, std::uint32_t found) { words_.push_back({y0, found}); }
    void End(int c) { spans_[static_cast<std::size_t>(c)].second = words_.size(); }

    // Whether column C's words are kept, and they.
    bool Kept(int c) const {
        return static_cast<std::size_t>(c) < spans_.size() && spans_[static_cast<std::size_t>(c)].second != kNone;
    }
    std::span<const TWord> Of(int c) const {
        const auto [first, end] = spans_[static_cast<std::size_t>(c)];
        return {words_.data() + first, end - first};
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};
    std::vector<TWord> words_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;  // of each column's words; kNone where not kept
};

// The rows that TColumnCounts::WithoutFields made white: each run of rows From .. To - 1 of a column, with
// the counts it held (Counts[At .. At + To - From - 1], followed by kPad zeros), column by column, top to
// bottom.
struct TWhiteRows {
    static constexpr int kPad = 16;
    struct TRun {
        int Column, From, To;
        std::size_t At;
    };
    std::vector<TRun> Runs;
    std::vector<std::uint8_t> Counts;
};

// The dark pixels of a 1-bit image counted in columns of 8 pixels (one byte of a row), each column held
// as one count per row, top to bottom, so that a column is read as one run, and again as one count per
// band of kBand rows. Each column has kPad zero counts before its first count and after its last. Counts
// made from others (WithoutFields) share the columns they leave as they were, which stay as long as any
// counts read them.
class TColumnCounts {
public:
    static constexpr int kColumn = 8;
    static constexpr int kBand = 4;
    static constexpr int kPad = 64;

    // The dark pixels of G, dark being its 0 bits where DarkIsZero, else its 1 bits.
    TColumnCounts(const TDibGraphic& g, bool darkIsZero);

    // The page's ink, per row and per band: its dark pixels, or its light ones where three quarters of it
    // are dark (white text on black, whose letters leave most of it dark), so that its lines of text count
    // as lines and the white beyond its edges as no ink. A page half dark is a picture's, whose light
    // parts are no lines.
    static TColumnCounts Ink(const TDibGraphic& g);

    // The same counts with the solid fields left out: every row of a column within kFieldDepth rows that
    // make a Field, and Margin rows either side (those that the field's edge crosses), counted as white.
    // What is left is the page's text and its finer marks. Only the columns with a field are copied; the
    // others are shared with these counts. Counts moved from that share their columns with no others are
    // whitened in place instead.
    // Kept, where given, holds the words of some columns' field starts (as RunsBesideFields keeps them),
    // which are then not read again. The rows made white go into White, where given.
    TColumnCounts WithoutFields(int margin, const TFieldWords* kept = nullptr, TWhiteRows* white = nullptr) const&;
    TColumnCounts WithoutFields(int margin, const TFieldWords* kept = nullptr, TWhiteRows* white = nullptr) &&;

    // Whether Dark pixels over Rows counts of one column make a solid field: no more than one pixel in
    // eight white (a photograph's dark parts, a printed block).
    static bool Field(double dark, int rows) { return 8 * dark >= 7 * kColumn * rows; }

    // The least Depth of a Field that MayHoldField rules out by its bands alone, and the rows of a field
    // that FieldStarts finds.
    static constexpr int kFieldDepth = 12;

    // Whether column C may hold a Field kFieldDepth rows deep or deeper: such rows hold two adjacent whole
    // bands each at least 20 of their 32 pixels dark. False rules the field out; a column of text has few
    // such bands or none.
    bool MayHoldField(int c) const;

    // Whether column C has fewer pairs of adjacent bands that may hold a field's rows (see MayHoldField)
    // than pairs of white bands, counted roughly (by the runs of bands read at a time that hold any): its
    // fields' rows (FieldStarts) are then read faster than its white runs.
    bool FewerFieldsThanWhites(int c) const;

    // The rows Y of column C, top to bottom, whose kFieldDepth rows Y .. Y + kFieldDepth - 1 make a Field,
    // into Starts (emptied first). Only the rows around bands that may hold one are read.
    void FieldStarts(int c, std::vector<int>& starts) const;

    // The runs of kFieldDepth or more rows of column C without a dark pixel, as the first row of each and
    // the row after its last, top to bottom, into Runs (emptied first). Only the rows around pairs of
    // white bands are read.
    void WhiteRuns(int c, std::vector<std::pair<int, int>>& runs) const;

    // Of those runs, the ones that a field meets across one row: those whose first row is kFieldDepth + 1
    // rows after one of Fields (column C's FieldStarts), and those whose row after their last is one row
    // before one, top to bottom, into Runs (emptied first). Only the rows beside the fields are read.
    void WhiteRunsBeside(int c, const std::vector<int>& fields, std::vector<std::pair<int, int>>& runs) const;

    // The runs of white rows of column C beside which TFieldEdge looks for a field's edge, top to bottom,
    // into Runs (emptied first): none where it may hold no field (MayHoldField), the runs that its fields
    // meet across one row (WhiteRunsBeside of its FieldStarts) where it has FewerFieldsThanWhites, else
    // all its WhiteRuns. Its bands are read once for the three; Marked is a buffer. Where it reads the
    // column's FieldStarts (or finds it may hold none), their words are kept in Kept, if given.
    void RunsBesideFields(int c, std::vector<int>& marked, std::vector<std::pair<int, int>>& runs,
                          TFieldWords* kept = nullptr) const;

    // All the pixels counted.
    std::int64_t Total() const;

    // The pixels counted in column C.
    std::int64_t ColumnTotal(int c) const { return totals_[static_cast<std::size_t>(c)]; }

    // The first and the last count, per row or per band, that any column has pixels in; the first lies
    // after the last where no column has any.
    int FirstInk(bool banded) const { return banded ? firstInk_ / kBand : firstInk_; }
    int LastInk(bool banded) const { return banded ? lastInk_ / kBand : lastInk_; }

    int Width() const { return width_; }
    // The number of counts of each column: one per row, or one per band.
    int Counts(bool banded) const { return banded ? bands_ : height_; }
    // The number of columns; the last may be narrower.
    int Columns() const { return bytes_; }
    // Dark pixels of column C, per row or per band, top to bottom.
    const std::uint8_t* Column(bool banded, int c) const { return columns_[Slot(banded, c)]; }

private:
    // The rows WithoutFields makes white: of each column with a field (Columns, left to right), its runs
    // of rows From .. To - 1, Rows[Ends[i - 1] .. Ends[i] - 1] those of Columns[i], top to bottom.
    struct TWhitened {
        std::vector<int> Columns;
        std::vector<std::size_t> Ends;
        std::vector<std::pair<int, int>> Rows;
    };
    TWhitened FieldRowsOf(int margin, const TFieldWords* kept) const;

    // The rows Whitened will make white, with the counts they hold, into White.
    void KeepWhite(const TWhitened& whitened, TWhiteRows& white) const;

    // The rows Whitened made white in these counts' own columns, their bands, totals and first and last
    // ink recounted.
    void Whiten(const TWhitened& whitened);

    // Of eight band counts in a word (little-endian, band B in its lowest byte): the high bit of each
    // byte set where its band is at least 20 of its 32 pixels dark (a count plus 108 reaches 128 from 20
    // on, and no count carries into the next), or where it holds no dark pixel.
    static std::uint64_t DarkBands(std::uint64_t v) { return (v + 0x6C6C6C6C6C6C6C6Cu) & 0x8080808080808080u; }
    static std::uint64_t WhiteBands(std::uint64_t v) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
        return ~(((v & kLow7) + kLow7) | v | kLow7);
    }
    // Of such marks, those of the bands whose next band is marked too (the first seven bands).
    static std::uint64_t Pairs(std::uint64_t marks) { return marks & (marks >> 8); }

    // The loads of seven bands of column C that ForBandPairs reads that hold a pair of DarkBands, as their
    // first bands into Loads (emptied first), eight loads at a time: how many more of them there are than
    // of loads that hold a pair of WhiteBands.
    int MarkFieldLoads(int c, std::vector<int>& loads) const;

    // Each band B of column C, top to bottom, that Marks (DarkBands or WhiteBands) marks together with
    // band B + 1, to Visit(B). Eight bands at a time, each load a band on from the last one's end. The
    // padding after the last band is 0.
    template <class TMarks, class TVisit>
    void ForBandPairs(int c, TMarks marks, TVisit visit) const {
        static_assert(kColumn * kBand == 32 && kPad >= 8);
        const std::uint8_t* bands = Column(true, c);
        for (int b0 = 0; b0 < bands_; b0 += 7) {
            std::uint64_t v;
            std::memcpy(&v, bands + b0, 8);
            for (std::uint64_t pairs = Pairs(marks(v)); pairs != 0; pairs &= pairs - 1)
                visit(b0 + std::countr_zero(pairs) / 8);
        }
    }

    // Of the 32 rows Y0 .. Y0 + 31 of Column (its padding included), those whose kFieldDepth rows from
    // there on make a Field, as the bits of a word (row Y0 + r bit r).
    static std::uint32_t FieldRows(const std::uint8_t* column, int y0);

    // Column C's FieldStarts, as words of rows: Visit(Y0, Found) with the rows Y0 + r, r each bit of
    // Found, top to bottom. The rows around each band B0 .. B0 + 6 that may begin a pair of bands that
    // hold a field's rows (B, B + 1 whole, B the first band at or below the field's first row Y, so Y
    // in 4B - 3 .. 4B), read together: rows 4 B0 - 3 .. 4 B0 + 24, none above the first row nor
    // reaching past the last.
    template <class TVisit>
    void ForFieldStarts(int c, TVisit visit) const {
        static_assert(kColumn * kBand == 32 && kPad >= 8);
        const std::uint8_t* bands = Column(true, c);
        const std::uint8_t* column = Column(false, c);
        for (int b0 = 0; (b0 = PastFieldless(bands, b0)) < bands_; b0 += 7) {
            std::uint64_t v;
            std::memcpy(&v, bands + b0, 8);
            if (const std::uint64_t pairs = Pairs(DarkBands(v)); pairs != 0)
                if (const std::uint32_t found = FieldStartsAt(b0, pairs, column)) visit(kBand * b0 - (kBand - 1), found);
        }
    }

    // The first of the loads of seven Bands from B0 on (B0 a multiple of 7) that may hold a pair of
    // DarkBands: B0 passed by whole runs of loads that hold none, read sixteen or 32 bands at a time.
    // The padding after the last band is 0.
    int PastFieldless(const std::uint8_t* bands, int b0) const;

    // Of the rows 4 B0 - 3 .. 4 B0 + 24 of Column, those that begin a field, as the bits of a word: the
    // rows around each band B0 + i that begins a pair of Pairs (its byte i), as ForFieldStarts reads them.
    std::uint32_t FieldStartsAt(int b0, std::uint64_t pairs, const std::uint8_t* column) const {
        static_assert(kFieldDepth == 3 * kBand);
        const int y0 = kBand * b0 - (kBand - 1);
        std::uint32_t rows = 0;
        for (; pairs != 0; pairs &= pairs - 1) rows |= 0xFu << (std::countr_zero(pairs) / 8 * kBand);
        if (y0 < 0) rows &= ~0u << -y0;
        if (const int most = height_ - kFieldDepth - y0; most < 31) rows &= most < 0 ? 0u : (2u << most) - 1;
        return rows == 0 ? 0 : rows & FieldRows(column, y0);
    }

    // Of the 32 rows from From on, those with a dark pixel, as the bits of a word.
    static std::uint32_t DarkRows(const std::uint8_t* from);

    // Whether the eight rows from Rows on are white.
    static bool White8(const std::uint8_t* rows) {
        std::uint64_t v;
        std::memcpy(&v, rows, 8);
        return v == 0;
    }

    // The run of white rows below row From - 1 of Column (From white, From - 1 dark) and the one above
    // row To (To - 1 white, To dark) into Runs where kFieldDepth or more rows long.
    void RunBelow(const std::uint8_t* column, int from, std::vector<std::pair<int, int>>& runs) const;
    void RunAbove(const std::uint8_t* column, int to, std::vector<std::pair<int, int>>& runs) const;

    // The pixels of column C, summed from its bands.
    std::int64_t CountColumn(int c) const;

    // The counts of a column and its padding.
    std::size_t Pitch(bool banded) const { return static_cast<std::size_t>(Counts(banded) + 2 * kPad); }

    // Where column C's first count per row or per band is held in columns_.
    std::size_t Slot(bool banded, int c) const { return static_cast<std::size_t>(banded ? bytes_ + c : c); }

    // Column C of a store that these counts alone have written, to be written.
    std::uint8_t* Written(bool banded, int c) { return columns_[Slot(banded, c)]; }

    // A new store for Columns columns, per row and per band, their padding 0 and their counts not yet
    // written; its columns' first counts into Firsts, the columns per row before those per band.
    std::shared_ptr<std::uint8_t[]> NewStore(int columns, std::vector<std::uint8_t*>& firsts) const;

    // Rows Y0 .. Y0 + Rows - 1 counted in Tile (a row every Stride bytes) into the columns and their
    // bands, a count at a time.
    void WriteRows(const std::uint8_t* tile, std::size_t stride, int y0, int rows);

    // Rows Y0 .. Y0 + Rows - 1 counted in Tile into the columns and their bands, Rows a multiple of
    // kSquare: each block of kSquare columns is turned a square of kSquare rows at a time, so that every
    // column's counts of the tile are written together, whole lines of the cache at once.
    void WriteSquares(const std::uint8_t* tile, std::size_t stride, int y0, int rows);

    // WriteSquares for the columns from the first, two squares side by side at a time, as far as whole
    // pairs of squares reach: the first column not written.
    int WriteSquaresWide(const std::uint8_t* tile, std::size_t stride, int y0, int rows);

    // The dark pixels of each byte of Row into Bytes (words_ x 8 of them, 0 past the row); whether the row
    // has any.
    bool CountRow(const std::uint8_t* row, bool darkIsZero, std::uint8_t* bytes) const;

    int width_;
    int height_;
    int bands_;
    int bytes_;
    int words_;
    int firstInk_ = 0, lastInk_ = -1;
    std::uint64_t lastWord_ = 0;  // the bits of a row's last word that are its pixels (see CountRow)
    // The stores that hold the columns' counts, shared with the counts made from these or those these
    // were made from, and each column's first count per row (columns 0 .. bytes_ - 1), then per band.
    std::vector<std::shared_ptr<const std::uint8_t[]>> stores_;
    std::vector<std::uint8_t*> columns_;
    std::vector<std::int64_t> totals_;  // of each column
};

}  // namespace lumi::skew

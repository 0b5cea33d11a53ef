#include "correction/DeskewTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMI_SKEW_AVX2 1  // the sums of the slope search have an AVX2 form, taken where the processor has it
#endif

#include "correction/BilevelOps.h"

namespace lumi {

namespace {

constexpr std::array<std::uint8_t, 256> MakeBitCounts() {
    std::array<std::uint8_t, 256> counts{};
    for (int i = 0; i < 256; ++i)
        for (int v = i; v != 0; v >>= 1) counts[i] = static_cast<std::uint8_t>(counts[i] + (v & 1));
    return counts;
}

// The number of 1 bits of every byte value.
constexpr std::array<std::uint8_t, 256> kBitCounts = MakeBitCounts();

int RoundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

std::int64_t ProfileVariance(std::span<const int> values, int count) {
    if (count < 0) return 0;
    if (count == 0) throw EDivByZero();
    if (static_cast<std::size_t>(count) > values.size()) throw EVadodovaError("Profile shorter than its count");
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += values[i];
    const std::int64_t mean = sum / count;
    std::int64_t result = 0;
    for (int i = 0; i < count; ++i) {
        const std::int64_t d = values[i] - mean;
        result += d * d;
    }
    return result;
}

int TDeskewTransform::CountRunBits(const TDibGraphic& graphic, int X, int Row, int Count) const {
    const std::uint8_t* row = graphic.ScanLine(Row);
    const int e = X + Count - 1;
    const int first = X / 8;
    const int last = e / 8;
    // The pixels X mod 8 .. End mod 8 of one byte, pixel 0 in the most significant bit.
    const auto part = [](std::uint8_t byte, int from, int to) {
        const unsigned mask = (0xFFu >> from) & (0xFFu << (7 - to));
        return kBitCounts[byte & mask];
    };
    if (first == last) return part(row[first], X % 8, e % 8);
    int count = part(row[first], X % 8, 7);
    for (int i = first + 1; i < last; ++i) count += kBitCounts[row[i]];
    return count + part(row[last], 0, e % 8);
}

namespace {

// The dark pixels of a 1-bit image counted in columns of 8 pixels (one byte of a row), each column held
// as one count per row, top to bottom, so that a column is read as one run, and again as one count per
// band of kBand rows. Each column has kPad zero counts before its first count and after its last.
class TColumnCounts {
public:
    static constexpr int kColumn = 8;
    static constexpr int kBand = 4;
    static constexpr int kPad = 64;

    TColumnCounts(const TDibGraphic& g, bool darkIsZero)
        : width_(g.Width()), height_(g.Height()), bands_((g.Height() + kBand - 1) / kBand),
          bytes_((g.Width() + 7) / 8), words_((g.Width() + 63) / 64),
          rows_(static_cast<std::size_t>(bytes_) * Pitch(false)), banded_(static_cast<std::size_t>(bytes_) * Pitch(true)) {
        // Rows are counted a tile of kTile rows at a time, row by row, and the tile is then written
        // out column by column (see WriteSquares).
        static_assert(kTile % kSquare == 0 && kSquare % kBand == 0);
        const std::size_t stride = (static_cast<std::size_t>(words_) * 8 + kSquare - 1) / kSquare * kSquare;
        std::vector<std::uint8_t> tile(kTile * stride);
        for (int y0 = 0; y0 < height_; y0 += kTile) {
            const int rows = std::min(kTile, height_ - y0);
            for (int r = 0; r < rows; ++r)
                if (CountRow(g.ScanLine(y0 + r), darkIsZero, &tile[r * stride])) {
                    if (firstInk_ > lastInk_) firstInk_ = y0 + r;
                    lastInk_ = y0 + r;
                }
            const int squares = rows / kSquare * kSquare;
            WriteSquares(tile.data(), stride, y0, squares);
            if (squares < rows) WriteRows(tile.data() + squares * stride, stride, y0 + squares, rows - squares);
        }
        totals_.resize(static_cast<std::size_t>(bytes_));
        for (int c = 0; c < bytes_; ++c) totals_[static_cast<std::size_t>(c)] = CountColumn(c);
    }

    // The page's ink, per row and per band: its dark pixels, or its light ones where three quarters of it
    // are dark (white text on black, whose letters leave most of it dark), so that its lines of text count
    // as lines and the white beyond its edges as no ink. A page half dark is a picture's, whose light
    // parts are no lines.
    static TColumnCounts Ink(const TDibGraphic& g) {
        const TPaletteEntry& entry0 = g.LogPalette().palPalEntry[0];
        const bool darkIsZero = entry0.peRed == 0 && entry0.peGreen == 0 && entry0.peBlue == 0;
        TColumnCounts counts(g, darkIsZero);
        if (4 * counts.Total() > 3 * static_cast<std::int64_t>(g.Width()) * g.Height()) return TColumnCounts(g, !darkIsZero);
        return counts;
    }

    // The same counts with the solid fields left out: every row of a column within Depth rows that make a
    // Field, and Margin rows either side (those that the field's edge crosses), counted as white. What is
    // left is the page's text and its finer marks.
    TColumnCounts WithoutFields(int depth, int margin) const {
        TColumnCounts left = *this;
        std::vector<int> sums(static_cast<std::size_t>(height_) + 1);
        std::vector<int> opened(static_cast<std::size_t>(height_) + 1);  // fields that start at a row, less those that end
        for (int c = 0; c < bytes_; ++c) {
            std::uint8_t* column = left.Column(false, c);
            for (int y = 0; y < height_; ++y) sums[static_cast<std::size_t>(y) + 1] = sums[static_cast<std::size_t>(y)] + column[y];
            std::fill(opened.begin(), opened.end(), 0);
            bool any = false;
            for (int y = 0; y + depth <= height_; ++y)
                if (Field(sums[static_cast<std::size_t>(y + depth)] - sums[static_cast<std::size_t>(y)], depth)) {
                    ++opened[static_cast<std::size_t>(std::max(0, y - margin))];
                    --opened[static_cast<std::size_t>(std::min(height_, y + depth + margin))];
                    any = true;
                }
            if (!any) continue;
            for (int y = 0, open = 0; y < height_; ++y)
                if ((open += opened[static_cast<std::size_t>(y)]) > 0) column[y] = 0;
            std::uint8_t* bands = left.Column(true, c);
            for (int b = 0; b < bands_; ++b) {
                int band = 0;
                for (int y = b * kBand; y < std::min(height_, (b + 1) * kBand); ++y) band += column[y];
                bands[b] = static_cast<std::uint8_t>(band);
            }
            left.totals_[static_cast<std::size_t>(c)] = left.CountColumn(c);
        }
        left.firstInk_ = 0, left.lastInk_ = -1;
        for (int y = 0; y < height_; ++y)
            for (int c = 0; c < bytes_; ++c)
                if (left.Column(false, c)[y] != 0) {
                    if (left.firstInk_ > left.lastInk_) left.firstInk_ = y;
                    left.lastInk_ = y;
                    break;
                }
        return left;
    }

    // Whether Dark pixels over Rows counts of one column make a solid field: no more than one pixel in
    // eight white (a photograph's dark parts, a printed block).
    static bool Field(double dark, int rows) { return 8 * dark >= 7 * kColumn * rows; }

    // All the pixels counted.
    std::int64_t Total() const {
        std::int64_t total = 0;
        for (const std::int64_t t : totals_) total += t;
        return total;
    }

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
    const std::uint8_t* Column(bool banded, int c) const {
        return (banded ? banded_.data() : rows_.data()) + static_cast<std::size_t>(c) * Pitch(banded) + kPad;
    }
    std::uint8_t* Column(bool banded, int c) {
        return (banded ? banded_.data() : rows_.data()) + static_cast<std::size_t>(c) * Pitch(banded) + kPad;
    }

private:
    static constexpr int kTile = 64;
    static constexpr int kSquare = 16;

    int width_;
    int height_;
    int bands_;
    int bytes_;
    int words_;
    int firstInk_ = 0, lastInk_ = -1;

    // The pixels of column C, summed from its bands.
    std::int64_t CountColumn(int c) const {
        const std::uint8_t* column = Column(true, c);
        std::int64_t total = 0;
        int b = 0;
#if defined(__SSE2__)
        // Sixteen bands at a time, summed in two halves of eight against 0.
        const __m128i zero = _mm_setzero_si128();
        __m128i sums = zero;
        for (; b + 16 <= bands_; b += 16)
            sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column + b)), zero));
        std::int64_t halves[2];
        std::memcpy(halves, &sums, sizeof halves);
        total = halves[0] + halves[1];
#endif
        for (; b < bands_; ++b) total += column[b];
        return total;
    }

    // The counts of a column and its padding.
    std::size_t Pitch(bool banded) const { return static_cast<std::size_t>(Counts(banded) + 2 * kPad); }

    // Rows Y0 .. Y0 + Rows - 1 counted in Tile (a row every Stride bytes) into the columns and their
    // bands, a count at a time.
    void WriteRows(const std::uint8_t* tile, std::size_t stride, int y0, int rows) {
        for (int b = 0; b < bytes_; ++b) {
            std::uint8_t* column = Column(false, b) + y0;
            std::uint8_t* bands = Column(true, b) + y0 / kBand;
            for (int r = 0; r < rows; ++r) {
                column[r] = tile[r * stride + b];
                if (r % kBand == 0) bands[r / kBand] = 0;
                bands[r / kBand] = static_cast<std::uint8_t>(bands[r / kBand] + column[r]);
            }
        }
    }

    // Rows Y0 .. Y0 + Rows - 1 counted in Tile into the columns and their bands, Rows a multiple of
    // kSquare: each block of kSquare columns is turned a square of kSquare rows at a time, so that every
    // column's counts of the tile are written together, whole lines of the cache at once.
    void WriteSquares(const std::uint8_t* tile, std::size_t stride, int y0, int rows) {
#if defined(__SSE2__)
        static_assert(kSquare == 16 && kBand == 4);
        const __m128i lowBytes = _mm_set1_epi32(0xFF);
        for (int b0 = 0; b0 < bytes_; b0 += kSquare) {
            const int columns = std::min(kSquare, bytes_ - b0);
            for (int r0 = 0; r0 < rows; r0 += kSquare) {
                __m128i square[kSquare];
                for (int r = 0; r < kSquare; ++r)
                    square[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + (r0 + r) * stride + b0));
                Turn(square);
                for (int j = 0; j < columns; ++j) {
                    const int b = b0 + j;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(Column(false, b) + y0 + r0), square[j]);
                    // Each band's four counts summed into the first byte of its four.
                    const __m128i pairs = _mm_add_epi8(square[j], _mm_srli_epi16(square[j], 8));
                    __m128i quads = _mm_and_si128(_mm_add_epi8(pairs, _mm_srli_epi32(pairs, 16)), lowBytes);
                    quads = _mm_packs_epi32(quads, quads);
                    const int four = _mm_cvtsi128_si32(_mm_packus_epi16(quads, quads));
                    std::memcpy(Column(true, b) + (y0 + r0) / kBand, &four, kSquare / kBand);
                }
            }
        }
#else
        WriteRows(tile, stride, y0, rows);
#endif
    }

#if defined(__SSE2__)
    // Sixteen rows of sixteen counts turned into sixteen columns of sixteen rows: four rounds of
    // interleaving the bytes of rows i and i + 8.
    static void Turn(__m128i (&square)[kSquare]) {
        __m128i next[kSquare];
        const auto round = [](const __m128i (&from)[kSquare], __m128i (&to)[kSquare]) {
            for (int i = 0; i < kSquare / 2; ++i) {
                to[2 * i] = _mm_unpacklo_epi8(from[i], from[i + kSquare / 2]);
                to[2 * i + 1] = _mm_unpackhi_epi8(from[i], from[i + kSquare / 2]);
            }
        };
        round(square, next);
        round(next, square);
        round(square, next);
        round(next, square);
    }
#endif

    // The dark pixels of each byte of Row into Bytes (words_ x 8 of them, 0 past the row); whether the row
    // has any.
    bool CountRow(const std::uint8_t* row, bool darkIsZero, std::uint8_t* bytes) const {
        const std::uint64_t flip = darkIsZero ? ~std::uint64_t{0} : 0;
        std::uint64_t any = 0;
        const auto count = [&](std::uint64_t v, int i) {
            any |= v;
            // The 1 bits of each byte, in that byte, all eight at once.
            v -= (v >> 1) & 0x5555555555555555u;
            v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
            v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
            std::memcpy(bytes + 8 * i, &v, 8);
        };
        const int last = words_ - 1;
        int i = 0;
#if defined(__SSE2__)
        // Two words at a time, as the words are counted below.
        const __m128i flips = _mm_set1_epi8(static_cast<char>(darkIsZero ? 0xFF : 0));
        const __m128i ones = _mm_set1_epi8(0x55), twos = _mm_set1_epi8(0x33), fours = _mm_set1_epi8(0x0F);
        __m128i seen = _mm_setzero_si128();
        for (; i + 2 <= last; i += 2) {
            __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8 * i)), flips);
            seen = _mm_or_si128(seen, v);
            v = _mm_sub_epi8(v, _mm_and_si128(_mm_srli_epi16(v, 1), ones));
            v = _mm_add_epi8(_mm_and_si128(v, twos), _mm_and_si128(_mm_srli_epi16(v, 2), twos));
            v = _mm_and_si128(_mm_add_epi8(v, _mm_srli_epi16(v, 4)), fours);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 8 * i), v);
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(seen, _mm_setzero_si128())) != 0xFFFF) any = 1;
#endif
        for (; i < last; ++i) {
            std::uint64_t v;
            std::memcpy(&v, row + 8 * i, 8);
            count(v ^ flip, i);
        }
        // The last word: only the row's own pixels, not the bytes past it nor the padding bits of its
        // last byte.
        const int tail = bytes_ - 8 * last;
        std::uint8_t pixels[8] = {}, keep[8] = {};
        std::memcpy(pixels, row + 8 * last, static_cast<std::size_t>(tail));
        std::memset(keep, 0xFF, static_cast<std::size_t>(tail - 1));
        keep[tail - 1] = static_cast<std::uint8_t>(0xFF00u >> (width_ - 8 * (bytes_ - 1)));
        std::uint64_t v, mask;
        std::memcpy(&v, pixels, 8);
        std::memcpy(&mask, keep, 8);
        count((v ^ flip) & mask, last);
        return any != 0;
    }

    std::vector<std::uint8_t> rows_;
    std::vector<std::uint8_t> banded_;
    std::vector<std::int64_t> totals_;  // of each column
};

// The score of a slope: the page's dark pixels are counted along parallel lines of that slope, one line
// per row, and the score is the sum of the squared differences between the counts of adjacent lines.
// It peaks where the lines run along the text lines, whose baselines and tops are sharp edges in the
// profile; a column of text whose lines sit between those of its neighbour does not blur it, as long
// as each column's lines are straight. A slope is the drop in rows per column: positive for lines that
// fall to the right. The lines turn about the page's middle column, and every line that crosses the page
// at the slope is counted, the page white beyond its edges: every slope counts every pixel of the page
// once, so that no slope gains or loses the pixels near the top and bottom (a line cut by the edge of a
// region, a dark band along the edge of a page) that another slope leaves out. Where the image is a
// sample cut out of a page, its first and last rows go on beyond its edges instead (see EdgesGoingOn).
class TSlopeScore {
public:
    // Lines that drop up to MaxDrop rows either side of the middle column; the first and last rows go on
    // beyond the edges where EdgesCut.
    TSlopeScore(const TColumnCounts& counts, int maxDrop, bool edgesCut)
        : counts_(counts), maxDrop_(maxDrop), edgesCut_(edgesCut),
          profile_(Blocks(std::max(counts.Counts(false) + 2 * maxDrop,
                                   counts.Counts(true) + 2 * (maxDrop / TColumnCounts::kBand + 2)))),
          wide_(profile_.size() + kWideBlock), offsets_(static_cast<std::size_t>(counts.Columns())),
          edgeSteps_(profile_.size() + 1) {
        // A column's lines are offset by the drop at its middle (the middle of its own pixels for the
        // last), counted from the page's middle.
        const double centre = counts_.Width() / 2.0;
        const int size = TColumnCounts::kColumn;
        for (int c = 0; c < counts.Columns(); ++c) {
            offsets_[static_cast<std::size_t>(c)] = std::min(c * size + size / 2.0, (c * size + counts_.Width()) / 2.0) - centre;
            if (counts.ColumnTotal(c) > 0) inked_.push_back(c);
        }
        starts_.resize(inked_.size());
    }

    // The score of Slope with the page counted per row, or per band of rows (Banded: lines a band apart),
    // each column's lines offset by the drop at its middle.
    std::int64_t operator()(double slope, bool banded) {
        const int unit = banded ? TColumnCounts::kBand : 1;
        // The drop in counts: in a band a row to spare beyond MaxDrop's own.
        const int maxDrop = banded ? maxDrop_ / unit + 2 : maxDrop_;
        const int counts = counts_.Counts(banded), lines = counts + 2 * maxDrop;
        // Only the columns with ink are summed, and of each only the counts from the first that any
        // column has ink in to the last: the rest are 0 and leave the profile as it is.
        const int top = counts_.FirstInk(banded), inked = counts_.LastInk(banded) - top + 1;
        std::fill(profile_.begin() + dirty_.first, profile_.begin() + dirty_.second, 0);
        dirty_ = {0, 0};
        if (inked_.empty()) return 0;
        const int size = TColumnCounts::kColumn;
        // Dividing by a band's rows, a power of 2, is multiplying by its inverse.
        const double perUnit = 1.0 / unit;
        // Up to Group columns whose lines start near each other are summed in bytes (a count holds at most
        // Size x Unit pixels), a block of lines at a time, and their sums added to 16-bit sums, which take
        // up to Widened columns before they are added to the profile.
        const int group = std::min(kGroup, 255 / (size * unit));
        const int widened = 65535 / (size * unit) - group;
        std::array<const std::uint8_t*, kGroup> column{};
        std::array<int, kGroup> start{};
        int n = 0, first = 0, last = 0, summed = 0;
        // The lines that the columns summed so far reach: From .. To - 1.
        int from = lines, to = 0;
        const auto sum = [&] {
            // Count r of column i lies on line Start[i] + r; the lines First + Top .. Last + Top + Inked - 1
            // are summed, the columns' counts 0 before Top, after their last ink and in their padding.
            std::array<const std::uint8_t*, kGroup> at{};
            for (int i = 0; i < n; ++i) at[i] = column[i] + (first + top - start[i]);
            SumColumns(at.data(), n, last + inked - first, wide_.data() + first + top);
            from = std::min(from, first + top);
            to = std::max(to, last + top + inked);
            summed += n;
            n = 0;
            if (summed > widened) {
                Widen(from, to);
                summed = 0;
            }
        };
        // Each column's drop, worked out first in one run for all of them.
        for (std::size_t i = 0; i < inked_.size(); ++i)
            starts_[i] = maxDrop - RoundHalfAway(slope * offsets_[static_cast<std::size_t>(inked_[i])] * perUnit);
        for (std::size_t i = 0; i < inked_.size(); ++i) {
            const int c = inked_[i], at = starts_[i];
            if (n > 0 && std::max(last, at) - std::min(first, at) > kSpread) sum();
            first = n == 0 ? at : std::min(first, at);
            last = n == 0 ? at : std::max(last, at);
            column[n] = counts_.Column(banded, c);
            start[n] = at;
            if (++n == group) sum();
        }
        if (n > 0) sum();
        Widen(from, to);
        dirty_ = {from, to};
        // The first and the last line lie beyond the page at every slope (a row to spare): the differences
        // at both ends are those of the page's edges. Lines outside From .. To - 1 are 0.
        const std::int64_t steps = SquaredSteps(std::max(from, 1), std::min(to, lines - 1));
        return edgesCut_ ? steps + EdgesGoingOn(banded, counts) : steps;
    }

    // The dark bands of the lines last scored per row at Slope, among the lines that cross the whole
    // page at that slope: runs of lines that count more than a hundredth of the most any of them counts,
    // parted by lines that count no more. (A line that crosses only a corner of the page counts only a
    // few pixels, which may be none on a page with no white line.)
    int Bands(double slope) const {
        const int reach = static_cast<int>(std::ceil(std::fabs(slope) * counts_.Width() / 2.0));
        const int first = maxDrop_ + reach, end = maxDrop_ + counts_.Counts(false) - reach;
        if (first >= end) return 0;
        const auto at = [&](int k) { return profile_[static_cast<std::size_t>(k)]; };
        int most = 0;
        for (int k = first; k < end; ++k) most = std::max(most, at(k));
        // Only bands with white beside them count: no line of a halftone's field is white.
        int bands = 0;
        bool dark = false, opened = false;
        for (int k = first; k < end; ++k) {
            const bool now = 100 * at(k) > most;
            if (now && !dark) opened = k > first;
            if (!now && dark && !opened) ++bands;  // white after it only
            if (now && !dark && opened) ++bands;   // white before it
            dark = now;
        }
        return bands;
    }

private:
    // What the score of the lines just summed gains where the page's first and last rows go on beyond its
    // edges instead of meeting white there: a mark that the edge of a sample cuts (a photograph that a
    // page's middle third cuts through, its top row all ink) would otherwise step from white along that
    // edge, a step as long as the mark is wide at the level slope and spread over many lines at any other,
    // and outscore the page's lines. Each column's first count then steps from nothing where it starts no
    // more, and its last count steps to nothing where it ends no more. A last band cut short by the page's
    // height (fewer rows than a band) is counted as a whole band of its rows' ink, as the bands beyond it
    // are, so that its own shortfall is no level step either. 0 on a page whose first and last rows are
    // white.
    std::int64_t EdgesGoingOn(bool banded, int counts) {
        const bool top = counts_.FirstInk(banded) == 0, bottom = counts_.LastInk(banded) == counts - 1;
        if (!top && !bottom) return 0;
        touched_.clear();
        const auto add = [&](int line, int change) {
            if (change == 0) return;
            touched_.push_back(line);
            edgeSteps_[static_cast<std::size_t>(line)] += change;
        };
        // The rows of the last count, and a count of those rows raised to a whole count's.
        const int unit = banded ? TColumnCounts::kBand : 1;
        const int lastRows = counts_.Counts(false) - (counts - 1) * unit;
        const auto whole = [&](int count) { return (count * unit + lastRows / 2) / lastRows; };
        for (std::size_t i = 0; i < inked_.size(); ++i) {
            const std::uint8_t* column = counts_.Column(banded, inked_[i]);
            const int first = column[0], last = column[counts - 1];
            if (top) add(starts_[i], -(counts == 1 ? whole(first) : first));
            if (bottom) {
                add(starts_[i] + counts - 1, whole(last) - last);
                add(starts_[i] + counts, last);
            }
        }
        std::sort(touched_.begin(), touched_.end());
        touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
        std::int64_t gain = 0;
        for (const int k : touched_) {
            const auto line = static_cast<std::size_t>(k);
            const std::int64_t step = profile_[line] - profile_[line - 1], change = edgeSteps_[line];
            gain += (step + change) * (step + change) - step * step;
            edgeSteps_[line] = 0;
        }
        return gain;
    }

    static constexpr int kBlock = 16;
    static constexpr int kWideBlock = 32;  // of the AVX2 form
    static constexpr int kGroup = 8;
    // The most by which the first lines of the columns summed together may differ: the columns' padding
    // takes that and a block's overrun.
    static constexpr int kSpread = 16;
    static_assert(TColumnCounts::kPad >= kSpread + kWideBlock);
    using TByteBlock = std::uint8_t __attribute__((vector_size(kBlock)));

    static std::size_t Blocks(int lines) { return (static_cast<std::size_t>(lines) + kBlock - 1) / kBlock * kBlock; }

    // std::lround without its library call: halves away from 0.
    static int RoundHalfAway(double v) {
        const int whole = static_cast<int>(v);
        const double part = v - whole;
        return whole + static_cast<int>(part >= 0.5) - static_cast<int>(part <= -0.5);
    }

    static TByteBlock Load(const std::uint8_t* counts) {
        TByteBlock block;
        std::memcpy(&block, counts, kBlock);
        return block;
    }

    // Wide[j] += From[0][j] + .. + From[N - 1][j] for j = 0 .. Length - 1, and for up to a block past it;
    // N = sizeof...(I), the columns' pointers held apart.
    template <std::size_t... I>
    static void SumColumns(const std::uint8_t* const* from, int length, std::uint16_t* wide, std::index_sequence<I...>) {
        const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
        for (int j = 0; j < length; j += kBlock) AddBlock((Load(at[I] + j) + ...), wide + j);
    }

#if defined(LUMI_SKEW_AVX2)
    // SumColumns a block of kWideBlock lines at a time, for up to a wide block past Length.
    template <std::size_t... I>
    __attribute__((target("avx2"))) static void SumColumnsWide(const std::uint8_t* const* from, int length,
                                                               std::uint16_t* wide, std::index_sequence<I...>) {
        const std::array<const std::uint8_t*, sizeof...(I)> at{from[I]...};
        for (int j = 0; j < length; j += kWideBlock) {
            __m256i bytes = _mm256_setzero_si256();
            ((bytes = _mm256_add_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[I] + j)))), ...);
            __m256i* low = reinterpret_cast<__m256i*>(wide + j);
            __m256i* high = reinterpret_cast<__m256i*>(wide + j + kWideBlock / 2);
            _mm256_storeu_si256(low, _mm256_add_epi16(_mm256_loadu_si256(low), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes))));
            _mm256_storeu_si256(high,
                                _mm256_add_epi16(_mm256_loadu_si256(high), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1))));
        }
    }

    static bool HasAvx2() {
        static const bool has = __builtin_cpu_supports("avx2");
        return has;
    }
#endif

    // Sum(std::make_index_sequence<N>()) for N = 1 .. kGroup.
    template <typename TSum>
    static void ForGroupOf(int n, const TSum& sum) {
        static_assert(kGroup == 8);
        switch (n) {
            case 1: return sum(std::make_index_sequence<1>());
            case 2: return sum(std::make_index_sequence<2>());
            case 3: return sum(std::make_index_sequence<3>());
            case 4: return sum(std::make_index_sequence<4>());
            case 5: return sum(std::make_index_sequence<5>());
            case 6: return sum(std::make_index_sequence<6>());
            case 7: return sum(std::make_index_sequence<7>());
            default: return sum(std::make_index_sequence<8>());
        }
    }

    static void SumColumns(const std::uint8_t* const* from, int n, int length, std::uint16_t* wide) {
#if defined(LUMI_SKEW_AVX2)
        if (HasAvx2()) return ForGroupOf(n, [&](auto columns) { SumColumnsWide(from, length, wide, columns); });
#endif
        ForGroupOf(n, [&](auto columns) { SumColumns(from, length, wide, columns); });
    }

    // Wide[j] += Counts[j] for j = 0 .. kBlock - 1.
    static void AddBlock(TByteBlock counts, std::uint16_t* wide) {
#if defined(__SSE2__)
        static_assert(kBlock == 16);
        __m128i bytes;
        std::memcpy(&bytes, &counts, kBlock);
        const __m128i zero = _mm_setzero_si128();
        __m128i* low = reinterpret_cast<__m128i*>(wide);
        __m128i* high = reinterpret_cast<__m128i*>(wide + 8);
        _mm_storeu_si128(low, _mm_add_epi16(_mm_loadu_si128(low), _mm_unpacklo_epi8(bytes, zero)));
        _mm_storeu_si128(high, _mm_add_epi16(_mm_loadu_si128(high), _mm_unpackhi_epi8(bytes, zero)));
#else
        for (int j = 0; j < kBlock; ++j) wide[j] = static_cast<std::uint16_t>(wide[j] + counts[j]);
#endif
    }

    // The 16-bit sums of lines From .. To - 1 added to the profile, and made 0 (the sums beyond them are 0).
    void Widen(int from, int to) {
        int k = from;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; k + 8 <= to; k += 8) {
            __m128i* sums = reinterpret_cast<__m128i*>(wide_.data() + k);
            const __m128i words = _mm_loadu_si128(sums);
            _mm_storeu_si128(sums, zero);
            __m128i* low = reinterpret_cast<__m128i*>(profile_.data() + k);
            __m128i* high = reinterpret_cast<__m128i*>(profile_.data() + k + 4);
            _mm_storeu_si128(low, _mm_add_epi32(_mm_loadu_si128(low), _mm_unpacklo_epi16(words, zero)));
            _mm_storeu_si128(high, _mm_add_epi32(_mm_loadu_si128(high), _mm_unpackhi_epi16(words, zero)));
        }
#endif
        for (; k < to; ++k) {
            profile_[static_cast<std::size_t>(k)] += wide_[static_cast<std::size_t>(k)];
            wide_[static_cast<std::size_t>(k)] = 0;
        }
    }

    // The sum of (Profile[k] - Profile[k - 1])^2 for k = From .. To (From >= 1), in whole numbers.
    std::int64_t SquaredSteps(int from, int to) const {
        std::int64_t score = 0;
        int k = from;
#if defined(__SSE2__)
        // Four steps at a time, their sizes squared as unsigned 32-bit numbers into 64-bit sums.
        __m128i sums = _mm_setzero_si128();
        for (; k + 4 <= to + 1; k += 4) {
            const __m128i d = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(profile_.data() + k)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(profile_.data() + k - 1)));
            const __m128i sign = _mm_srai_epi32(d, 31);
            const __m128i size = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
            sums = _mm_add_epi64(sums, _mm_mul_epu32(size, size));
            const __m128i odd = _mm_srli_epi64(size, 32);
            sums = _mm_add_epi64(sums, _mm_mul_epu32(odd, odd));
        }
        std::int64_t halves[2];
        std::memcpy(halves, &sums, sizeof halves);
        score = halves[0] + halves[1];
#endif
        for (; k <= to; ++k) {
            const std::int64_t d = profile_[static_cast<std::size_t>(k)] - profile_[static_cast<std::size_t>(k - 1)];
            score += d * d;
        }
        return score;
    }

    const TColumnCounts& counts_;
    const int maxDrop_;
    const bool edgesCut_;
    std::vector<int> profile_;
    std::vector<std::uint16_t> wide_;  // the sums of the columns summed since they were last added to the profile
    std::vector<double> offsets_;      // of each column's middle from the page's middle, in pixels
    std::vector<int> inked_;           // the columns with ink
    std::vector<int> starts_;          // the line of each one's first count at the slope being scored
    std::pair<int, int> dirty_{0, 0};  // the lines of the profile that may not be 0
    std::vector<int> edgeSteps_;       // per line, the change EdgesGoingOn makes to its step; 0 between calls
    std::vector<int> touched_;         // the lines whose step EdgesGoingOn changes
};

// How exactly a page's lines pin their slope, judged by the lines themselves: the page's columns, from
// the first to the last that holds ink, are cut into strips side by side, each strip's ink is counted
// along lines of the slope, and each strip's count is laid against the rest of the page's: the rows by
// which its edges (the differences between adjacent lines) sit lower than the others' are found from the
// best match, within a row by a parabola. Where the slope is right those offsets scatter about 0 at every
// place across the page; where it is off they grow steadily from left to right. The straight line fitted
// through the offsets over the strips' places (weighted by each strip's edges) gives the correction to
// the slope and, from the scatter about it, the standard error of the corrected slope: small where long
// lines run the width of the page, large where a few short words or a picture's marks do not agree.
// The same fit on each line of text alone then sets the lines against each other: where they disagree
// beyond their own fits, the error is theirs (see LinesApart).
// The ink is the page's dark pixels, or its light ones on a page mostly dark (white text on black).
class TStripFit {
public:
    static constexpr int kMaxStrips = 16;
    static constexpr int kLeastStripPixels = 40;  // strips narrower than a few letters tell nothing
    static constexpr int kLeastStrips = 9;        // seven degrees of freedom left for the scatter
    static constexpr int kReach = 24;             // rows searched for a strip's offset either way

    struct TFit {
        double Slope = 0;  // the corrected slope, rows per column
        double Error = 0;  // the half-width of its 95 percent confidence interval, rows per column
        int Strips = 0;    // the strips whose offsets were fitted
    };

    // The two-sided 95 percent quantile of Student's t distribution with Freedom degrees of freedom: the
    // standard errors that a confidence interval spans, wider the fewer strips its scatter is judged on.
    static double StudentT95(int freedom) {
        static constexpr double kQuantiles[] = {12.71, 4.30, 3.18, 2.78, 2.57, 2.45, 2.36, 2.31,
                                                2.26,  2.23, 2.20, 2.18, 2.16, 2.14, 2.13};
        return freedom >= 1 && freedom <= static_cast<int>(std::size(kQuantiles)) ? kQuantiles[freedom - 1] : 2.12;
    }

    TStripFit(const TColumnCounts& counts, int maxDrop, bool edgesCut)
        : counts_(counts), maxDrop_(maxDrop), edgesCut_(edgesCut), lines_(counts.Counts(false) + 2 * maxDrop + 2) {
        const int columns = counts.Columns(), size = TColumnCounts::kColumn;
        ink_.resize(static_cast<std::size_t>(columns));
        offsets_.resize(static_cast<std::size_t>(columns));
        const double centre = counts.Width() / 2.0;
        for (int c = 0; c < columns; ++c) {
            ink_[static_cast<std::size_t>(c)] = counts.ColumnTotal(c);
            offsets_[static_cast<std::size_t>(c)] = std::min(c * size + size / 2.0, (c * size + counts.Width()) / 2.0) - centre;
        }
        while (first_ < columns && ink_[static_cast<std::size_t>(first_)] == 0) ++first_;
        last_ = columns - 1;
        while (last_ > first_ && ink_[static_cast<std::size_t>(last_)] == 0) --last_;
    }

    // The strips' fit at Slope, followed to the slope they agree on (a few rounds at most); empty where too
    // few strips hold ink or too many find no match.
    std::optional<TFit> operator()(double slope) {
        for (int round = 0;; ++round) {
            const std::optional<TStrips> strips = StripsAt(slope);
            if (!strips) return std::nullopt;
            const std::optional<TLines> whole = FitLines(*strips, 0, lines_);
            if (!whole) return std::nullopt;
            // Followed while it moves a row or more at the page's edges, for a few rounds at most.
            if (round < 3 && std::fabs(whole->Correction) * counts_.Width() / 2.0 >= 1.0) {
                slope += whole->Correction;
                continue;
            }
            const double variance = std::max(whole->Variance, LinesApart(*strips));
            return TFit{slope + whole->Correction, StudentT95(whole->Fitted - 2) * std::sqrt(variance), whole->Fitted};
        }
    }

private:
    // Line[r] += Counts[r] for r = 0 .. N - 1, in 16 bits.
    static void AddCounts(std::uint16_t* line, const std::uint8_t* counts, int n) {
        int r = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; r + 16 <= n; r += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + r));
            __m128i* low = reinterpret_cast<__m128i*>(line + r);
            __m128i* high = reinterpret_cast<__m128i*>(line + r + 8);
            _mm_storeu_si128(low, _mm_add_epi16(_mm_loadu_si128(low), _mm_unpacklo_epi8(bytes, zero)));
            _mm_storeu_si128(high, _mm_add_epi16(_mm_loadu_si128(high), _mm_unpackhi_epi8(bytes, zero)));
        }
#endif
        for (; r < n; ++r) line[r] = static_cast<std::uint16_t>(line[r] + counts[r]);
    }

    const TColumnCounts& counts_;
    const int maxDrop_;
    const bool edgesCut_;  // the first and last rows go on beyond the edges, as the score reads them
    const int lines_;
    std::vector<std::int64_t> ink_;
    std::vector<double> offsets_;
    int first_ = 0, last_ = -1;

    // The page's strips counted along the lines of one slope.
    struct TStrips {
        int Strips = 0;
        int Reach = 0;              // the rows either way that a strip's offset is sought within
        std::vector<int> Edges;     // of each strip, line by line: the differences between adjacent lines
        std::vector<int> Inks;      // of each strip, line by line
        std::vector<int> All;       // the strips' edges summed
        std::vector<int> AllInk;    // the strips' ink summed
        std::vector<double> Place;  // of each strip's ink, from the page's middle
    };

    // A straight line fitted through the strips' offsets (see FitLines).
    struct TLines {
        double Correction = 0;  // to the slope, rows per column
        double Variance = 0;    // of the correction, judged by the offsets' scatter about the line
        int Fitted = 0;         // the strips whose offsets were fitted
    };

    std::optional<TStrips> StripsAt(double slope) const {
        const int size = TColumnCounts::kColumn;
        const int top = counts_.FirstInk(false), inked = counts_.LastInk(false) - top + 1;
        const int span = last_ - first_ + 1;
        const int strips = std::min(kMaxStrips, span * size / kLeastStripPixels);
        if (strips < kLeastStrips || !(std::fabs(slope) * counts_.Width() / 2.0 < maxDrop_)) return std::nullopt;
        const auto L = static_cast<std::size_t>(lines_);
        // Each strip's ink along the lines, then its edges.
        std::vector<int> edges(static_cast<std::size_t>(strips) * L), all(L);
        std::vector<int> inks(static_cast<std::size_t>(strips) * L), allInk(L);
        std::vector<double> place(static_cast<std::size_t>(strips));
        {
            // Counted in 16 bits, which hold the counts of 8191 columns (8 pixels each) at least, and
            // added to the whole profile every so many columns.
            constexpr int kWideColumns = 0xFFFF / TColumnCounts::kColumn;
            std::vector<int> profile(L);
            std::vector<std::uint16_t> wide(L);
            const auto widen = [&] {
                for (std::size_t k = 0; k < L; ++k) profile[k] += wide[k];
                std::fill(wide.begin(), wide.end(), 0);
            };
            const int rows = counts_.Counts(false);
            const bool goesUp = edgesCut_ && top == 0, goesDown = edgesCut_ && counts_.LastInk(false) == rows - 1;
            std::vector<std::pair<int, int>> goingOn;  // lines and the change to their edges
            for (int s = 0; s < strips; ++s) {
                std::fill(profile.begin(), profile.end(), 0);
                goingOn.clear();
                const int from = first_ + span * s / strips, to = first_ + span * (s + 1) / strips;
                double inkPlace = 0, inkSum = 0;
                for (int c = from; c < to; ++c) {
                    if (ink_[static_cast<std::size_t>(c)] == 0) continue;
                    const double x = offsets_[static_cast<std::size_t>(c)];
                    const int drop = static_cast<int>(std::lround(slope * x));
                    const int start = maxDrop_ + 1 - drop;
                    // Only the rows from the first that any column has ink in to the last.
                    const std::uint8_t* column = counts_.Column(false, c);
                    AddCounts(wide.data() + start + top, column + top, inked);
                    if (goesUp && column[0] > 0) goingOn.emplace_back(start, -column[0]);
                    if (goesDown && column[rows - 1] > 0) goingOn.emplace_back(start + rows, column[rows - 1]);
                    if ((c - from + 1) % kWideColumns == 0) widen();
                    const auto ink = static_cast<double>(ink_[static_cast<std::size_t>(c)]);
                    inkPlace += ink * x;
                    inkSum += ink;
                }
                widen();
                place[static_cast<std::size_t>(s)] = inkSum > 0 ? inkPlace / inkSum : 0.0;
                int* edge = edges.data() + static_cast<std::size_t>(s) * L;
                int* ink = inks.data() + static_cast<std::size_t>(s) * L;
                int previous = 0;
                for (const auto& [line, change] : goingOn) edge[line] += change;
                for (std::size_t k = 0; k < L; ++k) {
                    const int line = profile[k];
                    ink[k] = line;
                    allInk[k] += line;
                    edge[k] += line - previous;
                    previous = line;
                    all[k] += edge[k];
                }
            }
        }
        // The offsets are sought within half the line pitch: the first rise of the ink's match with itself
        // shifted to a top above the mean, after it has fallen below (the white between the lines; no more
        // than kReach where the lines are further apart, or one line).
        int reach = kReach;
        {
            double mean = 0;
            for (int v : allInk) mean += v;
            mean /= static_cast<double>(L);
            std::vector<double> centred(L);
            for (std::size_t k = 0; k < L; ++k) centred[k] = allInk[k] - mean;
            // The shifts are summed kLags at a time, each in its own order of rows, top to bottom.
            constexpr int kLags = 10, kShifts = 2 * kReach + 2;
            static_assert(kShifts % kLags == 0);
            std::array<double, kShifts> self{};
            for (int d0 = 0; d0 < kShifts; d0 += kLags) {
                std::array<double, kLags> sums{};
                const std::size_t start = static_cast<std::size_t>(d0), joint = std::min(L, start + kLags - 1);
                for (std::size_t k = start; k < joint; ++k)
                    for (std::size_t j = 0; j <= k - start; ++j) sums[j] += centred[k] * centred[k - start - j];
                for (std::size_t k = joint; k < L; ++k) {
#pragma GCC unroll 10
                    for (std::size_t j = 0; j < kLags; ++j) sums[j] += centred[k] * centred[k - start - j];
                }
                for (int j = 0; j < kLags; ++j) self[static_cast<std::size_t>(d0 + j)] = sums[static_cast<std::size_t>(j)];
            }
            int d = 1;
            while (d <= 2 * kReach && self[static_cast<std::size_t>(d)] > 0) ++d;
            while (d <= 2 * kReach && self[static_cast<std::size_t>(d + 1)] < self[static_cast<std::size_t>(d)]) ++d;
            while (d <= 2 * kReach && self[static_cast<std::size_t>(d + 1)] >= self[static_cast<std::size_t>(d)]) ++d;
            if (d <= 2 * kReach && self[static_cast<std::size_t>(d)] > 0) reach = std::max(1, d / 2 - 1);
        }
        return TStrips{strips, reach, std::move(edges), std::move(inks), std::move(all), std::move(allInk), std::move(place)};
    }

    // Sum of A[k] x B[k] for k = 0 .. N - 1, the values and their products whole numbers held exactly,
    // so that the sum is the same in any order: two lanes at a time, in two sums.
    static double Dot(const double* a, const double* b, int n) {
        double sum = 0;
        int k = 0;
#if defined(__SSE2__)
        __m128d even = _mm_setzero_pd(), odd = _mm_setzero_pd();
        for (; k + 4 <= n; k += 4) {
            even = _mm_add_pd(even, _mm_mul_pd(_mm_loadu_pd(a + k), _mm_loadu_pd(b + k)));
            odd = _mm_add_pd(odd, _mm_mul_pd(_mm_loadu_pd(a + k + 2), _mm_loadu_pd(b + k + 2)));
        }
        double lanes[2];
        _mm_storeu_pd(lanes, _mm_add_pd(even, odd));
        sum = lanes[0] + lanes[1];
#endif
        for (; k < n; ++k) sum += a[k] * b[k];
        return sum;
    }

    // Sum of Own[k] x (Whole[k] - Other[k]) for k = 0 .. N - 1, in doubles, which hold the products and
    // their sums exactly (far below 2^53): the same in any order, four lines at a time.
    static double MatchRest(const int* own, const int* whole, const int* other, int n) {
        double sum = 0;
        int k = 0;
#if defined(__SSE2__)
        __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
        for (; k + 4 <= n; k += 4) {
            const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own + k));
            const __m128i rest = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(whole + k)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + k)));
            low = _mm_add_pd(low, _mm_mul_pd(_mm_cvtepi32_pd(o), _mm_cvtepi32_pd(rest)));
            high = _mm_add_pd(high, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(o, 8)), _mm_cvtepi32_pd(_mm_srli_si128(rest, 8))));
        }
        double lanes[2];
        _mm_storeu_pd(lanes, _mm_add_pd(low, high));
        sum = lanes[0] + lanes[1];
#endif
        for (; k < n; ++k) sum += static_cast<double>(own[k]) * static_cast<double>(whole[k] - other[k]);
        return sum;
    }

    // The strips' fit over lines Lo .. Hi - 1 of their counts at the slope that StripsAt began at: each
    // strip's offset against the rest, and the straight line through the offsets over the strips' places.
    std::optional<TLines> FitLines(const TStrips& counted, int lo, int hi) const {
        const int strips = counted.Strips, reach = counted.Reach;
        const std::vector<int>& edges = counted.Edges;
        const std::vector<int>& inks = counted.Inks;
        const std::vector<int>& all = counted.All;
        const std::vector<int>& allInk = counted.AllInk;
        const std::vector<double>& place = counted.Place;
        constexpr int kBand = TColumnCounts::kBand;
        const auto L = static_cast<std::size_t>(lines_);
        // Each strip's offset against the rest over those lines: the shift that best matches its edges with
        // theirs.
        std::vector<double> energy(static_cast<std::size_t>(strips)), shift(static_cast<std::size_t>(strips)),
            weight(static_cast<std::size_t>(strips));
        double totalEnergy = 0;
        for (int s = 0; s < strips; ++s) {
            // Summed whole: the squares and their sums are whole numbers far below 2^53, exact either way.
            const int* edge = edges.data() + static_cast<std::size_t>(s) * L;
            std::int64_t e = 0;
            for (int k = lo; k < hi; ++k) e += static_cast<std::int64_t>(edge[k]) * edge[k];
            energy[static_cast<std::size_t>(s)] = static_cast<double>(e);
            totalEnergy += static_cast<double>(e);
        }
        if (!(totalEnergy > 0)) return std::nullopt;
        // The ink in bands of kBand rows, of the bands that the lines reach into.
        const int bandLo = lo / kBand, bandHi = (hi + kBand - 1) / kBand;
        // Whole numbers, held in doubles (exactly: the products and their sums lie far below 2^53), band B
        // at B - BandLo.
        std::vector<double> allBands(static_cast<std::size_t>(bandHi - bandLo)), ownBands(allBands.size()), restBands(allBands.size());
        for (int k = bandLo * kBand, end = std::min(lines_, bandHi * kBand); k < end; ++k)
            allBands[static_cast<std::size_t>(k / kBand - bandLo)] += allInk[static_cast<std::size_t>(k)];
        int fitted = 0, lost = 0;
        double heldEnergy = 0;
        for (int s = 0; s < strips; ++s) {
            const auto i = static_cast<std::size_t>(s);
            weight[i] = 0;
            // A strip with under a fortieth of an even share of the edges holds a mark or two: left out.
            if (energy[i] * strips * 40 < totalEnergy) continue;
            // The strip's row offset against the rest: first by its ink as a whole (each line of text a
            // hump, whose match with the rest's has one top within half a line pitch), then by its edges,
            // which pin the offset within a fraction of a row from there. Edges alone match at many
            // offsets a few rows apart (a line's top, its baseline, its strokes), the nearest to where the
            // climb starts, which would keep any slope it starts from.
            const int* edge = edges.data() + i * L;
            const int* ink = inks.data() + i * L;
            const auto matchWith = [&](const int* own, const std::vector<int>& whole, int d) {
                const int from = std::max(lo, lo + d), to = std::min(hi, hi + d);
                return MatchRest(own + from, whole.data() + (from - d), own + (from - d), to - from);
            };
            const auto climbFrom = [&](int at, const auto& match) {
                double here = match(at);
                for (int step : {1, -1}) {
                    for (;;) {
                        if (std::abs(at + step) > kReach) break;
                        const double next = match(at + step);
                        if (!(next > here)) break;
                        at += step;
                        here = next;
                    }
                }
                return at;
            };
            // Each shift's match is worked out once.
            std::array<double, 2 * kReach + 3> matched;
            matched.fill(std::numeric_limits<double>::quiet_NaN());
            const auto match = [&](int d) {
                double& m = matched[static_cast<std::size_t>(d + kReach + 1)];
                if (std::isnan(m)) m = matchWith(edge, all, d);
                return m;
            };
            // The ink is matched in bands of kBand rows (a line's hump is many rows high), the edges then
            // climbed row by row from the best band.
            for (int b = bandLo; b < bandHi; ++b) {
                int sum = 0;
                const int end = std::min(lines_, (b + 1) * kBand);
                for (int k = b * kBand; k < end; ++k) sum += ink[k];
                ownBands[static_cast<std::size_t>(b - bandLo)] = sum;
            }
            for (std::size_t b = 0; b < restBands.size(); ++b) restBands[b] = allBands[b] - ownBands[b];
            const int bandReach = (reach + kBand - 1) / kBand;
            const auto matchBands = [&](int d) {
                const int from = std::max(bandLo, bandLo + d), to = std::min(bandHi, bandHi + d);
                return Dot(ownBands.data() + (from - bandLo), restBands.data() + (from - d - bandLo), to - from);
            };
            int at = 0;
            double best = matchBands(0);
            for (int d = -bandReach; d <= bandReach; ++d)
                if (const double m = matchBands(d); m > best) best = m, at = d;
            if (bandReach > 0 && std::abs(at) == bandReach) {  // the best match lies beyond the reach
                ++lost;
                continue;
            }
            at *= kBand;
            at = climbFrom(at, match);
            const double here = match(at);
            const double before = match(at - 1), after = match(at + 1);
            if (!(here > 0) || std::abs(at) >= kReach) {
                ++lost;
                continue;
            }
            const double bend = before - 2 * here + after;
            shift[i] = at + (bend < 0 ? std::clamp(0.5 * (before - after) / bend, -0.5, 0.5) : 0.0);
            weight[i] = energy[i];
            heldEnergy += energy[i];
            ++fitted;
        }
        if (fitted < kLeastStrips || lost * 4 > fitted) return std::nullopt;
        // Each strip's place from the rest's place, the rest weighted by its edges as the strip is.
        std::vector<double> apart(static_cast<std::size_t>(strips));
        double placeSum = 0;
        for (int s = 0; s < strips; ++s) placeSum += weight[static_cast<std::size_t>(s)] * place[static_cast<std::size_t>(s)];
        for (int s = 0; s < strips; ++s) {
            const auto i = static_cast<std::size_t>(s);
            if (weight[i] > 0) apart[i] = place[i] - (placeSum - weight[i] * place[i]) / (heldEnergy - weight[i]);
        }
        // Weighted least squares of Shift = A + B x Apart, the weights scaled to a mean of 1. One strip
        // whose offset lies far off the line of the others (a mark, a rule's end, a picture's edge beside
        // the text) is left out once: more than four of the others' scatter off their line.
        double a = 0, b = 0, sxx = 0, residuals = 0;
        const auto fitLine = [&] {
            double sw = 0, sx = 0, sy = 0;
            for (int s = 0; s < strips; ++s) {
                const auto i = static_cast<std::size_t>(s);
                const double w = weight[i] * fitted / heldEnergy;
                sw += w, sx += w * apart[i], sy += w * shift[i];
            }
            const double mx = sx / sw, my = sy / sw;
            double sxy = 0;
            sxx = 0;
            for (int s = 0; s < strips; ++s) {
                const auto i = static_cast<std::size_t>(s);
                const double w = weight[i] * fitted / heldEnergy;
                sxx += w * (apart[i] - mx) * (apart[i] - mx);
                sxy += w * (apart[i] - mx) * (shift[i] - my);
            }
            if (!(sxx > 0)) return false;
            b = sxy / sxx, a = my - b * mx;
            residuals = 0;
            for (int s = 0; s < strips; ++s) {
                const auto i = static_cast<std::size_t>(s);
                const double w = weight[i] * fitted / heldEnergy;
                const double r = shift[i] - a - b * apart[i];
                residuals += w * r * r;
            }
            return true;
        };
        if (!fitLine()) return std::nullopt;
        {
            int worst = -1;
            double worstShare = 0;
            for (int s = 0; s < strips; ++s) {
                const auto i = static_cast<std::size_t>(s);
                if (weight[i] <= 0) continue;
                const double w = weight[i] * fitted / heldEnergy;
                const double r = shift[i] - a - b * apart[i];
                if (w * r * r > worstShare) worstShare = w * r * r, worst = s;
            }
            const double others = (residuals - worstShare) / (fitted - 3);
            if (worst >= 0 && fitted - 1 >= kLeastStrips && worstShare > 16 * others) {
                const auto i = static_cast<std::size_t>(worst);
                heldEnergy -= weight[i];
                weight[i] = 0;
                --fitted;
                if (!fitLine()) return std::nullopt;
            }
        }
        // A row's rounding of each column's drop and of the offsets themselves: no fit is closer than that.
        const double scatter = std::max(residuals / (fitted - 2), 1.0 / 12 / fitted);
        return TLines{b, scatter / sxx, fitted};
    }

    // How exactly the page's lines of text, set against each other, pin the slope: each line of text (a
    // run of lines that count more than a tenth of the most any line counts, with the white around it
    // within Reach) fitted on its own, and the variance of their mean (weighted by their own variances),
    // widened by as much as they scatter about it beyond their own fits. A few short lines each lean by the
    // shapes of their own few letters (a line that ends on letters reaching lower than those it begins with
    // leans down): the strips across all of them see that lean as the slope, and only the lines set
    // against each other show it. 0 where fewer than two lines can be fitted on their own, and where they
    // scatter no more than their own fits allow (the strips across the page then judge the slope).
    double LinesApart(const TStrips& counted) const {
        const std::vector<int>& allInk = counted.AllInk;
        const int most = *std::max_element(allInk.begin(), allInk.end());
        const auto inked = [&](int k) { return 10 * allInk[static_cast<std::size_t>(k)] > most; };
        std::vector<TLines> own;
        for (int k = 0; k < lines_;) {
            while (k < lines_ && !inked(k)) ++k;
            const int start = k;
            while (k < lines_ && inked(k)) ++k;
            if (k > start)
                if (const auto fit = FitLines(counted, std::max(0, start - counted.Reach), std::min(lines_, k + counted.Reach)))
                    own.push_back(*fit);
        }
        if (own.size() < 2) return 0.0;
        double weights = 0, sum = 0;
        for (const TLines& line : own) weights += 1 / line.Variance, sum += line.Correction / line.Variance;
        const double mean = sum / weights;
        double scatter = 0;
        for (const TLines& line : own) scatter += (line.Correction - mean) * (line.Correction - mean) / line.Variance;
        const double ratio = scatter / static_cast<double>(own.size() - 1);
        return ratio > 1 ? ratio / weights : 0.0;
    }
};

// The straightest long edge of a solid field on a page: a photograph's frame, a printed block or bar, whose
// edge is a straight line along the page's rows (unless the field is set crooked), which a line of text
// beside it (a caption) pins less exactly than its own length would: the text's few letters lean by their
// shapes. Each column of 8 pixels is read top to bottom for edges between a field (rows nearly all dark for
// kDepth rows) and white (kDepth rows without a dark pixel), either way round; the edge's place within a
// row is the share of the rows around it that are dark. Edges of adjacent columns within a row and a half
// of each other (a slope of up to 10 degrees) are linked into runs, and a straight line is fitted through
// each run of kLeastColumns or more: its slope and, from the edge's scatter about it, the 95 percent
// interval of that slope; the best pinned is the answer. A field's curved or ragged outline (a
// landscape's hills, a photograph's thresholded shapes) bends away from any straight line within a few
// columns and makes no long run; text at reading sizes makes no field kDepth rows deep and kLeastColumns
// wide.
class TFieldEdge {
public:
    static constexpr int kDepth = 12;          // rows of field and of white either side of an edge
    static constexpr int kLeastColumns = 24;   // of a run: 192 pixels, two fifths of an inch at 300 dpi
    static constexpr double kLink = 1.5;       // rows between the edges of adjacent columns in one run
    static constexpr int kCrossing = 2;        // rows either side of a field that its edge may cross

    struct TLine {
        double Slope = 0;         // rows per column of pixels
        double Error = HUGE_VAL;  // the half-width of the slope's 95 percent interval, rows per column of pixels
        int Columns = 0;          // of 8 pixels that the edge runs through
    };

    // The best pinned of the field edges of Counts (read per row), if any run is long enough.
    static std::optional<TLine> Straightest(const TColumnCounts& counts) {
        const int size = TColumnCounts::kColumn, rows = counts.Counts(false);
        // Only whole columns: the last may hold fewer pixels than a field's row needs.
        const int columns = counts.Width() / size;
        struct TRun {
            bool Below = false;  // the field lies below the edge
            int LastColumn = 0;
            double LastRow = 0;
            std::vector<std::pair<double, double>> Points;  // x of the column's middle, row of the edge
        };
        std::vector<TRun> open, closed;
        std::vector<std::pair<bool, double>> edges;
        std::vector<TRun> next;
        for (int c = 0; c < columns; ++c) {
            edges.clear();
            const std::uint8_t* column = counts.Column(false, c);
            // Runs of white rows, and the field before and after each, in a column with a field.
            int y = HasField(counts, c) ? 0 : rows;
            while (y < rows) {
                if (column[y] != 0) {
                    ++y;
                    continue;
                }
                const int start = y;
                while (y < rows && column[y] == 0) ++y;
                if (y - start < kDepth) continue;
                // The field above the white: kDepth rows ending at the white, but for the one row the
                // edge may cross.
                if (start - 1 - kDepth >= 0 && Solid(column, start - 1 - kDepth, start - 1))
                    edges.emplace_back(false, start - 1 - kDepth + Dark(column, start - 1 - kDepth, start) / size);
                if (y + 1 + kDepth <= rows && Solid(column, y + 1, y + 1 + kDepth))
                    edges.emplace_back(true, y + 1 + kDepth - Dark(column, y, y + 1 + kDepth) / size);
            }
            const double x = c * size + size / 2.0;
            next.clear();
            for (const auto& edge : edges) {
                // Named copies: a lambda may not capture a structured binding before C++20.
                const bool below = edge.first;
                const double row = edge.second;
                auto linked = std::find_if(open.begin(), open.end(), [&](const TRun& run) {
                    return run.Below == below && run.LastColumn == c - 1 && std::fabs(run.LastRow - row) <= kLink;
                });
                TRun run;
                if (linked != open.end()) {
                    run = std::move(*linked);
                    open.erase(linked);
                } else {
                    run.Below = below;
                }
                run.LastColumn = c;
                run.LastRow = row;
                run.Points.emplace_back(x, row);
                next.push_back(std::move(run));
            }
            for (TRun& run : open)
                if (run.Points.size() >= kLeastColumns) closed.push_back(std::move(run));
            std::swap(open, next);
        }
        for (TRun& run : open)
            if (run.Points.size() >= kLeastColumns) closed.push_back(std::move(run));
        std::optional<TLine> best;
        for (const TRun& run : closed) {
            const TLine line = Fit(run.Points);
            if (!best || line.Error < best->Error) best = line;
        }
        return best;
    }

private:
    // Whether column C may hold a field: the rows of kDepth rows a field's seven eighths dark hold two
    // adjacent bands of rows each at least 20 of its 32 pixels dark, however the bands fall. Eight bands at
    // a time, each load a band on from the last one's end: a band's count (at most 32) plus 108 reaches 128
    // from 20 on, and no band carries into the next.
    static bool HasField(const TColumnCounts& counts, int c) {
        static_assert(TColumnCounts::kColumn * TColumnCounts::kBand == 32 && TColumnCounts::kPad >= 8);
        const std::uint8_t* bands = counts.Column(true, c);
        std::uint64_t pairs = 0;
        // The padding after the last band is 0.
        for (int b = 0; b < counts.Counts(true); b += 7) {
            std::uint64_t v;
            std::memcpy(&v, bands + b, 8);
            const std::uint64_t high = (v + 0x6C6C6C6C6C6C6C6Cu) & 0x8080808080808080u;
            pairs |= high & (high >> 8);
        }
        return pairs != 0;
    }

    // The dark pixels of rows From .. To - 1 of Column.
    static double Dark(const std::uint8_t* column, int from, int to) {
        int dark = 0;
        for (int y = from; y < to; ++y) dark += column[y];
        return dark;
    }

    // Whether rows From .. To - 1 of Column are a field.
    static bool Solid(const std::uint8_t* column, int from, int to) {
        return TColumnCounts::Field(Dark(column, from, to), to - from);
    }

    // The least-squares line through Points and its 95 percent interval, judged by their scatter about it
    // (no closer than the rounding of a row).
    static TLine Fit(const std::vector<std::pair<double, double>>& points) {
        const auto n = static_cast<double>(points.size());
        double mx = 0, my = 0;
        for (const auto& [x, y] : points) mx += x, my += y;
        mx /= n, my /= n;
        double sxx = 0, sxy = 0;
        for (const auto& [x, y] : points) sxx += (x - mx) * (x - mx), sxy += (x - mx) * (y - my);
        const double b = sxy / sxx;
        double residuals = 0;
        for (const auto& [x, y] : points) residuals += (y - my - b * (x - mx)) * (y - my - b * (x - mx));
        const double scatter = std::max(residuals / (n - 2), 1.0 / 12);
        const int freedom = static_cast<int>(points.size()) - 2;
        return TLine{b, TStripFit::StudentT95(freedom) * std::sqrt(scatter / sxx), static_cast<int>(points.size())};
    }
};

// The peak of the least-squares parabola through values at -N .. N, as an offset within -N .. N; 0
// when the values do not bend down. A wide fit is less swayed by the small steps of a flat peak.
double ParabolaPeak(std::span<const double> v) {
    const int n = static_cast<int>(v.size()) / 2;
    double squares = 0;
    for (int x = -n; x <= n; ++x) squares += x * x;
    const double meanSquare = squares / static_cast<double>(v.size());
    double bx = 0, cx = 0, cc = 0;
    for (int x = -n; x <= n; ++x) {
        const double value = v[static_cast<std::size_t>(x + n)];
        bx += x * value;
        cx += (x * x - meanSquare) * value;
        cc += (x * x - meanSquare) * (x * x - meanSquare);
    }
    const double b = bx / squares, c = cx / cc;
    return c < 0 ? std::clamp(-b / (2 * c), -static_cast<double>(n), static_cast<double>(n)) : 0.0;
}

// The peaks of Sweep that rise at least half as high over its lowest score as its best, highest first,
// as indices into Sweep; at most Count of them. A peak is a score no lower than its neighbours'; an
// end of the sweep is one when it is no lower than its one neighbour.
std::vector<int> HighPeaks(std::span<const std::int64_t> sweep, std::size_t count) {
    const int n = static_cast<int>(sweep.size());
    const auto at = [&](int k) { return sweep[static_cast<std::size_t>(k)]; };
    const std::int64_t lowest = *std::min_element(sweep.begin(), sweep.end());
    const std::int64_t highest = *std::max_element(sweep.begin(), sweep.end());
    std::vector<int> peaks;
    for (int k = 0; k < n; ++k)
        if ((k == 0 || at(k) >= at(k - 1)) && (k == n - 1 || at(k) >= at(k + 1)) &&
            2 * (at(k) - lowest) >= highest - lowest)
            peaks.push_back(k);
    std::stable_sort(peaks.begin(), peaks.end(), [&](int a, int b) { return at(a) > at(b); });
    if (peaks.size() > count) peaks.resize(count);
    return peaks;
}

// Whether the coarse sweep of a page Width pixels wide counts its columns in bands of rows, which costs a
// band's height of the rows' work. A band blurs a line by its height, and the whole bands by which a
// column's lines are offset by as much again, the same at every slope. A text line of a printed page is at
// least about a 130th of the page's width high (8 points across A4: 19 rows at 300 dpi); where that
// blur exceeds half of it (a page of fewer than about 1040 pixels: a small copy, a low resolution) the
// bands smear one line into the next, and such a page is swept on rows, which on so few pixels costs
// little. Columns of many pixels counted as one piece would blur their lines by their drop across the
// column instead, the more the steeper the slope, and so pull the peak of short lines toward 0.
bool BandedSweep(int width) {
    constexpr int kLineHeightsAcross = 130;
    return 2 * 2 * TColumnCounts::kBand * kLineHeightsAcross <= 2 * width;
}

// The slopes searched on a page Width pixels wide up to MaxAngle degrees, and the rows the search
// leaves at the page's top and bottom.
struct TSearchGrid {
    static constexpr int kEighths = 8;    // fine steps in a coarse one
    static constexpr int kFitReach = 3;  // the parabola takes the peak and three steps either side
    static constexpr int kBeyond = 3;    // coarse steps searched past the limit

    TSearchGrid(int width, double maxAngle) {
        const double a = maxAngle * std::numbers::pi / 180.0;
        // The search reaches MaxAngle and the steepest staircase of a search over whole shifts, one row
        // every W div (s + 1) columns for the largest shift s (a little beyond MaxAngle).
        const int maxShift = RoundToInt(std::sin(a) * width);
        const int divisor = std::max(1, RoundToInt(maxAngle * 10));
        const int shiftStep = std::max(1, maxShift / divisor);
        const int steepest = maxShift / shiftStep * shiftStep;
        const int segment = width / (steepest + 1);
        Limit = steepest > 0 && segment > 0 ? std::max(a, std::atan(1.0 / segment)) : a;
        // Coarse steps of MaxAngle / (MaxAngle x 10), 0.1 degree by default, reaching kBeyond steps past
        // the limit, so that a peak at the limit is seen to fall on both sides; fine steps of an eighth
        // of that, reaching a little further for the parabola's fit.
        Coarse = a / divisor;
        CoarseSteps = static_cast<int>(std::ceil(Limit / Coarse)) + kBeyond;
        Fine = Coarse / kEighths;
        Last = kEighths * CoarseSteps + kFitReach;
        // The drop of the steepest line searched from the middle column to either edge, and a row to
        // spare. NaN or not above 0 where the steepest slope is no slope (90 degrees or more).
        MaxDrop = std::ceil(std::tan(Last * Fine) * width / 2.0) + 1;
    }

    double Limit, Coarse, Fine, MaxDrop;
    int CoarseSteps, Last;
};

}  // namespace

namespace {

// A slope in rows per column as an angle in degrees, signed as DetectAngle answers (lines that fall to the
// right are straightened by a negative turn).
double ToAngle(double slope) { return -std::atan(slope) * 180.0 / std::numbers::pi; }

// What the slope search found: the estimate, and the slope of its peak in rows per column (also where the
// estimate's Angle is 0: a slope that drops less than a row across the page).
struct TSearched {
    TSkewEstimate Estimate;
    double Slope = 0.0;
};

// The search of TDeskewTransform::Estimate on the ink Counts, its peak judged by the strips.
TSearched SearchSlopes(const TColumnCounts& counts, double maxAngle, bool edgesCut) {
    const int w = counts.Width();
    const TSearchGrid grid(w, maxAngle);
    const double limit = grid.Limit, coarse = grid.Coarse, fine = grid.Fine;
    const int coarseSteps = grid.CoarseSteps, last = grid.Last;
    constexpr int kEighths = TSearchGrid::kEighths, kFitReach = TSearchGrid::kFitReach;

    // Nothing is searched where the steepest slope is no slope (a MaxAngle of 90 degrees or more).
    const double maxDrop = grid.MaxDrop;
    if (!(maxDrop >= 1 && maxDrop < w)) return {};
    TSlopeScore score(counts, static_cast<int>(maxDrop), edgesCut);

    // Coarse: the columns counted in bands of rows where the page is wide enough, else in rows (see
    // BandedSweep). The smaller slope wins a tie and, at one slope, the falling lines. The slope of
    // the sweep's lowest score is one where the contrast's level is taken.
    const bool banded = BandedSweep(w);
    const auto coarseSlope = [&](int k) { return std::tan(k * coarse); };
    std::vector<std::int64_t> sweep(static_cast<std::size_t>(2 * coarseSteps + 1));
    const auto swept = [&](int k) -> std::int64_t& { return sweep[static_cast<std::size_t>(k + coarseSteps)]; };
    int bestCoarse = 0, lowestCoarse = 0;
    swept(0) = score(0.0, banded);
    for (int k = 1; k <= coarseSteps; ++k)
        for (int sign : {1, -1}) {
            const int at = sign * k;
            swept(at) = score(coarseSlope(at), banded);
            if (swept(at) < swept(lowestCoarse)) lowestCoarse = at;
            if (swept(at) > swept(bestCoarse)) bestCoarse = at;
        }
    if (swept(bestCoarse) <= 0) return {};  // no dark pixel on any line

    // Fine: eighth steps on columns of 8 pixels around the coarse best, followed uphill while the score
    // still grows, then a parabola through the peak and its neighbours.
    std::vector<std::int64_t> values(static_cast<std::size_t>(2 * last + 1), -1);
    const auto value = [&](int index) {
        index = std::clamp(index, -last, last);
        std::int64_t& v = values[static_cast<std::size_t>(index + last)];
        if (v < 0) v = score(std::tan(index * fine), false);
        return v;
    };
    // The highest few peaks of the sweep are followed on the narrow columns: the best of their slope and
    // half a step either side, then climbed in coarse steps while the narrow score grows. On the wide
    // columns a page's lines blur by their drop across a column (4.5 rows at 4 degrees), more the steeper
    // the slope: where the lines are edged by many thin strokes (Hangul in a serif face) a peak beside the
    // true one can outscore it there, and the peak of a few short lines (a letter, a poem) lies up to a
    // degree short of the narrow one. Finer steps would stop at the small ups and downs that the rounding
    // of each column's drop gives the narrow score.
    const auto climb = [&](int& at, int step) {
        while (at - step >= -last && value(at - step) > value(at)) at -= step;
        while (at + step <= last && value(at + step) > value(at)) at += step;
    };
    constexpr std::size_t kCandidates = 4;
    std::vector<int> peaks;
    for (int c : HighPeaks(sweep, kCandidates)) {
        int at = kEighths * (c - coarseSteps);
        for (int i : {at - kEighths / 2, at + kEighths / 2})
            if (value(i) > value(at)) at = i;
        climb(at, kEighths);
        peaks.push_back(at);
    }
    int peak = kEighths * bestCoarse;
    for (int at : peaks)
        if (value(at) > value(peak)) peak = at;
    // Then the best fine step within a coarse step of the best, climbed in fine steps.
    const int near = peak;
    for (int d = 1 - kEighths; d < kEighths; ++d)
        if (const int i = near + d; i >= -last && i <= last && value(i) > value(peak)) peak = i;
    climb(peak, 1);
    // Only a peak inside the search, whose score falls on both sides, is an answer: where the score still
    // rises at the search's end (beyond the limit), the page's lines, if any, are not within its reach.
    const int inside = last - kFitReach;
    if (std::abs(peak) > inside) return {};

    std::array<double, 2 * kFitReach + 1> around{};
    for (int d = -kFitReach; d <= kFitReach; ++d)
        around[static_cast<std::size_t>(d + kFitReach)] = static_cast<double>(value(peak + d));
    const double offset = ParabolaPeak(around);
    if (std::fabs(peak + offset) * fine > limit + fine) return {};
    // The contrast is judged on the narrow columns, which follow a line of any slope within a row: on
    // the wide ones a line blurs by its drop across a column (3 rows at 3 degrees), and a script whose
    // lines are edged by many thin horizontal strokes (Hangul in a serif face) loses its peak in that
    // blur. The level is the least of the narrow scores at the sweep's lowest slope and at both ends of
    // the search: slopes far from any peak of a page of text.
    std::int64_t level = score(coarseSlope(lowestCoarse), false);
    for (int k : {-coarseSteps, coarseSteps})
        level = std::min(level, score(coarseSlope(k), false));
    const double contrast = level > 0 ? static_cast<double>(value(peak)) / static_cast<double>(level) : HUGE_VAL;
    // A rival is another of the followed peaks, at least three coarse steps from the peak and far enough
    // that its lines drop four rows more across the page (nearer, on a small page, it is the same text
    // lines a row or two off: the peak's own shoulder). Its narrow score over the level, as a share of
    // the peak's.
    constexpr int kRivalSteps = 3;
    constexpr double kRivalRows = 4.0;
    const int apart = kEighths * std::max(kRivalSteps, static_cast<int>(std::ceil(std::atan(kRivalRows / w) / coarse)));
    std::int64_t rivalScore = level;
    for (int at : peaks)
        if (std::abs(at - peak) >= apart) rivalScore = std::max(rivalScore, value(at));
    const double height = static_cast<double>(value(peak) - level);
    const double rival = height > 0 ? static_cast<double>(rivalScore - level) / height : 0.0;
    const double slope = std::tan((peak + offset) * fine);
    score(std::tan(peak * fine), false);
    const int bands = score.Bands(std::tan(peak * fine));
    TSkewEstimate result;
    result.Contrast = contrast;
    result.Bands = bands;
    result.Rival = rival;
    // How exactly the lines pin the slope: the strips' fit, begun at the peak's slope.
    TStripFit strips(counts, static_cast<int>(maxDrop), edgesCut);
    if (const auto fit = strips(slope)) {
        result.Fitted = ToAngle(fit->Slope);
        result.Spread = std::atan(fit->Error) * 180.0 / std::numbers::pi;
        result.Strips = fit->Strips;
    }
    // A slope that drops less than one row across the page samples the same rows as horizontal lines.
    // Lines that fall to the right are straightened by turning the page anticlockwise: a negative angle.
    if (std::fabs(slope) * (w - 1) >= 1.0) result.Angle = ToAngle(slope);
    return {result, slope};
}

}  // namespace

TSkewEstimate TDeskewTransform::Estimate(const TDibGraphic& graphic) const {
    const int w = graphic.Width();
    if (w <= 0 || graphic.Height() <= 0 || !(MaxAngle > 0)) return {};  // nothing to search
    // Nothing is searched where the steepest slope is no slope (a MaxAngle of 90 degrees or more).
    if (const double maxDrop = TSearchGrid(w, MaxAngle).MaxDrop; !(maxDrop >= 1 && maxDrop < w)) return {};
    const TColumnCounts counts = TColumnCounts::Ink(graphic);
    TSkewEstimate result = SearchSlopes(counts, MaxAngle, EdgesCut).Estimate;
    // The straightest field edge, and the text beside the field searched on its own.
    if (result.Contrast > 0)
        if (const auto edge = TFieldEdge::Straightest(counts)) {
            result.Edge = ToAngle(edge->Slope);
            result.EdgeSpread = std::atan(edge->Error) * 180.0 / std::numbers::pi;
            if (result.EdgeSpread <= kEdgeAgreement * Precision) {
                const TSearched beside = SearchSlopes(counts.WithoutFields(TFieldEdge::kDepth, TFieldEdge::kCrossing),
                                                      MaxAngle, EdgesCut);
                const TSkewEstimate& text = beside.Estimate;
                if (text.Contrast >= kMinContrast && text.Bands >= 1) {
                    result.BesideEdge = ToAngle(beside.Slope);
                    if (text.Angle != 0.0) result.BesidePinned = Pinned(text, text.Angle);
                }
            }
        }
    return result;
}

std::optional<double> TDeskewTransform::PeakNear(const TDibGraphic& graphic, double angle, double reach) const {
    const int w = graphic.Width();
    if (w <= 0 || graphic.Height() <= 0 || !(MaxAngle > 0) || !(reach > 0)) return std::nullopt;
    const TSearchGrid grid(w, MaxAngle);
    const double fine = grid.Fine, maxDrop = grid.MaxDrop;
    constexpr int kFitReach = TSearchGrid::kFitReach;
    if (!(maxDrop >= 1 && maxDrop < w)) return std::nullopt;
    const TColumnCounts counts = TColumnCounts::Ink(graphic);
    TSlopeScore score(counts, static_cast<int>(maxDrop), EdgesCut);
    // Fine steps of the search's slopes from Angle - Reach to Angle + Reach (within the search's own).
    const auto index = [&](double degrees) { return std::atan(std::tan(-degrees * std::numbers::pi / 180.0)) / fine; };
    const int inside = grid.Last - kFitReach;
    const int from = std::max(-inside, static_cast<int>(std::ceil(index(angle + reach))));
    const int to = std::min(inside, static_cast<int>(std::floor(index(angle - reach))));
    if (to - from < 2) return std::nullopt;
    std::vector<double> values(static_cast<std::size_t>(to - from + 1 + 2 * kFitReach));
    for (int i = from - kFitReach; i <= to + kFitReach; ++i)
        values[static_cast<std::size_t>(i - from + kFitReach)] = static_cast<double>(score(std::tan(i * fine), false));
    const auto at = [&](int i) { return values[static_cast<std::size_t>(i - from + kFitReach)]; };
    int peak = from;
    for (int i = from + 1; i <= to; ++i)
        if (at(i) > at(peak)) peak = i;
    // The highest at either end of the stretch: the score still rises beyond it.
    if (peak == from || peak == to) return std::nullopt;
    const double offset = ParabolaPeak(std::span<const double>(&values[static_cast<std::size_t>(peak - from)], 2 * kFitReach + 1));
    return -(peak + offset) * fine * 180.0 / std::numbers::pi;
}

std::optional<double> TDeskewTransform::Pinned(const TSkewEstimate& estimate, double angle) const {
    if (!(estimate.Contrast >= kMinContrast && estimate.Bands >= 1 && estimate.Strips > 0 &&
          estimate.Spread <= Precision))
        return std::nullopt;
    return std::fabs(estimate.Fitted - angle) <= estimate.Spread ? angle : estimate.Fitted;
}

std::optional<double> TDeskewTransform::LooselyPinned(const TSkewEstimate& estimate) const {
    if (!(estimate.Angle != 0.0 && estimate.Contrast >= kMinContrast && estimate.Bands >= 1 && estimate.Strips > 0 &&
          estimate.Spread <= kLooseSpread * Precision &&
          std::fabs(estimate.Angle - estimate.Fitted) <= kLooseAgreement * estimate.Spread))
        return std::nullopt;
    return estimate.Fitted;
}

std::optional<double> TDeskewTransform::EdgePinned(const TSkewEstimate& estimate, int width) const {
    if (!(EdgesCut && estimate.Contrast >= kMinContrast && estimate.EdgeSpread <= Precision && estimate.BesideEdge &&
          std::fabs(estimate.Edge - *estimate.BesideEdge) <= kEdgeAgreement * Precision))
        return std::nullopt;
    // An edge that drops less than a row across the page is level.
    if (std::fabs(std::tan(estimate.Edge * std::numbers::pi / 180.0)) * (width - 1) < 1.0) return std::nullopt;
    return estimate.Edge;
}

double TDeskewTransform::DetectAngle(const TDibGraphic& graphic) const {
    const TSkewEstimate estimate = Estimate(graphic);
    const auto answer = [&]() -> double {
        // A page whose score peaks level (at its frame, or a dark edge along it) is left as it is.
        if (estimate.Angle == 0.0) return 0.0;
        if (const std::optional<double> pinned = Pinned(estimate, estimate.Angle)) return *pinned;
        if (const std::optional<double> loosely = LooselyPinned(estimate)) return *loosely;
        if (const std::optional<double> edge = EdgePinned(estimate, graphic.Width())) return *edge;
        // Where the strips cannot judge the slope at all (too few of them hold ink or match the rest: a
        // page of few lines a few rows high), the score's own peak stands where it is clear and alone: a
        // contrast of kMinContrast, two bands of ink at least, contrast times bands of kMinBandContrast and
        // no rival of kMaxRival.
        const bool clear = estimate.Contrast >= kMinContrast && estimate.Rival < kMaxRival && estimate.Bands >= 2 &&
                           estimate.Contrast * estimate.Bands >= kMinBandContrast;
        return estimate.Strips == 0 && clear ? estimate.Angle : 0.0;
    }();
    // A page with a field whose straight edge pins its slope: the search and the strips follow that long
    // edge as readily as the text, and the text's own lines, searched without the field, decide where the
    // page's answer is none or disagrees with that text while the field's edge does too (a photograph set
    // crooked on its page).
    // An edge pinned less exactly (a short one, on a small copy) is crooked only where it lies further from
    // the text than its own interval too.
    if (estimate.BesideEdge) {
        const double agreement = kEdgeAgreement * Precision;
        const bool crooked = std::fabs(estimate.Edge - *estimate.BesideEdge) > agreement + estimate.EdgeSpread;
        if ((answer == 0.0 && estimate.EdgeSpread <= Precision) ||
            (crooked && std::fabs(answer - *estimate.BesideEdge) > agreement))
            return estimate.BesidePinned.value_or(0.0);
    }
    return answer;
}

void TDeskewTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
    if (source.ImageFormat() != pxBilevel) {
        dest.Assign(&source);
        return;
    }
    const double angle = DetectAngle(source);
    if (RotateBWAsTransform(source, dest, false, angle)) return;
    TRotateTransform rotate;
    rotate.Angle = angle;
    rotate.BackgroundColor = MakeRgbQuad(255, 255, 255);
    rotate.ApplyOnDest(source, dest);
}

}  // namespace lumi

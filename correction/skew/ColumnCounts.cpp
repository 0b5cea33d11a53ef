#include "correction/skew/ColumnCounts.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumi::skew {

namespace {

// Rows counted at a time, and the squares of counts turned at a time (see WriteSquares).
constexpr int kTile = 64;
constexpr int kSquare = 16;

#if defined(__SSE2__)
// Sixteen rows of sixteen counts turned into sixteen columns of sixteen rows: four rounds of
// interleaving the bytes of rows i and i + 8.
void Turn(__m128i (&square)[kSquare]) {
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

}  // namespace

TColumnCounts::TColumnCounts(const TDibGraphic& g, bool darkIsZero)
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

TColumnCounts TColumnCounts::Ink(const TDibGraphic& g) {
    const TPaletteEntry& entry0 = g.LogPalette().palPalEntry[0];
    const bool darkIsZero = entry0.peRed == 0 && entry0.peGreen == 0 && entry0.peBlue == 0;
    TColumnCounts counts(g, darkIsZero);
    if (4 * counts.Total() > 3 * static_cast<std::int64_t>(g.Width()) * g.Height()) return TColumnCounts(g, !darkIsZero);
    return counts;
}

TColumnCounts TColumnCounts::WithoutFields(int depth, int margin) const {
    TColumnCounts left = *this;
    std::vector<int> sums(static_cast<std::size_t>(height_) + 1);
    std::vector<int> opened(static_cast<std::size_t>(height_) + 1);  // fields that start at a row, less those that end
    for (int c = 0; c < bytes_; ++c) {
        if (depth >= kFieldDepth && !MayHoldField(c)) continue;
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

bool TColumnCounts::MayHoldField(int c) const {
    static_assert(kColumn * kBand == 32 && kPad >= 8);
    const std::uint8_t* bands = Column(true, c);
    std::uint64_t pairs = 0;
    // Eight bands at a time, each load a band on from the last one's end: a band's count (at most 32)
    // plus 108 reaches 128 from 20 on, and no band carries into the next. The padding after the last band
    // is 0.
    for (int b = 0; b < bands_; b += 7) {
        std::uint64_t v;
        std::memcpy(&v, bands + b, 8);
        const std::uint64_t high = (v + 0x6C6C6C6C6C6C6C6Cu) & 0x8080808080808080u;
        pairs |= high & (high >> 8);
    }
    return pairs != 0;
}

std::int64_t TColumnCounts::Total() const {
    std::int64_t total = 0;
    for (const std::int64_t t : totals_) total += t;
    return total;
}

std::int64_t TColumnCounts::CountColumn(int c) const {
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

void TColumnCounts::WriteRows(const std::uint8_t* tile, std::size_t stride, int y0, int rows) {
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

void TColumnCounts::WriteSquares(const std::uint8_t* tile, std::size_t stride, int y0, int rows) {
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

bool TColumnCounts::CountRow(const std::uint8_t* row, bool darkIsZero, std::uint8_t* bytes) const {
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

}  // namespace lumi::skew

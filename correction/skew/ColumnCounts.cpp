#include "correction/skew/ColumnCounts.h"
#include "correction/skew/Avx2.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumi::skew {

namespace {

// Rows counted at a time, and the squares of counts turned at a time (see WriteSquares).
constexpr int kTile = 64;
constexpr int kSquare = 16;

#if defined(LUMI_SKEW_AVX2)
// The dark pixels of each byte of Row's words 0 .. Words - 1, four words at a time, into Bytes, dark
// being the 1 bits after the bits are flipped where DarkIsZero, as far as whole fours reach: how many
// words it counted, and whether any of them has a dark pixel into Any.
__attribute__((target("avx2"))) int CountWordsWide(const std::uint8_t* row, bool darkIsZero, int words,
                                                   std::uint8_t* bytes, bool& any) {
    const __m256i flips = _mm256_set1_epi8(static_cast<char>(darkIsZero ? 0xFF : 0));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // The 1 bits of each value of a nibble, in both halves.
    const __m256i ones = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,  //
                                          0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    __m256i seen = _mm256_setzero_si256();
    int i = 0;
    for (; i + 4 <= words; i += 4) {
        const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8 * i)), flips);
        seen = _mm256_or_si256(seen, v);
        const __m256i low = _mm256_shuffle_epi8(ones, _mm256_and_si256(v, nibble));
        const __m256i high = _mm256_shuffle_epi8(ones, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 8 * i), _mm256_add_epi8(low, high));
    }
    any = !_mm256_testz_si256(seen, seen);
    return i;
}

// Sixteen rows of 32 counts, two squares of sixteen side by side, each turned into sixteen columns of
// sixteen rows: the halves of Square[j] are columns j and 16 + j. As Turn turns one.
template <std::size_t... I>
__attribute__((target("avx2"))) inline void InterleaveTwo(const __m256i (&from)[16], __m256i (&to)[16],
                                                         std::index_sequence<I...>) {
    ((to[2 * I] = _mm256_unpacklo_epi8(from[I], from[I + 8]), to[2 * I + 1] = _mm256_unpackhi_epi8(from[I], from[I + 8])), ...);
}

// Two squares turned (Square[j] columns j and 16 + j) and their columns' bands (Fours, four a column)
// stored at row R0 of each column's counts per row (Rows) and per band (Bands): the columns' sixteen rows
// and four bands.
template <std::size_t... J>
__attribute__((target("avx2"))) inline void StoreTwo(const __m256i (&square)[16], const std::uint8_t* fours,
                                                    const std::array<std::uint8_t*, 32>& rows,
                                                    const std::array<std::uint8_t*, 32>& bands, int r0,
                                                    std::index_sequence<J...>) {
    constexpr std::size_t kBands = 4;
    const int band = r0 / static_cast<int>(kBands);
    ((_mm_storeu_si128(reinterpret_cast<__m128i*>(rows[J] + r0), _mm256_castsi256_si128(square[J])),
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[J + 16] + r0), _mm256_extracti128_si256(square[J], 1)),
      std::memcpy(bands[J] + band, fours + kBands * J, kBands),
      std::memcpy(bands[J + 16] + band, fours + kBands * (J + 16), kBands)),
     ...);
}

// BandsOf two squares side by side: column j's four bands at Fours + 4 j, j = 0 .. 31.
__attribute__((target("avx2"))) void BandsOfTwo(const __m256i (&square)[16], std::uint8_t* fours) {
    __m256i bands[4];
    for (int k = 0; k < 4; ++k)
        bands[k] = _mm256_add_epi8(_mm256_add_epi8(square[4 * k], square[4 * k + 1]),
                                   _mm256_add_epi8(square[4 * k + 2], square[4 * k + 3]));
    const __m256i low = _mm256_unpacklo_epi8(bands[0], bands[1]), high = _mm256_unpackhi_epi8(bands[0], bands[1]);
    const __m256i lowNext = _mm256_unpacklo_epi8(bands[2], bands[3]), highNext = _mm256_unpackhi_epi8(bands[2], bands[3]);
    // Each 128-bit half holds its square's columns: four at a time, those of the first square then the
    // second's.
    const __m256i first = _mm256_unpacklo_epi16(low, lowNext), second = _mm256_unpackhi_epi16(low, lowNext);
    const __m256i third = _mm256_unpacklo_epi16(high, highNext), fourth = _mm256_unpackhi_epi16(high, highNext);
    __m256i* to = reinterpret_cast<__m256i*>(fours);
    _mm256_store_si256(to, _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_store_si256(to + 1, _mm256_permute2x128_si256(third, fourth, 0x20));
    _mm256_store_si256(to + 2, _mm256_permute2x128_si256(first, second, 0x31));
    _mm256_store_si256(to + 3, _mm256_permute2x128_si256(third, fourth, 0x31));
}

__attribute__((target("avx2"))) void TurnTwo(__m256i (&square)[16]) {
    __m256i next[16];
    constexpr auto half = std::make_index_sequence<8>();
    InterleaveTwo(square, next, half);
    InterleaveTwo(next, square, half);
    InterleaveTwo(square, next, half);
    InterleaveTwo(next, square, half);
}
#endif

#if defined(__SSE2__)
// Of sixteen rows of sixteen counts, each column's four bands (the sums of rows 4k .. 4k + 3) into Fours,
// column j's at Fours + 4 j: the bands summed across the rows, then turned as Turn turns the rows.
void BandsOf(const __m128i (&square)[kSquare], std::uint8_t* fours) {
    static_assert(kSquare == 16 && TColumnCounts::kBand == 4);
    __m128i bands[4];
    for (int k = 0; k < 4; ++k)
        bands[k] = _mm_add_epi8(_mm_add_epi8(square[4 * k], square[4 * k + 1]), _mm_add_epi8(square[4 * k + 2], square[4 * k + 3]));
    const __m128i low = _mm_unpacklo_epi8(bands[0], bands[1]), high = _mm_unpackhi_epi8(bands[0], bands[1]);
    const __m128i lowNext = _mm_unpacklo_epi8(bands[2], bands[3]), highNext = _mm_unpackhi_epi8(bands[2], bands[3]);
    __m128i* to = reinterpret_cast<__m128i*>(fours);
    _mm_store_si128(to, _mm_unpacklo_epi16(low, lowNext));
    _mm_store_si128(to + 1, _mm_unpackhi_epi16(low, lowNext));
    _mm_store_si128(to + 2, _mm_unpacklo_epi16(high, highNext));
    _mm_store_si128(to + 3, _mm_unpackhi_epi16(high, highNext));
}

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
      bytes_((g.Width() + 7) / 8), words_((g.Width() + 63) / 64) {
    // The bits of a row's last word that are its own pixels: not the bytes past the row nor the padding
    // bits of its last byte.
    const int tail = bytes_ - 8 * (words_ - 1);
    std::uint8_t keep[8] = {};
    std::memset(keep, 0xFF, static_cast<std::size_t>(tail - 1));
    keep[tail - 1] = static_cast<std::uint8_t>(0xFF00u >> (width_ - 8 * (bytes_ - 1)));
    std::memcpy(&lastWord_, keep, 8);
    stores_.push_back(NewStore(bytes_, columns_));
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

std::shared_ptr<std::uint8_t[]> TColumnCounts::NewStore(int columns, std::vector<std::uint8_t*>& firsts) const {
    const std::size_t rows = Pitch(false), bands = Pitch(true), n = static_cast<std::size_t>(columns);
    // Not filled: every count is written before it is read, and only the padding is made 0 here.
    std::shared_ptr<std::uint8_t[]> store(new std::uint8_t[n * (rows + bands)]);
    firsts.resize(2 * n);
    const auto padded = [](std::uint8_t* column, std::size_t pitch) {
        std::memset(column, 0, kPad);
        std::memset(column + pitch - kPad, 0, kPad);
        return column + kPad;
    };
    for (std::size_t c = 0; c < n; ++c) {
        firsts[c] = padded(store.get() + c * rows, rows);
        firsts[n + c] = padded(store.get() + n * rows + c * bands, bands);
    }
    return store;
}

namespace {

// The first of the rows From .. To - 1 of Column with a dark pixel, else To; eight rows at a time, reading
// up to seven rows past To (into the column's padding at most).
int FirstDark(const std::uint8_t* column, int from, int to) {
    static_assert(std::endian::native == std::endian::little && TColumnCounts::kPad >= 8);
    for (int y = from; y < to; y += 8) {
        std::uint64_t v;
        std::memcpy(&v, column + y, 8);
        if (v != 0) return std::min(to, y + std::countr_zero(v) / 8);
    }
    return to;
}

// The last of the rows From down to Downto + 1 of Column with a dark pixel, else Downto; eight rows at a
// time, reading up to seven rows before Downto + 1 (into the column's padding at most).
int LastDark(const std::uint8_t* column, int from, int downto) {
    for (int y = from; y > downto; y -= 8) {
        std::uint64_t v;
        std::memcpy(&v, column + y - 7, 8);
        if (v != 0) return std::max(downto, y - 7 + (63 - std::countl_zero(v)) / 8);
    }
    return downto;
}

}  // namespace

TColumnCounts::TWhitened TColumnCounts::FieldRowsOf(int margin, const TFieldWords* kept) const {
    // The starts rise, and so do both ends of their rows.
    TWhitened whitened;
    std::vector<std::pair<int, int>>& cleared = whitened.Rows;
    for (int c = 0; c < bytes_; ++c) {
        const std::size_t before = cleared.size();
        const auto whiten = [&](int y0, std::uint32_t found) {
            std::uint64_t rest = found;
            while (rest != 0) {
                // A run of adjacent starts, Y0 + At .. Y0 + At + Run - 1.
                const int at = std::countr_zero(rest), run = std::countr_one(rest >> at);
                rest &= ~(((std::uint64_t{1} << run) - 1) << at);
                const int from = std::max(0, y0 + at - margin);
                const int to = std::min(height_, y0 + at + run - 1 + kFieldDepth + margin);
                if (cleared.size() > before && from <= cleared.back().second)
                    cleared.back().second = std::max(cleared.back().second, to);
                else
                    cleared.emplace_back(from, to);
            }
        };
        if (kept != nullptr && kept->Kept(c)) {
            for (const TFieldWords::TWord& word : kept->Of(c)) whiten(word.Y0, word.Found);
        } else {
            ForFieldStarts(c, whiten);
        }
        if (cleared.size() == before) continue;
        whitened.Columns.push_back(c);
        whitened.Ends.push_back(cleared.size());
    }
    return whitened;
}

void TColumnCounts::Whiten(const TWhitened& whitened) {
    for (std::size_t i = 0; i < whitened.Columns.size(); ++i) {
        const int c = whitened.Columns[i];
        std::uint8_t* rows = Written(false, c);
        std::uint8_t* bands = Written(true, c);
        // The rows made white and their bands recounted: 0 where all their rows are, the others (at most
        // the first and the last) summed.
        const auto recount = [&](int b) {
            int band = 0;
            for (int y = b * kBand; y < std::min(height_, (b + 1) * kBand); ++y) band += rows[y];
            bands[b] = static_cast<std::uint8_t>(band);
        };
        const auto first = whitened.Rows.begin() + static_cast<std::ptrdiff_t>(i == 0 ? 0 : whitened.Ends[i - 1]);
        for (auto span = first; span != whitened.Rows.begin() + static_cast<std::ptrdiff_t>(whitened.Ends[i]); ++span) {
            const auto [from, to] = *span;
            std::memset(rows + from, 0, static_cast<std::size_t>(to - from));
            const int firstBand = from / kBand, last = (to - 1) / kBand;
            // The bands whole within the rows: from the first whose first row is one of them to the last
            // whose rows up to the page's last all are.
            const int whole = (from + kBand - 1) / kBand, end = to == height_ ? last + 1 : to / kBand;
            if (whole < end) std::memset(bands + whole, 0, static_cast<std::size_t>(end - whole));
            for (int b = firstBand; b < std::max(whole, firstBand); ++b) recount(b);
            for (int b = std::max(end, whole); b <= last; ++b) recount(b);
        }
        totals_[static_cast<std::size_t>(c)] = CountColumn(c);
    }
    // Rows only lose ink: the first and last ink lie within those held so far.
    int first = lastInk_ + 1, last = firstInk_ - 1;
    for (int c = 0; c < bytes_; ++c) {
        const std::uint8_t* rows = Column(false, c);
        first = FirstDark(rows, firstInk_, first);
        last = LastDark(rows, lastInk_, last);
    }
    if (first > last) first = 0, last = -1;
    firstInk_ = first, lastInk_ = last;
}

void TColumnCounts::KeepWhite(const TWhitened& whitened, TWhiteRows& white) const {
    white.Runs.clear();
    white.Counts.clear();
    white.Runs.reserve(whitened.Rows.size());
    std::size_t counts = 0;
    for (const auto& [from, to] : whitened.Rows) counts += static_cast<std::size_t>(to - from + TWhiteRows::kPad);
    white.Counts.reserve(counts);
    for (std::size_t i = 0; i < whitened.Columns.size(); ++i) {
        const int c = whitened.Columns[i];
        const std::uint8_t* rows = Column(false, c);
        for (std::size_t k = i == 0 ? 0 : whitened.Ends[i - 1]; k < whitened.Ends[i]; ++k) {
            const auto [from, to] = whitened.Rows[k];
            white.Runs.push_back({c, from, to, white.Counts.size()});
            white.Counts.insert(white.Counts.end(), rows + from, rows + to);
            white.Counts.resize(white.Counts.size() + TWhiteRows::kPad);
        }
    }
}

TColumnCounts TColumnCounts::WithoutFields(int margin, const TFieldWords* kept, TWhiteRows* white) const& {
    TColumnCounts left = *this;
    const TWhitened whitened = FieldRowsOf(margin, kept);
    if (white != nullptr) KeepWhite(whitened, *white);
    if (whitened.Columns.empty()) return left;
    // Those columns' counts copied into a store of their own.
    std::vector<std::uint8_t*> firsts;
    left.stores_.push_back(NewStore(static_cast<int>(whitened.Columns.size()), firsts));
    const std::size_t n = whitened.Columns.size();
    for (std::size_t i = 0; i < n; ++i)
        for (const bool banded : {false, true}) {
            std::uint8_t* to = firsts[banded ? n + i : i];
            std::memcpy(to, Column(banded, whitened.Columns[i]), static_cast<std::size_t>(Counts(banded)));
            left.columns_[Slot(banded, whitened.Columns[i])] = to;
        }
    left.Whiten(whitened);
    return left;
}

TColumnCounts TColumnCounts::WithoutFields(int margin, const TFieldWords* kept, TWhiteRows* white) && {
    // In place where these counts alone hold their columns, which no other counts then read.
    const bool alone = std::all_of(stores_.begin(), stores_.end(), [](const auto& store) { return store.use_count() == 1; });
    if (!alone) return std::as_const(*this).WithoutFields(margin, kept, white);
    const TWhitened whitened = FieldRowsOf(margin, kept);
    if (white != nullptr) KeepWhite(whitened, *white);
    if (!whitened.Columns.empty()) Whiten(whitened);
    return std::move(*this);
}

#if defined(LUMI_SKEW_AVX2)
namespace {

// PastFieldless four loads (28 bands) at a time, reading 33 bands: the first load not passed.
__attribute__((target("avx2"))) int PastFieldlessWide(const std::uint8_t* bands, int b0, int end) {
    const __m256i least = _mm256_set1_epi8(19);  // a band at least 20 of its 32 pixels dark
    for (; b0 < end; b0 += 28) {
        const __m256i here = _mm256_cmpgt_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bands + b0)), least);
        const __m256i next = _mm256_cmpgt_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bands + b0 + 1)), least);
        if ((static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(here, next))) & 0x0FFFFFFFu) != 0) break;
    }
    return b0;
}

}  // namespace
#endif

int TColumnCounts::PastFieldless(const std::uint8_t* bands, int b0) const {
    static_assert(kColumn * kBand == 32 && kPad >= 33);
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) return PastFieldlessWide(bands, b0, bands_);
#endif
#if defined(__SSE2__)
    // Two loads (14 bands) at a time, reading 15 bands.
    const __m128i least = _mm_set1_epi8(19);
    for (; b0 < bands_; b0 += 14) {
        const __m128i here = _mm_cmpgt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bands + b0)), least);
        const __m128i next = _mm_cmpgt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bands + b0 + 1)), least);
        if ((_mm_movemask_epi8(_mm_and_si128(here, next)) & 0x3FFF) != 0) break;
    }
#endif
    return b0;
}

bool TColumnCounts::MayHoldField(int c) const {
    const std::uint8_t* bands = Column(true, c);
    for (int b0 = 0; b0 < bands_; b0 += 7) {
        std::uint64_t v;
        std::memcpy(&v, bands + b0, 8);
        if (Pairs(DarkBands(v)) != 0) return true;
    }
    return false;
}

bool TColumnCounts::FewerFieldsThanWhites(int c) const {
    const std::uint8_t* bands = Column(true, c);
    // Counted by the loads of seven bands that hold such pairs.
    int more = 0;  // of the dark than of the white
    for (int b0 = 0; b0 < bands_; b0 += 7) {
        std::uint64_t v;
        std::memcpy(&v, bands + b0, 8);
        more += static_cast<int>(Pairs(DarkBands(v)) != 0) - static_cast<int>(Pairs(WhiteBands(v)) != 0);
    }
    return more < 0;
}

namespace {

#if defined(LUMI_SKEW_AVX2)
// FieldRows' 32 windows at once: those of sizeof...(K) rows from From on with at least Least dark pixels.
template <std::size_t... K>
__attribute__((target("avx2"))) std::uint32_t FieldRowsWide(const std::uint8_t* from, int least, std::index_sequence<K...>) {
    __m256i dark = _mm256_setzero_si256();
    ((dark = _mm256_add_epi8(dark, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + K)))), ...);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(dark, _mm256_set1_epi8(static_cast<char>(least - 1)))));
}
#endif

}  // namespace

std::uint32_t TColumnCounts::FieldRows(const std::uint8_t* column, int y0) {
    static_assert(kFieldDepth == 12 && kColumn * kFieldDepth < 128 && kPad >= 48);
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) return FieldRowsWide(column + y0, 7 * kFieldDepth, std::make_index_sequence<kFieldDepth>());
#endif
    std::uint32_t fields = 0;
#if defined(__SSE2__)
    // Sixteen windows at a time, their twelve rows summed in bytes: a Field is 84 or more dark pixels.
    const __m128i least = _mm_set1_epi8(static_cast<char>(7 * kFieldDepth - 1));
    for (int half = 0; half < 2; ++half) {
        const std::uint8_t* from = column + y0 + 16 * half;
        __m128i dark = _mm_setzero_si128();
        for (int k = 0; k < kFieldDepth; ++k)
            dark = _mm_add_epi8(dark, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
        fields |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(dark, least))) << (16 * half);
    }
#else
    for (int r = 0; r < 32; ++r) {
        int dark = 0;
        for (int k = 0; k < kFieldDepth; ++k) dark += column[y0 + r + k];
        if (Field(dark, kFieldDepth)) fields |= 1u << r;
    }
#endif
    return fields;
}

void TColumnCounts::FieldStarts(int c, std::vector<int>& starts) const {
    starts.clear();
    ForFieldStarts(c, [&](int y0, std::uint32_t found) {
        for (; found != 0; found &= found - 1) starts.push_back(y0 + std::countr_zero(found));
    });
}

void TColumnCounts::WhiteRuns(int c, std::vector<std::pair<int, int>>& runs) const {
    static_assert(kFieldDepth == 3 * kBand && kColumn * kBand == 32 && kPad >= 8);
    runs.clear();
    const std::uint8_t* bands = Column(true, c);
    const std::uint8_t* column = Column(false, c);
    // Eight rows at a time.
    const auto white8 = [&](int y) {
        std::uint64_t v;
        std::memcpy(&v, column + y, 8);
        return v == 0;
    };
    // A run of 12 white rows or more from row Y on holds bands B and B + 1 whole, B the first band at or
    // below Y, both white. Eight bands at a time, each load a band on from the last one's end; each run is
    // followed out from the first such pair within it, and the bands are read on from the first that may
    // begin the next run. The padding after the last band is 0.
    for (int b0 = 0; b0 < bands_;) {
        std::uint64_t v;
        std::memcpy(&v, bands + b0, 8);
        const std::uint64_t pairs = Pairs(WhiteBands(v));
        if (pairs == 0) {
            b0 += 7;
            continue;
        }
        const int b = b0 + std::countr_zero(pairs) / 8;
        if (kBand * (b + 2) > height_) break;  // the pair reaches past the last row
        int from = kBand * b, to = kBand * (b + 2);
        while (from >= 8 && white8(from - 8)) from -= 8;
        while (from > 0 && column[from - 1] == 0) --from;
        while (to + 8 <= height_ && white8(to)) to += 8;
        while (to < height_ && column[to] == 0) ++to;
        if (to - from >= kFieldDepth) runs.emplace_back(from, to);
        b0 = to / kBand + 1;  // Row To is dark: the next run's first band lies beyond its band
    }
}

void TColumnCounts::RunBelow(const std::uint8_t* column, int from, std::vector<std::pair<int, int>>& runs) const {
    int to = from + 1;
    while (to + 8 <= height_ && White8(column + to)) to += 8;
    while (to < height_ && column[to] == 0) ++to;
    if (to - from >= kFieldDepth) runs.emplace_back(from, to);
}

void TColumnCounts::RunAbove(const std::uint8_t* column, int to, std::vector<std::pair<int, int>>& runs) const {
    int from = to - 1;
    while (from >= 8 && White8(column + from - 8)) from -= 8;
    while (from > 0 && column[from - 1] == 0) --from;
    if (to - from >= kFieldDepth) runs.emplace_back(from, to);
}

void TColumnCounts::WhiteRunsBeside(int c, const std::vector<int>& fields, std::vector<std::pair<int, int>>& runs) const {
    runs.clear();
    const std::uint8_t* column = Column(false, c);
    for (const int f : fields) {
        // The run below the field and the row its edge may cross.
        if (const int from = f + kFieldDepth + 1; from < height_ && column[from - 1] != 0 && column[from] == 0)
            RunBelow(column, from, runs);
        // The run above the row that the edge of the field may cross.
        if (const int to = f - 1; to >= 1 && column[to] != 0 && column[to - 1] == 0) RunAbove(column, to, runs);
    }
    // A run between two fields is met by both.
    std::sort(runs.begin(), runs.end());
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
}

namespace {

// Of the pairs of bands of eight loads of seven bands (bit i the pair of bands B0 + i and B0 + i + 1 of
// the loads from B0 on), bit 7k set where load k holds any of its seven pairs: each bit ORed with the six
// after it, in three shifts (1, 2 and 3 bits on).
constexpr std::uint64_t kLoadFirsts = 0x0002040810204081u;  // bits 0, 7, .. 49
inline std::uint64_t LoadsWith(std::uint64_t pairs) {
    pairs |= pairs >> 1;
    pairs |= pairs >> 2;
    pairs |= pairs >> 3;
    return pairs & kLoadFirsts;
}

// Eight loads from band B0 on, of which the first N begin before the last band, marked by their pairs of
// bands (bit i the pair of bands B0 + i and B0 + i + 1) that are dark (at least 20 of 32 pixels) and that
// are white: the first bands of those with a dark pair written on from Loads[Count] (Count counting them);
// how many more of those there are than of the ones with a white pair.
inline int MarkLoads(std::uint64_t dark, std::uint64_t white, int b0, int n, int* loads, int& count) {
    const std::uint64_t begun = kLoadFirsts & ((std::uint64_t{1} << (7 * n)) - 1);
    const std::uint64_t fields = LoadsWith(dark) & begun;
    for (std::uint64_t f = fields; f != 0; f &= f - 1) loads[count++] = b0 + std::countr_zero(f);
    return std::popcount(fields) - std::popcount(LoadsWith(white) & begun);
}

#if defined(LUMI_SKEW_AVX2)
// Of the 32 pairs of bands from Bands on, those both dark and those both white, as the bits of two words.
__attribute__((target("avx2"))) inline std::pair<std::uint32_t, std::uint32_t> PairBitsWide(const std::uint8_t* bands) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bands));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bands + 1));
    const __m256i least = _mm256_set1_epi8(19);
    const __m256i dark = _mm256_and_si256(_mm256_cmpgt_epi8(here, least), _mm256_cmpgt_epi8(next, least));
    const __m256i white = _mm256_cmpeq_epi8(_mm256_or_si256(here, next), _mm256_setzero_si256());
    return {static_cast<std::uint32_t>(_mm256_movemask_epi8(dark)), static_cast<std::uint32_t>(_mm256_movemask_epi8(white))};
}

// MarkLoads of the End bands from Bands on, 56 at a time: pairs 0 .. 31 and 24 .. 55 of each, the eight
// between read twice alike.
__attribute__((target("avx2"))) int MarkLoadsWide(const std::uint8_t* bands, int end, int* loads, int& count) {
    int more = 0;
    for (int b0 = 0; b0 < end; b0 += 56) {
        const auto [darkLow, whiteLow] = PairBitsWide(bands + b0);
        const auto [darkHigh, whiteHigh] = PairBitsWide(bands + b0 + 24);
        more += MarkLoads(darkLow | std::uint64_t{darkHigh} << 24, whiteLow | std::uint64_t{whiteHigh} << 24, b0,
                          std::min(8, (end - b0 + 6) / 7), loads, count);
    }
    return more;
}
#endif

// MarkLoads of the End bands from Bands on, 56 at a time: with SSE2 pairs 0 .. 15, 16 .. 31, 32 .. 47 and
// 40 .. 55 of each.
int MarkLoadsNarrow(const std::uint8_t* bands, int end, int* loads, int& count) {
    int more = 0;
    for (int b0 = 0; b0 < end; b0 += 56) {
        std::uint64_t dark = 0, white = 0;
#if defined(__SSE2__)
        const __m128i least = _mm_set1_epi8(19), zero = _mm_setzero_si128();
        for (const int at : {0, 16, 32, 40}) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bands + b0 + at));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bands + b0 + at + 1));
            const __m128i both = _mm_and_si128(_mm_cmpgt_epi8(here, least), _mm_cmpgt_epi8(next, least));
            dark |= static_cast<std::uint64_t>(_mm_movemask_epi8(both)) << at;
            white |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(here, next), zero))) << at;
        }
#else
        for (int i = 0; i < 56; ++i) {
            const std::uint8_t here = bands[b0 + i], next = bands[b0 + i + 1];
            dark |= static_cast<std::uint64_t>(here >= 20 && next >= 20) << i;
            white |= static_cast<std::uint64_t>(here == 0 && next == 0) << i;
        }
#endif
        more += MarkLoads(dark, white, b0, std::min(8, (end - b0 + 6) / 7), loads, count);
    }
    return more;
}

}  // namespace

int TColumnCounts::MarkFieldLoads(int c, std::vector<int>& loads) const {
    // Each 56 bands read with the band after them: B0 + 56 is at most 55 past the last band.
    static_assert(kColumn * kBand == 32 && kPad >= 56);
    loads.resize(static_cast<std::size_t>((bands_ + 6) / 7));
    const std::uint8_t* bands = Column(true, c);
    int count = 0;
#if defined(LUMI_SKEW_AVX2)
    const int more = HasAvx2() ? MarkLoadsWide(bands, bands_, loads.data(), count)
                               : MarkLoadsNarrow(bands, bands_, loads.data(), count);
#else
    const int more = MarkLoadsNarrow(bands, bands_, loads.data(), count);
#endif
    loads.resize(static_cast<std::size_t>(count));
    return more;
}

void TColumnCounts::RunsBesideFields(int c, std::vector<int>& marked, std::vector<std::pair<int, int>>& runs,
                                     TFieldWords* kept) const {
    runs.clear();
    // The loads of bands that hold a pair that may hold a field's rows, and how many more of them there
    // are than of loads that hold a pair of white bands (see FewerFieldsThanWhites).
    const int more = MarkFieldLoads(c, marked);
    if (marked.empty()) {
        // No field starts.
        if (kept != nullptr) kept->Begin(c), kept->End(c);
        return;
    }
    if (more >= 0) return WhiteRuns(c, runs);
    if (kept != nullptr) kept->Begin(c);
    // The fields' starts F of each load marked, as WhiteRunsBeside reads them: a run below where row
    // F + 12 is dark and F + 13 white, a run above where F - 1 is dark and F - 2 white.
    const std::uint8_t* bands = Column(true, c);
    const std::uint8_t* column = Column(false, c);
    for (const int b0 : marked) {
        const int y0 = kBand * b0 - (kBand - 1);
        std::uint64_t v;
        std::memcpy(&v, bands + b0, 8);
        const std::uint32_t found = FieldStartsAt(b0, Pairs(DarkBands(v)), column);
        if (found == 0) continue;
        if (kept != nullptr) kept->Add(y0, found);
        const std::uint32_t below = found & DarkRows(column + y0 + kFieldDepth) & ~DarkRows(column + y0 + kFieldDepth + 1);
        const std::uint32_t above = found & DarkRows(column + y0 - 1) & ~DarkRows(column + y0 - 2);
        for (std::uint32_t f = below | above; f != 0; f &= f - 1) {
            const int r = std::countr_zero(f), y = y0 + r;
            if ((below >> r & 1) != 0 && y + kFieldDepth + 1 < height_) RunBelow(column, y + kFieldDepth + 1, runs);
            if ((above >> r & 1) != 0 && y - 1 >= 1) RunAbove(column, y - 1, runs);
        }
    }
    if (kept != nullptr) kept->End(c);
    std::sort(runs.begin(), runs.end());
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
}

std::uint32_t TColumnCounts::DarkRows(const std::uint8_t* from) {
    std::uint32_t dark = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int half = 0; half < 2; ++half) {
        const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * half));
        dark |= static_cast<std::uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(rows, zero)) & 0xFFFF) << (16 * half);
    }
#else
    for (int r = 0; r < 32; ++r)
        if (from[r] != 0) dark |= 1u << r;
#endif
    return dark;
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
        std::uint8_t* column = Written(false, b) + y0;
        std::uint8_t* bands = Written(true, b) + y0 / kBand;
        for (int r = 0; r < rows; ++r) {
            column[r] = tile[r * stride + b];
            if (r % kBand == 0) bands[r / kBand] = 0;
            bands[r / kBand] = static_cast<std::uint8_t>(bands[r / kBand] + column[r]);
        }
    }
}

#if defined(LUMI_SKEW_AVX2)
__attribute__((target("avx2"))) int TColumnCounts::WriteSquaresWide(const std::uint8_t* tile, std::size_t stride, int y0,
                                                                    int rows) {
    static_assert(kSquare == 16 && kBand == 4);
    int b0 = 0;
    for (; b0 + 2 * kSquare <= bytes_; b0 += 2 * kSquare) {
        // The columns' counts per row and per band, their first counts looked up once for all the rows
        // (each written below, so not made 0 first).
        std::array<std::uint8_t*, 2 * kSquare> rowsOf, bandsOf;
        for (int j = 0; j < 2 * kSquare; ++j) {
            rowsOf[static_cast<std::size_t>(j)] = Written(false, b0 + j) + y0;
            bandsOf[static_cast<std::size_t>(j)] = Written(true, b0 + j) + y0 / kBand;
        }
        for (int r0 = 0; r0 < rows; r0 += kSquare) {
            __m256i square[kSquare];
            for (int r = 0; r < kSquare; ++r)
                square[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tile + (r0 + r) * stride + b0));
            // The four bands of each column, as WriteSquares sums them: column j's at Fours + 4 j.
            alignas(32) std::uint8_t fours[4 * 2 * kSquare];
            BandsOfTwo(square, fours);
            TurnTwo(square);
            StoreTwo(square, fours, rowsOf, bandsOf, r0, std::make_index_sequence<kSquare>());
        }
    }
    return b0;
}
#endif

void TColumnCounts::WriteSquares(const std::uint8_t* tile, std::size_t stride, int y0, int rows) {
#if defined(LUMI_SKEW_AVX2)
    // Two squares side by side at a time where the processor has AVX2, as far as whole pairs reach.
    const int wide = HasAvx2() ? WriteSquaresWide(tile, stride, y0, rows) : 0;
#else
    const int wide = 0;
#endif
#if defined(__SSE2__)
    static_assert(kSquare == 16 && kBand == 4);
    for (int b0 = wide; b0 < bytes_; b0 += kSquare) {
        const auto columns = static_cast<std::size_t>(std::min(kSquare, bytes_ - b0));
        // The columns' counts per row and per band, their first counts looked up once for all the rows.
        std::array<std::uint8_t*, kSquare> rowsOf{}, bandsOf{};
        for (std::size_t j = 0; j < columns; ++j) {
            rowsOf[j] = Written(false, b0 + static_cast<int>(j)) + y0;
            bandsOf[j] = Written(true, b0 + static_cast<int>(j)) + y0 / kBand;
        }
        for (int r0 = 0; r0 < rows; r0 += kSquare) {
            __m128i square[kSquare];
            for (int r = 0; r < kSquare; ++r)
                square[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + (r0 + r) * stride + b0));
            // The four bands of each column: column j's at Fours + 4 j.
            alignas(16) std::uint8_t fours[4 * kSquare];
            BandsOf(square, fours);
            Turn(square);
            for (std::size_t j = 0; j < columns; ++j) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(rowsOf[j] + r0), square[j]);
                std::memcpy(bandsOf[j] + r0 / kBand, fours + 4 * j, kSquare / kBand);
            }
        }
    }
#else
    static_cast<void>(wide);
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
#if defined(LUMI_SKEW_AVX2)
    if (HasAvx2()) {
        bool seen = false;
        i = CountWordsWide(row, darkIsZero, last, bytes, seen);
        if (seen) any = 1;
    }
#endif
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
    // last byte. Read as the eight bytes that end with the row's last, shifted down to the last word's
    // (a row of eight bytes or more), in one load rather than through a copy of its bytes.
    static_assert(std::endian::native == std::endian::little);
    const int tail = bytes_ - 8 * last;
    std::uint64_t v = 0;
    if (bytes_ >= 8) {
        std::memcpy(&v, row + bytes_ - 8, 8);
        v >>= 8 * (8 - tail);
    } else {
        std::memcpy(&v, row, static_cast<std::size_t>(tail));
    }
    count((v ^ flip) & lastWord_, last);
    return any != 0;
}

}  // namespace lumi::skew

// The column counts against the pixels read one by one, on pages of every width around the words and
// squares their rows are read in. The fields and white runs that the column counts find from their bands,
// and the white runs that a field meets, against every row read one by one: fields and runs of every depth
// around kFieldDepth at every offset from the bands, at the page's top and bottom, on pages whose last band
// is cut short, and on dense random columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "correction/skew/ColumnCounts.h"
#include "image/DibGraphic.h"

using namespace lumi;
using lumi::skew::TColumnCounts;
using lumi::skew::TFieldWords;

namespace {

constexpr int kDepth = TColumnCounts::kFieldDepth;

// A page one column of 8 pixels wide whose row Y holds Dark[Y] dark pixels, and one white column beside it.
void ColumnPage(TDibGraphic& page, const std::vector<int>& dark) {
    const int h = static_cast<int>(dark.size());
    page.NewImage(16, h, pxBilevel, nullptr, 300, 300);
    for (int y = 0; y < h; ++y) {
        std::memset(page.ScanLine(y), 0xFF, static_cast<std::size_t>(page.BytesPerScanLine()));
        page.ScanLine(y)[0] = static_cast<std::uint8_t>(0xFFu >> dark[static_cast<std::size_t>(y)]);
    }
}

// Every row Y whose kDepth rows make a field, read row by row.
std::vector<int> FieldsByRows(const std::vector<int>& dark) {
    std::vector<int> starts;
    for (int y = 0; y + kDepth <= static_cast<int>(dark.size()); ++y) {
        int sum = 0;
        for (int k = y; k < y + kDepth; ++k) sum += dark[static_cast<std::size_t>(k)];
        if (TColumnCounts::Field(sum, kDepth)) starts.push_back(y);
    }
    return starts;
}

// Every run of kDepth white rows or more, read row by row.
std::vector<std::pair<int, int>> WhiteRunsByRows(const std::vector<int>& dark) {
    std::vector<std::pair<int, int>> runs;
    const int h = static_cast<int>(dark.size());
    for (int y = 0; y < h;) {
        if (dark[static_cast<std::size_t>(y)] != 0) {
            ++y;
            continue;
        }
        const int start = y;
        while (y < h && dark[static_cast<std::size_t>(y)] == 0) ++y;
        if (y - start >= kDepth) runs.emplace_back(start, y);
    }
    return runs;
}

struct TColumnCase {
    std::string Name;
    std::vector<int> Dark;  // per row
};

// Rows of Dark pixels From .. From + Rows - 1 on a column of Height rows of Rest pixels each.
std::vector<int> Stretch(int height, int rest, int from, int rows, int dark) {
    std::vector<int> column(static_cast<std::size_t>(height), rest);
    for (int y = std::max(0, from); y < std::min(height, from + rows); ++y) column[static_cast<std::size_t>(y)] = dark;
    return column;
}

std::vector<TColumnCase> Cases() {
    std::vector<TColumnCase> cases;
    for (int height : {61, 62, 63, 64})  // the last band whole and cut short
        for (int rows = kDepth - 1; rows <= kDepth + 1; ++rows)
            for (int from : {0, 1, 2, 3, 4, 5, 17, 18, 19, 20, height - rows - 1, height - rows}) {
                const std::string at = std::to_string(rows) + " rows from " + std::to_string(from) + " of " +
                                       std::to_string(height);
                cases.push_back({"field of " + at, Stretch(height, 0, from, rows, 8)});
                cases.push_back({"white of " + at, Stretch(height, 8, from, rows, 0)});
                // A field just deep enough: one white pixel in eight, more in its first and last rows.
                std::vector<int> thin = Stretch(height, 0, from, rows, 7);
                if (from >= 0 && from < height) thin[static_cast<std::size_t>(from)] = 6;
                cases.push_back({"thin field of " + at, thin});
                // White between two fields, the edges crossing the rows beside it.
                std::vector<int> between = Stretch(height, 8, from, rows, 0);
                if (from > 0) between[static_cast<std::size_t>(from - 1)] = 3;
                if (from + rows < height) between[static_cast<std::size_t>(from + rows)] = 5;
                cases.push_back({"white between fields, " + at, between});
                // A field on white edged by four rows of one dark pixel either side, which are not all
                // the field's nor all its margins'.
                std::vector<int> edged = Stretch(height, 0, from, rows, 8);
                for (int y = std::max(0, from - 4); y < std::min(height, from + rows + 4); ++y)
                    if (y < from || y >= from + rows) edged[static_cast<std::size_t>(y)] = 1;
                cases.push_back({"edged field of " + at, edged});
            }
    std::mt19937 rng(7);
    for (int k = 0; k < 40; ++k) {
        // Runs of rows each all dark, nearly dark, grey or white, as a photograph's and a text's columns.
        std::vector<int> column;
        const int height = 200 + k;
        while (static_cast<int>(column.size()) < height) {
            const int run = 1 + static_cast<int>(rng() % 20);
            const int dark = std::array<int, 5>{0, 8, 7, 6, 3}[rng() % 5];
            for (int r = 0; r < run && static_cast<int>(column.size()) < height; ++r)
                column.push_back(dark == 7 && rng() % 4 == 0 ? 8 : dark);
        }
        cases.push_back({"random " + std::to_string(k), column});
    }
    // Columns of many loads of bands, read eight loads at a time: fields and white runs in every load
    // of the last eight, which the column's last band cuts anywhere.
    for (int height = 1780; height < 1808; height += 3) {
        std::vector<int> column(static_cast<std::size_t>(height), 3);
        for (int y = 0; y < height; y += 37) {
            for (int r = y; r < std::min(height, y + kDepth + 2); ++r) column[static_cast<std::size_t>(r)] = 8;
            for (int r = y + kDepth + 6; r < std::min(height, y + 2 * kDepth + 8); ++r) column[static_cast<std::size_t>(r)] = 0;
        }
        cases.push_back({"long of " + std::to_string(height), column});
    }
    return cases;
}

// Every column's padding, per row and per band, is 0: the sums read into it.
void ExpectZeroPadding(const TColumnCounts& counts) {
    for (int c = 0; c < counts.Columns(); ++c)
        for (const bool banded : {false, true}) {
            const std::uint8_t* column = counts.Column(banded, c);
            const int n = counts.Counts(banded);
            for (int k = 1; k <= TColumnCounts::kPad; ++k) {
                EXPECT_EQ(column[-k], 0) << "column " << c << (banded ? " bands" : " rows") << ", " << k << " before";
                EXPECT_EQ(column[n - 1 + k], 0) << "column " << c << (banded ? " bands" : " rows") << ", " << k << " after";
            }
        }
}

}  // namespace

// The counts of pages of every width around the words and squares the rows are read in, their rows' bits
// past the page's width random: per row and per band each column's dark pixels, read pixel by pixel, dark
// being the 0 bits or the 1 bits, and the first and last row with any.
TEST(SkewColumnCounts, CountsAreThoseOfThePixels) {
    std::mt19937 rng(11);
    for (const int width : {1, 7, 8, 9, 57, 63, 64, 65, 127, 130, 255, 256, 257, 513, 944})
        for (const int height : {1, 17, 70})
            for (const bool darkIsZero : {true, false}) {
                SCOPED_TRACE("width " + std::to_string(width) + ", height " + std::to_string(height) +
                             (darkIsZero ? ", dark 0" : ", dark 1"));
                TDibGraphic page;
                page.NewImage(width, height, pxBilevel, nullptr, 300, 300);
                for (int y = 0; y < height; ++y)
                    for (int b = 0; b < page.BytesPerScanLine(); ++b)
                        page.ScanLine(y)[b] = y % 5 == 2 ? static_cast<std::uint8_t>(darkIsZero ? 0xFF : 0)
                                                         : static_cast<std::uint8_t>(rng());
                const TColumnCounts counts(page, darkIsZero);
                const auto dark = [&](int x, int y) {
                    return ((page.ScanLine(y)[x / 8] >> (7 - x % 8) & 1) != 0) != darkIsZero;
                };
                int first = height, last = -1;
                for (int c = 0; c < counts.Columns(); ++c) {
                    std::int64_t total = 0;
                    for (int y = 0; y < height; ++y) {
                        int n = 0;
                        for (int x = 8 * c; x < std::min(width, 8 * c + 8); ++x) n += dark(x, y) ? 1 : 0;
                        ASSERT_EQ(counts.Column(false, c)[y], n) << "column " << c << ", row " << y;
                        total += n;
                        if (n > 0) first = std::min(first, y), last = std::max(last, y);
                    }
                    for (int b = 0; b < counts.Counts(true); ++b) {
                        int n = 0;
                        for (int y = 4 * b; y < std::min(height, 4 * b + 4); ++y) n += counts.Column(false, c)[y];
                        ASSERT_EQ(counts.Column(true, c)[b], n) << "column " << c << ", band " << b;
                    }
                    EXPECT_EQ(counts.ColumnTotal(c), total) << "column " << c;
                }
                if (last >= 0) {
                    EXPECT_EQ(counts.FirstInk(false), first);
                    EXPECT_EQ(counts.LastInk(false), last);
                }
                ExpectZeroPadding(counts);
            }
}

TEST(SkewColumnCounts, FieldsAndWhiteRunsAreThoseOfTheRows) {
    for (const TColumnCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        TDibGraphic page;
        ColumnPage(page, c.Dark);
        const TColumnCounts counts(page, true);
        std::vector<int> starts;
        counts.FieldStarts(0, starts);
        EXPECT_EQ(starts, FieldsByRows(c.Dark));
        EXPECT_TRUE(counts.MayHoldField(0) || starts.empty()) << "a column with a field is ruled out";
        std::vector<std::pair<int, int>> runs;
        counts.WhiteRuns(0, runs);
        EXPECT_EQ(runs, WhiteRunsByRows(c.Dark));
        // The runs that a field meets across one row, above or below.
        std::vector<std::pair<int, int>> met;
        for (const auto& run : WhiteRunsByRows(c.Dark)) {
            const int above = run.first - 1 - kDepth, below = run.second + 1;
            if (std::binary_search(starts.begin(), starts.end(), above) || std::binary_search(starts.begin(), starts.end(), below))
                met.push_back(run);
        }
        counts.WhiteRunsBeside(0, FieldsByRows(c.Dark), runs);
        EXPECT_EQ(runs, met);
        // Read in one go for a field's edges: the runs its fields meet where it has fewer fields than
        // whites, else all its white runs; none where it may hold no field.
        std::vector<std::pair<int, int>> beside, expected;
        if (counts.MayHoldField(0)) {
            if (counts.FewerFieldsThanWhites(0))
                expected = met;
            else
                counts.WhiteRuns(0, expected);
        }
        std::vector<int> marked;
        counts.RunsBesideFields(0, marked, beside);
        EXPECT_EQ(beside, expected);
    }
}

// Leaving the fields out makes white every row of a field and Margin rows either side of it, and nothing
// else; the bands, totals and the first and last ink follow.
TEST(SkewColumnCounts, WithoutFieldsWhitensTheFieldsAndTheirMargins) {
    constexpr int kMargin = 2;
    for (const TColumnCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        TDibGraphic page;
        ColumnPage(page, c.Dark);
        // Counts left outlive those they were made from, and leave those as they were, and so do counts
        // whitened in place (moved from) whose columns others share; counts that share none are whitened
        // in place alike.
        const TColumnCounts left = TColumnCounts(page, true).WithoutFields(kMargin);
        const TColumnCounts whole(page, true);
        const TColumnCounts wholeLeft = whole.WithoutFields(kMargin);
        TColumnCounts sharing = whole;
        const TColumnCounts sharedLeft = std::move(sharing).WithoutFields(kMargin);
        const int h = static_cast<int>(c.Dark.size());
        EXPECT_EQ(std::vector<int>(whole.Column(false, 0), whole.Column(false, 0) + h), c.Dark);
        EXPECT_EQ(std::vector<int>(wholeLeft.Column(false, 0), wholeLeft.Column(false, 0) + h),
                  std::vector<int>(left.Column(false, 0), left.Column(false, 0) + h));
        EXPECT_EQ(std::vector<int>(sharedLeft.Column(false, 0), sharedLeft.Column(false, 0) + h),
                  std::vector<int>(left.Column(false, 0), left.Column(false, 0) + h));
        // The fields' starts kept where the runs beside them were read, taken for those read anew.
        TFieldWords kept(whole.Columns());
        std::vector<int> marked;
        std::vector<std::pair<int, int>> runs;
        for (int column = 0; column < whole.Columns(); ++column) whole.RunsBesideFields(column, marked, runs, &kept);
        const TColumnCounts keptLeft = TColumnCounts(page, true).WithoutFields(kMargin, &kept);
        EXPECT_EQ(std::vector<int>(keptLeft.Column(false, 0), keptLeft.Column(false, 0) + h),
                  std::vector<int>(left.Column(false, 0), left.Column(false, 0) + h));
        ExpectZeroPadding(whole);
        ExpectZeroPadding(left);
        std::vector<int> expected = c.Dark;
        for (const int y : FieldsByRows(c.Dark))
            for (int k = std::max(0, y - kMargin); k < std::min(h, y + kDepth + kMargin); ++k)
                expected[static_cast<std::size_t>(k)] = 0;
        std::vector<int> rows(left.Column(false, 0), left.Column(false, 0) + h);
        EXPECT_EQ(rows, expected);
        for (int b = 0; b < left.Counts(true); ++b) {
            int band = 0;
            for (int y = b * TColumnCounts::kBand; y < std::min(h, (b + 1) * TColumnCounts::kBand); ++y)
                band += expected[static_cast<std::size_t>(y)];
            EXPECT_EQ(left.Column(true, 0)[b], band) << "band " << b;
        }
        std::int64_t total = 0;
        for (const int n : expected) total += n;
        EXPECT_EQ(left.Total(), total);
        const auto first = std::find_if(expected.begin(), expected.end(), [](int n) { return n != 0; });
        if (first == expected.end()) {
            EXPECT_GT(left.FirstInk(false), left.LastInk(false));
        } else {
            EXPECT_EQ(left.FirstInk(false), first - expected.begin());
            EXPECT_EQ(left.LastInk(false), h - 1 - (std::find_if(expected.rbegin(), expected.rend(), [](int n) { return n != 0; }) -
                                                    expected.rbegin()));
        }
    }
}

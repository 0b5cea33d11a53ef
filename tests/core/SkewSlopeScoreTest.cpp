// The score of a slope does not depend on what was scored before it: a score whose lines are moved from
// the slope last scored (a neighbour's, a few columns moving) equals the score summed anew, and so do the
// bands of its lines, on pages of sparse and dense ink, with their edges cut or not, per row and per band,
// on a page wide enough that the 16-bit sums are added to the profile more than once a slope, and on one
// whose ink spans whole blocks of the lines summed at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "correction/skew/ColumnCounts.h"
#include "correction/skew/SlopeScore.h"
#include "image/DibGraphic.h"

using namespace lumi;
using lumi::skew::TColumnCounts;
using lumi::skew::TSlopeScore;

namespace {

struct TPageCase {
    std::string Name;
    int Width, Height;
    int Lines;       // of text-like marks, leaning by Lean rows per column
    double Lean;
    int DarkPer256;  // of the pixels within a line's marks
    bool InkAtEdges;  // ink on the first and last rows, which a cut sample's edges go on beyond
    int InkFrom = 0, InkTo = 1 << 30;  // the rows the lines' marks lie on
};

// A page of Lines dark stripes of marks, each a line of text turned by Lean, random pixels within them.
void MakePage(const TPageCase& c, TDibGraphic& page) {
    page.NewImage(c.Width, c.Height, pxBilevel, nullptr, 300, 300);
    std::mt19937 rng(static_cast<unsigned>(c.Width * 31 + c.Height));
    const int pitch = c.Height / (c.Lines + 1), thick = std::max(2, pitch / 3);
    for (int y = 0; y < c.Height; ++y) {
        std::uint8_t* row = page.ScanLine(y);
        std::memset(row, 0xFF, static_cast<std::size_t>(page.BytesPerScanLine()));
        for (int x = 0; x < c.Width; ++x) {
            const double level = y - c.Lean * x;
            const int at = static_cast<int>(std::floor(level)) % pitch;
            const bool inLine = level > pitch / 2.0 && (at + pitch) % pitch < thick && y >= c.InkFrom && y < c.InkTo;
            const bool edge = c.InkAtEdges && (y == 0 || y == c.Height - 1) && x % 5 != 0;
            if ((inLine && static_cast<int>(rng() % 256) < c.DarkPer256) || edge)
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
        }
    }
}

// Slopes scored one after another: runs of neighbouring fine steps (a few columns move), jumps across the
// search (most move) and back, the level slope, each per row and per band by turns.
std::vector<std::pair<double, bool>> Sequence() {
    std::vector<std::pair<double, bool>> slopes;
    const double fine = 0.1 / 8 * std::numbers::pi / 180;
    for (const bool banded : {true, false, true}) {
        for (int k = -40; k <= 40; k += 8) slopes.emplace_back(std::tan(k * fine), banded);
        for (int k = 12; k <= 20; ++k) slopes.emplace_back(std::tan(k * fine), banded);
        slopes.emplace_back(std::tan(-300 * fine), banded);
        slopes.emplace_back(0.0, banded);
        for (int k = 3; k >= -3; --k) slopes.emplace_back(std::tan(k * fine), banded);
    }
    for (int k = 0; k < 10; ++k) slopes.emplace_back(std::tan((k % 3 - 1) * fine), k % 2 == 0);
    return slopes;
}

const std::vector<TPageCase>& Cases() {
    static const std::vector<TPageCase> cases = {
        {"sparse text", 1200, 900, 20, 0.01, 40, false},
        {"dense text leaning the other way", 1000, 700, 12, -0.02, 250, false},
        {"solid stripes", 640, 480, 6, 0.004, 256, false},
        {"ink on the first and last rows", 900, 600, 10, 0.015, 120, true},
        {"a page too narrow for bands", 300, 400, 8, 0.03, 200, true},
        {"a page wider than the 16-bit sums take", 9000, 160, 3, 0.002, 256, false},
        {"ink on whole blocks of lines, per row and per band", 1200, 200, 40, 0.0, 256, false, 32, 160},
    };
    return cases;
}

// Test(Counts, MaxDrop, EdgesCut) on each page of Cases, with its edges cut and not.
template <class Test>
void OnEveryPage(const Test& test) {
    for (const TPageCase& c : Cases())
        for (const bool edgesCut : {false, true}) {
            SCOPED_TRACE(c.Name + (edgesCut ? ", edges cut" : ""));
            TDibGraphic page;
            MakePage(c, page);
            const TColumnCounts counts = TColumnCounts::Ink(page);
            const int maxDrop = static_cast<int>(std::ceil(std::tan(6 * std::numbers::pi / 180) * c.Width / 2.0)) + 1;
            test(counts, maxDrop, edgesCut);
        }
}

// Each slope of Slopes scored by Score in turn scores, and bands, as it does summed anew on Counts (which
// score above 0 where Inked).
void ExpectScoredAsAnew(TSlopeScore& score, const TColumnCounts& counts, int maxDrop, bool edgesCut,
                        const std::vector<std::pair<double, bool>>& slopes, bool inked) {
    for (const auto& [slope, banded] : slopes) {
        TSlopeScore anew(counts, maxDrop, edgesCut);
        const std::int64_t expected = anew(slope, banded);
        if (inked) {
            ASSERT_GT(expected, 0);
        }
        ASSERT_EQ(score(slope, banded), expected) << "slope " << slope << (banded ? " per band" : " per row");
        if (!banded) {
            EXPECT_EQ(score.Bands(slope), anew.Bands(slope)) << "slope " << slope;
        }
    }
}

TEST(SkewSlopeScore, AScoreIsTheSameWhateverWasScoredBefore) {
    const std::vector<std::pair<double, bool>> slopes = Sequence();
    OnEveryPage([&](const TColumnCounts& counts, int maxDrop, bool edgesCut) {
        TSlopeScore inTurn(counts, maxDrop, edgesCut);
        ExpectScoredAsAnew(inTurn, counts, maxDrop, edgesCut, slopes, true);
    });
}

// The lines per row of a page's slopes kept as they are scored, and taken for the same page with its fields
// made white, less the rows made white: the scores and bands of those slopes are those summed anew, and so
// are the others'.
TEST(SkewSlopeScore, LinesTakenLessTheRowsMadeWhiteAreThoseSummed) {
    const std::vector<std::pair<double, bool>> slopes = Sequence();
    OnEveryPage([&](const TColumnCounts& counts, int maxDrop, bool edgesCut) {
        lumi::skew::TRowLines rows;
        TSlopeScore kept(counts, maxDrop, edgesCut, &rows);
        // Every other slope of the sequence kept, so that those taken meet those summed.
        for (std::size_t i = 0; i < slopes.size(); i += 2) kept(slopes[i].first, slopes[i].second);
        lumi::skew::TWhiteRows white;
        const TColumnCounts left = counts.WithoutFields(2, nullptr, &white);
        rows.Whitened(std::move(white));
        TSlopeScore taken(left, maxDrop, edgesCut, &rows);
        ExpectScoredAsAnew(taken, left, maxDrop, edgesCut, slopes, false);
    });
}

}  // namespace

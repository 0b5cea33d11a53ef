/*
 * Checks DarkenBW and LightenBW on bilevel pages, where index 0 is black ('#') and 1 white ('.'),
 * against a pixel-by-pixel reference. The reference scans a window row by row with three row
 * buffers, and a pixel's neighbour sum is its count of white neighbours. Darken blackens a white
 * pixel whose sum is at most the level, with every sum taken from the rows as they were. Lighten
 * whitens a black pixel with no white neighbour and writes the change into its buffer, so later
 * pixels see it. The edge rows and columns of each window never change.
 */
#include <gtest/gtest.h>

#include "BilevelArt.h"
#include "correction/DarkenLighten.h"
#include "image/DibGraphic.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// The rules worked pixel by pixel with three rows of indices, as plainly as they can be written: the
// reference for the word-at-a-time routines.
bool InAny(const std::vector<TRect>& regions, int x, int y) {
    for (const TRect& r : regions)
        if (r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom) return true;
    return false;
}

// A window under 3 pixels wide or high has no interior and is left alone; otherwise only x from
// Left+1 to Right-2 and y from Top+1 to Bottom-2 may change.
void ReferenceWindow(TDibGraphic& g, const TRect& r, const std::vector<TRect>* skip, bool lighten, int level) {
    if (r.Width() < 3 || r.Height() < 3) return;
    // The buffers are page wide and indexed by page x; only the window's columns are filled, and
    // only those are read.
    auto read = [&](int y) {
        std::vector<int> row(g.Width());
        for (int x = r.Left; x < r.Right; ++x) row[x] = g.GetPixelIndex(x, y);
        return row;
    };
    std::vector<int> above = read(r.Top), cur = read(r.Top + 1);
    for (int y = r.Top + 1; y <= r.Bottom - 2; ++y) {
        std::vector<int> below = read(y + 1);
        for (int x = r.Left + 1; x <= r.Right - 2; ++x) {
            if (skip && InAny(*skip, x, y)) continue;
            const int sum = above[x - 1] + above[x] + above[x + 1] + cur[x - 1] + cur[x + 1] + below[x - 1] +
                            below[x] + below[x + 1];
            // Writing 1 into cur makes the pixel white for its right-hand neighbour and, once cur
            // becomes above, for the row below; this is what leaves the checkered pattern in solid
            // black.
            if (lighten && cur[x] == 0 && sum == 0) {
                g.SetPixelIndex(x, y, 1);
                cur[x] = 1;
            } else if (!lighten && cur[x] == 1 && sum <= level) {
                // cur keeps the old value and above is copied from it, so every darken sum counts
                // the page as it was before this pass.
                g.SetPixelIndex(x, y, 0);
            }
        }
        above = cur;
        cur = below;
    }
}

// With no regions the page is one window; with Inside each region, clipped to the page, is its own
// window, worked in list order; otherwise the page is one window that skips pixels in any region.
void Reference(TDibGraphic& g, bool lighten, int level, const std::vector<TRect>& regions, bool inside) {
    const TRect page{0, 0, g.Width(), g.Height()};
    if (regions.empty()) {
        ReferenceWindow(g, page, nullptr, lighten, level);
    } else if (inside) {
        for (const TRect& r : regions) ReferenceWindow(g, IntersectRect(r, page), nullptr, lighten, level);
    } else {
        ReferenceWindow(g, page, &regions, lighten, level);
    }
}

}  // namespace

TEST(DarkenLightenBW, LightenLeavesAThinnedPatternInSolidAreas) {
    auto three = BilevelFromArt({"###", "###", "###"});
    LightenBW(*three, 4, {}, false);
    EXPECT_EQ(ArtOf(*three), (std::vector<std::string>{"###", "#.#", "###"}));

    auto five = BilevelFromArt({"#####", "#####", "#####", "#####", "#####"});
    LightenBW(*five, 4, {}, false);
    EXPECT_EQ(ArtOf(*five), (std::vector<std::string>{"#####", "#.#.#", "#####", "#.#.#", "#####"}));
}

TEST(DarkenLightenBW, DarkenCountsBlackNeighboursOfTheOriginalPage) {
    // The centre of the top has 3 black neighbours, the hole in the middle 8; the pixel right of the
    // hole's neighbourhood has 4 (a diagonal pair and a vertical pair).
    const std::vector<std::string> art{
        ".......", ".###...", ".#.#...", ".####..", ".......",
    };
    struct Case {
        int level;
        std::vector<std::string> expected;
    };
    // The sum counts white neighbours, so level L darkens a white pixel with at least 8 - L black
    // ones: level 0 needs all 8, level 8 needs none.
    const Case cases[] = {
        {0, {".......", ".###...", ".###...", ".####..", "......."}},  // only the single hole
        {4, {".......", ".###...", ".####..", ".####..", "......."}},
        {7, {".......", ".####..", ".#####.", ".#####.", "......."}},
        {8, {".......", ".#####.", ".#####.", ".#####.", "......."}},  // the edges stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        auto g = BilevelFromArt(art);
        DarkenBW(*g, c.level, {}, false);
        EXPECT_EQ(ArtOf(*g), c.expected);
    }
}

TEST(DarkenLightenBW, MatchesThePixelRulesOnRandomPages) {
    const std::vector<std::vector<TRect>> regionLists{
        {},
        {{3, 2, 40, 9}},
        {{60, 0, 130, 17}, {10, 5, 70, 30}, {0, 29, 131, 31}},  // overlapping, one at the bottom edge
        {{-5, -5, 20, 12}, {120, 20, 200, 60}},                  // reaching outside the page
    };
    for (double black : {0.2, 0.6, 0.9}) {
        for (size_t ri = 0; ri < regionLists.size(); ++ri) {
            for (bool inside : {true, false}) {
                // Level -1 darkens nothing, since no sum is negative; level 8 darkens every white
                // pixel of the work area.
                for (int level : {-1, 0, 4, 7, 8}) {
                    SCOPED_TRACE("black " + std::to_string(black) + " regions " + std::to_string(ri) +
                                 (inside ? " inside" : " outside") + " level " + std::to_string(level));
                    // Page and Expected come from the same seed, so they start equal; for example
                    // black 0.6 with region list 2 gives seed 206.
                    const unsigned seed = static_cast<unsigned>(black * 10 + ri * 100);
                    auto page = RandomBilevel(131, 31, black, seed);
                    auto expected = RandomBilevel(131, 31, black, seed);
                    DarkenBW(*page, level, regionLists[ri], inside);
                    Reference(*expected, false, level, regionLists[ri], inside);
                    ASSERT_EQ(ArtOf(*page), ArtOf(*expected)) << "darken";
                }
                auto page = RandomBilevel(131, 31, black, 7);
                auto expected = RandomBilevel(131, 31, black, 7);
                // The reference's lighten rule takes no level, so the level passed here has no
                // counterpart in the expected page.
                LightenBW(*page, 4, regionLists[ri], inside);
                Reference(*expected, true, 0, regionLists[ri], inside);
                ASSERT_EQ(ArtOf(*page), ArtOf(*expected)) << "lighten";
            }
        }
    }
}

TEST(DarkenLightenBW, EdgesOfPageAndRegionsNeverChange) {
    // All white: level 8 blackens the whole work area and nothing else.
    auto g = BilevelFromArt({"......", "......", "......", "......"});
    // On this 6 x 4 page the region's work area is x 2..3, y 1..2, while the whole page's work
    // area is x 1..4, y 1..2.
    const std::vector<TRect> regions{{1, 0, 5, 4}};
    DarkenBW(*g, 8, regions, true);
    EXPECT_EQ(ArtOf(*g), (std::vector<std::string>{"......", "..##..", "..##..", "......"}));
    DarkenBW(*g, 8, {}, false);
    EXPECT_EQ(ArtOf(*g), (std::vector<std::string>{"......", ".####.", ".####.", "......"}));
}

TEST(DarkenLightenBW, ThinPagesAndRegionsAreLeftAlone) {
    // One-row and two-row pages and a one-row region on the last row have no work area; nothing may
    // be read past the page.
    for (int height : {1, 2}) {
        auto g = RandomBilevel(70, height, 0.5, 3);
        const auto before = ArtOf(*g);
        DarkenBW(*g, 8, {}, false);
        LightenBW(*g, 0, {}, false);
        EXPECT_EQ(ArtOf(*g), before);
    }
    auto g = RandomBilevel(70, 9, 0.5, 4);
    const auto before = ArtOf(*g);
    // A one-row region on the last row, a two-column region and one lying wholly below the 9-row
    // page: none of them has a work area.
    const std::vector<TRect> bottom{{0, 8, 70, 9}, {68, 0, 70, 9}, {30, 20, 40, 30}};
    DarkenBW(*g, 8, bottom, true);
    LightenBW(*g, 0, bottom, true);
    EXPECT_EQ(ArtOf(*g), before);
}

TEST(DarkenLightenBW, OtherFormatsAreLeftUnchanged) {
    // Each page starts with all-zero bits, so any byte written by either routine fails the check.
    for (TImageFormat format : {pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24}) {
        TDibGraphic g;
        g.NewImage(8, 8, format, nullptr, 300, 300);
        DarkenBW(g, 8, {}, false);
        LightenBW(g, 0, {}, false);
        for (size_t i = 0; i < g.ImageSize(); ++i) ASSERT_EQ(g.Bits()[i], 0) << ImageFormatName(format);
    }
    TDibGraphic empty;
    DarkenBW(empty, 8, {}, false);
    LightenBW(empty, 8, {}, false);
    EXPECT_TRUE(empty.IsEmpty());
}

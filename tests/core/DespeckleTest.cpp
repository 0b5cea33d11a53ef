#include <gtest/gtest.h>

#include "BilevelArt.h"
#include "correction/Despeckle.h"
#include "image/DibGraphic.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// A white page of Width x Height with the art's black pixels at (Left, Top).
std::unique_ptr<TDibGraphic> PageWith(int width, int height, int left, int top, const std::vector<std::string>& art) {
    std::vector<std::string> page(height, std::string(width, '.'));
    for (size_t y = 0; y < art.size(); ++y)
        for (size_t x = 0; x < art[y].size(); ++x) page[top + y][left + x] = art[y][x];
    return BilevelFromArt(page);
}

std::vector<std::string> Block(int w, int h) { return std::vector<std::string>(h, std::string(w, '#')); }

bool AllWhite(const TDibGraphic& g) {
    for (const std::string& row : ArtOf(g))
        if (row.find('#') != std::string::npos) return false;
    return true;
}

}  // namespace

TEST(Despeckle, KeepsLettersWhosePartsMeetDiagonallyOrThroughAHook) {
    const std::vector<std::vector<std::string>> letters{
        // A stem whose foot branches and whose tail hangs on a diagonal below the fork.
        {"...#..", "...#..", "...#..", "...#..", "...#..", "...#..", "...#..", "...#..", "#.##.#", ".#..#.",
         ".#...."},
        {"....#.", "....#.", "....#.", "....#.", "....#.", "....#.", "....#.", "#...#.", ".#.#.#", ".##.#.",
         "..#..#"},
        // A "p": the bowl (8 x 8) and the descender (1 x 6) meet only at a corner.
        {"########.", "#......#.", "#......#.", "#......#.", "#......#.", "#......#.", "#......#.", "########.",
         "........#", "........#", "........#", "........#", "........#", "........#"},
    };
    for (const auto& letter : letters) {
        auto g = PageWith(20, 20, 3, 2, letter);
        const auto before = ArtOf(*g);
        Despeckle(*g, 9, 9, 216, {}, false);
        EXPECT_EQ(ArtOf(*g), before);
    }
}

TEST(Despeckle, ErasesSpecksUpToTheSizeOnly) {
    struct Case {
        int w, h, maxWidth, maxHeight;
        bool erased;
    };
    const Case cases[] = {
        {1, 1, 1, 1, true}, {2, 1, 1, 1, false}, {2, 1, 2, 1, true},  {9, 9, 9, 9, true},
        {10, 9, 9, 9, false}, {9, 10, 9, 9, false}, {3, 2, 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " + std::to_string(c.maxWidth) +
                     " x " + std::to_string(c.maxHeight));
        auto g = PageWith(16, 14, 2, 1, Block(c.w, c.h));
        const auto before = ArtOf(*g);
        Despeckle(*g, c.maxWidth, c.maxHeight, 216, {}, false);
        if (c.erased)
            EXPECT_TRUE(AllWhite(*g));
        else
            EXPECT_EQ(ArtOf(*g), before);
    }
    // A run reaching the right edge of the page is a speck like any other.
    auto edge = PageWith(8, 3, 6, 1, {"##"});
    Despeckle(*edge, 2, 1, 216, {}, false);
    EXPECT_TRUE(AllWhite(*edge));
}

TEST(Despeckle, FillsTheWholeBoxOfASpeck) {
    // A speck inside the frame of a large stroke goes and the frame stays; a diagonal speck whose box
    // reaches the end of a long stroke takes that stroke pixel with it.
    auto g = BilevelFromArt({
        "......................",
        ".#..##################",
        "..#...................",
        "...#..................",
        "....#.................",
        "......................",
        "......############....",
        "......#..........#....",
        "......#....#.....#....",
        "......#..........#....",
        "......############....",
    });
    Despeckle(*g, 9, 9, 216, {}, false);
    EXPECT_EQ(ArtOf(*g), (std::vector<std::string>{
                             "......................",
                             ".....#################",
                             "......................",
                             "......................",
                             "......................",
                             "......................",
                             "......############....",
                             "......#..........#....",
                             "......#..........#....",
                             "......#..........#....",
                             "......############....",
                         }));
}

TEST(Despeckle, RegionsInsideAndOutside) {
    // The speck's box is (5, 5, 7, 7), right and bottom exclusive.
    struct Case {
        const char* name;
        std::vector<TRect> regions;
        bool inside;
        bool erased;
    };
    const Case cases[] = {
        {"box ends on the region's right and bottom edges", {{0, 0, 7, 7}}, true, true},
        {"same, outside", {{0, 0, 7, 7}}, false, false},
        {"box crosses the region's edge", {{6, 0, 20, 12}}, true, false},
        {"same, outside", {{6, 0, 20, 12}}, false, true},
        {"second region holds it", {{10, 0, 20, 12}, {5, 5, 7, 7}}, true, true},
        {"no region", {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.inside ? " (inside)" : " (outside)"));
        auto g = PageWith(20, 12, 5, 5, Block(2, 2));
        Despeckle(*g, 9, 9, 216, c.regions, c.inside);
        EXPECT_EQ(AllWhite(*g), c.erased);
    }
}

TEST(Despeckle, TrueColourPageIsWhitenedEverywhereAndSpecksErased) {
    TDibGraphic g;
    g.NewImage(12, 8, pxRgb24, nullptr, 300, 300);
    g.Fill(MakeRgbQuad(230, 220, 200));                 // light background
    g.SetPixel(2, 2, MakeRgbQuad(20, 20, 20));           // speck inside the region
    g.SetPixel(9, 5, MakeRgbQuad(90, 10, 10));           // speck outside it
    g.SetPixel(10, 1, MakeRgbQuad(216, 216, 216));       // luminance 216: light
    const std::vector<TRect> regions{{0, 0, 6, 8}};
    Despeckle(g, 3, 3, 216, regions, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            if (x != 9 || y != 5) {
                ASSERT_EQ(g.GetPixel(x, y), kWhite) << x << "," << y;
            }
    EXPECT_EQ(g.GetPixel(9, 5), MakeRgbQuad(90, 10, 10));
}

TEST(Despeckle, OtherFormatsAreLeftUnchanged) {
    for (TImageFormat format : {pxGray16, pxGray256, pxColor16, pxColor256}) {
        TDibGraphic g;
        g.NewImage(9, 5, format, nullptr, 300, 300);  // index 0 everywhere
        g.SetPixelIndex(4, 2, 1);
        const std::vector<std::uint8_t> before(g.Bits(), g.Bits() + g.ImageSize());
        Despeckle(g, 100, 100, 256, {}, false);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), g.Bits())) << ImageFormatName(format);
    }
    TDibGraphic empty;
    Despeckle(empty, 9, 9, 216, {}, false);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(LineExtend, RepeatsTheStripOfTheLargestComponent) {
    // Wider than high: the columns of the line's box (less its last column) repeat across the width;
    // the speck beside the line in the strip repeats too.
    auto wide = BilevelFromArt({
        "....................",
        "......#.............",
        ".....######.........",
        "....................",
    });
    LineExtend(*wide, 216);
    EXPECT_EQ(ArtOf(*wide), (std::vector<std::string>{
                                "....................",
                                ".#....#....#....#...",
                                "####################",
                                "....................",
                            }));

    // Square counts as higher than wide: the rows of the box repeat down the page.
    auto tall = BilevelFromArt({"......", "..#...", "..#...", "..#...", "......", "......"});
    LineExtend(*tall, 216);
    EXPECT_EQ(ArtOf(*tall), (std::vector<std::string>{"..#...", "..#...", "..#...", "..#...", "..#...", "..#..."}));
}

TEST(LineExtend, LeavesTheImageWhenTheStripWouldBeEmpty) {
    const std::vector<std::vector<std::string>> pages{
        {"........", "........"},            // no dark pixel
        {"........", "...#....", "........"},  // wide: a component one column wide
        {"....", ".##.", "....", "...."},      // tall: a component one row high
    };
    for (const auto& art : pages) {
        auto g = BilevelFromArt(art);
        LineExtend(*g, 216);
        EXPECT_EQ(ArtOf(*g), art);
    }
}

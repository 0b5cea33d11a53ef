#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <cstdio>
#include <sstream>

#include "BilevelArt.h"
#include "ExternalTool.h"
#include "TestSupport.h"
#include "correction/NoiseData.h"
#include "image/DibGraphic.h"

using namespace lumi;
using namespace lumi::test;

namespace lumi {
void PrintTo(const TNoiseComponent& c, std::ostream* os) {
    *os << "{rows " << c.FirstRow << ".." << c.LastRow << ", columns " << c.MinX << ".." << c.MaxX << "}";
}
}  // namespace lumi

namespace {

std::vector<TNoiseComponent> Sorted(std::vector<TNoiseComponent> v) {
    std::sort(v.begin(), v.end(), [](const TNoiseComponent& a, const TNoiseComponent& b) {
        return std::tie(a.FirstRow, a.MinX, a.LastRow, a.MaxX) < std::tie(b.FirstRow, b.MinX, b.LastRow, b.MaxX);
    });
    return v;
}

std::vector<TNoiseComponent> ComponentsOf(TDibGraphic& g, int threshold = 216) {
    TNoiseData noise(g, threshold);
    noise.Scan();
    return noise.Finished();
}

// Pixel-by-pixel 8-connected flood fill of the black pixels: the reference the labelling must match.
std::vector<TNoiseComponent> FloodFillComponents(const TDibGraphic& g) {
    const int w = g.Width(), h = g.Height();
    std::vector<char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<TNoiseComponent> result;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[y0 * w + x0] || g.GetPixelIndex(x0, y0) != 0) continue;
            TNoiseComponent box{y0, x0, x0, y0};
            std::deque<std::pair<int, int>> queue{{x0, y0}};
            seen[y0 * w + x0] = 1;
            while (!queue.empty()) {
                auto [x, y] = queue.front();
                queue.pop_front();
                box = {std::min(box.FirstRow, y), std::min(box.MinX, x), std::max(box.MaxX, x),
                       std::max(box.LastRow, y)};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx]) continue;
                        if (g.GetPixelIndex(nx, ny) != 0) continue;
                        seen[ny * w + nx] = 1;
                        queue.emplace_back(nx, ny);
                    }
            }
            result.push_back(box);
        }
    return Sorted(result);
}

}  // namespace

TEST(NoiseData, ComponentsOfSmallShapes) {
    struct Case {
        const char* name;
        std::vector<std::string> art;
        std::vector<TNoiseComponent> boxes;  // sorted by first row, then left
    };
    const Case cases[] = {
        {"single pixel", {"....", ".#..", "...."}, {{1, 1, 1, 1}}},
        {"corner touch is one component", {"#...", ".#..", "...."}, {{0, 0, 1, 1}}},
        {"one light column between run ends: two", {"#...", "..#.", "...."}, {{0, 0, 0, 0}, {1, 2, 2, 1}}},
        {"U", {"#...#", "#...#", "#####"}, {{0, 0, 4, 2}}},
        {"arch", {"#####", "#...#", "#...#"}, {{0, 0, 4, 2}}},
        {"run at the right edge", {"...##", "....#"}, {{0, 3, 4, 1}}},
        // Two arches side by side whose legs meet through a bar below: the labelling of the legs
        // must not leave pieces behind.
        {"two arches joined below",
         {"###.###", "#.#.#.#", "#.#.#.#", "#######"},
         {{0, 0, 6, 3}}},
        // A "p": bowl and stem, with the descender hanging on a diagonal.
        {"p with diagonal descender",
         {"####...", "#..#...", "####...", "#......", ".#.....", "..##..."},
         {{0, 0, 3, 5}}},
        // A spiral that closes on itself through a late join far right.
        {"hook joined late",
         {"#.....#", "#..#..#", "#..#..#", "#..####", "#.....#", "#######"},
         {{0, 0, 6, 5}}},
        {"two separate specks on one row", {"#.#", "...", "#.."}, {{0, 0, 0, 0}, {0, 2, 2, 0}, {2, 0, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = BilevelFromArt(c.art);
        EXPECT_EQ(Sorted(ComponentsOf(*g)), c.boxes);
    }
}

TEST(NoiseData, MatchesFloodFillOnRandomPages) {
    // Widths around the 64-pixel words the scan works in; densities from sparse specks to a page
    // that is mostly one tangled component.
    for (int width : {1, 2, 63, 64, 65, 127, 128, 200}) {
        for (double black : {0.05, 0.3, 0.45, 0.7}) {
            SCOPED_TRACE("width " + std::to_string(width) + " black " + std::to_string(black));
            auto g = RandomBilevel(width, 41, black, static_cast<unsigned>(width * 1000 + black * 100));
            EXPECT_EQ(Sorted(ComponentsOf(*g)), FloodFillComponents(*g));
        }
    }
}

TEST(NoiseData, FinishedInTheOrderComponentsEnd) {
    auto g = BilevelFromArt({"#.#.#", "#...#", "#....", "....."});
    // Ends: the middle pixel after row 0, the right bar after row 1, the left bar after row 2.
    const std::vector<TNoiseComponent> expected{{0, 2, 2, 0}, {0, 4, 4, 1}, {0, 0, 0, 2}};
    EXPECT_EQ(ComponentsOf(*g), expected);

    // Ending on one row: the one begun last comes first.
    auto h = BilevelFromArt({"#.#", "#.#", "..."});
    const std::vector<TNoiseComponent> expected2{{0, 2, 2, 1}, {0, 0, 0, 1}};
    EXPECT_EQ(ComponentsOf(*h), expected2);
}

TEST(NoiseData, LargestComponent) {
    auto g = BilevelFromArt({"##....#", "......#", "......#", "###...."});
    TNoiseData noise(*g, 216);
    noise.Scan();
    // The column (height 3, width 1) and the bottom bar (1 x 3) tie on 2 + 0 = 0 + 2: the first to end.
    EXPECT_EQ(noise.LargestComponent(), (TRect{6, 0, 6, 2}));

    auto empty = BilevelFromArt({"...", "..."});
    TNoiseData none(*empty, 216);
    none.Scan();
    EXPECT_EQ(none.LargestComponent(), TRect{});
}

TEST(NoiseData, TrueColourPageWhitensLightPixelsAndFindsDarkOnes) {
    TDibGraphic g;
    g.NewImage(4, 2, pxRgb24, nullptr, 300, 300);
    g.Fill(MakeRgbQuad(250, 250, 250));
    // Luminance of (216, 216, 216) is 216: light at threshold 216; (215, 215, 215) is dark.
    g.SetPixel(0, 0, MakeRgbQuad(216, 216, 216));
    g.SetPixel(1, 0, MakeRgbQuad(215, 215, 215));
    g.SetPixel(2, 1, MakeRgbQuad(200, 10, 10));  // 0.299*200 + 0.587*10 + 0.114*10 = 66.8: dark
    const auto components = ComponentsOf(g, 216);
    const std::vector<TNoiseComponent> expected{{0, 1, 2, 1}};
    EXPECT_EQ(components, expected);
    EXPECT_EQ(g.GetPixel(0, 0), kWhite);
    EXPECT_EQ(g.GetPixel(3, 1), kWhite);
    EXPECT_EQ(g.GetPixel(1, 0), MakeRgbQuad(215, 215, 215));
    EXPECT_EQ(g.GetPixel(2, 1), MakeRgbQuad(200, 10, 10));
}

TEST(NoiseData, OtherFormatsHaveNoComponentsAndStayUnchanged) {
    for (TImageFormat format : {pxGray16, pxGray256, pxColor16, pxColor256}) {
        TDibGraphic g;
        g.NewImage(9, 3, format, nullptr, 300, 300);  // all index 0: black in the grey ramps
        const std::vector<std::uint8_t> before(g.Bits(), g.Bits() + g.ImageSize());
        EXPECT_TRUE(ComponentsOf(g).empty()) << ImageFormatName(format);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), g.Bits()));
    }
    TDibGraphic empty;
    EXPECT_TRUE(ComponentsOf(empty).empty());
}

// The component list of a real scan against ImageMagick's 8-connected labelling.
TEST(NoiseData, MatchesImageMagickOnRealScans) {
    LUMI_REQUIRE_CORPUS();
    const std::string convert = FindTool("convert");
    if (convert.empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    TTempDir tmp;
    for (const char* name : {"feyn.tif"}) {
        SCOPED_TRACE(name);
        const std::string pbm = tmp.File(std::string(name) + ".pbm");
        ASSERT_TRUE(RunTool({convert, (CorpusDir() / "scans" / name).string(), pbm}));
        const auto listing = RunTool({convert, pbm, "-define", "connected-components:verbose=true",
                                      "-connected-components", "8", "null:"});
        ASSERT_TRUE(listing);
        // "  101: 19x1551+2509+605 2519.2,1369.4 25495 gray(0)": the black objects.
        std::vector<TNoiseComponent> reference;
        std::istringstream in(*listing);
        for (std::string text; std::getline(in, text);) {
            int id, w, h, x, y;
            char colour[64] = {};
            if (std::sscanf(text.c_str(), " %d: %dx%d+%d+%d %*s %*s %63s", &id, &w, &h, &x, &y, colour) != 6 ||
                std::string(colour) != "gray(0)")
                continue;
            reference.push_back({y, x, x + w - 1, y + h - 1});
        }
        ASSERT_GT(reference.size(), 1000u);

        auto page = CreateDibGraphicFromFileName(pbm);
        page->LoadFromFile(pbm);
        ASSERT_EQ(page->ImageFormat(), pxBilevel);
        EXPECT_EQ(Sorted(ComponentsOf(*page)), Sorted(reference));
    }
}

/*
 * Checks DarkenRGB and LightenRGB on 24-bit pages against a pixel rule. Inside each work area, a
 * pixel whose luminance is below the threshold has its HSL lightness moved by the level in
 * hundredths (7 gives 0.07), clamped to 0..1. Work areas are the page or each clipped region, one
 * row and column in from every edge, worked as for the bilevel routines. Other formats and pages
 * under three rows keep their bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "correction/DarkenLighten.h"
#include "image/DibGraphic.h"
#include "image/Transforms.h"

using namespace lumi;

namespace {

// The same seed gives the same bytes, which is how a page and its expected copy start out equal.
std::unique_ptr<TDibGraphic> RandomColourPage(int width, int height, unsigned seed) {
    auto g = std::make_unique<TDibGraphic>();
    g->NewImage(width, height, pxRgb24, nullptr, 300, 300);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < g->ImageSize(); ++i) g->Bits()[i] = static_cast<std::uint8_t>(rng());
    return g;
}

// The rule pixel by pixel through GetPixel and SetPixel: the reference for the row routines.
void ReferenceRect(TDibGraphic& g, double delta, int threshold, const TRect& r, const std::vector<TRect>* skip) {
    // Clipping comes before the one-pixel inset, so on a 53 x 37 page the region {-4, 30, 60, 40}
    // gives x 1..51 and y 31..35.
    for (int y = std::max(r.Top, 0) + 1; y <= std::min(r.Bottom, g.Height()) - 2; ++y)
        for (int x = std::max(r.Left, 0) + 1; x <= std::min(r.Right, g.Width()) - 2; ++x) {
            bool skipped = false;
            if (skip)
                for (const TRect& s : *skip) skipped |= s.Left <= x && x < s.Right && s.Top <= y && y < s.Bottom;
            TRgbQuadColor c = g.GetPixel(x, y);
            // A pixel whose luminance equals the threshold counts as light and is skipped.
            if (skipped || Luminance(c) >= threshold) continue;
            float h, s, l;
            RgbToHsl(c, h, s, l);
            l = static_cast<float>(l + delta);
            // Clamping turns lightness below 0 into black and lightness above 1 into white.
            l = std::clamp(l, 0.0f, 1.0f);
            HslToRgb(h, s, l, c);
            g.SetPixel(x, y, c);
        }
}

}  // namespace

TEST(DarkenLightenRGB, MatchesThePixelRuleWithRegions) {
    const std::vector<std::vector<TRect>> regionLists{
        {}, {{5, 3, 30, 20}, {20, 10, 50, 33}}, {{-4, 30, 60, 40}}};
    for (size_t ri = 0; ri < regionLists.size(); ++ri)
        for (bool inside : {true, false})
            for (bool lighten : {false, true}) {
                SCOPED_TRACE("regions " + std::to_string(ri) + (inside ? " inside" : " outside") +
                             (lighten ? " lighten" : " darken"));
                auto page = RandomColourPage(53, 37, 11);
                auto expected = RandomColourPage(53, 37, 11);
                const std::vector<TRect>& regions = regionLists[ri];
                // The level of 7 passed below corresponds to this delta of 0.07.
                const double delta = lighten ? 0.07 : -0.07;
                if (lighten)
                    LightenRGB(*page, 7, 150, regions, inside);
                else
                    DarkenRGB(*page, 7, 150, regions, inside);
                const TRect whole{0, 0, 53, 37};
                if (regions.empty())
                    ReferenceRect(*expected, delta, 150, whole, nullptr);
                else if (inside)
                    for (const TRect& r : regions) ReferenceRect(*expected, delta, 150, r, nullptr);
                else
                    ReferenceRect(*expected, delta, 150, whole, &regions);
                // The comparison is byte for byte, so the routines must round exactly as GetPixel,
                // the HSL conversions and SetPixel do here.
                ASSERT_TRUE(std::equal(page->Bits(), page->Bits() + page->ImageSize(), expected->Bits()));
            }
}

TEST(DarkenLightenRGB, MovesLightnessOfDarkPixelsOnly) {
    TDibGraphic g;
    g.NewImage(5, 4, pxRgb24, nullptr, 300, 300);
    g.Fill(MakeRgbQuad(230, 225, 210));          // background, above the threshold
    g.SetPixel(1, 1, MakeRgbQuad(0, 0, 0));      // black
    g.SetPixel(2, 1, MakeRgbQuad(200, 40, 40));  // a dark red
    g.SetPixel(3, 1, MakeRgbQuad(6, 6, 6));      // lightness 6/255 < 0.04
    g.SetPixel(0, 1, MakeRgbQuad(0, 0, 0));      // on the page's edge
    g.SetPixel(2, 2, MakeRgbQuad(216, 216, 216));  // luminance equal to the threshold: light

    TDibGraphic dark;
    dark.Assign(&g);
    DarkenRGB(dark, 4, 216, {}, false);
    EXPECT_EQ(dark.GetPixel(1, 1), kBlack);
    EXPECT_EQ(dark.GetPixel(3, 1), kBlack) << "lightness below 0 becomes black";
    float h0, s0, l0, h1, s1, l1;
    // Hue and lightness are compared in HSL, the lightness within one step of 255.
    RgbToHsl(g.GetPixel(2, 1), h0, s0, l0);
    RgbToHsl(dark.GetPixel(2, 1), h1, s1, l1);
    EXPECT_NEAR(l1, l0 - 0.04f, 1.0f / 255);
    EXPECT_NEAR(h1, h0, 0.01f);
    EXPECT_EQ(dark.GetPixel(0, 1), kBlack);
    EXPECT_EQ(dark.GetPixel(2, 2), MakeRgbQuad(216, 216, 216));
    EXPECT_EQ(dark.GetPixel(4, 3), MakeRgbQuad(230, 225, 210));

    TDibGraphic light;
    light.Assign(&g);
    LightenRGB(light, 4, 216, {}, false);
    EXPECT_EQ(light.GetPixel(1, 1), MakeRgbQuad(10, 10, 10)) << "Trunc(0.04 * 255 + 0.5)";
    EXPECT_EQ(light.GetPixel(0, 1), kBlack) << "the page's edge stays";
    RgbToHsl(light.GetPixel(2, 1), h1, s1, l1);
    EXPECT_NEAR(l1, l0 + 0.04f, 1.0f / 255);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(light.GetPixel(x, 3), MakeRgbQuad(230, 225, 210));
}

TEST(DarkenLightenRGB, OtherFormatsAndThinPagesAreLeftUnchanged) {
    for (TImageFormat format : {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256}) {
        TDibGraphic g;
        g.NewImage(8, 8, format, nullptr, 300, 300);
        // All-zero pixels have luminance 0, which is below 255, so every one would be dark on a
        // 24-bit page; the unchanged bytes show that these formats are passed over.
        DarkenRGB(g, 50, 255, {}, false);
        LightenRGB(g, 50, 255, {}, false);
        for (size_t i = 0; i < g.ImageSize(); ++i) ASSERT_EQ(g.Bits()[i], 0) << ImageFormatName(format);
    }
    for (int height : {1, 2}) {
        auto g = RandomColourPage(9, height, 5);
        const std::vector<std::uint8_t> before(g->Bits(), g->Bits() + g->ImageSize());
        // Threshold 256 is above every luminance, so only the missing work area of a one- or
        // two-row page keeps the bytes as they were.
        DarkenRGB(*g, 50, 256, {}, false);
        const std::vector<TRect> bottom{{0, height - 1, 9, height}};
        LightenRGB(*g, 50, 256, bottom, true);
        LightenRGB(*g, 50, 256, bottom, false);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), g->Bits()));
    }
}

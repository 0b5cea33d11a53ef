// Grey, negative, anti-alias and crop transforms and the hue-saturation-lightness conversions.
#include <gtest/gtest.h>

#include "TransformTestSupport.h"
#include "image/Transforms.h"

using namespace lumi;
using namespace lumi::test;

// The expected values imply integer weights of 299, 587 and 114 thousandths: each channel is
// multiplied by its weight, the products are summed and divided by 1000 with truncation.
TEST(ConvertToGrayTransform, IntegerWeightsAndTargetFormats) {
    TDibGraphic src;
    src.NewImage(4, 1, pxRgb24, nullptr, 300, 300);
    src.SetPixel(0, 0, MakeRgbQuad(255, 255, 255));
    src.SetPixel(1, 0, MakeRgbQuad(10, 20, 30));   // (2990 + 11740 + 3420) div 1000 = 18
    src.SetPixel(2, 0, MakeRgbQuad(0, 0, 0));
    src.SetPixel(3, 0, MakeRgbQuad(200, 100, 50));  // (59800 + 58700 + 5700) div 1000 = 124

    TConvertToGrayTransform t;
    EXPECT_EQ(t.Format(), pxGray256);
    TDibGraphic dst;
    t.ApplyOnDest(src, dst);
    ASSERT_EQ(dst.ImageFormat(), pxGray256);
    EXPECT_EQ(dst.GetPixelIndex(0, 0), 255);
    EXPECT_EQ(dst.GetPixelIndex(1, 0), 18);
    EXPECT_EQ(dst.GetPixelIndex(2, 0), 0);
    EXPECT_EQ(dst.GetPixelIndex(3, 0), 124);
    // The converted page keeps the source resolution.
    EXPECT_EQ(dst.XDpi(), 300);

    // With an RGB target, the single grey value is written to all three channels.
    t.SetFormat(pxRgb24);
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.GetPixel(1, 0), MakeRgbQuad(18, 18, 18));

    // Sixteen greys are levels spaced 17 apart, and each value goes to the nearest one.
    t.SetFormat(pxGray16);
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.GetPixelIndex(1, 0), 1);  // 18 is nearest to entry 1 (17)
    EXPECT_EQ(dst.GetPixelIndex(3, 0), 7);  // 124: entry 7 (119) is nearer than 8 (136)

    // Weights summing to more than one: bright colours stop at 255.
    t.SetFormat(pxGray256);
    // Each weight becomes 500 thousandths. Pixel 3 gives (200 + 100 + 50) * 500 / 1000 = 175, and
    // white gives 382, which is clamped to 255.
    t.RedWeight = t.GreenWeight = t.BlueWeight = 0.5;
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.GetPixelIndex(0, 0), 255);
    EXPECT_EQ(dst.GetPixelIndex(3, 0), 175);
}

TEST(ConvertToGrayTransform, EverySourceAndTargetFollowsTheWeightedSum) {
    // Random pages 37 pixels wide (an odd 16-grey row); plain weights, and weights with a negative one
    // whose sums fall below 0 and above 255.
    struct TWeights {
        double R, G, B;
    };
    // The second set's negative green pushes sums out of range: pure red gives 255 * 1300 / 1000 =
    // 331, clamped to 255, and pure green gives a negative sum, clamped to 0.
    for (const TWeights wt : {TWeights{0.299, 0.587, 0.114}, TWeights{1.3, -0.45, 0.6}}) {
        for (TImageFormat from : {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24}) {
            TDibGraphic src;
            FillRandom(src, 37, 5, from, 3 + from);
            for (TImageFormat to : {pxGray16, pxGray256, pxRgb24}) {
                SCOPED_TRACE(ImageFormatName(from) + " -> " + ImageFormatName(to) + ", red weight " +
                             std::to_string(wt.R));
                TConvertToGrayTransform t;
                t.RedWeight = wt.R, t.GreenWeight = wt.G, t.BlueWeight = wt.B;
                t.SetFormat(to);
                TDibGraphic dst;
                t.ApplyOnDest(src, dst);
                for (int y = 0; y < 5; ++y) {
                    for (int x = 0; x < 37; ++x) {
                        const TRgbQuadColor c = src.GetPixel(x, y);
                        // Weights are rounded to thousandths before multiplying, so the reference
                        // uses the same integer arithmetic as the transform.
                        const int sum = RedOf(c) * int(std::lround(wt.R * 1000)) +
                                        GreenOf(c) * int(std::lround(wt.G * 1000)) +
                                        BlueOf(c) * int(std::lround(wt.B * 1000));
                        const int grey = std::clamp(sum / 1000, 0, 255);
                        if (to == pxGray16) {
                            // (grey*2 + 17) / 34 rounds grey / 17 to the nearest level: 124 gives
                            // 265 / 34 = 7. With 17 odd, an integer grey is never exactly halfway.
                            ASSERT_EQ(dst.GetPixelIndex(x, y), (grey * 2 + 17) / 34) << x << "," << y;
                        } else {
                            ASSERT_EQ(dst.GetPixel(x, y), MakeRgbQuad(grey, grey, grey)) << x << "," << y;
                        }
                    }
                    if (to == pxGray16) {
                        // 37 four-bit pixels fill 18.5 bytes, so pixel 36 is the high nibble of
                        // byte 18 and the low nibble must stay zero.
                        ASSERT_EQ(dst.ScanLine(y)[18] & 0x0F, 0) << y;  // after the last pixel
                    }
                }
            }
        }
    }
}

// A refused format throws, and the format set before it stays in force.
TEST(ConvertToGrayTransform, RefusesNonGreyFormats) {
    TConvertToGrayTransform t;
    t.SetFormat(pxGray16);
    for (TImageFormat f : {pxBilevel, pxColor16, pxColor256}) {
        try {
            t.SetFormat(f);
            FAIL() << "accepted " << int(f);
        } catch (const EVadodovaError& e) {
            EXPECT_STREQ(e.what(), "Not a gray scale image format");
        }
        EXPECT_EQ(t.Format(), pxGray16);
    }
}

TEST(ConvertToGrayTransform, PaletteSourcesUseTheirColours) {
    TDibGraphic src;
    src.NewImage(2, 1, pxColor16, nullptr, 96, 96);
    src.SetPixelIndex(0, 0, 12);  // (255, 85, 85): (76245 + 49895 + 9690) div 1000 = 135
    src.SetPixelIndex(1, 0, 1);   // (0, 0, 170): 19380 div 1000 = 19
    TConvertToGrayTransform t;
    // Apply replaces src itself and switches it to the default target, 256 greys.
    t.Apply(src);
    EXPECT_EQ(src.ImageFormat(), pxGray256);
    EXPECT_EQ(src.GetPixelIndex(0, 0), 135);
    EXPECT_EQ(src.GetPixelIndex(1, 0), 19);
}

TEST(NegativeTransform, InvertsEachFormatItsOwnWay) {
    // 1-bit: every byte including the padding; twice gives the page back.
    TDibGraphic bw;
    FillRandom(bw, 11, 3, pxBilevel, 1);
    // 11 pixels need 2 bytes, so byte 3 lies past them; it shows that the inversion also covers
    // the row padding.
    bw.ScanLine(0)[3] = 0x5A;  // padding
    const std::vector<std::uint8_t> before(bw.Bits(), bw.Bits() + bw.ImageSize());
    TNegativeTransform t;
    t.Apply(bw);
    for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(bw.Bits()[i], static_cast<std::uint8_t>(~before[i]));
    t.Apply(bw);
    EXPECT_EQ(std::vector<std::uint8_t>(bw.Bits(), bw.Bits() + bw.ImageSize()), before);

    // Grey: 15 - n and 255 - b.
    TDibGraphic g16, g256;
    FillRandom(g16, 5, 2, pxGray16, 2);
    FillRandom(g256, 5, 2, pxGray256, 3);
    TDibGraphic n16, n256;
    // ApplyOnDest leaves its source unchanged, so each result can be compared with the input
    // afterwards.
    t.ApplyOnDest(g16, n16);
    t.ApplyOnDest(g256, n256);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(n16.GetPixelIndex(x, y), 15 - g16.GetPixelIndex(x, y));
            EXPECT_EQ(n256.GetPixelIndex(x, y), 255 - g256.GetPixelIndex(x, y));
        }

    // 16 colours: indices kept, palette complemented.
    TDibGraphic c16;
    FillRandom(c16, 6, 4, pxColor16, 4);
    TDibGraphic n;
    t.ApplyOnDest(c16, n);
    EXPECT_EQ(n.ImageFormat(), pxColor16);
    for (int i = 0; i < 16; ++i) {
        const TPaletteEntry& a = c16.LogPalette().palPalEntry[i];
        const TPaletteEntry& b = n.LogPalette().palPalEntry[i];
        // Each colour is complemented and the fourth byte of the entry is expected to be 0.
        EXPECT_EQ(b, (TPaletteEntry{std::uint8_t(255 - a.peRed), std::uint8_t(255 - a.peGreen),
                                    std::uint8_t(255 - a.peBlue), 0}));
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(n.GetPixelIndex(x, y), c16.GetPixelIndex(x, y));
    // The nearest-colour lookup follows the new palette.
    n.SetPixel(0, 0, MakeRgbQuad(0, 0, 0));
    EXPECT_EQ(n.GetPixel(0, 0), MakeRgbQuad(0, 0, 0));

    // True colour: each channel 255 - value.
    TDibGraphic rgb;
    rgb.NewImage(1, 1, pxRgb24, nullptr, 96, 96);
    rgb.SetPixel(0, 0, MakeRgbQuad(10, 200, 255));
    t.Apply(rgb);
    // 255 - 10 = 245, 255 - 200 = 55 and 255 - 255 = 0.
    EXPECT_EQ(rgb.GetPixel(0, 0), MakeRgbQuad(245, 55, 0));
}

TEST(NegativeTransform, ProgressPerRowButNotForPalettes) {
    TDibGraphic g;
    FillRandom(g, 4, 200, pxGray256, 5);
    TNegativeTransform t;
    TProgressLog log;
    t.OnProgress = log.Handler();
    t.Apply(g);
    // A 200-row grey page reports progress row by row, starting at 0 and ending at 100.
    EXPECT_GT(log.Percents.size(), 50u);
    EXPECT_EQ(log.Percents.front(), 0);
    EXPECT_EQ(log.Percents.back(), 100);

    TDibGraphic c;
    FillRandom(c, 4, 200, pxColor256, 6);
    TProgressLog paletteLog;
    t.OnProgress = paletteLog.Handler();
    t.Apply(c);
    // A palette page reports only the start and the end.
    EXPECT_EQ(paletteLog.Percents, (std::vector<int>{0, 100}));
}

TEST(AntiAliasTransform, SameSizeBlocksAreTwoRowsHigh) {
    // Column 0: row 0 black, row 1 white -> block of rows 0..1 has n = 2, k = 1: 255 div 2 = 127.
    TDibGraphic src;
    src.NewImage(3, 3, pxBilevel, nullptr, 200, 200);
    src.Fill(kWhite);
    src.SetPixelIndex(0, 0, 0);
    // Column 1 has black in rows 1 and 2. Its block of rows 0 to 1 then holds one black of two
    // (127), and its block of rows 1 to 2 is all black (0).
    src.SetPixelIndex(1, 1, 0);
    src.SetPixelIndex(1, 2, 0);
    TAntiAliasTransform t;
    TDibGraphic dst;
    t.ApplyOnDest(src, dst);
    ASSERT_EQ(dst.ImageFormat(), pxGray256);
    ASSERT_EQ(dst.Width(), 3);
    ASSERT_EQ(dst.Height(), 3);
    EXPECT_EQ(dst.XDpi(), 200);
    EXPECT_EQ(dst.GetPixelIndex(0, 0), 127);  // rows 0..1 of column 0
    EXPECT_EQ(dst.GetPixelIndex(0, 1), 255);  // rows 1..2 of column 0
    EXPECT_EQ(dst.GetPixelIndex(1, 0), 127);
    EXPECT_EQ(dst.GetPixelIndex(1, 1), 0);    // both black
    EXPECT_EQ(dst.GetPixelIndex(1, 2), 0);    // last row: one row high
    EXPECT_EQ(dst.GetPixelIndex(0, 2), 255);
    // Column blocks exclude their right edge, and the last column's block ends at W-1, so at the
    // same size column 2 covers no pixel and n = 0 gives white.
    for (int y = 0; y < 3; ++y) EXPECT_EQ(dst.GetPixelIndex(2, y), 255) << "the last column is never counted";
}

TEST(AntiAliasTransform, CountsEveryColumnAsThePixelRuleDoes) {
    // Widths off the byte boundary and blocks of more than 255 rows, against the rule pixel by pixel.
    const struct {
        int W, H, DW, DH;
    } cases[] = {{1003, 517, 37, 23}, {64, 700, 8, 2}, {13, 9, 5, 4}, {2480, 300, 152, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " to " << c.DW << " x " << c.DH);
        TDibGraphic src;
        FillRandom(src, c.W, c.H, pxBilevel, c.W + c.H);
        TAntiAliasTransform t;
        t.Width = c.DW;
        t.Height = c.DH;
        TDibGraphic dst;
        t.ApplyOnDest(src, dst);
        for (int y = 0; y < c.DH; ++y)
            for (int x = 0; x < c.DW; ++x) {
                // Row blocks include both ends, so neighbouring blocks share a row; the last block
                // ends at H-1. Column blocks stop before right: with 1003 columns into 37, block 0
                // runs from 0 to 26, 27 columns.
                const int top = y * c.H / c.DH, bottom = y + 1 < c.DH ? (y + 1) * c.H / c.DH : c.H - 1;
                const int left = x * c.W / c.DW, right = x + 1 < c.DW ? (x + 1) * c.W / c.DW : c.W - 1;
                int n = 0, k = 0;
                for (int sy = top; sy <= bottom; ++sy)
                    for (int sx = left; sx < right; ++sx, ++n) k += src.GetPixelIndex(sx, sy) == 0;
                // White when there is no black, black when all are black. Fewer whites than n / 8
                // give black, fewer blacks than n / 8 give white, and anything else gives the
                // white share times 255. Testing k == 0 first keeps an empty block (n = 0) away
                // from the division.
                const int expected = k == 0 ? 255 : k == n ? 0 : n / 8 > n - k ? 0 : n / 8 > k ? 255 : (n - k) * 255 / n;
                ASSERT_EQ(dst.GetPixelIndex(x, y), expected) << x << ", " << y;
            }
    }
}

TEST(AntiAliasTransform, ReductionThresholdsAndNonBilevelSources) {
    // 16 x 8 to 1 x 1: columns 0..14 (15) of rows 0..7 (8): n = 120.
    TDibGraphic src;
    src.NewImage(16, 8, pxBilevel, nullptr, 96, 96);
    src.Fill(kWhite);
    TAntiAliasTransform t;
    t.Width = 1;
    t.Height = 1;
    TDibGraphic dst;
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.GetPixelIndex(0, 0), 255);
    src.SetPixelIndex(3, 3, 0);  // one black of 120: fewer than an eighth
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.GetPixelIndex(0, 0), 255);
    src.Fill(kWhite);
    for (int x = 0; x < 15; ++x) src.SetPixelIndex(x, 0, 0), src.SetPixelIndex(x, 1, 0);  // 30 black
    t.ApplyOnDest(src, dst);
    // 30 blacks reach neither eighth of 120 (15), so the share applies: 90 * 255 / 120 = 191.
    EXPECT_EQ(dst.GetPixelIndex(0, 0), (120 - 30) * 255 / 120);
    src.Fill(kBlack);
    src.SetPixelIndex(0, 0, 1);  // one white: fewer than an eighth
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.GetPixelIndex(0, 0), 0);

    // Any other source is copied, without progress; Apply leaves it alone.
    TDibGraphic grey;
    FillRandom(grey, 5, 5, pxGray256, 7);
    TProgressLog log;
    t.OnProgress = log.Handler();
    t.ApplyOnDest(grey, dst);
    EXPECT_TRUE(SamePixels(dst, grey));
    EXPECT_TRUE(log.Percents.empty());
    TDibGraphic before;
    before.Assign(&grey);
    t.Apply(grey);
    EXPECT_TRUE(SamePixels(grey, before));
}

TEST(CropTransform, MarginsAndAbsoluteEdges) {
    for (TImageFormat format : {pxBilevel, pxGray16, pxColor256, pxRgb24}) {
        SCOPED_TRACE(ImageFormatName(format));
        TDibGraphic src;
        FillRandom(src, 100, 50, format, 8);
        TCropTransform t;
        t.Top = 10, t.Left = 20, t.Bottom = 10, t.Right = 20;
        TDibGraphic dst;
        t.ApplyOnDest(src, dst);
        // 100 - 20 - 20 = 60 columns and 50 - 10 - 10 = 30 rows. StoredPixel compares the raw
        // stored values, so palette indices are checked as well.
        ASSERT_EQ(dst.Width(), 60);
        ASSERT_EQ(dst.Height(), 30);
        EXPECT_EQ(dst.LogPalette(), src.LogPalette());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) ASSERT_EQ(StoredPixel(dst, x, y), StoredPixel(src, x + 20, y + 10));

        // Absolute edges reaching past the right border are cut at it.
        t.Absolute = true;
        // In absolute mode the edges are coordinates. Right 200 is cut to 100, giving 10 columns;
        // rows 0 to 50 cover the full height, so (9, 49) is source (99, 49).
        t.Left = 90, t.Right = 200, t.Top = 0, t.Bottom = 50;
        t.ApplyOnDest(src, dst);
        EXPECT_EQ(dst.Width(), 10);
        EXPECT_EQ(StoredPixel(dst, 9, 49), StoredPixel(src, 99, 49));
    }
}

TEST(CropTransform, BadRectanglesAreRefusedAndOutsidePartsClipped) {
    TDibGraphic src;
    FillRandom(src, 30, 20, pxGray256, 9);
    TCropTransform t;
    t.Absolute = true;
    struct Case {
        int left, top, right, bottom;
    };
    // Empty, inverted, or wholly off the image.
    for (const Case& c : {Case{0, 5, 10, 5}, Case{10, 0, 5, 10}, Case{30, 0, 40, 10}, Case{-10, 0, 0, 10},
                          Case{0, 25, 10, 30}}) {
        t.Left = c.left, t.Top = c.top, t.Right = c.right, t.Bottom = c.bottom;
        TDibGraphic dst;
        dst.NewImage(2, 2, pxRgb24, nullptr, 96, 96);
        try {
            t.ApplyOnDest(src, dst);
            FAIL() << "accepted " << c.left << "," << c.top << "," << c.right << "," << c.bottom;
        } catch (const EVadodovaError& e) {
            EXPECT_STREQ(e.what(), "Invalid crop parameters");
        }
        EXPECT_EQ(dst.Width(), 2) << "Dest untouched";
    }
    // A rectangle starting left of and above the image keeps only its part on the image.
    t.Left = -5, t.Top = -3, t.Right = 10, t.Bottom = 8;
    TDibGraphic dst;
    t.ApplyOnDest(src, dst);
    ASSERT_EQ(dst.Width(), 10);
    ASSERT_EQ(dst.Height(), 8);
    EXPECT_EQ(dst.GetPixelIndex(0, 0), src.GetPixelIndex(0, 0));
    EXPECT_EQ(dst.GetPixelIndex(9, 7), src.GetPixelIndex(9, 7));
}

TEST(HslConversion, WorkedExamples) {
    float h, s, l;
    RgbToHsl(MakeRgbQuad(128, 128, 128), h, s, l);
    // A grey colour has no hue and is marked -1. Lightness is (max + min) / 510, here 256 / 510.
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(l, 256.0f / 510.0f);
    TRgbQuadColor c = TRgbQuadColor{0xAB000000u};
    HslToRgb(h, s, l, c);
    EXPECT_EQ(ToUInt(c), 0xAB808080u) << "top byte kept";

    RgbToHsl(MakeRgbQuad(0, 0, 255), h, s, l);
    // Blue has hue 2/3, with full saturation and lightness 0.5.
    EXPECT_FLOAT_EQ(h, 2.0f / 3.0f);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(l, 0.5f);
    HslToRgb(h, s, l, c);
    EXPECT_EQ(ToUInt(c) & 0xFFFFFF, ToUInt(MakeRgbQuad(0, 0, 255)));

    RgbToHsl(MakeRgbQuad(255, 0, 0), h, s, l);
    EXPECT_EQ(h, 1.0f) << "pure red has hue 1, not 0";
    HslToRgb(h, s, l, c);
    EXPECT_EQ(ToUInt(c) & 0xFFFFFF, ToUInt(MakeRgbQuad(255, 0, 0)));
}

TEST(HslConversion, RoundTripKeepsColoursWithinOneStep) {
    std::mt19937 rng(10);
    // The colours have a zero top byte. Hue is either the -1 marker or lies in [0, 1], and every
    // channel comes back within one step.
    for (int i = 0; i < 20000; ++i) {
        const TRgbQuadColor c{static_cast<std::uint32_t>(rng() & 0xFFFFFF)};
        float h, s, l;
        RgbToHsl(c, h, s, l);
        ASSERT_TRUE(h == -1.0f || (h >= 0.0f && h <= 1.0f));
        ASSERT_GE(s, 0.0f);
        ASSERT_LE(s, 1.0f);
        TRgbQuadColor back{};
        HslToRgb(h, s, l, back);
        ASSERT_LE(std::abs(RedOf(back) - RedOf(c)), 1) << std::hex << ToUInt(c);
        ASSERT_LE(std::abs(GreenOf(back) - GreenOf(c)), 1) << std::hex << ToUInt(c);
        ASSERT_LE(std::abs(BlueOf(back) - BlueOf(c)), 1) << std::hex << ToUInt(c);
    }
}

// Format conversion, error diffusion and the colour quantizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "TransformTestSupport.h"
#include "image/Quantizer.h"
#include "image/Transforms.h"

using namespace lumi;
using namespace lumi::test;

namespace {

// All the formats the conversion tests go from and to; EveryPairMapsToTheNearestColour runs all 36
// ordered pairs, same-format pairs included.
const TImageFormat kAllFormats[] = {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24};

// Squared RGB distance with no channel weighting; its largest value, 3 * 255 * 255 = 195075, fits
// an int.
int Dist2(int r1, int g1, int b1, int r2, int g2, int b2) {
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

// The colour the nearest palette entry of Image gives to Colour, by a full search.
TRgbQuadColor NearestColour(const TDibGraphic& image, TRgbQuadColor colour) {
    // A 24-bit target keeps every colour, so the colour itself is the expected result.
    if (image.ImageFormat() == pxRgb24) return colour;
    const TMaxLogPalette& pal = image.LogPalette();
    int best = INT_MAX, index = 0;
    for (int i = 0; i < pal.palNumEntries; ++i) {
        const TPaletteEntry& e = pal.palPalEntry[i];
        const int d = Dist2(RedOf(colour), GreenOf(colour), BlueOf(colour), e.peRed, e.peGreen, e.peBlue);
        // The strict < keeps the first of equally near entries, so a tie goes to the lowest index.
        if (d < best) best = d, index = i;
    }
    const TPaletteEntry& e = pal.palPalEntry[index];
    return MakeRgbQuad(e.peRed, e.peGreen, e.peBlue);
}

// Error diffusion written straight from its rule, pixel by pixel through the image's pixel operations.
void ReferenceDither(const TDibGraphic& src, TDibGraphic& dst) {
    // cur holds the row being quantised and next the error already sent down to the row below, one
    // int per channel and column.
    const int w = src.Width(), h = src.Height();
    std::vector<int> cur[3], next[3];
    for (int c = 0; c < 3; ++c) cur[c].assign(w, 0), next[c].assign(w, 0);
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    auto set = [&](int x, int y) {
        dst.SetPixel(x, y, MakeRgbQuad(std::uint8_t(cur[0][x]), std::uint8_t(cur[1][x]), std::uint8_t(cur[2][x])));
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TRgbQuadColor p = src.GetPixel(x, y);
            const int v[3] = {RedOf(p), GreenOf(p), BlueOf(p)};
            // Each row starts from its source colour plus the error sent down from the row above,
            // clamped to 0..255. next is cleared at once so it can gather this row's error for the
            // following row.
            for (int c = 0; c < 3; ++c) cur[c][x] = clamp(next[c][x] + v[c]), next[c][x] = 0;
        }
        set(0, y);
        for (int x = 1; x <= w - 2; ++x) {
            set(x, y);
            // The error is measured against the colour dst holds after SetPixel, read back through
            // GetPixel.
            const TRgbQuadColor q = dst.GetPixel(x, y);
            const int qv[3] = {RedOf(q), GreenOf(q), BlueOf(q)};
            for (int c = 0; c < 3; ++c) {
                const int e = cur[c][x] - qv[c];
                // Weights of 7, 3, 5 and 1 sixteenths go right, lower left, below and lower right.
                // Division truncates toward zero, so an error of -112 sends -784 / 16 = -49 to the
                // right, and every sum is clamped again at once.
                cur[c][x + 1] = clamp(cur[c][x + 1] + (7 * e) / 16);
                next[c][x - 1] = clamp(next[c][x - 1] + (3 * e) / 16);
                next[c][x] = clamp(next[c][x] + (5 * e) / 16);
                next[c][x + 1] = clamp(next[c][x + 1] + e / 16);
            }
        }
        set(w - 1, y);
    }
}

// The quantizer's selection written straight from its rule: the crowding of every candidate is summed
// again over every chosen colour at every step.
std::vector<TPaletteEntry> ReferenceSelection(std::vector<TPaletteEntry> cand, int maxColors) {
    // Expects more candidates than maxColors, which SelectionEqualsTheQuadraticRule asserts before
    // calling it.
    const int n = static_cast<int>(cand.size());
    auto d2 = [](const TPaletteEntry& a, const TPaletteEntry& b) {
        return Dist2(a.peRed, a.peGreen, a.peBlue, b.peRed, b.peGreen, b.peBlue);
    };
    const TPaletteEntry white{255, 255, 255, 0};
    int chosen = 0;
    // The first choice is the candidate nearest to white, the earliest one on a tie.
    for (int j = 1; j < n; ++j)
        if (d2(cand[j], white) < d2(cand[chosen], white)) chosen = j;
    for (int i = 0; i < maxColors; ++i) {
        // The choice moves to position i by a swap, so the candidate that stood there takes the
        // chosen one's old place; this reordering decides later ties.
        std::swap(cand[chosen], cand[i]);
        long long least = 1LL << 30;
        chosen = -1;
        for (int j = i + 1; j < n; ++j) {
            long long crowd = 0;
            // Crowding sums 2^30 / d over every colour chosen so far. An identical colour (d ==
            // 0), or a sum that reaches 2^30, saturates it and stops the loop. Example: a
            // candidate 8 away in one channel adds 2^30 / 64 = 16777216.
            for (int k = 0; k <= i && crowd < (1LL << 30); ++k) {
                const int d = d2(cand[j], cand[k]);
                crowd = d == 0 ? (1LL << 30) : crowd + (1LL << 30) / d;
            }
            // The least crowded candidate wins; because the test is strict, the lowest j wins a
            // tie.
            if (crowd < least) least = crowd, chosen = j;
        }
        // When every remaining candidate is saturated, the next position is taken as it stands.
        if (chosen < 0) chosen = i + 1;
    }
    // The pass for the last i still picks a next choice, which resize drops along with every
    // candidate past maxColors.
    cand.resize(maxColors);
    return cand;
}

// A smooth colour field with noise: many distinct bins, as a photograph has.
void MakePhoto(TDibGraphic& g) {
    // The field is 160 x 120 at 150 dpi with a fixed seed, so every run gets the same pixels. Red
    // rises across from 0 to 255, green with the row plus noise up to 15, and blue with (x + y) /
    // 2 plus up to 7, so no channel passes 253.
    g.NewImage(160, 120, pxRgb24, nullptr, 150, 150);
    std::mt19937 rng(42);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            g.SetPixel(x, y, MakeRgbQuad(std::uint8_t(x * 255 / 159), std::uint8_t(y * 2 + rng() % 16),
                                         std::uint8_t((x + y) / 2 + rng() % 8)));
}

}  // namespace

TEST(ImageFormatTransform, EveryPairMapsToTheNearestColour) {
    for (TImageFormat from : kAllFormats) {
        TDibGraphic src;
        // The seed 1 + from gives each source format its own pixels.
        FillRandom(src, 23, 7, from, 1 + from);
        for (TImageFormat to : kAllFormats) {
            SCOPED_TRACE(ImageFormatName(from) + " -> " + ImageFormatName(to));
            TImageFormatTransform t;
            t.Format = to;
            t.Dither = false;
            t.OptimizePalette = false;
            TDibGraphic dst;
            t.ApplyOnDest(src, dst);
            ASSERT_EQ(dst.ImageFormat(), to);
            ASSERT_EQ(dst.Width(), 23);
            EXPECT_EQ(dst.XDpi(), 300);
            EXPECT_EQ(dst.YDpi(), 200);
            if (to != pxRgb24) {
                // Without OptimizePalette every palettised target gets the format's default
                // palette.
                EXPECT_EQ(dst.LogPalette(), DefaultPalette(to));
            }
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 23; ++x)
                    ASSERT_EQ(dst.GetPixel(x, y), NearestColour(dst, src.GetPixel(x, y))) << x << "," << y;
        }
    }
}

TEST(ImageFormatTransform, DitherEqualsTheRuleForEveryTarget) {
    // The photo field has many distinct bins, so an optimised palette needs a real selection; the
    // palettised sources are filled at random.
    for (TImageFormat from : {pxRgb24, pxGray256, pxColor256}) {
        TDibGraphic src;
        if (from == pxRgb24)
            MakePhoto(src);
        else
            FillRandom(src, 40, 30, from, 7);
        for (TImageFormat to : {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256}) {
            for (bool optimize : {false, true}) {
                SCOPED_TRACE(ImageFormatName(from) + " -> " + ImageFormatName(to) + (optimize ? " optimized" : ""));
                TImageFormatTransform t;
                t.Format = to;
                t.OptimizePalette = optimize;
                TDibGraphic ours;
                t.ApplyOnDest(src, ours);
                TDibGraphic expected;
                // The reference dithers onto the palette the transform actually used, so with
                // OptimizePalette the chosen palette is taken as given and only the diffusion is
                // compared. The 96 dpi do not matter because only indices are compared.
                expected.NewImage(src.Width(), src.Height(), to, &ours.LogPalette(), 96, 96);
                ReferenceDither(src, expected);
                for (int y = 0; y < src.Height(); ++y)
                    for (int x = 0; x < src.Width(); ++x)
                        ASSERT_EQ(ours.GetPixelIndex(x, y), expected.GetPixelIndex(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(ImageFormatTransform, DitherEqualsTheRuleOnNarrowAndOddSizedPages) {
    // Rows are diffused two at a time: widths around the pairing's start and end, and odd heights.
    const TSize sizes[] = {{1, 3}, {2, 3}, {3, 2}, {4, 3}, {5, 5}, {6, 1}, {9, 4}};
    for (const TSize size : sizes)
        for (TImageFormat to : {pxBilevel, pxColor16, pxColor256}) {
            SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height) + " -> " +
                         ImageFormatName(to));
            TDibGraphic src;
            // The seed width + 3 * height gives each size its own pixels.
            FillRandom(src, size.Width, size.Height, pxRgb24, size.Width + 3 * size.Height);
            TImageFormatTransform t;
            t.Format = to;
            // Only the 256-colour target builds its own palette here.
            t.OptimizePalette = to == pxColor256;
            TDibGraphic ours;
            t.ApplyOnDest(src, ours);
            TDibGraphic expected;
            expected.NewImage(size.Width, size.Height, to, &ours.LogPalette(), 96, 96);
            ReferenceDither(src, expected);
            for (int y = 0; y < size.Height; ++y)
                for (int x = 0; x < size.Width; ++x)
                    ASSERT_EQ(ours.GetPixelIndex(x, y), expected.GetPixelIndex(x, y)) << x << "," << y;
        }
}

TEST(ImageFormatTransform, DitherWorkedByHand) {
    // Grey 100 in a row of four to black and white: 100 -> black (first pixel, no diffusion); 100 ->
    // black, error 100 gives the next pixel 143 -> white, error -112 gives the last 51 -> black.
    TDibGraphic src;
    src.NewImage(4, 1, pxGray256, nullptr, 96, 96);
    src.Fill(MakeRgbQuad(100, 100, 100));
    TImageFormatTransform t;
    t.Format = pxBilevel;
    t.Apply(src);
    ASSERT_EQ(src.ImageFormat(), pxBilevel);
    // The mask keeps the row's four pixels, the top bits of the first byte. 0x20 is 0010, so only
    // the third pixel, the white one of the worked example, has index 1.
    EXPECT_EQ(src.ScanLine(0)[0] & 0xF0, 0x20);

    // One pixel wide: plain nearest colour, no diffusion.
    TDibGraphic column;
    column.NewImage(1, 3, pxGray256, nullptr, 96, 96);
    column.Fill(MakeRgbQuad(120, 120, 120));
    t.Apply(column);
    // With w = 1 the reference sets the pixel twice and sends no error down, so each row is grey
    // 120 alone, nearer black than white with 127.5 as the halfway point.
    for (int y = 0; y < 3; ++y) EXPECT_EQ(column.GetPixelIndex(0, y), 0);
}

TEST(ImageFormatTransform, ApplyOnTheSameFormatDoesNothingButApplyOnDestMapsAgain) {
    TDibGraphic g;
    FillRandom(g, 10, 10, pxColor16, 3);
    TDibGraphic before;
    before.Assign(&g);
    TImageFormatTransform t;
    t.Format = pxColor16;
    TProgressLog log;
    t.OnProgress = log.Handler();
    // Apply with the source's own format must leave the pixels as they are and report no progress
    // at all.
    t.Apply(g);
    EXPECT_TRUE(SamePixels(g, before));
    EXPECT_TRUE(log.Percents.empty());

    // ApplyOnDest maps the image again onto the palette built from it.
    t.Dither = false;
    TDibGraphic dst;
    // ApplyOnDest converts even into the same format and reports progress; afterwards the result's
    // palette equals the Palette field.
    t.ApplyOnDest(g, dst);
    EXPECT_FALSE(log.Percents.empty());
    EXPECT_EQ(dst.LogPalette(), t.Palette);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(dst.GetPixel(x, y), NearestColour(dst, g.GetPixel(x, y)));
}

TEST(ImageFormatTransform, PaletteChoiceDefaultPresetAndBuilt) {
    TDibGraphic src;
    MakePhoto(src);
    TImageFormatTransform t;
    t.Format = pxColor256;
    t.OptimizePalette = false;
    t.Dither = false;
    TDibGraphic dst;
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(t.Palette, DefaultPalette(pxColor256)) << "the default stays in the field";
    EXPECT_EQ(dst.LogPalette(), DefaultPalette(pxColor256));

    // A preset palette is used as it is, also with fewer entries.
    TMaxLogPalette preset{};
    preset.palVersion = 0x300;
    preset.palNumEntries = 2;
    preset.palPalEntry[0] = {255, 0, 0, 0};
    preset.palPalEntry[1] = {0, 0, 255, 0};
    t.Palette = preset;
    t.Format = pxColor16;
    t.ApplyOnDest(src, dst);
    EXPECT_EQ(dst.LogPalette().palNumEntries, 2);
    // At (0, 0) the photo is about (0, 0..15, 0..7), which is nearer blue because 255^2 exceeds
    // (255 - b)^2. At (159, 0) it is red 255 with blue 79 to 86, which is far nearer red.
    EXPECT_EQ(dst.GetPixel(0, 0), MakeRgbQuad(0, 0, 255));
    EXPECT_EQ(dst.GetPixel(159, 0), MakeRgbQuad(255, 0, 0));

    // OptimizePalette replaces it on every run; entry 0 is the candidate nearest to white.
    t.OptimizePalette = true;
    t.Format = pxColor256;
    t.ApplyOnDest(src, dst);
    // The built palette fills all 256 entries and replaces the two-entry preset in the field.
    EXPECT_EQ(t.Palette.palNumEntries, 256);
    EXPECT_EQ(dst.LogPalette(), t.Palette);
    const TPaletteEntry& first = t.Palette.palPalEntry[0];
    // A sum of at least 600 means at least 200 per channel on average, a near-white colour.
    EXPECT_GE(first.peRed + first.peGreen + first.peBlue, 3 * 200);
}

TEST(ImageFormatTransform, ProgressOfPaletteAndDitherPhases) {
    TDibGraphic src;
    MakePhoto(src);
    TImageFormatTransform t;
    t.Format = pxColor256;
    TProgressLog log;
    t.OnProgress = log.Handler();
    TDibGraphic dst;
    t.ApplyOnDest(src, dst);
    // More than 50 reports show that both phases report step by step.
    ASSERT_GT(log.Percents.size(), 50u);
    EXPECT_EQ(log.Percents.front(), 0);
    EXPECT_EQ(log.Percents.back(), 100);
    // No percentage is reported twice in a row.
    for (size_t i = 1; i < log.Percents.size(); ++i) ASSERT_NE(log.Percents[i], log.Percents[i - 1]);
    // Palette building up to 49 %, then the diffusion from 50 %.
    const auto jump = std::adjacent_find(log.Percents.begin(), log.Percents.end(),
                                         [](int a, int b) { return a <= 49 && b >= 50; });
    ASSERT_NE(jump, log.Percents.end());
    // The diffusion phase must start exactly at 50, whatever percentage palette building stopped
    // at.
    EXPECT_EQ(*(jump + 1), 50);
    EXPECT_TRUE(std::is_sorted(log.Percents.begin(), log.Percents.end()));
}

TEST(BuildPalette, WorkedByHand) {
    // Five colours of three pixels each. Candidates in bin order: C (0,0,0), D (128,0,0), E (0,0,128),
    // B (240,240,240), A (248,248,248). Three colours: A first (nearest to white), swapped to position 0;
    // then C (crowding 5819 against A) moves to position 1; then E and D tie at 73350, and E holds the
    // lower position (D has been moved to C's old place).
    TDibGraphic g;
    // Each column holds one of five colours in its three pixels, so every colour has 3 pixels,
    // above the threshold of 2.
    g.NewImage(5, 3, pxRgb24, nullptr, 96, 96);
    const TRgbQuadColor colours[5] = {MakeRgbQuad(248, 248, 248), MakeRgbQuad(240, 240, 240), MakeRgbQuad(0, 0, 0),
                                      MakeRgbQuad(128, 0, 0), MakeRgbQuad(0, 0, 128)};
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y) g.SetPixel(x, y, colours[x]);
    TMaxLogPalette palette;
    std::uint8_t last = 255;
    BuildPalette(g, palette, 3, nullptr, last);
    EXPECT_EQ(palette.palVersion, 0x300);
    ASSERT_EQ(palette.palNumEntries, 3);
    EXPECT_EQ(palette.palPalEntry[0], (TPaletteEntry{248, 248, 248, 0}));
    EXPECT_EQ(palette.palPalEntry[1], (TPaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(palette.palPalEntry[2], (TPaletteEntry{0, 0, 128, 0}));
    // Every entry past the three chosen ones stays zero.
    for (int k = 3; k < 256; ++k) ASSERT_EQ(palette.palPalEntry[k], TPaletteEntry{});
}

TEST(BuildPalette, FewColoursInBinOrderThenBlack) {
    // Three colours of 100 pixels each: each channel rounded down to a multiple of 8, in bin order.
    TDibGraphic g;
    g.NewImage(30, 10, pxRgb24, nullptr, 96, 96);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 10; ++y)
            g.SetPixel(x, y, x < 10 ? MakeRgbQuad(13, 200, 7) : x < 20 ? MakeRgbQuad(255, 3, 99)
                                                                        : MakeRgbQuad(100, 100, 100));
    TImageFormatTransform t;
    t.Format = pxColor16;
    TDibGraphic dst;
    t.ApplyOnDest(g, dst);
    const TMaxLogPalette& p = dst.LogPalette();
    // A 16-colour target gets all 16 entries even with only three candidates, and the rest stay
    // black.
    ASSERT_EQ(p.palNumEntries, 16);
    // Bins: (255,3,99) -> 31 + 0 + 12*1024 = 12319; (100,100,100) -> 12 + 384 + 12288 = 12684;
    // (13,200,7) -> 1 + 800 + 0 = 801.
    EXPECT_EQ(p.palPalEntry[0], (TPaletteEntry{8, 200, 0, 0}));
    EXPECT_EQ(p.palPalEntry[1], (TPaletteEntry{248, 0, 96, 0}));
    EXPECT_EQ(p.palPalEntry[2], (TPaletteEntry{96, 96, 96, 0}));
    for (int k = 3; k < 16; ++k) EXPECT_EQ(p.palPalEntry[k], TPaletteEntry{}) << k;
}

TEST(BuildPalette, RareColoursAreKeptRatherThanAnAllBlackPalette) {
    // Every colour appears at most twice, so none passes the threshold of 2.
    TDibGraphic g;
    g.NewImage(4, 1, pxRgb24, nullptr, 96, 96);
    // Red fills 2 pixels and green and white 1 each, so three bins hold 4 pixels in all.
    g.SetPixel(0, 0, MakeRgbQuad(255, 0, 0));
    g.SetPixel(1, 0, MakeRgbQuad(255, 0, 0));
    g.SetPixel(2, 0, MakeRgbQuad(0, 255, 0));
    g.SetPixel(3, 0, MakeRgbQuad(255, 255, 255));
    TImageFormatTransform t;
    t.Format = pxColor16;
    t.Dither = false;
    t.Apply(g);
    // 255 falls in bin 31, whose colour is 31 * 8 = 248.
    EXPECT_EQ(g.GetPixel(0, 0), MakeRgbQuad(248, 0, 0));
    EXPECT_EQ(g.GetPixel(2, 0), MakeRgbQuad(0, 248, 0));
    EXPECT_EQ(g.GetPixel(3, 0), MakeRgbQuad(248, 248, 248));
}

TEST(BuildPalette, SelectionEqualsTheQuadraticRule) {
    TDibGraphic photo;
    MakePhoto(photo);
    for (int maxColors : {16, 256}) {
        TMaxLogPalette palette;
        std::uint8_t last = 255;
        std::vector<int> reported;
        BuildPalette(photo, palette, maxColors, [&](const void* sender, std::uint8_t p) {
            EXPECT_EQ(sender, nullptr);
            reported.push_back(p);
        }, last);

        // The candidates by the rule: bins over the threshold, in bin order.
        std::vector<int> counts(32768, 0);
        for (int y = 0; y < photo.Height(); ++y)
            for (int x = 0; x < photo.Width(); ++x) {
                const TRgbQuadColor c = photo.GetPixel(x, y);
                ++counts[(RedOf(c) >> 3) + 32 * (GreenOf(c) >> 3) + 1024 * (BlueOf(c) >> 3)];
            }
        const int distinct = static_cast<int>(std::count_if(counts.begin(), counts.end(), [](int c) { return c; }));
        // The threshold grows with the number of distinct bins; for example, 3000 distinct bins
        // give 10.
        const int threshold = distinct < 1250 ? 2 : distinct < 2500 ? 5 : distinct < 5000 ? 10 : distinct < 10000 ? 15 : 20;
        std::vector<TPaletteEntry> cand;
        for (int bin = 0; bin < 32768; ++bin)
            if (counts[bin] > threshold)
                cand.push_back(TPaletteEntry{std::uint8_t((bin & 31) * 8), std::uint8_t(((bin >> 5) & 31) * 8),
                                             std::uint8_t((bin >> 10) * 8), 0});
        ASSERT_GT(static_cast<int>(cand.size()), maxColors) << "the fixture must need a selection";
        const std::vector<TPaletteEntry> expected = ReferenceSelection(cand, maxColors);
        for (int k = 0; k < maxColors; ++k) ASSERT_EQ(palette.palPalEntry[k], expected[k]) << maxColors << " entry " << k;
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front(), 0);
        // The last report is (maxColors - 1) * 100 / maxColors: 1500 / 16 = 93 and 25500 / 256 =
        // 99.
        EXPECT_EQ(reported.back(), (maxColors - 1) * 100 / maxColors);
    }
}

TEST(BuildPalette, BinCountsStopAt65535) {
    // 300 x 300 of one colour and a second colour 3 times: both are candidates, in bin order.
    TDibGraphic g;
    // 300 * 300 = 90000 pixels, so black's count of 89997 would pass 65535.
    g.NewImage(300, 300, pxColor16, nullptr, 96, 96);  // all index 0, black
    for (int x = 0; x < 3; ++x) g.SetPixelIndex(x, 0, 15);
    TMaxLogPalette palette;
    std::uint8_t last = 255;
    BuildPalette(g, palette, 16, nullptr, last);
    EXPECT_EQ(palette.palPalEntry[0], (TPaletteEntry{0, 0, 0, 0}));
    // With two distinct bins the threshold is 2, so the three light pixels still qualify, and
    // black's bin 0 comes first in bin order.
    EXPECT_EQ(palette.palPalEntry[1], (TPaletteEntry{248, 248, 248, 0}));
}

TEST(ImageFormatTransform, NearestEntryWithTiesTakesTheLowestIndex) {
    // A random palette with repeated entries; every pixel must take the lowest of its nearest entries.
    std::mt19937 rng(11);
    TMaxLogPalette preset{};
    preset.palVersion = 0x300;
    preset.palNumEntries = 200;
    // Entries from 100 up at multiples of 3 copy the entry 100 lower, making exact duplicates of
    // which the lower copy must win. Blue keeps only its top four bits.
    for (int i = 0; i < 200; ++i)
        preset.palPalEntry[i] = i >= 100 && i % 3 == 0 ? preset.palPalEntry[i - 100]
                                                       : TPaletteEntry{std::uint8_t(rng()), std::uint8_t(rng()),
                                                                       std::uint8_t(rng() & 0xF0), 0};
    TDibGraphic src;
    FillRandom(src, 256, 128, pxRgb24, 12);
    for (int x = 0; x < 200; ++x) {  // the entries themselves, and points halfway between two of them
        const TPaletteEntry& a = preset.palPalEntry[x];
        const TPaletteEntry& b = preset.palPalEntry[(x * 7) % 200];
        src.SetPixel(x, 0, MakeRgbQuad(a.peRed, a.peGreen, a.peBlue));
        // Row 1 holds midpoints between entry x and entry (x * 7) % 200, where two entries can be
        // nearly equally near.
        src.SetPixel(x, 1, MakeRgbQuad(std::uint8_t((a.peRed + b.peRed) / 2), std::uint8_t((a.peGreen + b.peGreen) / 2),
                                       std::uint8_t((a.peBlue + b.peBlue) / 2)));
    }
    TImageFormatTransform t;
    t.Format = pxColor256;
    t.OptimizePalette = false;
    t.Dither = false;
    t.Palette = preset;
    TDibGraphic dst;
    t.ApplyOnDest(src, dst);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            const TRgbQuadColor c = src.GetPixel(x, y);
            // The same full search with a strict <, so the expected index is the lowest of the
            // nearest entries.
            int best = INT_MAX, index = 0;
            for (int i = 0; i < 200; ++i) {
                const TPaletteEntry& e = preset.palPalEntry[i];
                const int d = Dist2(RedOf(c), GreenOf(c), BlueOf(c), e.peRed, e.peGreen, e.peBlue);
                if (d < best) best = d, index = i;
            }
            ASSERT_EQ(dst.GetPixelIndex(x, y), index) << x << "," << y;
        }
}

TEST(ImageFormatTransform, BlackAndWhiteWithoutDitherIsTheNearestColourAtTheThreshold) {
    // Colours whose channel sums lie around 382.5, the point halfway between black and white, in rows
    // of 61 pixels (seven whole bytes and five bits); greys 127 and 128 as a palettized source.
    TDibGraphic colour;
    colour.NewImage(61, 40, pxRgb24, nullptr, 300, 300);
    std::mt19937 rng(5);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 61; ++x) {
            // Channel sums from 378 to 387 straddle 382.5.
            const int sum = 378 + static_cast<int>(rng() % 10);
            // r is drawn from the range that still lets g and b reach the sum, [max(0, sum - 510),
            // min(255, sum)]. For sum 387 that range is 0 to 255, and r = 10 then leaves g the
            // range 122..255.
            const int r =
                std::max(0, sum - 510) + static_cast<int>(rng() % (std::min(255, sum) - std::max(0, sum - 510) + 1));
            const int rest = sum - r;
            const int g =
                std::max(0, rest - 255) + static_cast<int>(rng() % (std::min(255, rest) - std::max(0, rest - 255) + 1));
            colour.SetPixel(x, y, MakeRgbQuad(std::uint8_t(r), std::uint8_t(g), std::uint8_t(rest - g)));
        }
    TDibGraphic grey;
    grey.NewImage(61, 3, pxGray256, nullptr, 300, 300);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 61; ++x) grey.SetPixelIndex(x, y, std::uint8_t(127 + (x * 7 + y) % 2));
    for (const TDibGraphic* src : {&colour, &grey}) {
        SCOPED_TRACE(ImageFormatName(src->ImageFormat()));
        TImageFormatTransform t;
        t.Format = pxBilevel;
        t.Dither = false;
        t.OptimizePalette = false;
        TDibGraphic dst;
        // Without dither each pixel must become whichever of black and white is nearer, ties
        // taking the lower index.
        t.ApplyOnDest(*src, dst);
        for (int y = 0; y < src->Height(); ++y) {
            for (int x = 0; x < 61; ++x)
                ASSERT_EQ(dst.GetPixel(x, y), NearestColour(dst, src->GetPixel(x, y))) << x << "," << y;
            for (int x = 61; x < dst.BytesPerScanLine() * 8; ++x)  // the row's padding stays 0
                ASSERT_EQ((dst.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1, 0) << x << "," << y;
        }
    }
}

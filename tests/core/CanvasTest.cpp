/*
 * Checks TDibCanvas drawing on TDibGraphic pages of each format: rectangle fills, BitBlt with its
 * raster operations, the three stretch modes, transparent Draw, lines, frames, polygons and text.
 * Most tests copy the page with Assign before drawing, then compare every pixel with a rule worked
 * out here pixel by pixel: by stored value through Value, and by luminance through Lum. TRect is
 * left, top, right, bottom, with the right and bottom edges exclusive. The text test installs its
 * own platform with SetPlatform for its middle part and sets it back to nullptr at its end.
 */
#include <gtest/gtest.h>

#include "RandomPage.h"

#include <random>
#include <string>
#include <vector>

#include "image/Canvas.h"
#include "image/DibGraphic.h"
#include "platform/Platform.h"

using namespace lumi;

namespace {

// The six formats that the format loops run over: 1-bit, two grey depths, two palette sizes and
// 24-bit colour.
const TImageFormat kAllFormats[] = {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24};

// An image of random pixels; padding stays zero.
void MakeFilled(TDibGraphic& g, TImageFormat format, int w, int h, TRgbQuadColor color) {
    // Fills the whole page with the brush and then sets the brush back to white, the canvas
    // default, so later calls on the page start from the usual brush.
    g.NewImage(w, h, format, nullptr, 300, 300);
    g.Canvas().BrushColor = color;
    g.Canvas().FillRect({0, 0, w, h});
    g.Canvas().BrushColor = kWhite;
}

// The bits after the last pixel of every 1-bit row.
bool PaddingIsZero(const TDibGraphic& g) {
    // Only 1-bit rows are checked; every other format passes.
    if (g.BitCount() != 1) return true;
    for (int y = 0; y < g.Height(); ++y)
        for (int x = g.Width(); x < g.BytesPerScanLine() * 8; ++x)
            if ((g.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) return false;
    return true;
}

std::uint32_t Value(const TDibGraphic& g, int x, int y) {
    // Compares stored values: the packed colour on 24-bit pages and the palette index elsewhere.
    // Two palette entries with the same colour would still count as different here.
    return g.ImageFormat() == pxRgb24 ? ToUInt(g.GetPixel(x, y)) : g.GetPixelIndex(x, y);
}

// Luminance times 1000: what AND and OR compare on grey, palette and colour pages.
int Lum(const TDibGraphic& g, int x, int y) {
    const TRgbQuadColor c = g.GetPixel(x, y);
    // The weights add up to 1000, so white is 255000. Greys 128 and 127 give 128000 and 127000.
    return 299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c);
}

std::string Name(TImageFormat f) { return ImageFormatName(f); }

}  // namespace

TEST(Canvas, NewCanvasHasWhiteBrushBlackPenOfWidthOne) {
    TDibGraphic g;
    g.NewImage(4, 4, pxRgb24, nullptr, 300, 300);
    // A new canvas starts with a white brush, a black pen of width 1 and BlackOnWhite stretching,
    // and the helpers above rely on this.
    EXPECT_EQ(g.Canvas().BrushColor, kWhite);
    EXPECT_EQ(g.Canvas().PenColor, kBlack);
    EXPECT_EQ(g.Canvas().PenWidth, 1);
    EXPECT_EQ(g.Canvas().StretchMode, TStretchMode::BlackOnWhite);
}

TEST(Canvas, FillRectIsClippedAndMapsTheBrushToEveryFormat) {
    // Rectangles off every edge and across bit offsets of 1-bit and 4-bit rows.
    const TRect rects[] = {{-5, -3, 3, 2}, {1, 1, 2, 2}, {3, 0, 38, 4}, {7, 2, 9, 3}, {0, 0, 37, 5}, {30, 4, 60, 9}};
    for (TImageFormat f : kAllFormats)
        for (const TRect& r : rects) {
            SCOPED_TRACE(Name(f) + " rect " + std::to_string(r.Left) + "," + std::to_string(r.Top));
            TDibGraphic g;
            test::MakeRandomPage(g, f, 37, 5, 7);
            TDibGraphic before;
            before.Assign(&g);
            g.Canvas().BrushColor = MakeRgbQuad(250, 250, 250);
            g.Canvas().FillRect(r);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 37; ++x) {
                    const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                    if (inside) {
                        // On palette pages the expected index is whatever the nearest-colour
                        // search finds in the page's own palette, so FillRect's mapping must agree
                        // with that search for grey 250.
                        TRgbToPaletteConverter search(&g.LogPalette());
                        const TRgbQuadColor brush = MakeRgbQuad(250, 250, 250);
                        if (f == pxRgb24)
                            ASSERT_EQ(g.GetPixel(x, y), brush) << x << "," << y;
                        else
                            ASSERT_EQ(g.GetPixelIndex(x, y), search.NearestIndex(brush)) << x << "," << y;
                    } else {
                        // Outside the rectangle every stored value must be the one from before the
                        // fill.
                        ASSERT_EQ(Value(g, x, y), Value(before, x, y)) << x << "," << y;
                    }
                }
            EXPECT_TRUE(PaddingIsZero(g));
        }
}

TEST(Canvas, FillRectMapsToTheNearestPaletteIndex) {
    TDibGraphic g;
    g.NewImage(8, 1, pxGray16, nullptr, 300, 300);
    // The 16-level grey entries are i * 17. 40 lies 6 from 34 (entry 2) and 11 from 51 (entry 3),
    // so index 2 is picked.
    g.Canvas().BrushColor = MakeRgbQuad(40, 40, 40);  // 34 and 51 are entries 2 and 3: 40 is nearer 34
    g.Canvas().FillRect({0, 0, 8, 1});
    EXPECT_EQ(g.GetPixelIndex(5, 0), 2);
    // A 1-bit page whose entry 0 is white.
    TMaxLogPalette inverted{};
    inverted.palVersion = 0x300;
    inverted.palNumEntries = 2;
    inverted.palPalEntry[0] = {255, 255, 255, 0};
    TDibGraphic b;
    b.NewImage(9, 1, pxBilevel, &inverted, 300, 300);
    b.Canvas().BrushColor = MakeRgbQuad(200, 200, 200);
    b.Canvas().FillRect({0, 0, 9, 1});
    EXPECT_EQ(b.GetPixelIndex(8, 0), 0);
    // A palette the formulas do not know goes through the nearest-colour search.
    TDibGraphic c;
    c.NewImage(3, 1, pxColor16, nullptr, 300, 300);
    c.Canvas().BrushColor = MakeRgbQuad(160, 10, 160);
    c.Canvas().FillRect({0, 0, 3, 1});
    EXPECT_EQ(c.GetPixelIndex(1, 0), 5);  // (170, 0, 170)
}

// Same format and palette: every bit offset of 1-bit and 4-bit rows, against a pixel-by-pixel reference.
TEST(Canvas, BitBltSameFormatMatchesPixelReferenceAtEveryOffset) {
    struct Case {
        int dx, dy, w, h, sx, sy;
    };
    // The cases include blits that reach past every edge of either page, negative destination and
    // source offsets, a single pixel, and widths that cross byte boundaries. The source (203 x 6)
    // and destination (197 x 7) differ in size, so each of them clips the blit in its own way.
    const Case cases[] = {{0, 0, 200, 3, 0, 0},   {3, 1, 150, 3, 0, 0},   {0, 0, 150, 3, 5, 1},
                          {7, 0, 130, 4, 1, 2},   {9, 2, 1, 1, 130, 0},   {65, 0, 131, 5, 63, 0},
                          {-4, -1, 100, 4, 10, 0}, {10, 0, 300, 9, -7, -2}, {1, 0, 6, 2, 2, 0},
                          {190, 3, 50, 5, 0, 0}};
    const TRasterOp ops[] = {TRasterOp::SrcCopy, TRasterOp::SrcAnd, TRasterOp::SrcPaint};
    for (TImageFormat f : kAllFormats)
        for (TRasterOp op : ops)
            for (const Case& c : cases) {
                SCOPED_TRACE(Name(f) + " op " + std::to_string(int(op)) + " dx " + std::to_string(c.dx) + " sx " +
                             std::to_string(c.sx) + " w " + std::to_string(c.w));
                TDibGraphic src, dst, before;
                test::MakeRandomPage(src, f, 203, 6, 1);
                test::MakeRandomPage(dst, f, 197, 7, 2);
                before.Assign(&dst);
                dst.Canvas().BitBlt(c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, op);
                for (int y = 0; y < dst.Height(); ++y)
                    for (int x = 0; x < dst.Width(); ++x) {
                        // A destination pixel is covered only when it lies inside the destination
                        // rectangle and its source pixel lies inside the source page.
                        const int sx = x - c.dx + c.sx, sy = y - c.dy + c.sy;
                        const bool covered = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h &&
                                             sx >= 0 && sx < src.Width() && sy >= 0 && sy < src.Height();
                        std::uint32_t expect = Value(before, x, y);
                        if (covered) {
                            const std::uint32_t s = Value(src, sx, sy);
                            // SrcCopy takes the source value. On 1-bit pages AND and OR work on
                            // the bits. On other formats AND takes the source pixel only when its
                            // luminance is strictly lower, and OR only when it is strictly higher,
                            // so on a tie the destination stays.
                            if (op == TRasterOp::SrcCopy)
                                expect = s;
                            else if (f == pxBilevel)
                                expect = op == TRasterOp::SrcAnd ? (expect & s) : (expect | s);
                            else if (op == TRasterOp::SrcAnd ? Lum(src, sx, sy) < Lum(before, x, y)
                                                             : Lum(src, sx, sy) > Lum(before, x, y))
                                expect = s;
                        }
                        ASSERT_EQ(Value(dst, x, y), expect) << x << "," << y;
                    }
                EXPECT_TRUE(PaddingIsZero(dst));
            }
}

TEST(Canvas, BitBltAndKeepsTheDarkerGreyNotTheBitwiseAnd) {
    TDibGraphic a, b;
    MakeFilled(a, pxGray256, 4, 1, MakeRgbQuad(128, 128, 128));
    MakeFilled(b, pxGray256, 4, 1, MakeRgbQuad(127, 127, 127));
    a.Canvas().BitBlt(0, 0, 4, 1, b, 0, 0, TRasterOp::SrcAnd);
    EXPECT_EQ(a.GetPixelIndex(2, 0), 127);  // 128 & 127 would be 0
    MakeFilled(a, pxGray256, 4, 1, MakeRgbQuad(128, 128, 128));
    a.Canvas().BitBlt(0, 0, 4, 1, b, 0, 0, TRasterOp::SrcPaint);
    EXPECT_EQ(a.GetPixelIndex(2, 0), 128);  // 128 | 127 would be 255
    TDibGraphic c, d;
    MakeFilled(c, pxRgb24, 2, 1, MakeRgbQuad(200, 10, 10));
    MakeFilled(d, pxRgb24, 2, 1, MakeRgbQuad(10, 200, 10));
    c.Canvas().BitBlt(0, 0, 2, 1, d, 0, 0, TRasterOp::SrcAnd);
    EXPECT_EQ(c.GetPixel(0, 0), MakeRgbQuad(200, 10, 10));  // luminance 66 vs 124: whole pixel kept
}

TEST(Canvas, BitBltBetweenFormatsMapsToTheNearestDestinationColour) {
    TDibGraphic colour;
    colour.NewImage(5, 1, pxRgb24, nullptr, 300, 300);
    const TRgbQuadColor px[] = {MakeRgbQuad(0, 0, 0), MakeRgbQuad(128, 127, 128), MakeRgbQuad(127, 128, 127),
                                MakeRgbQuad(255, 255, 255), MakeRgbQuad(10, 20, 30)};
    for (int x = 0; x < 5; ++x) colour.SetPixel(x, 0, px[x]);
    struct Case {
        TImageFormat format;
        std::uint8_t expect[5];
    };
    const Case cases[] = {
        {pxBilevel, {0, 1, 0, 1, 0}},      // sum 383 is the first white
        {pxGray16, {0, 8, 7, 15, 1}},      // nearest of i * 17: 383 / 51 = 7.5 -> 8
        {pxGray256, {0, 128, 127, 255, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.format));
        TDibGraphic dst;
        dst.NewImage(7, 1, c.format, nullptr, 300, 300);
        // The blit covers columns 1 to 5 of a 7-wide page, so columns 0 and 6 keep NewImage's
        // index 0.
        dst.Canvas().BitBlt(1, 0, 5, 1, colour, 0, 0);
        // The expected indices follow the rounded mean of the three channels: (128, 127, 128)
        // averages 127.67, giving white on 1-bit, 7.51 steps giving 8 on 16-level grey, and 128 on
        // 256-level grey. (127, 128, 127) averages 127.33 and falls one step below each time.
        for (int x = 0; x < 5; ++x) {
            // The formula must give what the nearest-colour search gives.
            TRgbToPaletteConverter search(&dst.LogPalette());
            const int searched = search.NearestIndex(px[x]);
            EXPECT_EQ(dst.GetPixelIndex(x + 1, 0), c.expect[x]) << x;
            EXPECT_EQ(dst.GetPixelIndex(x + 1, 0), searched) << x;
        }
        EXPECT_EQ(dst.GetPixelIndex(0, 0), 0);
        EXPECT_EQ(dst.GetPixelIndex(6, 0), 0);
    }
    // Palette to true colour and 1-bit to 4-bit grey.
    TDibGraphic bw, rgb, g16;
    test::MakeRandomPage(bw, pxBilevel, 21, 2, 5);
    rgb.NewImage(21, 2, pxRgb24, nullptr, 300, 300);
    g16.NewImage(21, 2, pxGray16, nullptr, 300, 300);
    rgb.Canvas().BitBlt(0, 0, 21, 2, bw, 0, 0);
    g16.Canvas().BitBlt(0, 0, 21, 2, bw, 0, 0);
    for (int x = 0; x < 21; ++x) {
        EXPECT_EQ(rgb.GetPixel(x, 1), bw.GetPixel(x, 1));
        // A 1-bit source goes to the end indices of 16-level grey: index 1 becomes 15 and index 0
        // becomes 0.
        EXPECT_EQ(g16.GetPixelIndex(x, 1), bw.GetPixelIndex(x, 1) ? 15 : 0);
    }
}

TEST(Canvas, BitBltOntoItselfCopiesTheOldPixels) {
    TDibGraphic g, ref;
    test::MakeRandomPage(g, pxBilevel, 40, 3, 3);
    ref.Assign(&g);
    // The source and destination overlap, shifted by 3 to the right. Each pixel must get the value
    // it had before the blit. Copying left to right in place would instead repeat the first three
    // columns across the row.
    g.Canvas().BitBlt(3, 0, 37, 3, g, 0, 0);
    for (int x = 3; x < 40; ++x) ASSERT_EQ(g.GetPixelIndex(x, 1), ref.GetPixelIndex(x - 3, 1)) << x;
}

TEST(Canvas, StretchBlackOnWhiteShrinkKeepsTheDarkest) {
    // 1-bit: one black pixel in each 4 x 4 block survives.
    TDibGraphic bw, small;
    MakeFilled(bw, pxBilevel, 16, 8, kWhite);
    // Pixel (5, 6) falls in the 4 x 4 block at column 1, row 1 of the 4 x 2 result, so only that
    // pixel comes out black.
    bw.SetPixelIndex(5, 6, 0);
    small.NewImage(4, 2, pxBilevel, nullptr, 300, 300);
    small.Canvas().StretchBlt({0, 0, 4, 2}, bw, {0, 0, 16, 8});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(small.GetPixelIndex(x, y), (x == 1 && y == 1) ? 0 : 1) << x << y;
    EXPECT_TRUE(PaddingIsZero(small));
    // Grey 127 and 128: the darker grey, not the bitwise AND (0).
    for (TImageFormat f : {pxGray256, pxColor256, pxRgb24}) {
        SCOPED_TRACE(Name(f));
        TDibGraphic grey, half;
        grey.NewImage(4, 2, f, nullptr, 300, 300);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y)
                grey.SetPixel(x, y, (x + y) % 2 ? MakeRgbQuad(127, 127, 127) : MakeRgbQuad(128, 128, 128));
        half.NewImage(2, 1, f, nullptr, 300, 300);
        half.Canvas().StretchBlt({0, 0, 2, 1}, grey, {0, 0, 4, 2});
        EXPECT_EQ(half.GetPixel(0, 0), grey.GetPixel(1, 0));
        EXPECT_EQ(half.GetPixel(1, 0), grey.GetPixel(1, 0));
    }
    // Colour: the whole darkest pixel is kept.
    TDibGraphic rgb, one;
    rgb.NewImage(3, 1, pxRgb24, nullptr, 300, 300);
    // Luminance 103250 for this magenta, 58700 for the green and 225930 for the yellow. The green
    // has the lowest, so it is copied whole.
    rgb.SetPixel(0, 0, MakeRgbQuad(250, 0, 250));
    rgb.SetPixel(1, 0, MakeRgbQuad(0, 100, 0));
    rgb.SetPixel(2, 0, MakeRgbQuad(255, 255, 0));
    one.NewImage(1, 1, pxRgb24, nullptr, 300, 300);
    one.Canvas().StretchBlt({0, 0, 1, 1}, rgb, {0, 0, 3, 1});
    EXPECT_EQ(one.GetPixel(0, 0), MakeRgbQuad(0, 100, 0));
}

namespace {

// The source pixels [First, Last) that destination pixel J of Length makes along one axis, from the
// source span Start .. Start + SourceLength of an image SourceLimit long: a shrinking axis combines
// [J * SourceLength div Length, (J + 1) * SourceLength div Length), at least one; otherwise, and for
// colour on colour, the centre sample (2J + 1) * SourceLength div 2 Length.
std::pair<int, int> AxisSpan(int j, int length, int start, int sourceLength, int sourceLimit, bool combine) {
    // The centre sample: for 8 source columns onto 4, j = 0 gives (1 * 8) / 8 = column 1, and j
    // gives column 2j + 1. A shrinking block: 16 onto 4, j = 1 gives columns [4, 8).
    int first = (2 * j + 1) * sourceLength / (2 * length), last = first + 1;
    if (combine && sourceLength > length) {
        first = j * sourceLength / length;
        last = std::max(first + 1, (j + 1) * sourceLength / length);
    }
    // The span is moved to the source start and clamped to the source page, always keeping at
    // least one pixel. A target partly off the page or a source near its edge never reads outside.
    first = std::clamp(first + start, 0, sourceLimit - 1);
    return {first, std::clamp(last + start, first + 1, sourceLimit)};
}

// A stretch written pixel by pixel: black on white keeps the darkest pixel of each block (luminance,
// then the stored value), colour on colour the centre sample; mapped to the destination's nearest colour.
void ReferenceStretch(TDibGraphic& dst, const TDibGraphic& src, const TRect& to, const TRect& from, bool blackOnWhite) {
    // The mode combines blocks only if either axis shrinks, and AxisSpan combines only along an
    // axis that itself shrinks. An axis that grows still takes the centre sample.
    const bool shrinking = from.Width() > to.Width() || from.Height() > to.Height();
    const bool combine = blackOnWhite && shrinking;
    // Only pixels on the destination page and inside the target are written. The rest keep the
    // prefill, which the test compares too.
    for (int y = std::max(0, to.Top); y < std::min(dst.Height(), to.Bottom); ++y)
        for (int x = std::max(0, to.Left); x < std::min(dst.Width(), to.Right); ++x) {
            const auto [x0, x1] = AxisSpan(x - to.Left, to.Width(), from.Left, from.Width(), src.Width(), combine);
            const auto [y0, y1] = AxisSpan(y - to.Top, to.Height(), from.Top, from.Height(), src.Height(), combine);
            long long best = -1;
            TRgbQuadColor colour{};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    // The lowest luminance wins, and on a tie the lower stored value wins. (0, 31,
                    // 0) and (1, 0, 157) both have luminance 18197, so their stored value decides.
                    // Luminance is at most 255000, so shifting it left by 24 fits in a long long.
                    const long long key = (static_cast<long long>(Lum(src, sx, sy)) << 24) | Value(src, sx, sy);
                    if (best < 0 || key < best) best = key, colour = src.GetPixel(sx, sy);
                }
            dst.SetPixel(x, y, colour);
        }
}

}  // namespace

TEST(Canvas, StretchEqualsThePixelRuleForEveryScaleAndFormat) {
    // Random pixels and colours of equal luminance, (0, 31, 0) and (1, 0, 157), where only the stored
    // value decides; shrinking and enlarging each axis, by less and by more than two, partly off the page.
    const TRgbQuadColor pool[] = {MakeRgbQuad(0, 31, 0), MakeRgbQuad(1, 0, 157), kWhite, MakeRgbQuad(20, 20, 20)};
    const TRect sources[] = {{0, 0, 37, 23}, {3, 2, 30, 20}};
    const TRect targets[] = {{0, 0, 17, 11}, {0, 0, 50, 15},   {0, 0, 30, 40},
                             {0, 0, 9, 5},   {-3, -2, 33, 21}, {4, 1, 40, 20}};
    for (TImageFormat from : {pxGray16, pxGray256, pxColor256, pxRgb24})
        for (TImageFormat to : {from, pxGray256}) {
            TDibGraphic src;
            test::MakeRandomPage(src, from, 37, 23, 5 + from);
            // On the 24-bit page, half the pixels in a checkerboard are replaced by the pool
            // colours, so that blocks with equal luminance actually occur.
            if (from == pxRgb24)
                for (int y = 0; y < 23; ++y)
                    for (int x = (y % 2); x < 37; x += 2) src.SetPixel(x, y, pool[(x * 3 + y) % 4]);
            for (const TRect& source : sources)
                for (const TRect& target : targets)
                    for (bool blackOnWhite : {true, false}) {
                        SCOPED_TRACE(Name(from) + " -> " + Name(to) +
                                     (blackOnWhite ? ", black on white " : ", colour on colour ") +
                                     std::to_string(target.Width()) + "x" + std::to_string(target.Height()) + " from " +
                                     std::to_string(source.Left));
                        TDibGraphic dst, expected;
                        // The destination is prefilled with grey 90, which makes pixels outside
                        // the target visible in the comparison.
                        MakeFilled(dst, to, 40, 30, MakeRgbQuad(90, 90, 90));
                        expected.Assign(&dst);
                        dst.Canvas().StretchMode =
                            blackOnWhite ? TStretchMode::BlackOnWhite : TStretchMode::ColorOnColor;
                        dst.Canvas().StretchBlt(target, src, source);
                        ReferenceStretch(expected, src, target, source, blackOnWhite);
                        for (int y = 0; y < 30; ++y)
                            for (int x = 0; x < 40; ++x)
                                ASSERT_EQ(dst.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
                    }
        }
}

TEST(Canvas, StretchColorOnColorDropsAndHalftoneAverages) {
    TDibGraphic stripes;
    stripes.NewImage(8, 2, pxGray256, nullptr, 300, 300);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 2; ++y) stripes.SetPixelIndex(x, y, x % 2 ? 255 : 0);
    TDibGraphic out;
    out.NewImage(4, 1, pxGray256, nullptr, 300, 300);
    out.Canvas().StretchMode = TStretchMode::ColorOnColor;
    out.Canvas().StretchBlt({0, 0, 4, 1}, stripes, {0, 0, 8, 2});
    // With ColorOnColor each output pixel takes source column 2x + 1, which is always a 255
    // stripe.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.GetPixelIndex(x, 0), 255);  // the centre sample, column 2x+1
    out.Canvas().StretchMode = TStretchMode::Halftone;
    out.Canvas().StretchBlt({0, 0, 4, 1}, stripes, {0, 0, 8, 2});
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.GetPixelIndex(x, 0), 128);  // (510 + 2) / 4
    // Halftone from a 1-bit page to true colour.
    TDibGraphic bw, rgb;
    MakeFilled(bw, pxBilevel, 2, 2, kWhite);
    bw.SetPixelIndex(0, 0, 0);
    rgb.NewImage(1, 1, pxRgb24, nullptr, 300, 300);
    rgb.Canvas().StretchMode = TStretchMode::Halftone;
    // Three white pixels and one black pixel average 765 / 4 = 191.25, which gives 191 in every
    // channel.
    rgb.Canvas().StretchBlt({0, 0, 1, 1}, bw, {0, 0, 2, 2});
    EXPECT_EQ(rgb.GetPixel(0, 0), MakeRgbQuad(191, 191, 191));
}

TEST(Canvas, StretchEnlargesByRepeatingAndClipsTheDestination) {
    for (TImageFormat f : kAllFormats) {
        SCOPED_TRACE(Name(f));
        TDibGraphic src, dst;
        test::MakeRandomPage(src, f, 5, 3, 11);
        dst.NewImage(12, 7, f, nullptr, 300, 300);
        // Destination origin off the page: the visible part is the source's lower right.
        dst.Canvas().StretchBlt({-4, -2, 11, 7}, src, {0, 0, 5, 3});
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x) {
                const std::uint32_t expect = x < 11 ? Value(src, (x + 4) / 3, (y + 2) / 3) : 0;
                ASSERT_EQ(Value(dst, x, y), expect) << x << "," << y;
            }
        EXPECT_TRUE(PaddingIsZero(dst));
    }
}

TEST(Canvas, StretchBltTransparentAndDrawKeepTheDestinationUnderTheTransparentColour) {
    TDibGraphic logo, page;
    logo.NewImage(2, 2, pxRgb24, nullptr, 300, 300);
    logo.SetPixel(0, 0, MakeRgbQuad(255, 0, 0));
    logo.SetPixel(1, 0, MakeRgbQuad(255, 255, 255));
    logo.SetPixel(0, 1, MakeRgbQuad(255, 255, 255));
    logo.SetPixel(1, 1, MakeRgbQuad(0, 0, 255));
    MakeFilled(page, pxRgb24, 4, 4, MakeRgbQuad(0, 255, 0));
    logo.Transparent = true;
    logo.TransparentPixel = tpCustom;
    logo.TransparentColor = kWhite;
    bool drawn = false;
    logo.OnAfterDraw = [&](const TDibGraphic*) { drawn = true; };
    // The 2 x 2 logo is drawn at 4 x 4, so each logo pixel becomes a 2 x 2 block. The two white
    // blocks leave the green page showing through.
    logo.Draw(page.Canvas(), {0, 0, 4, 4});
    EXPECT_TRUE(drawn);
    // Draw leaves the destination canvas in ColorOnColor mode, so a later stretch on this page no
    // longer uses the default BlackOnWhite.
    EXPECT_EQ(page.Canvas().StretchMode, TStretchMode::ColorOnColor);
    EXPECT_EQ(page.GetPixel(1, 1), MakeRgbQuad(255, 0, 0));
    EXPECT_EQ(page.GetPixel(3, 0), MakeRgbQuad(0, 255, 0));
    EXPECT_EQ(page.GetPixel(0, 2), MakeRgbQuad(0, 255, 0));
    EXPECT_EQ(page.GetPixel(2, 3), MakeRgbQuad(0, 0, 255));
    // Without Transparent, Draw copies every pixel.
    logo.Transparent = false;
    logo.Draw(page.Canvas(), {0, 0, 4, 4});
    EXPECT_EQ(page.GetPixel(3, 0), kWhite);
}

TEST(Canvas, LinesExcludeTheEndPointAndTakeThePenWidth) {
    TDibGraphic g;
    MakeFilled(g, pxBilevel, 20, 10, kWhite);
    TDibCanvas& c = g.Canvas();
    // A line covers its start point but not its end point, and the pen position ends at the end
    // point. Here that is x 2 to 9 on row 1.
    c.MoveTo(2, 1);
    c.LineTo(10, 1);
    EXPECT_EQ(c.PenPos(), (TPoint{10, 1}));
    EXPECT_EQ(g.GetPixelIndex(2, 1), 0);
    EXPECT_EQ(g.GetPixelIndex(9, 1), 0);
    EXPECT_EQ(g.GetPixelIndex(10, 1), 1);
    c.MoveTo(0, 9);
    c.LineTo(5, 4);  // diagonal going up
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.GetPixelIndex(i, 9 - i), 0) << i;
    EXPECT_EQ(g.GetPixelIndex(5, 4), 1);
    // A pen 3 wide is centred on the line, covering columns 14 to 16. The line runs from y -5 to y
    // 30 and is clipped to the page's rows 0 to 9.
    c.PenWidth = 3;
    c.MoveTo(15, -5);
    c.LineTo(15, 30);  // clipped vertical band x 14..16
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(g.GetPixelIndex(13, y), 1);
        EXPECT_EQ(g.GetPixelIndex(14, y), 0);
        EXPECT_EQ(g.GetPixelIndex(16, y), 0);
        EXPECT_EQ(g.GetPixelIndex(17, y), 1);
    }
    EXPECT_TRUE(PaddingIsZero(g));
}

TEST(Canvas, FrameRectAndRectangle) {
    TDibGraphic g;
    g.NewImage(10, 8, pxGray256, nullptr, 300, 300);  // all black
    TDibCanvas& c = g.Canvas();
    // FrameRect draws the border with the brush colour (white by default), not with the pen, and
    // leaves the inside alone. Its right column is 4, since the right edge is exclusive.
    c.FrameRect({1, 1, 5, 4});
    EXPECT_EQ(g.GetPixelIndex(1, 1), 255);
    EXPECT_EQ(g.GetPixelIndex(4, 3), 255);
    EXPECT_EQ(g.GetPixelIndex(2, 2), 0);  // inside untouched
    EXPECT_EQ(g.GetPixelIndex(5, 3), 0);  // right edge exclusive
    c.BrushColor = MakeRgbQuad(100, 100, 100);
    c.PenColor = MakeRgbQuad(200, 200, 200);
    // Rectangle draws its outline in the pen colour, including the last pixel (9, 7), and fills
    // the inside with the brush colour.
    c.Rectangle({5, 2, 10, 8});
    c.BrushColor = kWhite;
    EXPECT_EQ(g.GetPixelIndex(5, 2), 200);
    EXPECT_EQ(g.GetPixelIndex(9, 7), 200);
    EXPECT_EQ(g.GetPixelIndex(7, 5), 100);
}

TEST(Canvas, PolygonFillsEvenOddAndOutlines) {
    TDibGraphic g;
    MakeFilled(g, pxGray256, 40, 40, kWhite);
    TDibCanvas& c = g.Canvas();
    c.BrushColor = MakeRgbQuad(100, 100, 100);
    c.PenColor = kBlack;
    // A five-pointed star drawn in one stroke: its centre is crossed twice and stays unfilled.
    const TPoint star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    c.Polygon(star);
    c.BrushColor = kWhite;
    EXPECT_EQ(g.GetPixelIndex(20, 20), 255);  // centre
    EXPECT_EQ(g.GetPixelIndex(20, 10), 100);  // top point
    EXPECT_EQ(g.GetPixelIndex(6, 15), 100);   // left point
    EXPECT_EQ(g.GetPixelIndex(20, 2), 0);     // corner on the outline
    EXPECT_EQ(g.GetPixelIndex(0, 0), 255);
    // A polygon partly off the page is clipped.
    TDibGraphic b;
    MakeFilled(b, pxBilevel, 10, 10, kWhite);
    b.Canvas().BrushColor = kBlack;
    // Three quarters of the square lie off the page. What is left is filled from (0, 0), with the
    // outline reaching the corner (5, 5), and (6, 6) stays white.
    const TPoint square[] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    b.Canvas().Polygon(square);
    b.Canvas().BrushColor = kWhite;
    EXPECT_EQ(b.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(b.GetPixelIndex(5, 5), 0);  // outline corner
    EXPECT_EQ(b.GetPixelIndex(6, 6), 1);
    EXPECT_TRUE(PaddingIsZero(b));
}

namespace {

// Draws every character as a 2 x 3 cell of full coverage followed by one blank column at half coverage.
class TBoxTextRasterizer : public ITextRasterizer {
public:
    // Each character takes a 3-wide cell. In the top three rows, columns 0 and 1 of each cell have
    // full coverage and column 2 has coverage 128; the rest of the mask is empty. So "ab" at
    // height 4 gives a 6 x 4 mask.
    TTextMask Render(const TFontSpec& font, const std::string& text) const override {
        TTextMask m;
        m.Width = 3 * static_cast<int>(text.size());
        m.Height = font.PixelHeight;
        m.Coverage.assign(static_cast<size_t>(m.Width) * m.Height, 0);
        for (int y = 0; y < 3 && y < m.Height; ++y)
            for (int x = 0; x < m.Width; ++x) m.Coverage[static_cast<size_t>(y) * m.Width + x] = x % 3 == 2 ? 128 : 255;
        return m;
    }
};

// A headless platform whose only change is that text goes through the box rasteriser.
class TTextPlatform : public THeadlessPlatform {
public:
    const ITextRasterizer& TextRasterizer() const override { return boxes_; }

private:
    TBoxTextRasterizer boxes_;
};

}  // namespace

TEST(Canvas, TextGoesThroughThePlatformRasteriser) {
    TDibGraphic g;
    MakeFilled(g, pxRgb24, 10, 6, kWhite);
    // The plain headless platform measures the text but draws nothing, so the page stays white.
    g.Canvas().TextOut(1, 1, "ab");  // headless: measures, draws nothing
    EXPECT_EQ(g.Canvas().TextExtent("ab"), (TSize{0, 16}));
    EXPECT_EQ(g.GetPixel(1, 1), kWhite);

    TTextPlatform platform;
    // The platform object must outlive its use, which is why it is set back to nullptr before the
    // test ends and the object goes away.
    SetPlatform(&platform);
    g.Canvas().Font.PixelHeight = 4;
    EXPECT_EQ(g.Canvas().TextExtent("ab"), (TSize{6, 4}));
    // Mask column 0 falls at x = -1 and is clipped. Column 1, full coverage, makes (0, 4) black.
    // Column 2, half coverage, blends white to 127. Mask rows 2 and 3 fall below the 6-row page.
    g.Canvas().TextOut(-1, 4, "ab");  // clipped at the left and bottom
    EXPECT_EQ(g.GetPixel(0, 4), kBlack);
    EXPECT_EQ(g.GetPixel(1, 4), MakeRgbQuad(127, 127, 127));  // half coverage blends
    EXPECT_EQ(g.GetPixel(4, 5), MakeRgbQuad(127, 127, 127));
    EXPECT_EQ(g.GetPixel(0, 3), kWhite);
    TDibGraphic b;
    MakeFilled(b, pxBilevel, 10, 3, kWhite);
    b.Canvas().TextOut(0, 0, "a");
    // On a 1-bit page, coverage 128 comes out as index 0, black.
    EXPECT_EQ(b.GetPixelIndex(2, 0), 0);  // half coverage counts as ink on a 1-bit page
    SetPlatform(nullptr);
}

TEST(Canvas, EmptyImagesAndEmptyRectanglesDoNothing) {
    TDibGraphic g, empty;
    MakeFilled(g, pxGray256, 4, 4, MakeRgbQuad(9, 9, 9));
    // A canvas built straight from the page works like the one returned by Canvas().
    TDibCanvas c(g);
    // Right 1 lies before left 3, so the rectangle is empty. Blits from an empty image, stretches
    // onto a zero-width target, and blits that start past the page must all leave every pixel
    // alone.
    c.FillRect({3, 3, 1, 1});
    c.BitBlt(0, 0, 4, 4, empty, 0, 0);
    c.StretchBlt({0, 0, 0, 4}, g, {0, 0, 4, 4});
    c.BitBlt(10, 10, 4, 4, g, 0, 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(g.GetPixelIndex(x, x), 9);
    // Asking an image without pixels for its canvas throws instead of handing back a canvas.
    EXPECT_THROW(empty.Canvas(), EVadodovaError);
}

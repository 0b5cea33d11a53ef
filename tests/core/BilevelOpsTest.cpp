/*
 * Checks the 1-bit rotation routines and their helpers against references written pixel by pixel
 * in this file. The source pages are filled with random bytes, row padding included, so that a
 * routine which reads padding as pixels, or leaves garbage in its own padding, fails. Quarter and
 * half turns are compared bit by bit with a direct index mapping. Free rotations are compared row
 * by row with ReferenceTurn, so its rounding decides exact equality. A last test compares the
 * quarter turns with the external convert command and skips itself where that command is missing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>

#include "TestSupport.h"
#include "correction/BilevelOps.h"
#include "image/PnmGraphic.h"

using namespace lumi;

namespace {

// Reads the stored bit of pixel X in row Y, most significant bit first: for x = 10 that is byte 1,
// shifted right by 7 - 2 = 5. It returns the raw bit, not a colour, so it also reaches padding
// bits past the width.
int Bit(const TDibGraphic& g, int x, int y) { return (g.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1; }

// A 1-bit page of random pixels whose row padding holds random garbage too, so that a routine that
// copies padding into pixels, or leaves garbage in its own padding, shows.
void RandomPage(TDibGraphic& g, int w, int h, unsigned seed, int whitePercent = 50) {
    // 300 by 200 dpi are unequal on purpose, so the turn test can see whether a quarter turn keeps
    // each resolution on its own axis.
    g.NewImage(w, h, pxBilevel, nullptr, 300, 200);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < g.BytesPerScanLine(); ++i) {
            std::uint8_t b = 0;
            // Each bit is 1 with a chance of about whitePercent in 100. The byte loop runs over
            // BytesPerScanLine, not the width, so the padding gets random bits too.
            for (int k = 0; k < 8; ++k) b = static_cast<std::uint8_t>((b << 1) | (int(rng() % 100) < whitePercent));
            g.ScanLine(y)[i] = b;
        }
}

// Every bit after the last pixel of every row is 0.
::testing::AssertionResult PaddingIsZero(const TDibGraphic& g) {
    // Checks every bit from Width up to the end of the stored row. A width that is a multiple of 8
    // checks only the whole padding bytes.
    for (int y = 0; y < g.Height(); ++y)
        for (int x = g.Width(); x < 8 * g.BytesPerScanLine(); ++x)
            if (Bit(g, x, y) != 0) return ::testing::AssertionFailure() << "padding bit " << x << " of row " << y;
    return ::testing::AssertionSuccess();
}

// The three fixed turns; the order of the enumerators only shows up in the trace text as 0, 1 and
// 2.
enum class TTurn { k90, k180, k270 };

// Dest pixel (x, y) of a quarter or half turn, read straight from the source.
int TurnedPixel(const TDibGraphic& s, TTurn turn, int x, int y) {
    // Maps each destination pixel straight back to the source. For k90 the destination is h wide,
    // and its top-left pixel (0, 0) reads the source's bottom-left (0, h - 1), a clockwise turn
    // with y growing downwards. For k270 the top-left pixel reads the source's top-right (w - 1,
    // 0).
    const int w = s.Width(), h = s.Height();
    switch (turn) {
        case TTurn::k90: return Bit(s, y, h - 1 - x);
        case TTurn::k180: return Bit(s, w - 1 - x, h - 1 - y);
        case TTurn::k270: return Bit(s, w - 1 - y, x);
    }
    return -1;
}

// Sends the enum to the matching routine and passes on its success flag.
bool Turn(TTurn turn, const TDibGraphic& s, TDibGraphic& d) {
    switch (turn) {
        case TTurn::k90: return RotateBW90(s, d);
        case TTurn::k180: return RotateBW180(s, d);
        case TTurn::k270: return RotateBW270(s, d);
    }
    return false;
}

// Compares only pixels inside the width, so padding and palette never count; different sizes give
// false at once.
bool SamePixels(const TDibGraphic& a, const TDibGraphic& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (Bit(a, x, y) != Bit(b, x, y)) return false;
    return true;
}

}  // namespace

TEST(BilevelOps, QuarterAndHalfTurnsMoveEveryPixelAndClearThePadding) {
    // The sizes sit on and just past byte and word boundaries (31, 32, 33, 64, 65), include
    // one-pixel rows and columns, and include a width (257) that is not a multiple of 8. Each size
    // gets its own seed, w * 1000 + h.
    const int sizes[][2] = {{1, 1}, {33, 1}, {1, 33}, {31, 31}, {32, 32}, {33, 65}, {64, 64}, {100, 37}, {257, 100}};
    for (const auto& size : sizes) {
        TDibGraphic s;
        RandomPage(s, size[0], size[1], size[0] * 1000 + size[1]);
        // Entry 0 is changed from its default, so the palette comparison below can only pass if
        // the routine copies the source palette instead of building a fresh one.
        s.LogPalette().palPalEntry[0] = {10, 20, 30, 0};  // the palette travels unchanged
        s.SyncColorTable();
        for (TTurn turn : {TTurn::k90, TTurn::k180, TTurn::k270}) {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " turn " +
                         std::to_string(static_cast<int>(turn)));
            TDibGraphic d;
            ASSERT_TRUE(Turn(turn, s, d));
            // Only the quarter turns swap width and height.
            const bool quarter = turn != TTurn::k180;
            ASSERT_EQ(d.Width(), quarter ? s.Height() : s.Width());
            ASSERT_EQ(d.Height(), quarter ? s.Width() : s.Height());
            EXPECT_EQ(d.ImageFormat(), pxBilevel);
            EXPECT_EQ(d.LogPalette(), s.LogPalette());
            EXPECT_EQ(d.XDpi(), 300);  // not exchanged between the axes
            EXPECT_EQ(d.YDpi(), 200);
            // Counts every wrong pixel instead of stopping at the first, so a failure reports how
            // far off the turn is.
            int wrong = 0;
            for (int y = 0; y < d.Height(); ++y)
                for (int x = 0; x < d.Width(); ++x) wrong += Bit(d, x, y) != TurnedPixel(s, turn, x, y);
            EXPECT_EQ(wrong, 0);
            EXPECT_TRUE(PaddingIsZero(d));
        }
    }
}

TEST(BilevelOps, TurnsUndoThemselvesAndWorkInPlace) {
    TDibGraphic s, a, b;
    RandomPage(s, 75, 43, 7);
    // A quarter turn followed by its opposite, and a half turn done twice, must give back the
    // exact source pixels.
    ASSERT_TRUE(RotateBW90(s, a));
    ASSERT_TRUE(RotateBW270(a, b));
    EXPECT_TRUE(SamePixels(s, b));
    ASSERT_TRUE(RotateBW180(s, a));
    ASSERT_TRUE(RotateBW180(a, b));
    EXPECT_TRUE(SamePixels(s, b));

    // Source and Dest the same object.
    TDibGraphic same;
    // Same holds a copy of the source, so the in-place result can be compared with the turn of S
    // into a separate Dest.
    same.Assign(&s);
    ASSERT_TRUE(RotateBW90(same, same));
    RotateBW90(s, a);
    EXPECT_TRUE(SamePixels(same, a));
    // The free rotation in place must also match the same rotation into a separate object, applied
    // here to the already turned page.
    RotateBWAngleWhite(same, same, true, 45.0, 3.0);
    RotateBWAngleWhite(a, b, true, 45.0, 3.0);
    EXPECT_TRUE(SamePixels(same, b));
}

TEST(BilevelOps, RefuseImagesThatAreNotBilevelAndLeaveDestAlone) {
    TDibGraphic colour, dest;
    colour.NewImage(5, 3, pxRgb24, nullptr, 0, 0);
    dest.NewImage(2, 2, pxGray256, nullptr, 0, 0);
    // A 24-bit source is refused: the quarter and half turns return false, and both free rotations
    // return an angle of 0.0. The checks after them show that the 2 x 2 grey Dest keeps its size
    // and format.
    EXPECT_FALSE(RotateBW90(colour, dest));
    EXPECT_FALSE(RotateBW180(colour, dest));
    EXPECT_FALSE(RotateBW270(colour, dest));
    EXPECT_EQ(RotateBWAngle(colour, dest, true, kWhite, 45.0, 10.0), 0.0);
    EXPECT_EQ(RotateBWAngleWhite(colour, dest, true, 45.0, 10.0), 0.0);
    EXPECT_EQ(dest.Width(), 2);
    EXPECT_EQ(dest.ImageFormat(), pxGray256);
}

// The free rotation, pixel by pixel, as the mapping defines it.
void ReferenceTurn(const TDibGraphic& s, TDibGraphic& d, bool enlarge, int background, double angle) {
    // The angle is turned into sine and cosine in long double and then rounded to double. Later
    // products mix these doubles with long double coordinates. Because rows are compared byte for
    // byte, any change to these casts can flip pixels that land on a rounding half.
    const long double a = static_cast<long double>(angle) * std::numbers::pi_v<long double> / 180.0L;
    const double sn = static_cast<double>(std::sin(a)), cs = static_cast<double>(std::cos(a));
    const int w = s.Width(), h = s.Height();
    int nw = w, nh = h;
    // Enlarging turns the four corners about the integer centre (w / 2, h / 2), rounds each with
    // nearbyint, and takes the bounding box. For 40 x 70 at 90 degrees the rotated x runs from -14
    // to 55 and y from 15 to 54, which gives a 70 x 40 page.
    if (enlarge) {
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        const int corners[4][2] = {{0, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 1, 0}};
        for (int i = 0; i < 4; ++i) {
            const int x = corners[i][0] - w / 2, y = corners[i][1] - h / 2;
            const int rx = static_cast<int>(std::nearbyint(x * cs - y * sn + w / 2));
            const int ry = static_cast<int>(std::nearbyint(x * sn + y * cs + h / 2));
            if (i == 0) minX = maxX = rx, minY = maxY = ry;
            minX = std::min(minX, rx), maxX = std::max(maxX, rx);
            minY = std::min(minY, ry), maxY = std::max(maxY, ry);
        }
        nw = maxX - minX + 1;
        nh = maxY - minY + 1;
    }
    // NewImage gives zeroed rows here, so only the 1 bits need to be set below, and the padding
    // stays 0.
    d.NewImage(nw, nh, pxBilevel, nullptr, 0, 0);
    for (int y = 0; y < nh; ++y) {
        const int dy = y - nh / 2;
        // The row terms are worked out once per row and rounded to double, while the column term
        // dx stays in long double.
        const double dySin = static_cast<double>(static_cast<long double>(dy) * sn);
        const double dyCos = static_cast<double>(static_cast<long double>(dy) * cs);
        for (int x = 0; x < nw; ++x) {
            const long double dx = x - nw / 2;
            // The inverse mapping: each destination pixel, measured from the destination centre,
            // is turned back by the angle and moved onto the source centre.
            int sx = static_cast<int>(std::nearbyint(dx * cs + dySin)) + w / 2;
            int sy = static_cast<int>(std::nearbyint(-dx * sn + dyCos)) + h / 2;
            // A coordinate that rounds to exactly one past the last column or row is pulled back
            // onto the edge instead of taking the background.
            if (sx == w) sx = w - 1;
            if (sy == h) sy = h - 1;
            // Points outside the source take the background bit. The test passes 1 when the
            // colour's red is 255 and 0 otherwise, which tells apart the two colours it uses.
            const int bit = (sx >= 0 && sx < w && sy >= 0 && sy < h) ? Bit(s, sx, sy) : background;
            if (bit) d.ScanLine(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
    }
}

TEST(BilevelOps, FreeRotationEqualsThePixelByPixelMapping) {
    const int sizes[][2] = {{1, 1}, {33, 1}, {40, 70}, {301, 177}, {130, 250}, {900, 24}};
    // Besides the usual skews: turns so small that the source column never slips within a row (and the
    // one-millionth of a degree whose cosine rounds to 1), and turns near 90 degrees.
    const double angles[] = {0.0, 0.05, -0.3, 0.5, 1.0, -2.0, 2.0, 3.7, -5.0, 4.95, 12.5, 30.0, -44.9, 45.0,
                             60.0, 89.0, 90.0, 135.0, -170.0, 180.0, 250.0, 1e-4, -1e-6, 0.0123, -89.99};
    for (const auto& size : sizes) {
        TDibGraphic s;
        // Long white and black stretches as on a text page, so that long runs occur.
        RandomPage(s, size[0], size[1], size[0] + size[1], 97);
        for (double angle : angles)
            for (bool enlarge : {true, false})
                for (TRgbQuadColor colour : {MakeRgbQuad(255, 0, 0), MakeRgbQuad(0, 255, 255)}) {
                    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " angle " +
                                 std::to_string(angle) + (enlarge ? " enlarged" : " kept"));
                    TDibGraphic d, r;
                    // The call must return exactly the angle it was asked for. The refusal test
                    // shows 0.0 as the return for a page that is not bilevel.
                    ASSERT_EQ(RotateBWAngle(s, d, enlarge, colour, 15.0, angle), angle);
                    ReferenceTurn(s, r, enlarge, RedOf(colour) == 255, angle);
                    ASSERT_EQ(d.Width(), r.Width());
                    ASSERT_EQ(d.Height(), r.Height());
                    // Without enlarging, the output keeps the source's size whatever the angle,
                    // cutting off the corners that turn outside it.
                    if (!enlarge) {
                        EXPECT_EQ(d.Width(), s.Width());
                        EXPECT_EQ(d.Height(), s.Height());
                    }
                    int wrong = 0;
                    for (int y = 0; y < d.Height(); ++y)
                        wrong += std::memcmp(d.ScanLine(y), r.ScanLine(y), d.BytesPerScanLine()) != 0;
                    EXPECT_EQ(wrong, 0) << "rows differ";
                }
    }
}

TEST(BilevelOps, FreeRotationBackgroundAndIdentity) {
    TDibGraphic s, d;
    RandomPage(s, 50, 30, 3);
    // At angle 0 with enlarging, the result must be the source itself: same size, same pixels and
    // zero padding.
    RotateBWAngle(s, d, true, MakeRgbQuad(255, 255, 255), 15.0, 0.0);
    EXPECT_TRUE(SamePixels(s, d));  // angle 0 enlarged: the source itself
    EXPECT_TRUE(PaddingIsZero(d));

    // A black page turned by 30 degrees: the corners of the box are background.
    s.NewImage(64, 64, pxBilevel, nullptr, 0, 0);
    // Red 255 gives a background bit of 1, so the corner of the enlarged box is 1 while the centre
    // keeps the page's 0.
    RotateBWAngle(s, d, true, MakeRgbQuad(255, 0, 0), 45.0, 30.0);
    EXPECT_EQ(Bit(d, 0, 0), 1);
    EXPECT_EQ(Bit(d, d.Width() / 2, d.Height() / 2), 0);
    // Cyan has red 0, so the corners come out 0 as well.
    RotateBWAngle(s, d, true, MakeRgbQuad(0, 255, 255), 45.0, 30.0);
    EXPECT_EQ(Bit(d, 0, 0), 0);
    // Without enlarging, the width stays 64, and the White variant fills the corners with 1.
    RotateBWAngleWhite(s, d, false, 45.0, 30.0);
    EXPECT_EQ(d.Width(), 64);
    EXPECT_EQ(Bit(d, 0, 0), 1);
    EXPECT_EQ(Bit(d, 32, 32), 0);
}

TEST(BilevelOps, RotatePointRoundsHalvesToEven) {
    struct Case {
        int x, y, offX, offY, cx, cy;
        double sn, cs;
        int rx, ry;
    };
    // Every expected value in these cases agrees with round half to even (nearbyint's default
    // mode) at 0.5, 1.5, 2.5 and -0.5. Rounding half away from zero would instead give 1, 2, 3 and
    // -1.
    const Case cases[] = {
        {10, 0, 0, 0, 0, 0, 1.0, 0.0, 0, 10},      // a quarter turn clockwise: right goes down
        {3, 4, 5, -5, 1, 1, 0.0, 1.0, 8, -1},      // no turn, only the offsets
        {1, 0, 0, 0, 0, 0, 0.0, 0.5, 0, 0},        // 0.5 rounds to 0
        {3, 0, 0, 0, 0, 0, 0.0, 0.5, 2, 0},        // 1.5 rounds to 2
        {5, 0, 0, 0, 0, 0, 0.0, 0.5, 2, 0},        // 2.5 rounds to 2
        {-1, 0, 0, 0, 0, 0, 0.0, 0.5, 0, 0},       // -0.5 rounds to 0
    };
    for (const Case& c : cases) {
        int rx = -99, ry = -99;
        // The arguments go in the order x, y, offX, sn, cs, offY, cx, cy, and then the two
        // outputs. The outputs start at -99 so that a call which never writes them fails.
        RotatePoint(c.x, c.y, c.offX, c.sn, c.cs, c.offY, c.cx, c.cy, rx, ry);
        EXPECT_EQ(rx, c.rx) << c.x << "," << c.y;
        EXPECT_EQ(ry, c.ry) << c.x << "," << c.y;
    }
}

TEST(BilevelOps, ColumnBlackCountCountsZeroBitsInEitherRowOrder) {
    TDibGraphic g;
    g.NewImage(20, 12, pxBilevel, nullptr, 0, 0);
    // Every byte is set to 0xFF, so the only 0 bits are the ones cleared next.
    for (int y = 0; y < 12; ++y) std::memset(g.ScanLine(y), 0xFF, g.BytesPerScanLine());
    // Clears column 13 (byte 1, mask 0x04) in rows 0, 3, 5, 6, 10 and 11. Rows 5 to 10 hold three
    // of them, and rows 0 to 11 hold all six, in either row order.
    for (int y : {0, 3, 5, 6, 10, 11}) g.ScanLine(y)[13 >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (13 & 7)));
    EXPECT_EQ(ColumnBlackCount(g, 13, 5, 10), 3);
    EXPECT_EQ(ColumnBlackCount(g, 13, 10, 5), 3);
    EXPECT_EQ(ColumnBlackCount(g, 13, 0, 11), 6);
    EXPECT_EQ(ColumnBlackCount(g, 12, 0, 11), 0);
    // Columns outside 0 .. width - 1 give a count of 0.
    EXPECT_EQ(ColumnBlackCount(g, -1, 0, 11), 0);
    EXPECT_EQ(ColumnBlackCount(g, 20, 0, 11), 0);
}

TEST(BilevelOps, TurnsMatchImageMagick) {
    // Skipped where convert cannot run, so the test does not depend on that tool being installed.
    if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick convert not installed";
    lumi::test::TTempDir dir;
    const int sizes[][2] = {{33, 1}, {1, 33}, {45, 70}, {97, 33}};
    for (const auto& size : sizes) {
        TPnmGraphic s;
        RandomPage(s, size[0], size[1], 99 + size[0]);
        s.SaveToFile(dir.File("in.pbm"));
        // Reloading leaves the padding as the loader writes it, without the random padding bits,
        // so the row comparisons below see only what both programs produce.
        s.LoadFromFile(dir.File("in.pbm"));  // as the file holds it (no padding garbage)
        for (int angle : {90, 180, 270}) {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " by " + std::to_string(angle));
            const std::string out = dir.File("out" + std::to_string(angle) + ".pbm");
            const std::string command =
                "convert '" + dir.File("in.pbm") + "' -rotate " + std::to_string(angle) + " '" + out + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
            TPnmGraphic expected;
            expected.LoadFromFile(out);
            TDibGraphic d;
            ASSERT_TRUE(Turn(angle == 90 ? TTurn::k90 : angle == 180 ? TTurn::k180 : TTurn::k270, s, d));
            ASSERT_EQ(d.Width(), expected.Width());
            ASSERT_EQ(d.Height(), expected.Height());
            // Whole stored rows are compared, so the turned padding must match the loader's
            // padding byte for byte.
            for (int y = 0; y < d.Height(); ++y)
                ASSERT_EQ(std::memcmp(d.ScanLine(y), expected.ScanLine(y), d.BytesPerScanLine()), 0) << "row " << y;
        }
    }
}

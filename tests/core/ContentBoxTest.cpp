/*
 * Tests the page content-box routines and the page moves built on them, each checked against a
 * simple pixel-by-pixel reference built in the test. The routines are the row and column dark
 * counts, ContentRect*, FitSourceRect, AlignContent, FitToMargins, ZoomImage, ShiftImage and
 * CenterRect. The helpers build a white page, paint black rectangles, judge one pixel dark through
 * IsDark and return the inclusive box of all dark pixels through DarkBox. ContentOf picks the
 * format-specific content routine, so most tests run once per image format. The last test compares
 * the content box of real scans with ImageMagick's trim box, and skips when convert is missing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "RandomPage.h"
#include "TestSupport.h"
#include "correction/ContentBox.h"
#include "correction/PageMargins.h"
#include "image/BuiltInFormats.h"
#include "image/Canvas.h"
#include "image/DibGraphic.h"

using namespace lumi;

namespace {

// A white page of the format.
void WhitePage(TDibGraphic& g, TImageFormat format, int w, int h) {
    // The fill uses the canvas's current brush, and Dark always sets the brush back to kWhite, so
    // fills made after a Dark call stay white.
    g.NewImage(w, h, format, nullptr, 300, 300);
    g.Canvas().FillRect({0, 0, w, h});
}

void Dark(TDibGraphic& g, const TRect& r) {
    g.Canvas().BrushColor = kBlack;
    g.Canvas().FillRect(r);
    g.Canvas().BrushColor = kWhite;
}

// On 1-bit pages only index 0 is dark and the threshold is ignored. Other formats use a strict
// comparison, so threshold 0 makes no pixel dark and 256 makes every pixel dark.
bool IsDark(const TDibGraphic& g, int x, int y, int threshold = 216) {
    if (g.ImageFormat() == pxBilevel) return g.GetPixelIndex(x, y) == 0;
    return Luminance(g.GetPixel(x, y)) < threshold;
}

// Smallest rectangle (inclusive) of the dark pixels, found pixel by pixel.
TRect DarkBox(const TDibGraphic& g) {
    // The box starts inverted so that the first dark pixel sets all four edges; a page without
    // dark pixels returns {W, H, -1, -1}.
    TRect r{g.Width(), g.Height(), -1, -1};
    for (int y = 0; y < g.Height(); ++y)
        for (int x = 0; x < g.Width(); ++x)
            if (IsDark(g, x, y)) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x);
                r.Bottom = std::max(r.Bottom, y);
            }
    return r;
}

// The 4-bit grey and colour formats share one routine, as do the two 8-bit formats; a format
// outside the switch returns the default-constructed rectangle.
TRect ContentOf(const TDibGraphic& g, int minRow, int minCol, int threshold = 216) {
    TRect r;
    switch (g.ImageFormat()) {
        case pxBilevel: ContentRectBW(g, minRow, minCol, r); break;
        case pxGray16:
        case pxColor16: ContentRect4Bit(g, minRow, minCol, threshold, r); break;
        case pxGray256:
        case pxColor256: ContentRect8Bit(g, minRow, minCol, threshold, r); break;
        case pxRgb24: ContentRectRGB(g, minRow, minCol, threshold, r); break;
    }
    return r;
}

// Each format the content routines handle, used by the tests that run once per format.
const TImageFormat kPageFormats[] = {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24};

// Collects the command's whole standard output; if popen fails the result is empty, and the sscanf
// assertion that reads it then fails.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace

TEST(ContentBox, RowBlackCountIgnoresPaddingAndCountsEveryByte) {
    EXPECT_EQ(CountZeroBits(0x00), 8);
    EXPECT_EQ(CountZeroBits(0xA5), 4);
    const std::uint8_t row[12] = {0x00, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x00};
    // With width 8 only byte 0 counts. With width 20 the count is byte 0's eight zeros plus the
    // four high zero bits of 0x0F, giving 12.
    EXPECT_EQ(RowBlackCount(8, row), 8);
    EXPECT_EQ(RowBlackCount(20, row), 12);
    EXPECT_EQ(RowBlackCount(73, row), 13);   // the leading bit of byte 9
    EXPECT_EQ(RowBlackCount(83, row), 14);   // 0xC0: two 1 bits, then one 0 bit counted
    EXPECT_EQ(RowBlackCount(0, row), 0);
    // A white 1-bit page whose padding bits are 0 has no content.
    TDibGraphic g;
    WhitePage(g, pxBilevel, 37, 5);
    TRect r;
    ContentRectBW(g, 1, 1, r);
    // A blank 1-bit page reports {0, 0, 0, 0}, unlike the grey and colour formats, which report
    // the whole page (see the blank check in the threshold test).
    EXPECT_EQ(r, (TRect{0, 0, 0, 0}));
}

// The column counts of 1-bit pages reach the last column and never take the padding bits (here 0,
// black) for dark pixels, whatever the width's place within a word.
TEST(ContentBox, BlackColumnsReachTheLastColumnAndIgnorePadding) {
    // 77 ends inside a byte, 64 on a word boundary, 130 just past one and 9 just past the first
    // byte.
    for (int w : {77, 64, 130, 9}) {
        SCOPED_TRACE(w);
        TDibGraphic g;
        g.NewImage(w, 6, pxBilevel, nullptr, 300, 300);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < w; ++x) g.ScanLine(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        // Clears the last column in rows 1..3, giving that column 3 dark pixels.
        for (int y = 1; y <= 3; ++y) g.ScanLine(y)[(w - 1) >> 3] &= static_cast<std::uint8_t>(~(0x80 >> ((w - 1) & 7)));
        g.ScanLine(2)[0] &= 0xBF;  // column 1
        TRect r;
        ContentRectBW(g, 1, 1, r);
        // Row 2 holds dark pixels in columns 1 and w-1, and rows 1 and 3 hold one in column w-1,
        // so with minimum counts of 1 the box spans columns 1..w-1 and rows 1..3.
        EXPECT_EQ(r, (TRect{1, 1, w - 1, 3}));
        // With at least 3 dark pixels needed per column, column 1 (one dark pixel) drops out and
        // only column w-1 remains.
        ContentRectBW(g, 1, 3, r);
        EXPECT_EQ(r.Left, w - 1);
        EXPECT_EQ(r.Right, w - 1);
    }
}

TEST(ContentBox, DarkCountsFollowTheLuminanceOfEachFormat) {
    for (TImageFormat f : kPageFormats) {
        if (f == pxBilevel) continue;
        SCOPED_TRACE(ImageFormatName(f));
        TDibGraphic g;
        g.NewImage(23, 11, f, nullptr, 300, 300);
        // A fixed seed keeps the random page the same on every run.
        std::mt19937 rng(9);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 23; ++x) {
                if (f == pxRgb24)
                    g.SetPixel(x, y, TRgbQuadColor{static_cast<std::uint32_t>(rng()) & 0xFFFFFF});
                else
                    g.SetPixelIndex(x, y, static_cast<std::uint8_t>(rng() % (1u << g.BitCount())));
            }
        // 0 and 256 are the ends where no pixel or every pixel is dark; 76/77 sit on either side
        // of a palette red's luminance.
        for (int threshold : {0, 1, 76, 77, 128, 216, 255, 256}) {
            for (int y = 0; y < 11; ++y) {
                int expect = 0;
                for (int x = 0; x < 23; ++x) expect += IsDark(g, x, y, threshold);
                // The 8-bit or 4-bit routine is chosen by the bit count, so pxGray16 and pxColor16
                // both take the 4-bit path.
                const int got = f == pxRgb24   ? RowDarkCountRGB(g, y, threshold)
                                : g.BitCount() == 8 ? RowDarkCount8Bit(g, y, threshold)
                                                    : RowDarkCount4Bit(g, y, threshold);
                ASSERT_EQ(got, expect) << "row " << y << " threshold " << threshold;
            }
            for (int x = 0; x < 23; ++x) {
                int expect = 0;
                for (int y = 0; y < 11; ++y) expect += IsDark(g, x, y, threshold);
                const int got = f == pxRgb24   ? ColumnDarkCountRGB(g, x, threshold)
                                : g.BitCount() == 8 ? ColumnDarkCount8Bit(g, x, threshold)
                                                    : ColumnDarkCount4Bit(g, x, threshold);
                ASSERT_EQ(got, expect) << "column " << x << " threshold " << threshold;
            }
        }
    }
    // Palette colours: red 76, green 150, blue 29.
    TDibGraphic c;
    c.NewImage(3, 1, pxColor256, nullptr, 300, 300);
    c.LogPalette().palPalEntry[1] = {255, 0, 0, 0};
    c.LogPalette().palPalEntry[2] = {0, 255, 0, 0};
    c.LogPalette().palPalEntry[3] = {0, 0, 255, 0};
    c.SyncColorTable();
    for (int x = 0; x < 3; ++x) c.SetPixelIndex(x, 0, static_cast<std::uint8_t>(x + 1));
    // At threshold 29, blue (29) is not below it, so the count is 0. At 30 blue counts, at 77 red
    // joins it, and at 151 green makes three.
    EXPECT_EQ(RowDarkCount8Bit(c, 0, 29), 0);
    EXPECT_EQ(RowDarkCount8Bit(c, 0, 30), 1);
    EXPECT_EQ(RowDarkCount8Bit(c, 0, 77), 2);
    EXPECT_EQ(RowDarkCount8Bit(c, 0, 151), 3);
}

TEST(ContentBox, ThresholdCountsAtTheirEdgesAndBlankPagesInEveryFormat) {
    for (TImageFormat f : kPageFormats) {
        SCOPED_TRACE(ImageFormatName(f));
        TDibGraphic g;
        WhitePage(g, f, 60, 40);
        const TRect blank = ContentOf(g, 10, 10);
        // Blank pages differ by format: 1-bit gives {0, 0, 0, 0}, every other format the full page
        // {0, 0, 60, 40}.
        EXPECT_EQ(blank, (f == pxBilevel ? TRect{0, 0, 0, 0} : TRect{0, 0, 60, 40}));
        // Row 5 holds 9 dark pixels, row 30 holds 10; rows 20..28 and columns 3..11 hold 9 each, and
        // column 50 holds 10.
        Dark(g, {20, 5, 29, 6});
        Dark(g, {40, 30, 50, 31});
        Dark(g, {3, 20, 12, 29});
        Dark(g, {50, 10, 51, 20});
        // With at least 10 dark pixels needed, only row 30 and column 50 qualify, so the box
        // collapses to the single point (50, 30).
        const TRect r = ContentOf(g, 10, 10);
        EXPECT_EQ(r.Top, 30);
        EXPECT_EQ(r.Bottom, 30);
        EXPECT_EQ(r.Left, 50);
        EXPECT_EQ(r.Right, 50);
        // With 9 needed, rows 5..30 and columns 3..50 qualify; the result matches the inclusive
        // DarkBox.
        const TRect loose = ContentOf(g, 9, 9);
        EXPECT_EQ(loose, (TRect{3, 5, 50, 30}));
        EXPECT_EQ(loose, DarkBox(g));
    }
    // Grey just above and below the threshold.
    TDibGraphic grey;
    WhitePage(grey, pxGray256, 10, 10);
    grey.SetPixelIndex(2, 3, 216);
    grey.SetPixelIndex(7, 8, 215);
    // Pixel values 216 and 215 sit on either side of threshold 216; only 215 is dark there, and at
    // 217 both are.
    EXPECT_EQ(ContentOf(grey, 1, 1, 216), (TRect{7, 8, 7, 8}));
    EXPECT_EQ(ContentOf(grey, 1, 1, 217), (TRect{2, 3, 7, 8}));
}

TEST(ContentBox, AlignContentCentresAndKeepsMarginsOnEveryFormat) {
    for (TImageFormat f : {pxBilevel, pxGray16, pxGray256, pxRgb24}) {
        SCOPED_TRACE(ImageFormatName(f));
        TDibGraphic page, backup;
        WhitePage(page, f, 1000, 60);
        Dark(page, {100, 10, 200, 30});  // columns 100..199, rows 10..29
        // The first align/margin pair is horizontal and the second vertical. The content is 100
        // columns by 20 rows, so centring on 1000 by 60 puts it at column 450 and row 20.
        AlignContent(page, &backup, caCenter, 0, caCenter, 0, 1, 1, 216);
        EXPECT_EQ(DarkBox(page), (TRect{450, 20, 549, 39}));  // 450 white columns on each side
        // The backup holds the page as it was before the latest AlignContent call.
        EXPECT_EQ(DarkBox(backup), (TRect{100, 10, 199, 29}));
        AlignContent(page, &backup, caNear, 7, caFar, 5, 1, 1, 216);
        EXPECT_EQ(DarkBox(page), (TRect{7, 36, 106, 55}));  // last row on H - 5
        AlignContent(page, &backup, caFar, 30, caNear, 0, 1, 1, 216);
        // Far with margin 30 puts the last column on 970 = 1000 - 30; near with margin 0 puts the
        // top row on 0.
        EXPECT_EQ(DarkBox(page), (TRect{871, 0, 970, 19}));
        AlignContent(page, &backup, caNone, 0, caNone, 0, 1, 1, 216);
        EXPECT_EQ(DarkBox(page), (TRect{871, 0, 970, 19}));
        // An align value outside the named ones leaves the position unchanged, as caNone does.
        AlignContent(page, &backup, static_cast<TContentAlign>(7), 0, caNone, 0, 1, 1, 216);
        EXPECT_EQ(DarkBox(page), (TRect{871, 0, 970, 19}));
    }
}

TEST(ContentBox, PagesWithoutContentOrRoomAreLeftAsTheyAre) {
    // Faint pixels below the thresholds must not be moved or wiped.
    TDibGraphic page, backup;
    WhitePage(page, pxBilevel, 64, 32);
    page.SetPixelIndex(1, 1, 0);
    page.SetPixelIndex(60, 30, 0);
    // The two dark pixels fall short of the minimum counts of 10, so no row or column qualifies
    // and nothing moves.
    AlignContent(page, &backup, caCenter, 0, caCenter, 0, 10, 10, 216);
    EXPECT_EQ(DarkBox(page), (TRect{1, 1, 60, 30}));
    EXPECT_EQ(backup.Width(), 64);  // the undo copy is still taken
    TRect source;
    // FitSourceRect reports false when no content qualifies.
    EXPECT_FALSE(FitSourceRect(page, 10, 10, 216, source));
    // An empty source rectangle leaves the page as it is.
    FitToMargins(page, &backup, TRect{0, 0, 0, 0}, TRect{5, 5, 50, 20});
    EXPECT_EQ(DarkBox(page), (TRect{1, 1, 60, 30}));
    FitToMargins(page, &backup, TRect{0, 0, 64, 32}, TRect{40, 5, 30, 20});  // margins that leave no area
    EXPECT_EQ(DarkBox(page), (TRect{1, 1, 60, 30}));
    TDibGraphic rgb;
    WhitePage(rgb, pxRgb24, 20, 20);
    // A blank RGB page yields false, while the blank grey page further below yields the whole
    // page.
    EXPECT_FALSE(FitSourceRect(rgb, 1, 1, 216, source));
    // A selection of zero width leaves the page unchanged.
    CenterRect(page, backup, TRect{10, 10, 10, 20});
    EXPECT_EQ(DarkBox(page), (TRect{1, 1, 60, 30}));
    ZoomImage(page, &backup, 100, true);
    EXPECT_EQ(DarkBox(page), (TRect{1, 1, 60, 30}));
    ShiftImage(page, &backup, 3, 10);  // no such direction
    EXPECT_EQ(DarkBox(page), (TRect{1, 1, 60, 30}));
}

TEST(ContentBox, FitToMarginsPutsTheContentBoxOnTheMarginRectangleToThePixel) {
    struct Case {
        TImageFormat format;
        TRect content;  // exclusive
        TRect target;
    };
    const Case cases[] = {
        {pxBilevel, {100, 80, 301, 257}, {30, 20, 370, 280}},   // enlarging
        {pxBilevel, {10, 10, 391, 291}, {50, 40, 350, 260}},    // shrinking
        {pxRgb24, {100, 80, 301, 257}, {30, 20, 370, 280}},
        {pxRgb24, {10, 10, 391, 291}, {50, 41, 353, 260}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ImageFormatName(c.format) + " to " + std::to_string(c.target.Left));
        TDibGraphic page, backup;
        WhitePage(page, c.format, 400, 300);
        // Corner marks of the content, one pixel each, and a line through it.
        for (const TPoint p : {TPoint{c.content.Left, c.content.Top}, TPoint{c.content.Right - 1, c.content.Bottom - 1}})
            Dark(page, {p.X, p.Y, p.X + 1, p.Y + 1});
        // A one-pixel line across the middle row spans the content's full width, so its ends touch
        // the left and right edges.
        Dark(page, {c.content.Left, (c.content.Top + c.content.Bottom) / 2, c.content.Right, (c.content.Top + c.content.Bottom) / 2 + 1});
        TRect source;
        ASSERT_TRUE(FitSourceRect(page, 1, 1, 216, source));
        // The source comes back exclusive, equal to the content rectangle in the table.
        EXPECT_EQ(source, c.content);
        FitToMargins(page, &backup, source, c.target);
        const TRect box = DarkBox(page);
        // The stretched content must cover the target exactly: its inclusive box ends at Right - 1
        // and Bottom - 1.
        EXPECT_EQ(box, (TRect{c.target.Left, c.target.Top, c.target.Right - 1, c.target.Bottom - 1}));
        EXPECT_TRUE(IsDark(page, c.target.Left, c.target.Top));
        EXPECT_TRUE(IsDark(page, c.target.Right - 1, c.target.Bottom - 1));
    }
    // Grey pages fit the whole page.
    TDibGraphic grey;
    WhitePage(grey, pxGray256, 50, 40);
    TRect source;
    ASSERT_TRUE(FitSourceRect(grey, 1, 1, 216, source));
    EXPECT_EQ(source, (TRect{0, 0, 50, 40}));
}

TEST(ContentBox, FitToMarginsIsAWhitePageWithTheSourceStretchedOntoTheTarget) {
    // Every pixel of a random page, against a page cleared whole before the same stretch: targets
    // partly off the page, and copies of equal size from inside and from partly outside the page.
    const std::pair<TRect, TRect> cases[] = {
        {{5, 4, 40, 27}, {2, 3, 37, 28}},    // shrinking
        {{5, 4, 30, 20}, {-6, 10, 40, 36}},  // enlarging, partly off the page
        {{5, 4, 30, 20}, {9, 2, 34, 18}},    // the same size
        {{-4, 6, 21, 22}, {3, 1, 28, 17}},   // the same size from partly outside the page
    };
    for (TImageFormat f : {pxBilevel, pxGray256, pxRgb24})
        for (const auto& [source, target] : cases) {
            SCOPED_TRACE(ImageFormatName(f) + " onto " + std::to_string(target.Left) + "," +
                         std::to_string(target.Top));
            TDibGraphic page, backup, expected;
            test::MakeRandomPage(page, f, 43, 31, 9);
            // Reference result: a white page of the same size with the source stretched onto the
            // target by the canvas's StretchBlt.
            expected.NewImage(43, 31, f, nullptr, 300, 300);
            expected.Canvas().FillRect({0, 0, 43, 31});
            expected.Canvas().StretchBlt(target, page, source);
            TDibGraphic original;
            original.Assign(&page);
            FitToMargins(page, &backup, source, target);
            ASSERT_EQ(page.ImageSize(), expected.ImageSize());
            // The whole bitmap must match byte for byte, padding included.
            EXPECT_EQ(std::memcmp(page.Bits(), expected.Bits(), page.ImageSize()), 0);
            ASSERT_EQ(backup.ImageSize(), original.ImageSize()) << "the undo copy is the page as it was";
            EXPECT_EQ(std::memcmp(backup.Bits(), original.Bits(), original.ImageSize()), 0);
            // The resolution of the page is kept.
            EXPECT_EQ(page.XPelsPerMeter(), original.XPelsPerMeter());
        }
}

TEST(ContentBox, ZoomShiftAndCentreSelection) {
    for (TImageFormat f : {pxBilevel, pxGray256, pxRgb24}) {
        SCOPED_TRACE(ImageFormatName(f));
        TDibGraphic page, backup;
        WhitePage(page, f, 200, 100);
        Dark(page, {0, 0, 2, 2});
        Dark(page, {100, 50, 102, 52});
        // Percent 10: dw 20, dh 10, central rectangle (10, 5, 190, 95).
        TDibGraphic original;
        original.Assign(&page);
        ZoomImage(page, &backup, 10, false);
        // Without the flag the page shrinks into the central rectangle, so the mark at (0, 0)
        // moves to (10, 5).
        EXPECT_TRUE(IsDark(page, 10, 5));
        EXPECT_FALSE(IsDark(page, 9, 5));
        EXPECT_FALSE(IsDark(page, 10, 4));
        EXPECT_TRUE(IsDark(page, 100, 50));
        page.Assign(&original);
        ZoomImage(page, &backup, 10, true);
        EXPECT_FALSE(IsDark(page, 0, 0));      // the outer band left the page
        EXPECT_TRUE(IsDark(page, 100, 50));    // (100, 50) stays about the centre
        // Shift right by 50: columns 0..49 white, column 50 holds the old column 0.
        page.Assign(&original);
        // Direction 1 shifts right: the marks at columns 0..1 and 100..101 move to 50..51 and
        // 150..151.
        ShiftImage(page, &backup, 1, 50);
        EXPECT_EQ(DarkBox(page), (TRect{50, 0, 151, 51}));
        // Direction -2 moves up by 20: the mark at rows 50..51 goes to 30..31, and the one at rows
        // 0..1 leaves the page.
        ShiftImage(page, &backup, -2, 20);
        EXPECT_EQ(DarkBox(page), (TRect{150, 30, 151, 31}));
        TDibGraphic untouched;
        ShiftImage(page, &untouched, -1, 0);
        // A shift of 0 pixels does not write the backup.
        EXPECT_TRUE(untouched.IsEmpty());  // Pixels 0: no backup
        // Centre a selection.
        page.Assign(&original);
        // The selection's centre (100, 50) is already the page centre, so the inner mark stays in
        // place; the corner mark at (0, 0) lies outside the selection and is gone.
        CenterRect(page, backup, TRect{90, 40, 110, 60});
        EXPECT_EQ(DarkBox(page), (TRect{100, 50, 101, 51}));
        CenterRect(page, backup, TRect{0, 0, 200, 100});  // already centred: unchanged
        EXPECT_EQ(DarkBox(page), (TRect{100, 50, 101, 51}));
    }
    TDibGraphic a4, backup;
    a4.NewImage(2480, 3508, pxBilevel, nullptr, 300, 300);
    a4.Canvas().FillRect({0, 0, 2480, 3508});
    Dark(a4, {25, 35, 26, 36});
    Dark(a4, {2454, 3472, 2455, 3473});
    // The two marks sit on the corners of that rectangle, so they land on the page's corners, (0,
    // 0) and (2479, 3507).
    ZoomImage(a4, &backup, 2, true);  // (25, 35, 2455, 3473) onto the page
    EXPECT_EQ(DarkBox(a4), (TRect{0, 0, 2479, 3507}));
}

// The content box of real scans against ImageMagick's trim box of the dark pixels at the same threshold.
TEST(ContentBox, RealScansMatchImageMagickTrimBox) {
    LUMI_REQUIRE_CORPUS();
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick convert missing";
    RegisterBuiltInFormats();
    test::TTempDir dir;
    // The same threshold is used for our routine and for ImageMagick's mask.
    const int threshold = 216;
    // Dark means Round(luminance) < threshold: luminance below threshold - 0.5, on the 16-bit scale.
    const std::string darkMask = " -color-matrix '0.299 0.587 0.114 0.299 0.587 0.114 0.299 0.587 0.114'"
                                 " -channel R -separate +channel -threshold " +
                                 std::to_string((threshold - 0.5) * 257 - 0.01);
    struct Case {
        std::string file;
        const char* viaPnm;  // read through ImageMagick's decoder into a PGM or PPM file
    };
    const Case cases[] = {{"feyn.tif", nullptr},       {"bois-2.tif", nullptr},     {"pageseg1.tif", nullptr},
                          {"scots-frag.tif", nullptr}, {"jpeg-coded.tif", ".pgm"}, {"1555.007.jpg", ".ppm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (test::CorpusDir() / "scans" / c.file).string();
        std::string file = path;
        // These files go through ImageMagick's decoder into a PGM or PPM file in the temporary
        // directory, which the page is then loaded from.
        if (c.viaPnm) {
            file = dir.File(c.file + c.viaPnm);
            ASSERT_EQ(std::system(("convert '" + path + "' " + file).c_str()), 0);
        }
        auto page = CreateDibGraphicFromFileName(file);
        page->LoadFromFile(file);
        const bool bilevel = page->ImageFormat() == pxBilevel;
        {
            const TRect ours = ContentOf(*page, 1, 1, threshold);
            // ImageMagick: trim a white frame around the dark mask; "%@" gives W x H + X + Y.
            const std::string mask = bilevel ? "" : darkMask;
            const std::string box =
                Output("convert '" + file + "'" + mask + " -bordercolor white -border 1 -format '%@' info:");
            int w = 0, h = 0, x = 0, y = 0;
            ASSERT_EQ(std::sscanf(box.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << box;
            // Turns W x H + X + Y into an inclusive box without the border: for example
            // "100x50+11+21" becomes {10, 20, 109, 69}.
            const TRect theirs{x - 1, y - 1, x - 1 + w - 1, y - 1 + h - 1};
            EXPECT_EQ(ours, theirs) << "ImageMagick box " << box;
        }
    }
}

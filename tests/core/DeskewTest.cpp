#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ExternalTool.h"
#include "core/FontPage.h"
#include "core/HangulPage.h"
#include "core/SkewLeft.h"
#include "core/SyntheticPage.h"
#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
#include "image/Canvas.h"
#include "image/PdfGraphic.h"
#include "image/PnmGraphic.h"
#include "image/TiffGraphic.h"
#include "image/Transforms.h"
#include "tests/TempDir.h"

using namespace lumi;
using lumi::test::BlackenRun;
using lumi::test::LeftStraighter;

namespace {

void WhitePage(TDibGraphic& g, int w, int h, int dpi) {
    g.NewImage(w, h, pxBilevel, nullptr, static_cast<std::uint16_t>(dpi), static_cast<std::uint16_t>(dpi));
    std::memset(g.Bits(), 0xFF, g.ImageSize());
}

// Dark staircase lines, every 40 rows, that step one row down (Falling) or up every Segment pixels,
// as a line skewed by a whole searched shift is sampled.
void StaircasePage(TDibGraphic& g, int w, int h, int segment, bool falling) {
    WhitePage(g, w, h, 300);
    for (int top = 300; top + 300 < h; top += 40)
        for (int x0 = 0; x0 < w; x0 += segment) {
            const int k = x0 / segment;
            const int row = top + (falling ? k : -k);
            for (int t = 0; t < 4; ++t)
                if (row + t >= 0 && row + t < h) BlackenRun(g.ScanLine(row + t), x0, std::min(w, x0 + segment));
        }
}

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// A corpus picture in black and white as the skew is measured on it (no dithering).
void LoadBlackAndWhite(const std::string& name, TDibGraphic& bw) {
    TTiffGraphic picture;
    picture.LoadFromFile((lumi::test::CorpusDir() / name).string());
    TImageFormatTransform toBilevel;
    toBilevel.Format = pxBilevel;
    toBilevel.OptimizePalette = false;
    toBilevel.Dither = false;
    toBilevel.ApplyOnDest(picture, bw);
}

// The middle third of a 1-bit page in both directions, as the batch deskew step samples it.
void MiddleThird(const TDibGraphic& page, TDibGraphic& third) {
    const int w = page.Width() / 3, h = page.Height() / 3;
    third.NewImage(w, h, page.ImageFormat(), &page.LogPalette(), page.XDpi(), page.YDpi());
    third.Canvas().BitBlt(0, 0, w, h, page, w, h);
}

// The deskew of the batch step, which measures a sample cut out of the page.
struct TSampleDeskew : TDeskewTransform {
    TSampleDeskew() {
        EdgesCut = true;
        Road = kSampleRoad;
    }
};

// The angle that the batch deskew step finds on Page: on its middle third, a sample cut out of it.
double BatchAngle(const TDibGraphic& page) {
    TDibGraphic third;
    MiddleThird(page, third);
    return TSampleDeskew().DetectAngle(third);
}

}  // namespace

TEST(ProfileVariance, SumsSquaredDeviationsFromTheTruncatedMean) {
    struct Case {
        std::vector<int> values;
        int count;
        std::int64_t expected;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 4, 6},            // mean 10 div 4 = 2: 1 + 0 + 1 + 4
        {{1, 2, 3, 4}, 2, 1},            // only the first two: mean 1
        {{5, 5, 5}, 3, 0},
        {{7}, -1, 0},                    // a negative count: no values
        {{0, 2000000000}, 2, 2000000000000000000LL},  // held in 64 bits
    };
    for (const Case& c : cases) EXPECT_EQ(ProfileVariance(c.values, c.count), c.expected);
    EXPECT_THROW(ProfileVariance(std::vector<int>{1, 2}, 0), EDivByZero);
    EXPECT_THROW(ProfileVariance(std::vector<int>{1, 2}, 3), EVadodovaError);
}

TEST(DeskewTransform, CountRunBitsCountsEachPixelOfTheRunOnce) {
    TDibGraphic g;
    g.NewImage(45, 2, pxBilevel, nullptr, 300, 300);
    std::mt19937 rng(4);
    for (int i = 0; i < g.BytesPerScanLine(); ++i) g.ScanLine(1)[i] = static_cast<std::uint8_t>(rng());
    TDeskewTransform d;
    for (int x = 0; x < 45; ++x)
        for (int count = 1; x + count <= 45; ++count) {
            int expected = 0;
            for (int p = x; p < x + count; ++p) expected += (g.ScanLine(1)[p >> 3] >> (7 - (p & 7))) & 1;
            ASSERT_EQ(d.CountRunBits(g, x, 1, count), expected) << x << " " << count;
        }
}

// Pages turned by angles between the coarse steps of the search, by the angles a search over whole
// shifts could answer (one row every W div (s + 1) columns: s = 20, 72, 148 and the steepest, 216, a
// little beyond MaxAngle) and by the angles where such a search was worst (4.95, 4.58, 3.95).
TEST(DeskewTransform, FindsFineAnglesOnAnA4Page) {
    TDibGraphic page;
    lumi::test::MakeTextPage(page, 2480, 3508, 300, 5);
    const auto staircase = [](int s) { return Degrees(std::atan(1.0 / (2480 / (s + 1)))); };
    struct Case {
        double angle;
        double tolerance;
    };
    const Case cases[] = {{0.0, 0.0},         {0.05, 0.05},         {-0.33, 0.05},        {2.0, 0.05},
                          {4.95, 0.05},       {-4.58, 0.05},        {3.95, 0.05},         {staircase(20), 0.02},
                          {-staircase(72), 0.02}, {staircase(148), 0.02}, {-staircase(216), 0.02}};
    const TDeskewTransform d;
    for (const auto& [angle, tolerance] : cases) {
        SCOPED_TRACE("turned by " + std::to_string(angle));
        TDibGraphic turned;
        RotateBWAngleWhite(page, turned, false, 15.0, angle);
        // Turning by the measured angle undoes the turn: it is the opposite of the turn.
        EXPECT_NEAR(d.DetectAngle(turned), -angle, tolerance);
    }
}

TEST(DeskewTransform, DetectAngleOnTheEdgeCases) {
    TDeskewTransform d;
    EXPECT_EQ(d.MaxAngle, 5.0);
    TDibGraphic g;

    WhitePage(g, 2480, 3508, 300);  // no dark pixel
    EXPECT_EQ(d.DetectAngle(g), 0.0);

    StaircasePage(g, 2480, 3508, 2480, true);  // horizontal lines
    EXPECT_EQ(d.DetectAngle(g), 0.0);

    // Lines that step one row every 118 pixels: the angle of that slope, negative when they fall to
    // the right. Inverting the bits and the palette (entry 0 white) changes nothing.
    const double slope = Degrees(std::atan(1.0 / 118));
    StaircasePage(g, 2480, 3508, 118, true);
    EXPECT_NEAR(d.DetectAngle(g), -slope, 0.02);
    StaircasePage(g, 2480, 3508, 118, false);
    const double rising = d.DetectAngle(g);
    EXPECT_NEAR(rising, slope, 0.02);
    for (int y = 0; y < g.Height(); ++y)
        for (int i = 0; i < g.BytesPerScanLine(); ++i) g.ScanLine(y)[i] = static_cast<std::uint8_t>(~g.ScanLine(y)[i]);
    std::swap(g.LogPalette().palPalEntry[0], g.LogPalette().palPalEntry[1]);
    g.SyncColorTable();
    EXPECT_EQ(d.DetectAngle(g), rising);

    // Strips lower than the search, one of them with lines that fall 9 rows across it: no line stays
    // inside them at every slope searched, so they measure 0 (and raise nothing).
    StaircasePage(g, 2480, 150, 2480, true);
    EXPECT_EQ(d.DetectAngle(g), 0.0);
    StaircasePage(g, 3000, 240, 300, true);
    EXPECT_EQ(d.DetectAngle(g), 0.0);
    EXPECT_EQ(d.Estimate(g).Contrast, 0.0);
}

// White rows above and below a page (whole bands of rows) leave the search as it was: the same angle and the
// same contrast, with ink in the page's first and last rows and in none of the rows added.
TEST(DeskewTransform, WhiteRowsAboveAndBelowChangeNothing) {
    TDibGraphic text, page;
    lumi::test::MakeTextPage(text, 1600, 1200, 300, 3);
    RotateBWAngleWhite(text, page, false, 15.0, 1.3);
    BlackenRun(page.ScanLine(0), 40, 900);
    BlackenRun(page.ScanLine(page.Height() - 1), 300, page.Width());
    constexpr int kAbove = 64, kBelow = 100;
    TDibGraphic taller;
    WhitePage(taller, page.Width(), page.Height() + kAbove + kBelow, 300);
    taller.Canvas().BitBlt(0, kAbove, page.Width(), page.Height(), page, 0, 0);
    const TDeskewTransform d;
    const TSkewEstimate plain = d.Estimate(page), padded = d.Estimate(taller);
    EXPECT_NEAR(plain.Angle, -1.3, 0.1);
    EXPECT_EQ(padded.Angle, plain.Angle);
    EXPECT_EQ(padded.Contrast, plain.Contrast);
}

// Pages of every width around the byte and word edges (and one wide enough to be swept in bands of rows),
// random dots or a few falling lines, both palette orders, whole or read as a sample whose first and last
// rows go on beyond its edges: the counts stay within each row's own pixels, the answer is an angle of the
// search or 0.
TEST(DeskewTransform, PagesOfAnySizeAreReadWithinTheirRows) {
    std::mt19937 rng(11);
    TDeskewTransform whole, sample;
    sample.EdgesCut = true;
    for (int w : {1, 7, 8, 9, 63, 64, 65, 127, 130, 401, 1101})
        for (int h : {1, 5, 40, 300}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            TDibGraphic g;
            WhitePage(g, w, h, 300);
            for (int y = 0; y < h; ++y)
                for (int i = 0; i < g.BytesPerScanLine(); ++i) g.ScanLine(y)[i] = static_cast<std::uint8_t>(rng() | rng());
            for (int y = 10; y + 20 < h; y += 30) BlackenRun(g.ScanLine(y + w / 200), 0, w);
            // A solid field over the lower half, a leaning edge above it with white before it: its edge is
            // measured, and the page searched again without it.
            for (int y = h / 2 - 20; y < h / 2; ++y)
                if (y >= 0) std::memset(g.ScanLine(y), 0xFF, static_cast<std::size_t>(g.BytesPerScanLine()));
            for (int x = 0; x < w; ++x)
                for (int y = h / 2 + x / 100; y < h; ++y) BlackenRun(g.ScanLine(y), x, x + 1);
            for (bool inverted : {false, true}) {
                if (inverted) {
                    std::swap(g.LogPalette().palPalEntry[0], g.LogPalette().palPalEntry[1]);
                    g.SyncColorTable();
                }
                for (const TDeskewTransform* d : {&whole, &sample}) EXPECT_LE(std::fabs(d->DetectAngle(g)), 6.0);
                if (w >= 401 && h == 300) {
                    EXPECT_LT(whole.Estimate(g).EdgeSpread, 0.1) << "the field's edge";
                }
            }
        }
}

TEST(DeskewTransform, MeasuresTurnedTextPagesWithinASixthOfADegree) {
    TDibGraphic page;
    lumi::test::MakeTextPage(page, 2480, 3508, 300, 11);
    TDeskewTransform d;
    for (bool noise : {false, true})
        for (int tenths = -49; tenths <= 49; tenths += 7) {
            const double angle = tenths / 10.0;
            TDibGraphic turned;
            RotateBWAngleWhite(page, turned, false, 15.0, angle);
            if (noise) lumi::test::AddNoise(turned, 5, static_cast<unsigned>(tenths + 100));
            // Turning by the measured angle undoes the turn: it is the opposite of the turn.
            EXPECT_NEAR(d.DetectAngle(turned), -angle, 0.15) << "turned by " << angle << (noise ? " with noise" : "");
        }
}

TEST(DeskewTransform, ApplyOnDestStraightensBilevelPagesAndCopiesOthers) {
    TDibGraphic page, turned, got, expected;
    lumi::test::MakeTextPage(page, 1240, 1754, 150, 3);
    RotateBWAngleWhite(page, turned, false, 15.0, 2.0);
    TDeskewTransform d;
    d.ApplyOnDest(turned, got);
    TRotateTransform rotate;
    rotate.Angle = d.DetectAngle(turned);
    EXPECT_NEAR(rotate.Angle, -2.0, 0.15);
    rotate.ApplyOnDest(turned, expected);
    ASSERT_EQ(got.Width(), expected.Width());
    ASSERT_EQ(got.Height(), expected.Height());
    EXPECT_EQ(std::memcmp(got.Bits(), expected.Bits(), got.ImageSize()), 0);

    TDibGraphic grey;
    grey.NewImage(30, 20, pxGray256, nullptr, 300, 300);
    grey.ScanLine(3)[4] = 77;
    d.ApplyOnDest(grey, got);
    EXPECT_EQ(got.ImageFormat(), pxGray256);
    EXPECT_EQ(got.Width(), 30);
    EXPECT_EQ(got.ScanLine(3)[4], 77);
}

// Scans made by others, as ImageMagick (-deskew 40%) and Leptonica (pixFindSkew) measure them: -0.532 and
// -0.531 (bois-2), -0.140 and -0.125 (pageseg1), 0.168 and 0.141 (scots-frag), -0.923 and -0.953 (feyn).
// feyn holds two columns whose baselines do not line up across the page; turned by the answer, its
// lines must be straight in both.
TEST(DeskewTransform, RealScansMeasureAsThePeersDo) {
    LUMI_REQUIRE_CORPUS();
    struct Case {
        const char* name;
        double imageMagick, leptonica;
    };
    const Case cases[] = {{"bois-2.tif", -0.532, -0.531},
                          {"pageseg1.tif", -0.140, -0.125},
                          {"scots-frag.tif", 0.168, 0.141},
                          {"feyn.tif", -0.923, -0.953}};
    const TDeskewTransform d;
    for (const Case& c : cases) {
        TTiffGraphic scan;
        scan.LoadFromFile((lumi::test::CorpusDir() / "scans" / c.name).string());
        ASSERT_EQ(scan.ImageFormat(), pxBilevel) << c.name;
        EXPECT_NEAR(d.DetectAngle(scan), (c.imageMagick + c.leptonica) / 2, 0.06) << c.name;
    }
}

// feyn turned by ImageMagick and shrunk by it to a fifth and a quarter (about 530 and 660 pixels wide, as
// a page is shown whole on a screen): its lines are only a few rows high, and the answer still follows
// the turn on top of the scan's own skew (about -0.94 degrees), never a slope a line's height off.
TEST(DeskewTransform, MeasuresShrunkPagesAsTheWholePage) {
    LUMI_REQUIRE_CORPUS();
    if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick convert not installed";
    const lumi::test::TTempDir dir;
    const std::string scan = (lumi::test::CorpusDir() / "scans" / "feyn.tif").string();
    const std::string turned = dir.File("turned.pbm"), shrunk = dir.File("shrunk.pbm");
    const TDeskewTransform d;
    for (double angle : {-4.0, 1.0, 2.0, 3.0}) {
        ASSERT_TRUE(lumi::test::TurnWithImageMagick(scan, angle, turned));
        for (const char* percent : {"20%", "25%"}) {
            SCOPED_TRACE("turned by " + std::to_string(angle) + ", shrunk to " + percent);
            ASSERT_TRUE(lumi::test::RunTool({"convert", turned, "-filter", "box", "-resize", percent, "-threshold",
                                             "60%", "-type", "bilevel", shrunk}));
            TPnmGraphic page;
            page.LoadFromFile(shrunk);
            EXPECT_NEAR(d.DetectAngle(page), -angle - 0.94, 0.3);
        }
    }
}

// The title page of a score scanned by others (a title, two rules, a few short lines, much white), turned
// by 0.5 to 4 degrees either way: straightened on the whole page and on its middle third, as the batch
// deskew step samples it.
TEST(DeskewTransform, StraightensASparseTitlePage) {
    LUMI_REQUIRE_CORPUS();
    TPdfGraphic title;
    title.LoadFromFile((lumi::test::CorpusDir() / "pdf" / "2_column_crop_input.pdf").string());
    ASSERT_EQ(title.ImageFormat(), pxBilevel);
    const TDeskewTransform d;
    for (double angle : {-4.0, -2.5, -1.0, -0.5, 0.5, 1.5, 3.0, 4.0}) {
        SCOPED_TRACE("turned by " + std::to_string(angle));
        TDibGraphic turned;
        RotateBWAngleWhite(title, turned, false, 15.0, angle);
        EXPECT_NEAR(d.DetectAngle(turned), -angle, 0.15);
        EXPECT_NEAR(BatchAngle(turned), -angle, 0.15) << "middle third";
    }
}

// Pages set by ImageMagick in a serif and a sans font of this machine (300 dpi, 11 points, lines 70 rows
// apart) and turned by it: each found within 0.1 degree.
TEST(DeskewTransform, FindsPagesOfOrdinaryFontsTurnedByImageMagick) {
    if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick convert not installed";
    const lumi::test::TTempDir dir;
    const TDeskewTransform d;
    struct Case {
        const char* font;
        std::vector<double> angles;
    };
    const Case cases[] = {{"DejaVu-Serif", {0.9, -4.3}}, {"DejaVu-Sans", {-2.2, 4.7}}};
    for (const Case& c : cases) {
        const std::string straight = dir.File("straight.pbm"), turned = dir.File("turned.pbm");
        ASSERT_TRUE(lumi::test::MakeFontPage(straight, c.font, 11, 70, 18, 80, 400, 2480, 1700)) << c.font;
        for (double angle : c.angles) {
            SCOPED_TRACE(std::string(c.font) + " turned by " + std::to_string(angle));
            ASSERT_TRUE(lumi::test::TurnWithImageMagick(straight, angle, turned));
            TPnmGraphic page;
            page.LoadFromFile(turned);
            EXPECT_NEAR(d.DetectAngle(page), -angle, 0.1);
        }
    }
}

// Pictures without lines of text: whatever slope scores best, the score hardly rises above its level
// across the slopes, or it peaks level, where dark areas are cut by the picture's own edges; so the
// angle is 0, on the whole picture and on its middle third.
TEST(DeskewTransform, TurnsNoPageWithoutLinesOfText) {
    LUMI_REQUIRE_CORPUS();
    const auto expectZero = [](const TDibGraphic& bw) {
        const TDeskewTransform whole;
        const TSampleDeskew sample;
        TDibGraphic third;
        MiddleThird(bw, third);
        for (const TDibGraphic* picture : {&bw, static_cast<const TDibGraphic*>(&third)}) {
            SCOPED_TRACE(picture == &bw ? "whole" : "middle third");
            const TDeskewTransform& d = picture == &bw ? whole : sample;
            const TSkewEstimate e = d.Estimate(*picture);
            EXPECT_TRUE(e.Contrast < TDeskewTransform::kMinContrast || e.Angle == 0.0) << e.Angle << " " << e.Contrast;
            EXPECT_EQ(d.DetectAngle(*picture), 0.0);
        }
    };
    for (const char* name : {"scans/jpeg-coded.tif", "libtiff/quad-lzw-compat.tiff",
                             "libtiff/deflate-last-strip-extra-data.tiff"}) {
        SCOPED_TRACE(name);  // a pen drawing, shaded solids on black, an aerial photograph
        TDibGraphic bw;
        LoadBlackAndWhite(name, bw);
        expectZero(bw);
    }
    TDibGraphic page;
    WhitePage(page, 2480, 3508, 300);
    lumi::test::AddNoise(page, 300, 9);
    {
        SCOPED_TRACE("noise");
        expectZero(page);
    }
    WhitePage(page, 2480, 3508, 300);
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (std::abs(std::hypot(x - 1240.0, y - 1754.0) - 1000.0) < 6.0) BlackenRun(page.ScanLine(y), x, x + 1);
    {
        SCOPED_TRACE("ring");
        expectZero(page);
    }
    if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick convert not installed";
    const lumi::test::TTempDir dir;
    for (const char* picture : {"logo:", "rose:"}) {
        SCOPED_TRACE(picture);
        ASSERT_TRUE(lumi::test::RunTool({"convert", picture, "-resize", "400%", "-colorspace", "gray", "-threshold",
                                         "50%", "-type", "bilevel", dir.File("picture.pbm")}));
        TPnmGraphic bw;
        bw.LoadFromFile(dir.File("picture.pbm"));
        expectZero(bw);
    }
    // Halftones and ordered dithers: their dots sit on a grid whose rows and diagonals score high at the
    // slopes that follow them. Such a page answers 0, or the slope of its grid's rows (0), never another.
    const std::string cat =
        (lumi::test::CorpusDir() / "libtiff" / "ojpeg_zackthecat_subsamp22_single_strip.tiff").string();
    const std::vector<std::vector<std::string>> screens = {
        {"-seed", "3", "-size", "1240x1754", "plasma:", "-resize", "200%", "-colorspace", "gray", "-ordered-dither",
         "o8x8"},
        {cat + "[0]", "-resize", "300%", "-colorspace", "gray", "-ordered-dither", "h6x6a"}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.back());
        std::vector<std::string> args{"convert"};
        args.insert(args.end(), screen.begin(), screen.end());
        for (const char* a : {"-type", "bilevel"}) args.push_back(a);
        args.push_back(dir.File("screen.pbm"));
        ASSERT_TRUE(lumi::test::RunTool(args));
        TPnmGraphic bw;
        bw.LoadFromFile(dir.File("screen.pbm"));
        EXPECT_EQ(TDeskewTransform().DetectAngle(bw), 0.0);
        EXPECT_EQ(BatchAngle(bw), 0.0) << "middle third";
    }
}

// A text page turned by another tool, ImageMagick, by known angles: found within 0.03 degrees, its
// criterion peaking far above the least contrast.
TEST(DeskewTransform, FindsPagesTurnedByImageMagick) {
    if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick convert not installed";
    lumi::test::TTempDir dir;
    {
        TPnmGraphic page;
        lumi::test::MakeTextPage(page, 1240, 1754, 150, 6);
        page.SaveToFile(dir.File("straight.pbm"));
    }
    const TDeskewTransform d;
    for (double angle : {-3.7, 2.6}) {
        SCOPED_TRACE("turned by " + std::to_string(angle));
        const std::string turned = dir.File("turned.pbm");
        ASSERT_TRUE(lumi::test::RunTool({"convert", dir.File("straight.pbm"), "-background", "white", "-rotate",
                                         std::to_string(angle), "-threshold", "50%", "-type", "bilevel", turned}));
        TPnmGraphic page;
        page.LoadFromFile(turned);
        page.SetYPelsPerMeter(5906);  // 150 dpi, which the file does not hold
        EXPECT_GT(d.Estimate(page).Contrast, 2 * TDeskewTransform::kMinContrast);
        EXPECT_NEAR(d.DetectAngle(page), -angle, 0.03);
    }
}

// Korean body text in the Nanum serif and sans faces, 1.6 times leading, A4 wide at 300 and 200 dpi, set by
// ImageMagick, thresholded and turned: each found within 0.1 degree. Hangul's many thin horizontal
// strokes (thinnest in the serif face) blur on wide columns at a large skew, where a search that judged
// its peak there gave up on the page or took a peak half a degree off.
TEST(DeskewTransform, FindsKoreanPagesInTheNanumFaces) {
    if (lumi::test::FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    for (const char* face : {"NanumMyeongjo", "NanumBarunGothic"})
        if (!lumi::test::HasNanumFont(face)) GTEST_SKIP() << "fonts-nanum not installed";
    const lumi::test::TTempDir dir;
    struct Case {
        const char* face;
        int dpi, points;
        std::vector<double> turns;
    };
    const Case cases[] = {{"NanumMyeongjo", 300, 10, {2.7, -3.3}},
                          {"NanumMyeongjo", 200, 16, {4.2}},
                          {"NanumMyeongjo", 200, 12, {-1.1}},
                          {"NanumBarunGothic", 200, 10, {3.5}}};
    const TDeskewTransform d;
    for (const Case& c : cases) {
        // A4 wide, a third of its height: the contrast does not depend on the number of lines.
        const int width = c.dpi == 300 ? 2480 : 1654, height = c.dpi == 300 ? 1170 : 780;
        const int lines = (height - 2 * c.dpi * 20 / 25) * 72 * 10 / (16 * c.points * c.dpi);
        const std::string straight = dir.File("straight.pgm"), bw = dir.File("straight.pbm");
        ASSERT_TRUE(lumi::test::MakeHangulPage(straight, c.face, c.dpi, c.points, lines, width, height, c.points * 7));
        ASSERT_TRUE(lumi::test::TurnGreyAndThreshold(straight, 0.0, bw));
        TPnmGraphic page;
        page.LoadFromFile(bw);
        for (double angle : c.turns) {
            SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.points) + " pt at " + std::to_string(c.dpi) +
                         " dpi turned by " + std::to_string(angle));
            TDibGraphic turned;
            RotateBWAngleWhite(page, turned, false, 15.0, angle);
            EXPECT_NEAR(d.DetectAngle(turned), -angle, 0.1);
        }
    }
}

// The middle third of a sparse page, where only the ends of a few short lines reach (a poem of 16 lines
// set at the left), and the middle third of a music page whose staves run across it: each is left no
// more crooked than it came, straightened where its answer stands.
TEST(DeskewTransform, AMiddleThirdIsLeftNoMoreCrookedThanItCame) {
    if (lumi::test::FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    if (!lumi::test::HasNanumFont("NanumMyeongjo")) GTEST_SKIP() << "fonts-nanum not installed";
    LUMI_REQUIRE_CORPUS();
    const lumi::test::TTempDir dir;
    const TDeskewTransform d;
    const auto middleThird = [](const TDibGraphic& page) { return BatchAngle(page); };
    std::vector<std::string> args{"convert", "-density", "300", "-font", lumi::test::NanumFont("NanumMyeongjo"),
                                  "-pointsize", "12", "-background", "white", "-gravity", "northwest"};
    const std::vector<std::string> words = lumi::test::KoreanWords();
    for (int n = 0; n < 16; ++n)
        args.push_back("label:" + words[3 * n] + " " + words[3 * n + 1] + " " + words[3 * n + 2] + " " +
                       words[3 * n + 3]);
    for (const char* a : {"-extent", "1400x80", "-append", "-gravity", "northwest", "-extent", "2480x3508-300-900",
                          "-colorspace", "gray"})
        args.push_back(a);
    for (const char* a : {"-threshold", "50%", "-type", "bilevel"}) args.push_back(a);
    args.push_back(dir.File("poem.pbm"));
    ASSERT_TRUE(lumi::test::RunTool(args));
    TPnmGraphic poem;
    poem.LoadFromFile(dir.File("poem.pbm"));
    for (double angle : {-3.3, -2.1, -1.2, -0.5, 0.2, 0.5, 0.8}) {
        SCOPED_TRACE("poem turned by " + std::to_string(angle));
        TDibGraphic page;
        RotateBWAngleWhite(poem, page, false, 15.0, angle);
        EXPECT_TRUE(LeftStraighter(middleThird(page), -angle, 0.15));
    }
    // The music page's own skew is what its whole page answers (within hundredths on such scans).
    TTiffGraphic scan;
    scan.LoadFromFile((lumi::test::CorpusDir() / "scans" / "bois-2.tif").string());
    TDibGraphic page;
    RotateBWAngleWhite(scan, page, false, 15.0, -0.4);
    EXPECT_TRUE(LeftStraighter(middleThird(page), d.DetectAngle(page), 0.15)) << "bois-2 turned by -0.4";
}

// Sparse pages turned either way by up to 4.8 degrees, Hangul at 11 points on A4: a letter of 11 short
// lines at the top left and a block of six lines of about 18 syllables are straightened within a sixth of
// a degree, the same turned either way (on wide columns the few short lines blur by their drop across a
// column, the more the steeper the slope, which once left such pages up to half a degree short). An
// address block of four short lines, and three lines of eight syllables, lean by their own few letters
// as much as a fifth to a third of a degree, the lines each their own way: such a page is left straighter
// than it came, never more crooked (three short lines turned by 1.7 degrees were once answered 0.25 the
// wrong way, their peak standing against strips that fit the lines' own slope).
TEST(DeskewTransform, StraightensSparsePagesTurnedEitherWay) {
    if (lumi::test::FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    if (!lumi::test::HasNanumFont("NanumMyeongjo") || !lumi::test::HasNanumFont("NanumGothic"))
        GTEST_SKIP() << "fonts-nanum not installed";
    const lumi::test::TTempDir dir;
    struct TCase {
        const char* name;
        const char* face;
        int lines, chars, x, y, skip;
        bool leansByItsLetters;
        std::vector<double> turns;
    };
    const TCase cases[] = {{"letter", "NanumMyeongjo", 11, 22, 300, 450, 0, false, {-4.8, -3.6, 3.6, 4.8}},
                           {"block", "NanumGothic", 6, 18, 800, 1300, 50, false, {-4.6, -3.9, -1.7, 0.5}},
                           {"address", "NanumMyeongjo", 4, 12, 1300, 1600, 30, true, {-4.8, -0.5, 0.4, 1.7}},
                           {"three short lines", "NanumMyeongjo", 3, 8, 1000, 1500, 17, true, {-4.1, -1.6, -0.5, 1.7}}};
    const TDeskewTransform d;
    for (const TCase& c : cases) {
        const std::string straight = dir.File("page.pgm"), turned = dir.File("turned.pbm");
        ASSERT_TRUE(lumi::test::MakeSparseHangulPage(straight, c.face, c.lines, c.chars, c.x, c.y, c.skip));
        for (double angle : c.turns) {
            SCOPED_TRACE(std::string(c.name) + " turned by " + std::to_string(angle));
            ASSERT_TRUE(lumi::test::TurnGreyAndThreshold(straight, angle, turned, 2480, 3508));
            TPnmGraphic page;
            page.LoadFromFile(turned);
            const double found = d.DetectAngle(page);
            if (c.leansByItsLetters)
                EXPECT_TRUE(LeftStraighter(found, -angle, 0.15));
            else
                EXPECT_NEAR(found, -angle, 0.15);
        }
    }
}

// Blank pages with the scanner's dark edge along one side, cut by the scan's frame: a band along the top,
// a left edge whose inner side leans with the paper, a band along the bottom leaning the other way.
// Nothing there is a line of text: the page and its middle third answer 0. (A search that scored the
// band at the slopes whose lines reach it and not at the others turned such pages by up to 5 degrees.)
TEST(DeskewTransform, TurnsNoBlankPageWithADarkEdge) {
    constexpr int kW = 2480, kH = 3508;
    struct TCase {
        const char* name;
        int topRows;       // a band along the top
        double leftLean;   // a left edge 130 pixels wide at the middle, its inner side leaning (NaN: none)
        double bottomLean; // a band 150 rows high at the middle along the bottom (NaN: none)
    };
    const TCase cases[] = {{"top band", 90, NAN, NAN},
                           {"left edge leaning 1.2", 0, 1.2, NAN},
                           {"left edge leaning -2", 0, -2.0, NAN},
                           {"bottom band leaning -0.8", 0, NAN, -0.8},
                           {"top band and left edge", 80, 3.5, NAN}};
    const TDeskewTransform d;
    const auto lean = [](double degrees) { return std::tan(degrees * std::numbers::pi / 180.0); };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDibGraphic page;
        WhitePage(page, kW, kH, 300);
        for (int y = 0; y < kH; ++y) {
            if (y < c.topRows) BlackenRun(page.ScanLine(y), 0, kW);
            if (!std::isnan(c.leftLean))
                BlackenRun(page.ScanLine(y), 0, static_cast<int>(130 + (y - kH / 2) * lean(c.leftLean)));
        }
        if (!std::isnan(c.bottomLean))
            for (int x = 0; x < kW; ++x)
                for (int y = kH - 1; y > kH - 150 + (x - kW / 2) * lean(c.bottomLean); --y) BlackenRun(page.ScanLine(y), x, x + 1);
        EXPECT_EQ(d.DetectAngle(page), 0.0);
        EXPECT_EQ(BatchAngle(page), 0.0) << "middle third";
    }
}

// A smooth grey field printed through a clustered-dot screen whose rows of dots run within the search's
// reach at some slope (a screen at 15 or 75 degrees has rows of dots at 3.4 and 1 degree, one at 30
// degrees at -3.4, one at 22.5 at 4.1), and line charts whose middle third holds only a bent curve: the
// lines of those slopes show no white between the rows of dots, nor around the curve, and the page and
// its middle third answer 0.
TEST(DeskewTransform, TurnsNoHalftoneScreenNorChart) {
    const TDeskewTransform d;
    const auto expectZero = [&](const TDibGraphic& page) {
        EXPECT_EQ(d.DetectAngle(page), 0.0);
        EXPECT_EQ(BatchAngle(page), 0.0) << "middle third";
    };
    constexpr int kW = 1654, kH = 2339;
    for (const auto& [angle, pitch] : {std::pair{15.0, 10.0}, std::pair{75.0, 10.0}, std::pair{22.5, 6.0},
                                       std::pair{30.0, 16.0}}) {
        SCOPED_TRACE("screen at " + std::to_string(angle) + " degrees, " + std::to_string(pitch) + " pixels");
        const double a = angle * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
        TDibGraphic page;
        WhitePage(page, kW, kH, 200);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double grey = 0.5 + 0.35 * std::sin(x / 170.0) * std::cos(y / 230.0) + 0.1 * std::sin((x + y) / 90.0);
                const double u = (x * c + y * s) / pitch, v = (-x * s + y * c) / pitch;
                const double spot = 0.5 + 0.25 * (std::cos(2 * std::numbers::pi * u) + std::cos(2 * std::numbers::pi * v));
                if (grey < spot) BlackenRun(page.ScanLine(y), x, x + 1);
            }
        expectZero(page);
    }
    for (unsigned seed : {1u, 4u, 6u, 8u}) {
        SCOPED_TRACE("chart " + std::to_string(seed));
        TDibGraphic page;
        test::MakeLineChart(page, seed);
        expectZero(page);
    }
}

// White text on black (a negative scanned as it is): the light pixels are the page's ink, its lines are
// straightened as the same page in black on white is, whole and as the batch samples its middle third.
TEST(DeskewTransform, StraightensAnInvertedPage) {
    TDibGraphic page;
    lumi::test::MakeTextPage(page, 2480, 3508, 300, 7);
    const TDeskewTransform d;
    for (double angle : {-2.4, -0.4, 0.7, 3.1}) {
        SCOPED_TRACE("turned by " + std::to_string(angle));
        TDibGraphic turned;
        RotateBWAngleWhite(page, turned, false, 15.0, angle);
        for (int y = 0; y < turned.Height(); ++y)
            for (int i = 0; i < turned.BytesPerScanLine(); ++i)
                turned.ScanLine(y)[i] = static_cast<std::uint8_t>(~turned.ScanLine(y)[i]);
        EXPECT_NEAR(d.DetectAngle(turned), -angle, 0.05);
        EXPECT_NEAR(BatchAngle(turned), -angle, 0.05) << "middle third";
    }
}

namespace {

// A page whose middle third holds the lower part of a photograph and its caption, as the batch samples it:
// the photograph's field reaches above the sample, its lower edge straight along its right half and cut
// by a hill of white on its left (slopes of 45 degrees), and the caption under it a line of short words
// whose syllables reach up and down by their shapes; BodyLines lines of such words across the page
// further down. The field's edge is turned by EdgeTurn degrees, the text by TextTurn, both about the
// page's middle.
void CaptionedPhotograph(TDibGraphic& page, double edgeTurn, double textTurn, int bodyLines = 0) {
    constexpr int kW = 2400, kH = 3000;
    WhitePage(page, kW, kH, 300);
    const double edgeSlope = std::tan(edgeTurn * std::numbers::pi / 180);
    const double textSlope = std::tan(textTurn * std::numbers::pi / 180);
    for (int x = 300; x < 2100; ++x) {
        const int drop = static_cast<int>(std::lround((x - kW / 2) * edgeSlope));
        const int hill = std::max(0, 450 - std::abs(x - 750));
        for (int y = 400 + drop; y < 1650 - hill + drop; ++y) BlackenRun(page.ScanLine(y), x, x + 1);
    }
    // Words of two to five syllables, each a square of 36 pixels whose top and bottom strokes lie a few
    // rows above or below those of the others, as the parts of Hangul syllables do, 8 pixels apart, the
    // words 30 apart.
    std::mt19937 letters(5);
    std::uniform_int_distribution<int> high(-2, 2), low(-4, 4);
    const auto line = [&](int top, int from, int to) {
        for (int x = from; x < to; x += 30) {
            const int count = 2 + static_cast<int>(letters() % 4);
            for (int i = 0; i < count && x + 36 < to; ++i, x += 44) {
                const int up = top + high(letters), down = top + 36 + low(letters);
                for (int dx = 0; dx < 36; ++dx) {
                    const int drop = static_cast<int>(std::lround((x + dx - kW / 2) * textSlope));
                    for (int y = up + drop; y < down + drop; ++y)
                        if (dx < 4 || dx >= 32 || y < up + drop + 4 || y >= down + drop - 4 || (dx >= 16 && dx < 20))
                            BlackenRun(page.ScanLine(y), x + dx, x + dx + 1);
                }
            }
        }
    };
    line(1712, 820, 1580);
    for (int n = 0; n < bodyLines; ++n) line(2100 + 80 * n, 300, 2100);
}

}  // namespace

// The batch's sample of a page with a photograph and a caption of a line of short words: the caption
// alone leans by its syllables' shapes and the strips across the photograph's outline agree on nothing,
// but the photograph's straight lower edge pins the slope, and the caption agrees with it. A photograph
// set crooked on its page (its edge at another slope than its caption) never turns it.
TEST(DeskewTransform, ASampleOfAPhotographIsHeldByItsStraightEdgeWhereItsCaptionAgrees) {
    for (const auto& [turn, crooked] : {std::pair{-2.6, 0.0}, std::pair{-1.1, 0.0}, std::pair{-0.3, 0.0},
                                        std::pair{3.0, 0.0}, std::pair{-1.1, 1.0}, std::pair{0.4, -1.0},
                                        std::pair{-0.3, 1.0}, std::pair{1.3, 0.3}}) {
        SCOPED_TRACE("turned by " + std::to_string(turn) + ", the photograph by " + std::to_string(crooked) + " more");
        TDibGraphic page;
        CaptionedPhotograph(page, turn + crooked, turn);
        const double found = BatchAngle(page);
        if (crooked == 0.0)
            EXPECT_NEAR(found, -turn, 0.05);
        else  // straightened by the caption, or left as it is
            EXPECT_TRUE(found == 0.0 || std::fabs(found + turn) <= 0.15) << found;
    }
}

// A scan of a short page (eight lines) with the scanner's dark lid along its top edge, level, and the
// page's text turned: the band's long edge holds the search level, and the text alone, searched without
// the band, straightens the page.
TEST(DeskewTransform, AShortPageWithADarkBandAlongItsTopIsStraightenedByItsText) {
    TDibGraphic page;
    lumi::test::MakeTextPage(page, 2480, 3508, 300, 3);
    for (int y = 800; y < page.Height(); ++y)
        std::memset(page.ScanLine(y), 0xFF, static_cast<std::size_t>(page.BytesPerScanLine()));
    const TDeskewTransform d;
    for (double angle : {-1.1, -0.3, 0.2, 1.4}) {
        SCOPED_TRACE("turned by " + std::to_string(angle));
        TDibGraphic turned;
        RotateBWAngleWhite(page, turned, false, 15.0, angle);
        for (int y = 0; y < 110; ++y) BlackenRun(turned.ScanLine(y), 0, turned.Width());
        EXPECT_NEAR(d.DetectAngle(turned), -angle, 0.05);
    }
}

// A photograph set crooked on a page of text: its long straight edges outscore the text's lines, and Z
// straightens the text that the page's lines pin without the photograph, not the photograph.
TEST(DeskewTransform, APageIsStraightenedByItsTextNotByAPhotographSetCrookedOnIt) {
    const TDeskewTransform d;
    for (const auto& [turn, crooked] : {std::pair{-0.7, 1.0}, std::pair{0.9, -1.2}, std::pair{1.8, 0.8}}) {
        SCOPED_TRACE("turned by " + std::to_string(turn) + ", the photograph by " + std::to_string(crooked) + " more");
        TDibGraphic page;
        CaptionedPhotograph(page, turn + crooked, turn, 4);
        EXPECT_NEAR(d.DetectAngle(page), -turn, 0.1);
    }
}

// Pages and regions of the shared skew set on which earlier rules left the page more crooked or as
// crooked as it came, through the road each is measured by: Z on the whole page, the batch step's middle
// third, Shift+Z on a region. Each is left level, or at least straighter than it came; a chart is left
// as it is.
TEST(DeskewTransform, TheSkewSetsHardCasesAreLeftStraighter) {
    const std::filesystem::path set = lumi::test::CorpusDir().parent_path() / "skewset";
    if (!std::filesystem::is_directory(set)) GTEST_SKIP() << "skew set not found: " << set;
    enum class TRoad { Page, Third, Region };
    struct TCase {
        const char* file;
        TRoad road;
        double right;  // the answer that straightens it
        bool level;    // level, or only straighter than it came
    };
    const TCase cases[] = {
        {"pages/sparse/letter2_t0.1.tif", TRoad::Page, -0.1, false},      // once answered +0.096
        {"pages/sparse/toc_t-4.8.tif", TRoad::Page, 4.8, true},           // once left 4.8 crooked
        {"pages/sparse/title_t4.8.tif", TRoad::Page, -4.8, true},
        {"pages/sparse/title_t4.8.tif", TRoad::Third, -4.8, true},         // once answered 0.17 off
        {"pages/sparse/toc_t-4.8.tif", TRoad::Third, 4.8, true},
        {"pages/sparse/poem_centre_t4.8.tif", TRoad::Third, -4.8, true},
        {"pages/sparse/envelope_t1.2.tif", TRoad::Third, -1.2, true},      // two lines that the strips pin
        {"pages/sparse/title_t1.1.tif", TRoad::Third, -1.1, true},
        {"pages/poems/poem_t0.05.tif", TRoad::Third, -0.05, false},        // the peak 0.18 off, strips agreeing
        {"pages/sparse/title2_t0.2.tif", TRoad::Third, -0.2, false},       // a rival near the peak
        {"pages/sparse/pen_t-4.8.tif", TRoad::Page, 4.8, true},
        {"pages/sparse/pen_t-2.8.tif", TRoad::Page, 2.8, true},  // a faint peak 0.18 off, the strips 0.02
        {"pages/sparse/pen_t3.4.tif", TRoad::Page, -3.4, true},
        {"regions/short/01096_line_myeongjo_e64_w600_h80_top_whole_t0.35.tif", TRoad::Region, -0.35, false},
        {"regions/cut/cut_latin_e44_w600_h160_cuttop_t0.6.tif", TRoad::Region, -0.6, true},     // one line, cut
        {"regions/cut/cut_latin_e44_w600_h160_cuttop_t3.0.tif", TRoad::Region, -3.0, true},     // and no strips
        {"regions/cut/cut_myeongjo_e44_w600_h160_cuttop_t-0.4.tif", TRoad::Region, 0.4, false},  // peak 1.6
        {"regions/one_line_600/line_myeongjo_e44_w600_h130_centre_t-2.5.tif", TRoad::Region, 2.5, true},  // peak 3.6
        {"regions/cut/line_gothic_e64_w600_h130_top_t-1.2.tif", TRoad::Region, 1.2, true},  // a rival at 0.94
        {"unturned/graph_t3.9_lzw.tif", TRoad::Page, 0.0, true},
        {"unturned/graph_t3.9_lzw.tif", TRoad::Third, 0.0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        TTiffGraphic page;
        page.LoadFromFile((set / c.file).string());
        TDibGraphic work;
        double found = 0;
        switch (c.road) {
            case TRoad::Page: found = MeasureSkew(page, &work); break;
            case TRoad::Third: found = BatchAngle(page); break;
            case TRoad::Region: found = MeasureRegionSkew(page, &work); break;
        }
        const double tolerance = c.road == TRoad::Region ? 0.3 : 0.15;
        if (c.level)
            EXPECT_NEAR(found, c.right, tolerance);
        else
            EXPECT_TRUE(LeftStraighter(found, c.right, tolerance));
    }
}

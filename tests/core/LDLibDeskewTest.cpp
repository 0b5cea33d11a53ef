#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <limits>
#include <vector>

#include "TestSupport.h"
#include "core/HangulPage.h"
#include "core/SkewLeft.h"
#include "core/SyntheticPage.h"
#include "correction/BilevelOps.h"
#include "correction/LDLibDeskew.h"
#include "image/Canvas.h"
#include "image/PnmGraphic.h"
#include "image/TiffGraphic.h"
#include "image/Transforms.h"
#include "platform/BusyCursor.h"
#include "tests/TempDir.h"

using namespace lumi;

namespace {

// Records the busy cursor's changes for the life of the object.
class TBusyRecorder {
public:
    TBusyRecorder() {
        TBusyCursor::SetHook([this](bool busy) { changes.push_back(busy); });
    }
    ~TBusyRecorder() { TBusyCursor::SetHook({}); }
    std::vector<bool> changes;
};

// A 256-grey copy of a 1-bit page: black 0, white 255.
void GreyCopy(const TDibGraphic& bw, TDibGraphic& grey) {
    grey.NewImage(bw.Width(), bw.Height(), pxGray256, nullptr, bw.XDpi(), bw.YDpi());
    for (int y = 0; y < bw.Height(); ++y)
        for (int x = 0; x < bw.Width(); ++x)
            grey.ScanLine(y)[x] = ((bw.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
}

bool SameImage(const TDibGraphic& a, const TDibGraphic& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.ImageFormat() == b.ImageFormat() &&
           a.ImageSize() == b.ImageSize() && std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) == 0;
}

}  // namespace

TEST(MeasureSkew, MeasuresAGreyPageOnABlackAndWhiteCopy) {
    TDibGraphic bw, turned, grey, work;
    lumi::test::MakeTextPage(bw, 1654, 2339, 200, 8);
    RotateBWAngleWhite(bw, turned, false, 15.0, 1.5);
    GreyCopy(turned, grey);
    TBusyRecorder busy;
    EXPECT_NEAR(MeasureSkew(grey, &work), -1.5f, 0.15f);
    EXPECT_EQ(busy.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(grey.ImageFormat(), pxGray256);  // the page keeps its format
    EXPECT_EQ(work.ImageFormat(), pxBilevel);  // the copy measured stays in Work
    EXPECT_EQ(work.Width(), grey.Width());
    EXPECT_TRUE(SameImage(work, turned));
}

TEST(MeasureSkew, MeasuresAColourPageOnItsNearestBlackAndWhite) {
    // Ink and paper one step either side of the halfway sum 382.5; Work held a larger colour page before.
    TDibGraphic bw, turned, colour, work;
    lumi::test::MakeTextPage(bw, 1654, 2339, 200, 8);
    RotateBWAngleWhite(bw, turned, false, 15.0, 1.5);
    colour.NewImage(turned.Width(), turned.Height(), pxRgb24, nullptr, turned.XDpi(), turned.YDpi());
    for (int y = 0; y < turned.Height(); ++y)
        for (int x = 0; x < turned.Width(); ++x)
            colour.SetPixel(x, y, ((turned.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) ? MakeRgbQuad(200, 50, 133)
                                                                                       : MakeRgbQuad(130, 127, 125));
    work.NewImage(2000, 2500, pxRgb24, nullptr, 300, 300);
    EXPECT_NEAR(MeasureSkew(colour, &work), -1.5f, 0.15f);
    EXPECT_EQ(colour.ImageFormat(), pxRgb24);
    EXPECT_EQ(work.ImageFormat(), pxBilevel);
    EXPECT_TRUE(SameImage(work, turned));
}

TEST(MeasureSkew, GivesZeroWhereNothingCanBeMeasured) {
    TDibGraphic empty, work, page;
    work.NewImage(3, 3, pxRgb24, nullptr, 0, 0);
    EXPECT_EQ(MeasureSkew(empty, &work), 0.0f);
    EXPECT_EQ(work.Width(), 3);  // untouched
    lumi::test::MakeTextPage(page, 400, 400, 100, 2);
    EXPECT_EQ(MeasureSkew(page, nullptr), 0.0f);

    // A strip lower than the largest shift of the search.
    TDibGraphic strip;
    lumi::test::MakeTextPage(strip, 2480, 150, 300, 2);
    for (int x = 100; x < 2400; ++x) strip.ScanLine(70)[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
    EXPECT_EQ(MeasureSkew(strip, &work), 0.0f);
    EXPECT_EQ(work.Height(), 150);
}

TEST(MeasureSkew, RealScanInGreyMeasuresAsImageMagickDoes) {
    LUMI_REQUIRE_CORPUS();
    TTiffGraphic scan;
    scan.LoadFromFile((lumi::test::CorpusDir() / "scans" / "bois-2.tif").string());
    TDibGraphic grey, work;
    GreyCopy(scan, grey);
    // ImageMagick's -deskew 40% finds -0.5315 degrees on this page.
    EXPECT_NEAR(MeasureSkew(grey, &work), -0.5315f, 0.15f);
    EXPECT_EQ(work.ImageFormat(), pxBilevel);
}

// A pen drawing in greys, no lines of text: the corrector's deskew measures 0 and turns nothing.
TEST(MeasureSkew, GivesZeroOnAPageWithoutLinesOfText) {
    LUMI_REQUIRE_CORPUS();
    TTiffGraphic drawing;
    drawing.LoadFromFile((lumi::test::CorpusDir() / "scans" / "jpeg-coded.tif").string());
    ASSERT_EQ(drawing.ImageFormat(), pxGray256);
    TDibGraphic work;
    EXPECT_EQ(MeasureSkew(drawing, &work), 0.0f);
    EXPECT_EQ(work.ImageFormat(), pxBilevel);
}

TEST(RotateImage, TurnsOnWhiteKeepingABackup) {
    TDibGraphic page, original, backup;
    page.NewImage(120, 80, pxRgb24, nullptr, 150, 150);
    page.Fill(MakeRgbQuad(10, 20, 30));
    original.Assign(&page);

    backup.NewImage(2, 2, pxBilevel, nullptr, 0, 0);
    RotateImage(page, &backup, true, 0.0f);  // angle 0: nothing at all
    EXPECT_TRUE(SameImage(page, original));
    EXPECT_EQ(backup.Width(), 2);

    RotateImage(page, &backup, true, 10.0f);
    EXPECT_TRUE(SameImage(backup, original));
    EXPECT_EQ(page.Width(), 120);
    EXPECT_EQ(page.Height(), 80);
    EXPECT_EQ(page.GetPixel(0, 0), MakeRgbQuad(255, 255, 255));  // a corner uncovered
    EXPECT_EQ(page.GetPixel(60, 40), MakeRgbQuad(10, 20, 30));

    page.Assign(&original);
    RotateImage(page, nullptr, false, 10.0f);
    EXPECT_GT(page.Width(), 120);
    EXPECT_GT(page.Height(), 80);
    EXPECT_EQ(page.GetPixel(0, 0), MakeRgbQuad(255, 255, 255));

    TDibGraphic empty;
    RotateImage(empty, &backup, false, 5.0f);
    EXPECT_TRUE(empty.IsEmpty());
}

// The backup takes over the page's pixel memory instead of a copy of it, for both kinds of turn; a turn
// that fails leaves the page as it was (its exact resolution too) and the backup its copy.
TEST(RotateImage, BackupTakesThePagesMemoryAndAFailedTurnLeavesBoth) {
    for (const TImageFormat format : {pxRgb24, pxBilevel}) {
        SCOPED_TRACE(ImageFormatName(format));
        TDibGraphic page, original, backup;
        lumi::test::MakeTextPage(original, 317, 411, 90, 8);
        page.NewImage(317, 411, format, nullptr, 90, 90);
        page.Canvas().BitBlt(0, 0, 317, 411, original, 0, 0);
        original.Assign(&page);
        const std::uint8_t* pixels = page.Bits();
        RotateImage(page, &backup, true, 3.0f);
        EXPECT_EQ(backup.Bits(), pixels);
        EXPECT_TRUE(SameImage(backup, original));
        RotateImage(original, nullptr, true, 3.0f);
        EXPECT_TRUE(SameImage(page, original)) << "as the turn without a backup";

        page.Assign(&backup);
        page.SetXPelsPerMeter(3544);  // not a whole number of dots per inch
        original.Assign(&page);
        EXPECT_THROW(RotateImage(page, &backup, false, std::numeric_limits<float>::quiet_NaN()), EVadodovaError);
        EXPECT_TRUE(SameImage(page, original));
        EXPECT_EQ(page.XPelsPerMeter(), 3544);
        EXPECT_TRUE(SameImage(backup, original));
    }
}

// 1-bit pages take the word-wise turns; their pixels are those of the generic rotation, whole-angle
// turns and the page whose palette has white at index 0 (which keeps the generic rotation) included.
TEST(RotateImage, BilevelPagesTurnAsTheGenericRotationDoes) {
    TDibGraphic page, inverted;
    lumi::test::MakeTextPage(page, 317, 411, 90, 8);
    inverted.Assign(&page);
    for (int y = 0; y < inverted.Height(); ++y)
        for (int i = 0; i < inverted.BytesPerScanLine(); ++i)
            inverted.ScanLine(y)[i] = static_cast<std::uint8_t>(~inverted.ScanLine(y)[i]);
    std::swap(inverted.LogPalette().palPalEntry[0], inverted.LogPalette().palPalEntry[1]);
    inverted.SyncColorTable();
    const float angles[] = {0.0003f, 0.7f, -1.9f, 2.0f, 3.3f, -4.95f, 12.5f, -30.0f, 44.9f, 45.0f, 60.0f, 90.0f,
                            -90.0f, 150.0f, 180.0f, 137.5f, 250.0f};
    for (const TDibGraphic* source : {&page, &inverted})
        for (float angle : angles)
            for (bool keepSize : {true, false}) {
                SCOPED_TRACE(std::to_string(angle) + (keepSize ? " kept" : " enlarged") +
                             (source == &inverted ? " white at 0" : ""));
                TDibGraphic got, expected;
                got.Assign(source);
                RotateImage(got, nullptr, keepSize, angle);
                TRotateTransform2 rotate;
                rotate.Angle = angle;
                rotate.BackgroundColor = MakeRgbQuad(255, 255, 255);
                rotate.KeepSize = keepSize;
                rotate.ApplyOnDest(*source, expected);
                EXPECT_TRUE(SameImage(got, expected));
            }
}

// Regions drawn round one line of Myeongjo text (letters 40 pixels high) turned by ImageMagick, as Shift+Z
// measures them. A region holding the line whole, 8 rows of white above and below it, is straightened
// within 0.3 degree: at least 4 in 5 of those 600 pixels wide (taken at 5 places along the line), the
// rest left straighter than they came, every one 1500 wide. A region whose top or bottom edge cuts through
// the line (the rest of it white) is never left more crooked, and a quarter of them at least are
// straightened: what is left of a cut line is answered only where the strips fit it near the peak.
TEST(MeasureRegionSkew, StraightensOneWholeLineAndNeverACutOneTheWrongWay) {
    if (lumi::test::FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    if (!lumi::test::HasNanumFont("NanumMyeongjo")) GTEST_SKIP() << "fonts-nanum not installed";
    const lumi::test::TTempDir dir;
    constexpr int kW = 2700, kH = 520;
    const std::string line = dir.File("line.pgm"), turnedFile = dir.File("turned.pbm");
    ASSERT_TRUE(lumi::test::MakeHangulLine(line, "NanumMyeongjo", 40, kW, kH));
    const auto isInk = [](const TDibGraphic& bw, int x, int y) { return ((bw.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) == 0; };
    int narrowRegions = 0, narrowStraightened = 0, cutRegions = 0, cutStraightened = 0;
    for (double turn : {-4.8, -1.2, -0.5, 0.9, 2.8}) {
        ASSERT_TRUE(lumi::test::TurnGreyAndThreshold(line, turn, turnedFile, kW, kH));
        TPnmGraphic turned;
        turned.LoadFromFile(turnedFile);
        for (int width : {600, 1500})
            for (double along : {0.1, 0.3, 0.5, 0.7, 0.9}) {
                SCOPED_TRACE("turned by " + std::to_string(turn) + ", " + std::to_string(width) + " wide at " +
                             std::to_string(along));
                const int x0 = static_cast<int>((kW - width) * along);
                int top = -1, bottom = -1;
                for (int y = 0; y < kH; ++y)
                    for (int x = x0; x < x0 + width; ++x)
                        if (isInk(turned, x, y)) {
                            if (top < 0) top = y;
                            bottom = y;
                            break;
                        }
                ASSERT_GT(top, 8);
                const auto measure = [&](int y0, int height) {
                    TDibGraphic region, work;
                    region.NewImage(width, height, pxBilevel, &turned.LogPalette(), 300, 300);
                    region.Canvas().FillRect({0, 0, width, height});
                    region.Canvas().BitBlt(0, 0, width, height, turned, x0, y0);
                    return MeasureRegionSkew(region, &work);
                };
                const float whole = measure(top - 8, bottom - top + 17);
                if (width == 600) {
                    ++narrowRegions;
                    narrowStraightened += whole != 0.0f && std::fabs(whole + turn) <= 0.3;
                    EXPECT_TRUE(lumi::test::LeftStraighter(whole, -turn, 0.3));
                } else {
                    EXPECT_NEAR(whole, -turn, 0.3);
                }
                const int cut = top + (bottom - top) / 3;
                for (const int y0 : {cut, cut - 200}) {
                    const float cutOne = measure(y0, 200);
                    ++cutRegions;
                    cutStraightened += std::fabs(cutOne + turn) <= 0.3;
                    EXPECT_TRUE(lumi::test::LeftStraighter(cutOne, -turn, 0.3)) << "cut at row " << y0 - cut;
                }
            }
    }
    EXPECT_GE(5 * narrowStraightened, 4 * narrowRegions);
    EXPECT_GE(4 * cutStraightened, cutRegions);
}

// One short word in a narrow band (a 300 x 200 region round "the" at 64 points, turned by ImageMagick by
// 0.15 degree): its letters pin the slope no closer than degrees, and the band is left as it is or
// turned toward level (never the wrong way, which would double its skew) within 0.3 degree. Two whole
// lines in a band 2400 x 300 turned by 3 degrees are straightened.
TEST(MeasureRegionSkew, AShortWordIsNotTurnedWronglyAndTwoLinesAreStraightened) {
    if (lumi::test::FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    const lumi::test::TTempDir dir;
    const std::string word = dir.File("the.pbm"), lines = dir.File("lines.pbm");
    ASSERT_TRUE(lumi::test::RunTool({"convert", "-size", "700x600", "xc:white", "-font", "DejaVu-Serif", "-pointsize", "64",
                                     "-annotate", "+208+260", "the", "-background", "white", "-rotate", "-0.15",
                                     "-gravity", "center", "-extent", "700x600", "+repage", "-gravity", "northwest",
                                     "-crop", "300x200+200+200", "+repage", "-threshold", "50%", "-type", "bilevel", word}));
    TPnmGraphic region;
    region.LoadFromFile(word);
    TDibGraphic work;
    const float found = MeasureRegionSkew(region, &work);
    EXPECT_GE(found, 0.0f) << "never the wrong way";
    EXPECT_TRUE(lumi::test::LeftStraighter(found, 0.15, 0.3));
    ASSERT_TRUE(lumi::test::RunTool(
        {"convert", "-size", "2700x600", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "40", "-annotate", "+120+260",
         "Straightening a band of two lines of text that a reader drew round them by hand", "-annotate", "+120+320",
         "asks no more of the search than the lines themselves can tell about their slope", "-background", "white",
         "-rotate", "3", "-gravity", "center", "-extent", "2700x600", "+repage", "-gravity", "northwest", "-crop",
         "2400x300+150+150", "+repage", "-threshold", "50%", "-type", "bilevel", lines}));
    TPnmGraphic band;
    band.LoadFromFile(lines);
    EXPECT_NEAR(MeasureRegionSkew(band, &work), -3.0f, 0.3f);
}

// A Hangul word of 64 pixels in a 300 x 200 band, turned by ImageMagick by 0.15 degree: its square syllables
// line up at slopes a degree or two beside the word's (the search's peak of these lies 0.7 and 1.9 degrees
// the wrong way), so with no strips and no outline to pin it the band is left as it is or turned toward level.
TEST(MeasureRegionSkew, AShortHangulWordIsNotTurnedTheWrongWay) {
    if (lumi::test::FindTool("convert").empty()) GTEST_SKIP() << "ImageMagick convert not installed";
    const lumi::test::TTempDir dir;
    for (const auto& [face, text] : {std::pair{"NanumMyeongjo", "오래된 책"}, std::pair{"NanumGothic", "스캐너"}}) {
        if (!lumi::test::HasNanumFont(face)) GTEST_SKIP() << "fonts-nanum not installed";
        SCOPED_TRACE(face);
        const std::string file = dir.File(std::string(face) + ".pbm");
        ASSERT_TRUE(lumi::test::RunTool({"convert", "-size", "900x500", "xc:white", "-font", lumi::test::NanumFont(face),
                                         "-pointsize", "64", "-annotate", "+208+260", text, "-background", "white",
                                         "-rotate", "0.15", "+repage", "-gravity", "center", "-crop", "900x500+0+0",
                                         "+repage", "-gravity", "northwest", "-crop", "300x200+200+200", "+repage",
                                         "-threshold", "50%", "-type", "bilevel", file}));
        TPnmGraphic region;
        region.LoadFromFile(file);
        TDibGraphic work;
        const float found = MeasureRegionSkew(region, &work);
        EXPECT_LE(found, 0.0f) << "never the wrong way";
        EXPECT_TRUE(lumi::test::LeftStraighter(found, -0.15, 0.3));
    }
}

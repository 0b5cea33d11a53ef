#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "TestSupport.h"
#include "core/SyntheticPage.h"
#include "correction/BilevelOps.h"
#include "correction/LDLibDeskew.h"
#include "image/Canvas.h"
#include "image/TiffGraphic.h"
#include "image/Transforms.h"
#include "platform/BusyCursor.h"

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

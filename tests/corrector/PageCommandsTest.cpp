// The page commands without a window: a fake view records what the commands ask of it. These cases show
// the rules the window test cannot reach cheaply: regions without area, the undo copy on refusal, the
// busy cursor on an error, the rotate-angle sign and the margins taken from a band.

#include "corrector/PageCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TestSupport.h"
#include "core/SkewLeft.h"
#include "correction/BilevelOps.h"
#include "correction/LDLibDeskew.h"
#include "correction/PageMargins.h"
#include "image/Canvas.h"
#include "platform/BusyCursor.h"

namespace lumi {
namespace {

class TFakeView : public IPageView {
public:
    TDibGraphic page;
    std::vector<TRect> regions;
    bool bandVisible = false;
    TRect band;  // last column and row inclusive, as the rubber band gives it
    int redraws = 0, rezooms = 0, regionClears = 0;

    TDibGraphic& Page() override { return page; }
    std::vector<TRect> TakeSelectionRects() override {
        if (bandVisible) regions.push_back({band.Left, band.Top, band.Right + 1, band.Bottom + 1});
        bandVisible = false;
        return regions;
    }
    void ClearRegions() override {
        regions.clear();
        ++regionClears;
    }
    bool BandVisible() const override { return bandVisible; }
    TRect BandImageRect() const override { return {band.Left, band.Top, band.Right + 1, band.Bottom + 1}; }
    void RemoveBand() override { bandVisible = false; }
    void EraseBandOnDisplay() override {}
    void ErasePolygonOnDisplay(bool) override {}
    void Redraw(bool rezoom) override {
        ++redraws;
        rezooms += rezoom;
    }
};

// A 1-bit page with black bars, one of them slightly slanted.
void BarsPage(TDibGraphic& page, int w = 400, int h = 300) {
    page.NewImage(w, h, pxBilevel, nullptr, 300, 300);
    page.Canvas().FillRect({0, 0, w, h});
    page.Canvas().BrushColor = kBlack;
    for (int y = 20; y + 6 < h; y += 30) page.Canvas().FillRect({20, y + (y / 30) % 3, w - 20, y + 6});
    page.Canvas().BrushColor = kWhite;
}

bool Same(TDibGraphic& a, TDibGraphic& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixelIndex(x, y) != b.GetPixelIndex(x, y)) return false;
    return true;
}

TEST(PageCommands, RegionWithoutAreaIsSkippedNotFilledFromAnEarlierOne) {
    TEnvSettings settings;
    settings.RotateAngle = 3.0f;
    TPageCommands commands(settings);
    TFakeView view, reference;
    BarsPage(view.page);
    BarsPage(reference.page);
    // A real region, then one without area (a band narrower than one image pixel at a high zoom).
    view.regions = {{40, 40, 140, 120}, {300, 200, 300, 260}};
    reference.regions = {{40, 40, 140, 120}};
    commands.RotateByAngle(view, true);
    TPageCommands other(settings);
    other.RotateByAngle(reference, true);
    EXPECT_TRUE(Same(view.page, reference.page)) << "the empty region changes nothing";
    EXPECT_TRUE(view.regions.empty()) << "regions are dropped after the command";
    EXPECT_FLOAT_EQ(settings.RotateAngle, 3.0f);
}

TEST(PageCommands, RotateAngleSignTurnsAndIsStoredPositive) {
    TEnvSettings settings;
    settings.RotateAngle = -2.0f;
    TPageCommands commands(settings);
    TFakeView view;
    BarsPage(view.page);
    TDibGraphic expected, source;
    source.Assign(&view.page);
    RotateBWAngleWhite(source, expected, false, 45.0, -2.0);
    commands.RotateByAngle(view, true);  // R with a stored -2: counter-clockwise by 2
    EXPECT_TRUE(Same(view.page, expected));
    EXPECT_FLOAT_EQ(settings.RotateAngle, 2.0f);
    EXPECT_TRUE(commands.RestoreUndo(view));
    EXPECT_TRUE(Same(view.page, source));
    EXPECT_FALSE(commands.RestoreUndo(view)) << "one level only";
}

TEST(PageCommands, RefusedPaperSizeChangesNothingAndTheBusyCursorGoesOff) {
    TEnvSettings settings;
    settings.PaperKind = 60;
    settings.PaperWidth = 300000;
    settings.PaperHeight = 300000;
    TPageCommands commands(settings);
    TFakeView view;
    BarsPage(view.page);
    TDibGraphic before;
    before.Assign(&view.page);
    EXPECT_NE(test::MessageOf([&] { commands.PaperSize(view); }).find("Invalid paper size"), std::string::npos);
    EXPECT_TRUE(Same(view.page, before));
    EXPECT_FALSE(commands.HasUndo());
    EXPECT_EQ(view.redraws, 0);

    // A preset kind takes its own size whatever the stored numbers (here pixels meant for kind 60).
    settings.PaperKind = 20;
    commands.PaperSize(view);
    EXPECT_EQ(view.page.Width(), MmToPixels(view.page, {148, 210}).X);
    EXPECT_EQ(view.page.Height(), MmToPixels(view.page, {148, 210}).Y);
    EXPECT_EQ(view.rezooms, 1);

    // A band on a page without resolution cannot give margins: an error, the page and margins as they were.
    TFakeView noResolution;
    BarsPage(noResolution.page);
    noResolution.page.SetXPelsPerMeter(0);
    noResolution.bandVisible = true;
    noResolution.band = {10, 10, 50, 50};
    before.Assign(&noResolution.page);
    const TEnvSettings kept = settings;
    EXPECT_EQ(test::MessageOf([&] { commands.RemoveBorder(noResolution); }), "The image has no horizontal resolution");
    EXPECT_TRUE(Same(noResolution.page, before));
    EXPECT_EQ(settings, kept);
    EXPECT_EQ(TBusyCursor::Count(), 0);
}

TEST(PageCommands, BandBecomesTheMarginsOfBorderRemoval) {
    TEnvSettings settings;
    TPageCommands commands(settings);
    TFakeView view;
    BarsPage(view.page, 600, 800);
    view.bandVisible = true;
    view.band = {59, 118, 540, 700};  // last column and row included
    commands.RemoveBorder(view);
    EXPECT_EQ(settings.MarginLeft, PixelsToMm(view.page, 59));
    EXPECT_EQ(settings.MarginTop, PixelsToMm(view.page, 118));
    EXPECT_EQ(settings.MarginRight, PixelsToMm(view.page, 600 - 541));
    EXPECT_EQ(settings.MarginBottom, PixelsToMm(view.page, 800 - 701));
    EXPECT_FALSE(view.bandVisible);
    EXPECT_FALSE(commands.HasUndo()) << "border removal keeps no undo copy";
    EXPECT_EQ(view.page.GetPixelIndex(540, 142), 0u) << "the band's last column is kept";
    EXPECT_EQ(view.page.GetPixelIndex(541, 142), 1u);
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

// A 1-bit page with a slanted text-like block of short bars inside Region, white elsewhere but a mark.
void SlantedBlock(TDibGraphic& page, const TRect& region, double slope) {
    page.NewImage(800, 600, pxBilevel, nullptr, 300, 300);
    page.Canvas().FillRect({0, 0, 800, 600});
    for (int row = region.Top + 12; row + 4 < region.Bottom - 12; row += 14)
        for (int x = region.Left + 20; x < region.Right - 20; ++x) {
            const int y = row + static_cast<int>((x - region.Left) * slope);
            if ((x / 9) % 4 == 3) continue;  // gaps between "words"
            for (int dy = 0; dy < 4; ++dy) page.SetPixelIndex(x, y + dy, 0);
        }
    page.SetPixelIndex(700, 500, 0);  // a mark far from the region
}

float RegionSkew(const TDibGraphic& page, const TRect& r) {
    TDibGraphic part, work;
    part.NewImage(r.Width(), r.Height(), pxBilevel, nullptr, 300, 300);
    part.Canvas().BitBlt(0, 0, r.Width(), r.Height(), page, r.Left, r.Top);
    return MeasureSkew(part, &work);
}

TEST(PageCommands, ShiftDeskewStraightensEachRegionAlone) {
    TEnvSettings settings;
    TPageCommands commands(settings);
    TFakeView view;
    const TRect region{100, 100, 500, 260};
    SlantedBlock(view.page, region, 0.03);  // about 1.7 degrees
    const float before = RegionSkew(view.page, region);
    ASSERT_GT(std::fabs(before), 1.0f);
    view.regions = {region};
    commands.Deskew(view, true);
    EXPECT_LT(std::fabs(RegionSkew(view.page, region)), 0.3f) << "was " << before;
    EXPECT_EQ(view.page.GetPixelIndex(700, 500), 0u) << "the page outside the region stays";
    EXPECT_EQ(view.page.Width(), 800);
    EXPECT_TRUE(commands.HasUndo());

    // Without Shift the band is dropped and the whole page is measured and turned.
    TFakeView whole;
    SlantedBlock(whole.page, region, 0.03);
    whole.bandVisible = true;
    whole.band = {100, 100, 499, 259};
    commands.Deskew(whole, false);
    EXPECT_FALSE(whole.bandVisible);
    EXPECT_TRUE(whole.regions.empty());
    EXPECT_NE(whole.page.GetPixelIndex(700, 500), 0u) << "the whole page turned, the mark moved";
}

// A colour page turned by the deskew key or by the set angle: the undo copy is the page as it was, its
// pixel memory taken over rather than copied; with nothing to turn the undo copy is still renewed.
TEST(PageCommands, ColourTurnsKeepThePageItselfAsTheUndoCopy) {
    const TRect region{100, 100, 500, 260};
    struct TCase {
        const char* name;
        bool deskew;
        float rotateAngle;
        bool turns;
    };
    const TCase cases[] = {
        {"deskew", true, 0.0f, true}, {"turn by the set angle", false, 2.0f, true}, {"turn by 0", false, 0.0f, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvSettings settings;
        settings.RotateAngle = c.rotateAngle;
        TPageCommands commands(settings);
        commands.UndoBuffer.NewImage(3, 3, pxBilevel, nullptr, 300, 300);  // a stale undo copy
        TFakeView view;
        TDibGraphic bilevel;
        SlantedBlock(bilevel, region, 0.03);
        view.page.NewImage(800, 600, pxRgb24, nullptr, 300, 300);
        view.page.Canvas().BitBlt(0, 0, 800, 600, bilevel, 0, 0);
        TDibGraphic original;
        original.Assign(&view.page);
        const std::uint8_t* pixels = view.page.Bits();

        if (c.deskew)
            commands.Deskew(view, false);
        else
            commands.RotateByAngle(view, true);
        ASSERT_EQ(commands.UndoBuffer.Width(), 800);
        ASSERT_EQ(commands.UndoBuffer.ImageFormat(), pxRgb24);
        EXPECT_EQ(std::memcmp(commands.UndoBuffer.Bits(), original.Bits(), original.ImageSize()), 0);
        EXPECT_EQ(std::memcmp(view.page.Bits(), original.Bits(), original.ImageSize()) != 0, c.turns);
        if (c.turns) {
            EXPECT_EQ(commands.UndoBuffer.Bits(), pixels) << "the page's memory, not a copy";
        }
    }
}

}  // namespace
}  // namespace lumi

#include "core/HangulPage.h"
#include "image/PnmGraphic.h"
#include "tests/TempDir.h"

namespace lumi {
namespace {

// The pixels of Image that differ from those of Page under it when its top-left corner lies at Left,
// Top (Image inside Page; both 1-bit).
long DifferingPixels(const TDibGraphic& page, int left, int top, const TDibGraphic& image) {
    TDibGraphic under;
    under.NewImage(image.Width(), image.Height(), pxBilevel, &page.LogPalette(), 300, 300);
    under.Canvas().BitBlt(0, 0, image.Width(), image.Height(), page, left, top);
    const int bytes = (image.Width() + 7) / 8;
    const auto lastMask = static_cast<std::uint8_t>(0xFF00u >> (image.Width() - 8 * (bytes - 1)));
    long differ = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int i = 0; i < bytes; ++i) {
            const auto bits = static_cast<std::uint8_t>(under.ScanLine(y)[i] ^ image.ScanLine(y)[i]);
            differ += __builtin_popcount(i == bytes - 1 ? bits & lastMask : bits);
        }
    return differ;
}

// The angle by which Shift+Z turned Band, put back centred on Region of Page: the turn that best explains
// the page's pixels there, searched a little beyond the skew search's reach (0 when it left the band as
// it was).
double AngleTurnedBy(const TDibGraphic& page, const TRect& region, const TDibGraphic& band) {
    if (DifferingPixels(page, region.Left, region.Top, band) == 0) return 0.0;
    const auto differ = [&](double angle) {
        TDibGraphic turned;
        RotateBWAngleWhite(band, turned, true, 45.0, angle);
        const int left = region.Left - (turned.Width() - band.Width()) / 2;
        const int top = region.Top - (turned.Height() - band.Height()) / 2;
        return DifferingPixels(page, left, top, turned);
    };
    double best = 0.0;
    long fewest = differ(0.0);
    const auto tryAngle = [&](double angle) {
        if (const long d = differ(angle); d < fewest) {
            fewest = d;
            best = angle;
        }
    };
    for (int k = -24; k <= 24; ++k) tryAngle(k * 0.25);
    for (double step : {0.05, 0.01}) {
        const double around = best;
        for (int k = -5; k <= 5; ++k) tryAngle(around + k * step);
    }
    return best;
}

// Whether the first or the last row of a 1-bit band holds a dark pixel: the band cuts a line.
bool CutsALine(const TDibGraphic& band) {
    for (int y : {0, band.Height() - 1})
        for (int x = 0; x < band.Width(); ++x)
            if (band.GetPixelIndex(x, y) == 0) return true;
    return false;
}

// Shift+Z on a band holding one line of Myeongjo text (letters 64 pixels high, the band 1500 wide) turned
// by a small angle: a band that holds the line whole, whatever its height, comes out straighter than it
// came, most of them level (turned back within 0.3 degree; a band whose peak lies far from the line's
// outline is left as it is); a band whose edges cut the line is left as it is (cut through the letters)
// or comes out level (a few letters clipped), never crooked.
TEST(PageCommands, ShiftDeskewStraightensAOneLineBandOfAnyHeight) {
    if (!test::HasNanumFont("NanumMyeongjo")) GTEST_SKIP() << "fonts-nanum not installed";
    if (!test::FindTool("convert").size()) GTEST_SKIP() << "ImageMagick convert not installed";
    const test::TTempDir dir;
    const std::string line = dir.File("line.pgm"), cut = dir.File("turned.pbm");
    ASSERT_TRUE(test::MakeHangulLine(line, "NanumMyeongjo", 64, 1500, 400));
    int whole = 0, level = 0;
    for (double turn : {2.5, 0.7, -1.5}) {
        ASSERT_TRUE(test::TurnGreyAndThreshold(line, turn, cut, 1500, 400));
        TPnmGraphic turnedLine;
        turnedLine.LoadFromFile(cut);
        for (int height : {60, 90, 150, 190, 220}) {
            SCOPED_TRACE("turned by " + std::to_string(turn) + ", band " + std::to_string(height) + " high");
            TDibGraphic band;
            band.NewImage(1500, height, pxBilevel, &turnedLine.LogPalette(), 300, 300);
            band.Canvas().BitBlt(0, 0, 1500, height, turnedLine, 0, (400 - height) / 2);
            TEnvSettings settings;
            TPageCommands commands(settings);
            TFakeView view;
            view.page.NewImage(1700, height + 400, pxBilevel, nullptr, 300, 300);
            view.page.Canvas().FillRect({0, 0, view.page.Width(), view.page.Height()});
            const TRect region{100, 200, 1600, 200 + height};
            view.page.Canvas().BitBlt(region.Left, region.Top, band.Width(), band.Height(), band, 0, 0);
            view.regions = {region};
            commands.Deskew(view, true);
            const double turned = AngleTurnedBy(view.page, region, band);
            if (!CutsALine(band)) {
                ++whole;
                level += std::fabs(turned + turn) <= 0.3;
                EXPECT_TRUE(test::LeftStraighter(turned, -turn, 0.3));
            } else if (turned != 0.0) {
                EXPECT_NEAR(turned, -turn, 0.3) << "a band that cuts the line is left as it is or level";
            }
        }
    }
    EXPECT_GE(whole, 9) << "the bands 150 high and higher hold the line whole";
    EXPECT_GE(4 * level, 3 * whole) << "most whole bands come out level";
    // A band drawn by hand around a longer line, not centred on it: the search's side peak a line's
    // height off must neither block a right answer nor pass as one.
    const std::string longLine = dir.File("long.pgm");
    ASSERT_TRUE(test::MakeHangulLine(longLine, "NanumMyeongjo", 64, 1700, 500));
    struct TBand {
        double turn;
        int height;
        int shift;  // rows the band lies below the line's centre
    };
    for (const TBand& b : {TBand{0.7, 181, 25}, TBand{-1.5, 181, 25}, TBand{-0.4, 150, -50}}) {
        SCOPED_TRACE("1569 x " + std::to_string(b.height) + " band " + std::to_string(b.shift) +
                     " rows off the line, turned by " + std::to_string(b.turn));
        ASSERT_TRUE(test::TurnGreyAndThreshold(longLine, b.turn, cut, 1700, 500));
        TPnmGraphic turnedLine;
        turnedLine.LoadFromFile(cut);
        TDibGraphic band;
        band.NewImage(1569, b.height, pxBilevel, &turnedLine.LogPalette(), 300, 300);
        band.Canvas().BitBlt(0, 0, 1569, b.height, turnedLine, 60, (500 - b.height) / 2 + b.shift);
        TEnvSettings settings;
        TPageCommands commands(settings);
        TFakeView view;
        view.page.NewImage(1700, 700, pxBilevel, nullptr, 300, 300);
        view.page.Canvas().FillRect({0, 0, view.page.Width(), view.page.Height()});
        const TRect region{60, 250, 60 + 1569, 250 + b.height};
        view.page.Canvas().BitBlt(region.Left, region.Top, band.Width(), band.Height(), band, 0, 0);
        view.regions = {region};
        commands.Deskew(view, true);
        const double turned = AngleTurnedBy(view.page, region, band);
        if (!CutsALine(band) || turned != 0.0) {
            EXPECT_TRUE(test::LeftStraighter(turned, -b.turn, 0.3));
        }
    }
}

}  // namespace
}  // namespace lumi

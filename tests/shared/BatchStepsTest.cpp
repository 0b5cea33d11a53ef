// The batch engine with the real step routines over TIFF and JPEG files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "TestSupport.h"
#include "batch/BatchEngine.h"
#include "batch/BatchSteps.h"
#include "correction/DeskewTransform.h"
#include "image/Canvas.h"
#include "image/JpegGraphic.h"
#include "image/PdfGraphic.h"
#include "image/TiffGraphic.h"
#include "shared/OutputPath.h"
#include "tests/TiffPages.h"

using namespace lumi;

namespace {

// A page of 800 x 1100 at 100 dpi, smaller than A4 so that the paper step acts, with 20 lines of
// "text" turned by about 1.5 degrees so that deskew acts, a speck between two lines, and the dark edge
// of a scanner's lid in the left margin.
void DrawPage(TDibGraphic& page, TImageFormat format) {
    page.NewImage(800, 1100, format, nullptr, 100, 100);
    TDibCanvas& c = page.Canvas();
    c.FillRect({0, 0, 800, 1100});
    c.BrushColor = format == pxRgb24 ? MakeRgbQuad(20, 40, 160) : kBlack;
    for (int line = 0; line < 20; ++line)
        for (int x = 150; x < 650; x += 10) {
            const int top = 200 + line * 35 + (x - 150) * 26 / 1000;
            c.FillRect({x, top, x + 10, top + 15});
        }
    c.FillRect({400, 404, 403, 407});  // a speck
    c.FillRect({0, 0, 40, 1100});      // the dark edge
    c.BrushColor = kWhite;
}

// The rows of every page of a file as read back, one string of bytes per page.
std::vector<std::string> PagePixels(const std::string& path) {
    auto image = CreateDibGraphicFromFileName(path);
    image->SetLoadAllFrames(true);
    image->LoadFromFile(path);
    std::vector<std::string> pages;
    for (int i = 1; i <= std::max(1, image->GetFrameCount()); ++i) {
        const TDibGraphic& page = image->GetFrameCount() > 0 ? image->GetFrame(i) : *image;
        const auto used = static_cast<std::size_t>((page.Width() * page.BitCount() + 7) / 8);
        std::string rows;
        for (int y = 0; y < page.Height(); ++y) rows.append(reinterpret_cast<const char*>(page.ScanLine(y)), used);
        pages.push_back(std::move(rows));
    }
    return pages;
}

struct TStepsFixture : ::testing::Test {
    test::TTempDir dir;
    TStepList steps;
    TEnvSettings settings;
    // Over the text as it lies at the end, so that erasing it shows.
    std::vector<TRect> fixedAreas{{300, 300, 400, 400}};
    TBatchSteps runner{settings, fixedAreas};
    TBatchView view;
    TBatchEngine engine{steps, runner, settings, view};
    TOutputRules rules;
    static constexpr const char* kVariants[] = {"지우기", "", "", "", "작게축소", "A4 ", "", "", "", "90도", "", ""};

    void SetUp() override {
        std::filesystem::create_directories(dir.Path() / "out");
        rules = TOutputRules{dir.Path().string() + "/", dir.File("out") + "/", lmFiles};
        for (int tag = 1; tag <= kCorrectionStepCount; ++tag) steps.Add(tag, kVariants[tag - 1]);
    }

    // Every step but those of Inert (which do not apply to the file's pages) leaves its mark: the
    // output of the whole list differs from the output of the list without that step.
    void ExpectEveryStepActs(const std::string& input, const std::vector<int>& inert) {
        const std::string name = ExtractFileName(input);
        const auto whole = PagePixels(dir.File("out/" + name));
        for (int skipped = 1; skipped <= kCorrectionStepCount; ++skipped) {
            if (std::find(inert.begin(), inert.end(), skipped) != inert.end()) continue;
            SCOPED_TRACE(StepCaption(skipped));
            TStepList without;
            for (int tag = 1; tag <= kCorrectionStepCount; ++tag)
                if (tag != skipped) without.Add(tag, kVariants[tag - 1]);
            const std::string folder = "without" + std::to_string(skipped);
            std::filesystem::create_directories(dir.Path() / folder);
            TBatchEngine run{without, runner, settings, view};
            ASSERT_EQ(run.RunBatch({input}, TOutputRules{rules.SourceFolder, dir.File(folder) + "/", lmFiles}),
                      TRunResult::rrDone);
            EXPECT_TRUE(PagePixels(dir.File(folder + "/" + name)) != whole) << "the step changes nothing";
        }
    }
};

}  // namespace

TEST_F(TStepsFixture, EveryStepOnAMultiPageBlackAndWhiteTiff) {
    test::WriteTiffPages(dir.File("doc.tif"), 2, [](int, TTiffGraphic& page) { DrawPage(page, pxBilevel); });
    settings.TiffCompression = 30;  // Group 4
    ASSERT_EQ(engine.RunBatch({dir.File("doc.tif")}, rules), TRunResult::rrDone);

    TTiffGraphic out;
    out.SetLoadAllFrames(true);
    out.LoadFromFile(dir.File("out/doc.tif"));
    ASSERT_EQ(out.GetFrameCount(), 2);
    for (int i = 1; i <= 2; ++i) {
        auto& page = static_cast<TTiffGraphic&>(out.GetFrame(i));
        EXPECT_EQ(page.ImageFormat(), pxBilevel);
        EXPECT_EQ(page.Width(), 1169) << "A4 at 100 dpi, turned a quarter";
        EXPECT_EQ(page.Height(), 827);
        EXPECT_EQ(page.Compression(), tcGroup4);
        EXPECT_EQ(page.XDpi(), 100);
    }
    ExpectEveryStepActs(dir.File("doc.tif"), {StepTag(csColorToGray)});
}

TEST_F(TStepsFixture, EveryStepOnAColourJpegEndsGreyAndTurned) {
    {
        TJpegGraphic page;
        DrawPage(page, pxRgb24);
        page.SaveToFile(dir.File("photo.jpg"));
    }
    settings.JpegQuality = 90;
    ASSERT_EQ(engine.RunBatch({dir.File("photo.jpg")}, rules), TRunResult::rrDone);
    TJpegGraphic out;
    out.LoadFromFile(dir.File("out/photo.jpg"));
    EXPECT_EQ(out.Width(), 1169);
    EXPECT_EQ(out.Height(), 827);
    bool grey = true;
    for (int y = 0; y < out.Height(); y += 37)
        for (int x = 0; x < out.Width(); x += 41) {
            const TRgbQuadColor c = out.GetPixel(x, y);
            grey = grey && std::abs(RedOf(c) - BlueOf(c)) <= 3 && std::abs(GreenOf(c) - BlueOf(c)) <= 3;
        }
    EXPECT_TRUE(grey) << "colour to grey ran";
    ExpectEveryStepActs(dir.File("photo.jpg"), {});
}

TEST_F(TStepsFixture, VariantsFollowTheEntryText) {
    TDibGraphic page;
    page.NewImage(100, 60, pxBilevel, nullptr, 100, 100);
    page.Canvas().FillRect({0, 0, 100, 60});  // white, with one black pixel in the top-left corner
    page.SetPixelIndex(0, 0, 0);
    const auto blackPixels = [&page] {
        std::vector<std::pair<int, int>> black;
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < page.Width(); ++x)
                if (page.GetPixelIndex(x, y) == 0) black.emplace_back(x, y);
        return black;
    };
    runner.RunStep(MakeStepEntry(10, "180도"), page);
    EXPECT_EQ(page.Width(), 100);
    EXPECT_EQ(blackPixels(), (std::vector<std::pair<int, int>>{{99, 59}})) << "turned half a turn";
    runner.RunStep(MakeStepEntry(10, "270도"), page);
    EXPECT_EQ(page.Width(), 60);
    EXPECT_EQ(blackPixels(), (std::vector<std::pair<int, int>>{{59, 0}})) << "turned three quarters clockwise";
    EXPECT_EQ(runner.RotateTransform.Angle, 270.0) << "the angle goes back to its rest value";
    settings.PaperKind = 60;
    settings.PaperWidth = 100;
    settings.PaperHeight = 140;
    runner.RunStep(MakeStepEntry(6, "사용자"), page);
    EXPECT_EQ(page.Width(), 100);
    EXPECT_EQ(page.Height(), 140);
    runner.RunStep(MakeStepEntry(6, "A5"), page);
    EXPECT_EQ(page.Width(), 583) << "148 mm at 100 dpi, also with PaperKind 60";
    TDibGraphic grey;
    grey.NewImage(10, 10, pxGray256, nullptr, 100, 100);
    runner.RunStep(MakeStepEntry(7, ""), grey);  // darken leaves a grey page alone
    for (int x = 0; x < 10; ++x) EXPECT_EQ(grey.GetPixelIndex(x, 5), 0);
    // ... also where darkening would show: dark strokes on a light page, every shade in between.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) grey.SetPixelIndex(x, y, static_cast<std::uint8_t>((x * 10 + y) * 255 / 99));
    TDibGraphic untouched;
    untouched.Assign(&grey);
    runner.RunStep(MakeStepEntry(7, ""), grey);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(grey.GetPixelIndex(x, y), untouched.GetPixelIndex(x, y)) << x << "," << y;
    TDibGraphic colour;  // the same shades in colour: darkening does change them, so the step ran
    colour.NewImage(10, 10, pxRgb24, nullptr, 100, 100);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const int v = untouched.GetPixelIndex(x, y);
            colour.SetPixel(x, y, MakeRgbQuad(v, v, v));
        }
    TDibGraphic colourBefore;
    colourBefore.Assign(&colour);
    runner.RunStep(MakeStepEntry(7, ""), colour);
    int changed = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) changed += colour.GetPixel(x, y) != colourBefore.GetPixel(x, y);
    EXPECT_GT(changed, 0);
}

TEST_F(TStepsFixture, EveryStepOnAMultiPagePdfWritesAllPagesAtOnce) {
    std::vector<std::unique_ptr<TDibGraphic>> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(std::make_unique<TDibGraphic>());
        DrawPage(*pages.back(), i == 1 ? pxRgb24 : pxBilevel);
    }
    TPdfGraphic writer;
    writer.SaveMultiPage(dir.File("doc.pdf"), 3, [&](void*, int index) { return pages[index].get(); }, nullptr);
    ASSERT_EQ(engine.RunBatch({dir.File("doc.pdf")}, rules), TRunResult::rrDone);

    TPdfGraphic out;
    out.SetLoadAllFrames(true);
    out.LoadFromFile(dir.File("out/doc.pdf"));
    ASSERT_EQ(out.GetFrameCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(out.GetFrame(i).Width(), 1169) << "page " << i;
        EXPECT_EQ(out.GetFrame(i).Height(), 827);
    }
    EXPECT_EQ(out.GetFrame(1).ImageFormat(), pxBilevel);
    EXPECT_EQ(out.GetFrame(2).ImageFormat(), pxRgb24) << "the colour page stays colour (JPEG)";
    ExpectEveryStepActs(dir.File("doc.pdf"), {});
}

// A label strip lower than the skew search's largest shift (3000 x 240 at 300 dpi, its middle third
// 1000 x 80), its words along a line that falls a row in 300 (0.19 degree): the strips of the middle third
// pin that slope, so the file is straightened as well as despeckled, its line level in the saved page.
TEST_F(TStepsFixture, AStripLowerThanTheSkewSearchsReachIsStraightenedAndCorrected) {
    test::WriteTiffPages(dir.File("strip.tif"), 1, [](int, TTiffGraphic& page) {
        page.NewImage(3000, 240, pxBilevel, nullptr, 300, 300);
        TDibCanvas& c = page.Canvas();
        c.FillRect({0, 0, 3000, 240});
        c.BrushColor = kBlack;
        for (int x = 100; x < 2900; x += 40) {
            const int top = 90 + (x - 100) / 300;  // words along a line that falls 9 rows
            c.FillRect({x, top, x + 30, top + 50});
        }
        c.FillRect({1500, 20, 1502, 22});  // a speck
        c.BrushColor = kWhite;
    });
    const auto run = [&](std::initializer_list<TCorrectionStep> list, const std::string& folder) {
        TStepList chosen;
        for (const TCorrectionStep step : list) chosen.Add(StepTag(step), "");
        std::filesystem::create_directories(dir.Path() / folder);
        TBatchEngine batch{chosen, runner, settings, view};
        const TOutputRules output{rules.SourceFolder, dir.File(folder) + "/", lmFiles};
        EXPECT_EQ(batch.RunBatch({dir.File("strip.tif")}, output), TRunResult::rrDone)
            << (batch.Problems().empty() ? std::string() : batch.Problems().back().Message);
        return PagePixels(dir.File(folder + "/strip.tif"));
    };
    const auto despeckled = run({csDespeckle}, "despeckled");
    ASSERT_EQ(despeckled.size(), 1u);
    EXPECT_NE(despeckled, PagePixels(dir.File("strip.tif"))) << "the speck is gone";
    EXPECT_NE(run({csDeskew, csDespeckle}, "both"), despeckled) << "the strip is turned";
    TTiffGraphic saved;
    saved.LoadFromFile(dir.File("both/strip.tif"));
    TDeskewTransform deskewer;
    EXPECT_NEAR(deskewer.DetectAngle(saved), 0.0, 0.05) << "its line is level";
}

// A page whose middle third, the deskew step's sample, is cut out of a dark field (a picture's lower part,
// its lower edge ragged but for a straight stretch) above a line of words, all turned by 1.2 degrees: the
// sample's top edge cuts through the field, level at any skew, and the step still finds the turn that
// the field's straight edge and the words show, and straightens the page.
TEST_F(TStepsFixture, TheDeskewSampleCutThroughAPictureIsStraightened) {
    TDibGraphic page;
    page.NewImage(2400, 3000, pxBilevel, nullptr, 300, 300);
    TDibCanvas& c = page.Canvas();
    c.FillRect({0, 0, 2400, 3000});
    c.BrushColor = kBlack;
    const double slope = std::tan(1.2 * 3.14159265358979 / 180);
    for (int x = 300; x < 2100; ++x) {
        const int drop = static_cast<int>(std::lround((x - 300) * slope));
        const int ragged = 1500 + std::abs(x / 37 % 20 - 10) * 15;
        c.FillRect({x, 400 + drop, x + 1, (x < 1300 ? ragged : 1700) + drop});
        if ((x - 300) % 60 < 20) c.FillRect({x, 1760 + drop, x + 1, 1800 + drop});
    }
    c.BrushColor = kWhite;
    TDibGraphic before;
    before.Assign(&page);
    runner.StepDeskew(page);
    EXPECT_NEAR(TDeskewTransform().DetectAngle(page), 0.0, 0.1) << "the field's edge and the words are level";
    EXPECT_NEAR(TDeskewTransform().DetectAngle(before), -1.2, 0.1);
}

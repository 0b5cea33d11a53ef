#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "batch/BatchEngine.h"
#include "image/TiffGraphic.h"
#include "shared/OutputPath.h"

using namespace lumi;

namespace {

// Marks each page it sees by setting its top-left pixel white and counts the steps it ran.
class TMarkingRunner : public IStepRunner {
public:
    std::vector<std::string> Ran;
    std::function<void()> AfterStep;
    void RunStep(const TStepEntry& entry, TDibGraphic& page) override {
        Ran.push_back(entry.Text);
        page.SetPixel(0, 0, kWhite);
        if (AfterStep) AfterStep();
    }
};

struct TRecordingView : TBatchView {
    std::vector<std::string> Pages;
    void PageStarted(const std::string& label) override { Pages.push_back(label); }
};

// A TIFF of Pages 1-bit pages (or true colour where Colour says so), each 64 x 32 and black.
void WriteTiff(const std::string& path, int pages, std::vector<bool> colour = {}) {
    TSafeFileWriter writer(path);
    for (int i = 0; i < pages; ++i) {
        TTiffGraphic page;
        const bool rgb = i < static_cast<int>(colour.size()) && colour[i];
        page.NewImage(64, 32, rgb ? pxRgb24 : pxBilevel, nullptr, 300, 300);
        writer.Stream().SetPosition(0);
        if (i == 0)
            page.SaveToStream(writer.Stream());
        else
            page.AppendToStream(writer.Stream());
    }
    writer.Commit();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct TEngineFixture : ::testing::Test {
    test::TTempDir dir;
    TStepList steps;
    TMarkingRunner runner;
    TEnvSettings settings;
    TRecordingView view;
    TBatchEngine engine{steps, runner, settings, view};
    std::string In(const std::string& name) { return dir.File(name); }
    TOutputRules ToFolder(const std::string& sub) {
        std::filesystem::create_directories(dir.Path() / sub);
        return TOutputRules{dir.Path().string() + "/", dir.File(sub) + "/", lmFolder};
    }
};

}  // namespace

TEST_F(TEngineFixture, EveryPageIsCorrectedAndTheFileSavedOnceWithTheChosenCompression) {
    steps.Add(StepTag(csDespeckle), "");
    steps.Add(StepTag(csDarken), "");
    WriteTiff(In("three.tif"), 3);
    settings.TiffCompression = 60;  // PackBits
    ASSERT_TRUE(engine.RunBatch({In("three.tif")}, ToFolder("out")));
    EXPECT_EQ(runner.Ran.size(), 6u);
    EXPECT_EQ(view.Pages, (std::vector<std::string>{"three.tif 1/3", "three.tif 2/3", "three.tif 3/3"}));
    EXPECT_EQ(engine.NextIndex, 0);

    TTiffGraphic out;
    TFileStream s(dir.File("out/three.tif"), TFileMode::fmOpenRead);
    EXPECT_EQ(out.ImageCount(s), 3);
    for (int page = 1; page <= 3; ++page) {
        s.SetPosition(0);
        out.LoadImage(s, page);
        EXPECT_EQ(out.GetPixel(0, 0), kWhite) << "page " << page << " corrected";
        EXPECT_EQ(out.GetPixel(1, 0), kBlack);
        EXPECT_EQ(out.Compression(), tcPackbits) << "page " << page;
    }
}

TEST_F(TEngineFixture, ClearedSaveBoxCorrectsTheFirstPageOnlyAndWritesNothing) {
    steps.Add(StepTag(csDespeckle), "");
    WriteTiff(In("three.tif"), 3);
    const std::string before = ReadAll(In("three.tif"));
    engine.SaveResults = false;
    ASSERT_TRUE(engine.RunBatch({In("three.tif")}, TOutputRules{}));
    EXPECT_EQ(runner.Ran.size(), 1u);
    EXPECT_EQ(ReadAll(In("three.tif")), before);
}

TEST_F(TEngineFixture, StopFinishesTheFileUnderWayAndStartResumesAfterIt) {
    steps.Add(StepTag(csDespeckle), "");
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        files.push_back(In("p" + std::to_string(i) + ".tif"));
        WriteTiff(files.back(), 1);
    }
    runner.AfterStep = [&] {
        if (runner.Ran.size() == 3) engine.Running = false;  // stop pressed during the third file
    };
    const TOutputRules rules = ToFolder("out");
    EXPECT_FALSE(engine.RunBatch(files, rules));
    EXPECT_EQ(engine.NextIndex, 3);
    EXPECT_FALSE(engine.Running);
    EXPECT_TRUE(FileExists(dir.File("out/p2.tif"))) << "the file under way was finished and saved";
    EXPECT_FALSE(FileExists(dir.File("out/p3.tif")));
    runner.AfterStep = nullptr;
    EXPECT_TRUE(engine.RunBatch(files, rules));
    EXPECT_EQ(runner.Ran.size(), 10u);
    EXPECT_EQ(engine.NextIndex, 0);
}

TEST_F(TEngineFixture, MissingFilesArePassedOverAndLowResolutionsRaisedTo72) {
    steps.Add(StepTag(csDespeckle), "");
    {
        TTiffGraphic low;
        low.NewImage(16, 16, pxBilevel, nullptr, 50, 300);
        low.SaveToFile(In("low.tif"));
    }
    ASSERT_TRUE(engine.RunBatch({In("gone.tif"), In("low.tif")}, TOutputRules{}));
    EXPECT_EQ(runner.Ran.size(), 1u);
    TTiffGraphic back;
    back.LoadFromFile(In("low.tif"));
    EXPECT_EQ(back.XDpi(), 72);
    EXPECT_EQ(back.YDpi(), 300);
}

TEST_F(TEngineFixture, AFailedSaveLeavesTheOriginalByteForByteAndTheRunWhereItWas) {
    steps.Add(StepTag(csDespeckle), "");
    WriteTiff(In("mixed.tif"), 3, {false, false, true});  // page 3 is colour
    const std::string before = ReadAll(In("mixed.tif"));
    settings.TiffCompression = 30;  // Group 4 cannot take the colour page
    EXPECT_THROW(engine.RunBatch({In("mixed.tif")}, TOutputRules{}), EVadodovaError);
    EXPECT_EQ(ReadAll(In("mixed.tif")), before);
    EXPECT_TRUE(engine.Running) << "the run stays where the error left it";
    EXPECT_EQ(engine.NextIndex, 0);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(TEngineFixture, OutputRulesAreThoseTakenAtTheStart) {
    const TOutputRules rules = ToFolder("out");
    EXPECT_EQ(TBatchEngine::OutputPathOf(dir.File("a/p1.tif"), rules), dir.File("out/a/p1.tif"));
    EXPECT_EQ(TBatchEngine::OutputPathOf(dir.File("p1.tif"), TOutputRules{rules.SourceFolder, rules.SaveFolder, lmNone}),
              dir.File("p1.tif"));
}

/*
 * Drives TBatchEngine over TIFF files written into a temporary folder and checks what it corrects,
 * saves, records and resumes. The marking runner whitens the top-left pixel of each page it is
 * handed and records every step, so a saved output shows which pages were corrected and `Ran`
 * counts pages times steps. The fixture builds the step list, runner, settings and view before the
 * engine that takes them, and `ToFolder` makes folder-layout output rules. `Place` carries the
 * resume point from one `RunBatch` to the next, and `Problems` holds the account of the latest
 * run. The last test checks that `TListedNames` judges each listed name by the disk at the time it
 * is asked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "FileSizeLimit.h"
#include "core/ExternalTool.h"
#include "batch/BatchEngine.h"
#include "batch/BatchSteps.h"
#include "image/Stream.h"
#include "image/TiffGraphic.h"
#include "shared/OutputPath.h"
#include "tests/TiffCompressionCases.h"
#include "tests/TiffPages.h"

using namespace lumi;

namespace {

// Marks each page it sees by setting its top-left pixel white and counts the steps it ran.
class TMarkingRunner : public IStepRunner {
public:
    // One entry per `RunStep` call, so two steps over three pages give 6.
    std::vector<std::string> Ran;
    // Called from inside the run after each step, so a test can press stop or change rules partway
    // through a file.
    std::function<void()> AfterStep;
    void RunStep(const TStepEntry& entry, TDibGraphic& page) override {
        Ran.push_back(entry.Text);
        // Only (0,0) is set; tests read (1,0) to tell a corrected page from a blank white one.
        page.SetPixel(0, 0, kWhite);
        if (AfterStep) AfterStep();
    }
};

struct TRecordingView : TBatchView {
    // Labels as the engine reports them, such as "three.tif 2/3".
    std::vector<std::string> Pages;
    void PageStarted(const std::string& label) override { Pages.push_back(label); }
};

// A TIFF of Pages 1-bit pages (or true colour where Colour says so), each 64 x 32 and black.
void WriteTiff(const std::string& path, int pages, std::vector<bool> colour = {}) {
    test::WriteTiffPages(path, pages, [&colour](int i, TTiffGraphic& page) {
        // A page whose index lies beyond `colour` counts as not colour, so the default empty
        // vector gives all 1-bit pages.
        const bool rgb = i < static_cast<int>(colour.size()) && colour[i];
        page.NewImage(64, 32, rgb ? pxRgb24 : pxBilevel, nullptr, 300, 300);
    });
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes, so originals can be compared byte for byte after a run.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct TEngineFixture : ::testing::Test {
    test::TTempDir dir;
    TStepList steps;
    TMarkingRunner runner;
    TEnvSettings settings;
    TRecordingView view;
    // Members are initialised in declaration order, so everything the engine is given exists
    // before it is built.
    TBatchEngine engine{steps, runner, settings, view};
    std::string In(const std::string& name) { return dir.File(name); }
    TOutputRules ToFolder(const std::string& sub) {
        std::filesystem::create_directories(dir.Path() / sub);
        // Source is the temporary root and the results go below `sub`, keeping sub-folders:
        // a/p1.tif maps to out/a/p1.tif.
        return TOutputRules{dir.Path().string() + "/", dir.File(sub) + "/", lmFolder};
    }
};

}  // namespace

TEST_F(TEngineFixture, EveryPageIsCorrectedAndTheFileSavedOnceWithTheChosenCompression) {
    steps.Add(StepTag(csDespeckle), "");
    steps.Add(StepTag(csDarken), "");
    WriteTiff(In("three.tif"), 3);
    settings.TiffCompression = 60;  // PackBits
    ASSERT_EQ(engine.RunBatch({In("three.tif")}, ToFolder("out")), TRunResult::rrDone);
    // Three pages times two steps.
    EXPECT_EQ(runner.Ran.size(), 6u);
    EXPECT_EQ(view.Pages, (std::vector<std::string>{"three.tif 1/3", "three.tif 2/3", "three.tif 3/3"}));
    // A completed run leaves no place to resume from.
    EXPECT_EQ(engine.Place.Count(), 0);

    TTiffGraphic out;
    TFileStream s(dir.File("out/three.tif"), TFileMode::fmOpenRead);
    EXPECT_EQ(out.ImageCount(s), 3);
    for (int page = 1; page <= 3; ++page) {
        // Each page is loaded from the start of the stream.
        s.SetPosition(0);
        out.LoadImage(s, page);
        EXPECT_EQ(out.GetPixel(0, 0), kWhite) << "page " << page << " corrected";
        EXPECT_EQ(out.GetPixel(1, 0), kBlack);
        EXPECT_EQ(out.Compression(), tcPackbits) << "page " << page;
    }
}

// Each page of a TIFF, one or many, turned by 180 degrees keeps the compression it was read with under
// F = 10, and takes a chosen one where its format allows it, else keeps the one it was read with;
// every file is saved under every setting.
TEST_F(TEngineFixture, EachPageOfATiffKeepsOrTakesItsCompression) {
    if (test::FindTool("tiffinfo").empty()) GTEST_SKIP() << "tiffinfo not installed";
    const std::vector<TRect> noFixedAreas;
    // The real step runner with no fixed areas, so the 180-degree turn is actually carried out.
    TBatchSteps turner{settings, noFixedAreas};
    TBatchEngine turning{steps, turner, settings, view};
    steps.Add(StepTag(csRotate), "180도");
    const TOutputRules rules = ToFolder("out");
    const auto& cases = test::TiffCases();
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (const int f : test::CompressionSettings()) {
            SCOPED_TRACE(std::string(cases[i].What) + ", F = " + std::to_string(f));
            // One name per case and setting, so each output is a fresh file.
            const std::string name = "case" + std::to_string(i) + "-" + std::to_string(f) + ".tif";
            test::WriteTiffCase(In(name), cases[i]);
            settings.TiffCompression = f;
            EXPECT_EQ(turning.RunBatch({In(name)}, rules), TRunResult::rrDone);
            EXPECT_TRUE(turning.Problems().empty());
            // `Shown` maps each compression setting to the compressions expected on the output's
            // pages.
            EXPECT_EQ(test::TiffCompressions(dir.File("out/" + name)), cases[i].Shown.at(f));
        }
}

TEST_F(TEngineFixture, ClearedSaveBoxCorrectsTheFirstPageOnlyAndWritesNothing) {
    steps.Add(StepTag(csDespeckle), "");
    WriteTiff(In("three.tif"), 3);
    const std::string before = ReadAll(In("three.tif"));
    // With saving off, only the first page is corrected and nothing is written, so one step runs
    // for a three-page file.
    engine.SaveResults = false;
    ASSERT_EQ(engine.RunBatch({In("three.tif")}, TOutputRules{}), TRunResult::rrDone);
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
        // Each file here has one page and one step, so the third entry belongs to p2.
        if (runner.Ran.size() == 3) engine.Running = false;  // stop pressed during the third file
    };
    const TOutputRules rules = ToFolder("out");
    EXPECT_EQ(engine.RunBatch(files, rules), TRunResult::rrStopped);
    // Three files done (p0 to p2), so the next run starts at p3.
    EXPECT_EQ(engine.Place.Count(), 3);
    EXPECT_FALSE(engine.Running);
    EXPECT_TRUE(FileExists(dir.File("out/p2.tif"))) << "the file under way was finished and saved";
    EXPECT_FALSE(FileExists(dir.File("out/p3.tif")));
    runner.AfterStep = nullptr;
    // Seven more steps bring the total to 10, so no file is corrected twice.
    EXPECT_EQ(engine.RunBatch(files, rules), TRunResult::rrDone);
    EXPECT_EQ(runner.Ran.size(), 10u);
    EXPECT_EQ(engine.Place.Count(), 0);
}

TEST_F(TEngineFixture, LowResolutionsAreRaisedTo72) {
    steps.Add(StepTag(csDespeckle), "");
    {
        TTiffGraphic low;
        // Only the x resolution is below 72; y stays at 300.
        low.NewImage(16, 16, pxBilevel, nullptr, 50, 300);
        low.SaveToFile(In("low.tif"));
    }
    // Empty rules write the result over the input, which is why low.tif itself is reloaded.
    ASSERT_EQ(engine.RunBatch({In("low.tif")}, TOutputRules{}), TRunResult::rrDone);
    TTiffGraphic back;
    back.LoadFromFile(In("low.tif"));
    EXPECT_EQ(back.XDpi(), 72);
    EXPECT_EQ(back.YDpi(), 300);
}

TEST_F(TEngineFixture, MissingAndUnreadableFilesArePassedOverAndNoted) {
    steps.Add(StepTag(csDespeckle), "");
    WriteTiff(In("good.tif"), 1);
    std::filesystem::create_directory(In("folder.tif"));  // exists, but is no file to read
    // Both bad entries are passed over and the run still ends as done; problems are listed in the
    // files' order.
    ASSERT_EQ(engine.RunBatch({In("gone.tif"), In("folder.tif"), In("good.tif")}, TOutputRules{}), TRunResult::rrDone);
    EXPECT_EQ(runner.Ran.size(), 1u);
    ASSERT_EQ(engine.Problems().size(), 2u);
    EXPECT_EQ(engine.Problems()[0].Path, In("gone.tif"));
    EXPECT_EQ(engine.Problems()[0].Kind, TFileProblemKind::fpNotFound);
    EXPECT_EQ(engine.Problems()[1].Path, In("folder.tif"));
    EXPECT_EQ(engine.Problems()[1].Kind, TFileProblemKind::fpNotReadable);
    ASSERT_EQ(engine.RunBatch({In("good.tif")}, TOutputRules{}), TRunResult::rrDone);
    EXPECT_TRUE(engine.Problems().empty()) << "a new run starts a new account";
}

// A file that fails ends the run at it with nothing written for it; the next run resumes after it.
TEST_F(TEngineFixture, AFailingFileEndsTheRunThereAndTheNextRunResumesAfterIt) {
    steps.Add(StepTag(csDespeckle), "");
    WriteTiff(In("a.tif"), 1);
    WriteTiff(In("c.tif"), 1);
    std::ofstream(In("b.tif")) << "this is a text file, not a TIFF";
    // Four pages, cut short after the first: the later directories cannot be read.
    WriteTiff(In("full.tif"), 4);
    {
        std::string bytes = ReadAll(In("full.tif"));
        TTiffGraphic first;
        first.NewImage(64, 32, pxBilevel, nullptr, 300, 300);
        TMemoryStream one;
        first.SaveToStream(one);
        // Keeps only a one-page TIFF's length plus 16 bytes of the four-page file.
        bytes.resize(static_cast<std::size_t>(one.Size()) + 16);
        std::ofstream(In("d.tif"), std::ios::binary) << bytes;
    }
    const std::string textBefore = ReadAll(In("b.tif"));
    const std::string cutBefore = ReadAll(In("d.tif"));
    const std::vector<std::string> files = {In("a.tif"), In("b.tif"), In("c.tif"), In("d.tif")};

    // The run ends at b: a is corrected, and `Place` 2 points at c.
    EXPECT_EQ(engine.RunBatch(files, TOutputRules{}), TRunResult::rrFailed);
    EXPECT_FALSE(engine.Running);
    EXPECT_FALSE(engine.Busy());
    EXPECT_EQ(engine.Place.Count(), 2) << "resumes with the file after the failed one";
    ASSERT_EQ(engine.Problems().size(), 1u);
    EXPECT_EQ(engine.Problems()[0].Path, In("b.tif"));
    EXPECT_EQ(engine.Problems()[0].Kind, TFileProblemKind::fpFailed);
    EXPECT_FALSE(engine.Problems()[0].Message.empty());

    // The second run starts at c, corrects it, then fails on d.
    EXPECT_EQ(engine.RunBatch(files, TOutputRules{}), TRunResult::rrFailed) << "the cut file is an error";
    EXPECT_EQ(engine.Place.Count(), 0) << "it was the last file";
    ASSERT_EQ(engine.Problems().size(), 2u);
    EXPECT_EQ(engine.Problems()[1].Path, In("d.tif"));
    EXPECT_NE(engine.Problems()[1].Message.find("TIFFReadDirectory"), std::string::npos) << engine.Problems()[1].Message;
    EXPECT_EQ(runner.Ran.size(), 2u) << "a and c only";
    EXPECT_EQ(ReadAll(In("b.tif")), textBefore);
    EXPECT_EQ(ReadAll(In("d.tif")), cutBefore) << "the cut file is not written as a shorter one";
}

TEST_F(TEngineFixture, ASaveFolderThatIsSetButMissingWritesNothingAndKeepsThePlace) {
    steps.Add(StepTag(csDespeckle), "");
    WriteTiff(In("a.tif"), 2);
    const std::string before = ReadAll(In("a.tif"));
    // A save folder that is named but absent throws instead of returning a result.
    const TOutputRules rules{dir.Path().string() + "/", dir.File("unplugged") + "/", lmFiles};
    EXPECT_THROW(engine.RunBatch({In("a.tif")}, rules), ESaveFolderMissing);
    EXPECT_EQ(ReadAll(In("a.tif")), before) << "the original is not overwritten";
    EXPECT_FALSE(engine.Running);
    EXPECT_FALSE(engine.Busy());
    EXPECT_EQ(engine.Place.Count(), 0) << "the run resumes at the file once a folder is there";
    EXPECT_TRUE(engine.Problems().empty());
}

TEST_F(TEngineFixture, NothingStartsWhileAFileIsBeingCorrected) {
    steps.Add(StepTag(csDespeckle), "");
    WriteTiff(In("a.tif"), 2);
    WriteTiff(In("w.tif"), 1);
    bool busyMeanwhile = false;
    std::string refused;
    runner.AfterStep = [&] {
        // Records whether the engine reports busy while a step is running.
        busyMeanwhile = engine.Busy();
        engine.Running = false;  // stop pressed: the file under way is still finished
        // Both calls are made from inside a running step and must be refused; `MessageOf` returns
        // the message of what they throw, and the batch call is only tried if the watched-file
        // call was not refused.
        refused = test::MessageOf([&] { engine.ProcessWatchedFile(In("w.tif"), TOutputRules{}); });
        if (refused.empty()) refused = test::MessageOf([&] { engine.RunBatch({In("w.tif")}, TOutputRules{}); });
    };
    EXPECT_EQ(engine.RunBatch({In("a.tif"), In("w.tif")}, TOutputRules{}), TRunResult::rrStopped);
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(refused.empty());
    // a has two pages: stop pressed after the first still lets the second run.
    EXPECT_EQ(runner.Ran.size(), 2u) << "both pages of the stopped run's file, nothing of the watched one";
    EXPECT_FALSE(engine.Busy());
}

TEST_F(TEngineFixture, AFailedSaveLeavesTheOriginalByteForByte) {
    steps.Add(StepTag(csDespeckle), "");
    WriteTiff(In("mixed.tif"), 3, {false, false, true});  // page 3 is colour
    const std::string before = ReadAll(In("mixed.tif"));
    {
        // Caps how large a written file may grow to half the original's size, for this block only,
        // so the save runs out of room.
        test::TFileSizeLimit full(static_cast<rlim_t>(before.size() / 2));  // the disk fills during the save
        EXPECT_EQ(engine.RunBatch({In("mixed.tif")}, TOutputRules{}), TRunResult::rrFailed);
    }
    EXPECT_EQ(ReadAll(In("mixed.tif")), before);
    ASSERT_EQ(engine.Problems().size(), 1u);
    EXPECT_EQ(engine.Problems().at(0).Path, In("mixed.tif"));
    int files = 0;
    // Counts regular files in the folder; only mixed.tif itself may remain.
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(TEngineFixture, OutputRulesAreThoseTakenAtTheStart) {
    const TOutputRules rules = ToFolder("out");
    // The path below the source folder is kept below the save folder.
    EXPECT_EQ(TBatchEngine::OutputPathOf(dir.File("a/p1.tif"), rules), dir.File("out/a/p1.tif"));
    // With `lmNone` the output path is the input path itself.
    EXPECT_EQ(TBatchEngine::OutputPathOf(dir.File("p1.tif"), TOutputRules{rules.SourceFolder, rules.SaveFolder, lmNone}),
              dir.File("p1.tif"));

    // The save folder and the mode changed during the run reach the next run only.
    steps.Add(StepTag(csDespeckle), "");
    std::filesystem::create_directories(dir.Path() / "a");
    std::filesystem::create_directories(dir.Path() / "out/a");
    WriteTiff(In("a/p1.tif"), 1);
    WriteTiff(In("a/p2.tif"), 2);
    TOutputRules live = rules;
    const TOutputRules other = ToFolder("other");
    // Changes the caller's rules while the first file is under way.
    runner.AfterStep = [&] {
        live.SaveFolder = other.SaveFolder;
        live.ListMode = lmFiles;
    };
    ASSERT_EQ(engine.RunBatch({In("a/p1.tif"), In("a/p2.tif")}, live), TRunResult::rrDone);
    EXPECT_TRUE(FileExists(dir.File("out/a/p1.tif")));
    EXPECT_TRUE(FileExists(dir.File("out/a/p2.tif")));
    // Both files went to the rules taken at the start.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "other"));
}

// A run paused in a folder layout resumes in it, whatever list mode and source folder hold meanwhile;
// the save folder is taken anew. Missing sub-folders below the save folder are made.
TEST_F(TEngineFixture, AResumedRunKeepsItsLayoutAndTakesTheSaveFolderAnew) {
    steps.Add(StepTag(csDespeckle), "");
    for (const char* sub : {"a", "b"}) std::filesystem::create_directories(dir.Path() / sub);
    const std::vector<std::string> files = {In("a/p.tif"), In("b/p.tif")};
    for (const std::string& f : files) WriteTiff(f, 1);
    // Stop after the first step, so a/p.tif is finished and b/p.tif waits.
    runner.AfterStep = [&] { engine.Running = false; };
    EXPECT_EQ(engine.RunBatch(files, ToFolder("out")), TRunResult::rrStopped);
    EXPECT_TRUE(FileExists(dir.File("out/a/p.tif")));
    runner.AfterStep = nullptr;
    const TOutputRules other = ToFolder("other");
    // A different source folder and list mode, yet b keeps its sub-folder below the new save
    // folder.
    EXPECT_EQ(engine.RunBatch(files, TOutputRules{"/elsewhere/", other.SaveFolder, lmFiles}), TRunResult::rrDone);
    EXPECT_TRUE(FileExists(dir.File("other/b/p.tif")));
    EXPECT_FALSE(FileExists(dir.File("other/p.tif")));
}

// What a listed name held when first looked at only picks the names to look at again: each answer is
// judged on the disk as it is then. After the first look: a new file takes a listed name, a listed name
// is made a hard link to the file about to be written over, the file a listed link points to is replaced.
TEST(ListedNames, EachNameIsJudgedByWhatItHoldsWhenAsked) {
    namespace fs = std::filesystem;
    test::TTempDir dir;
    const auto write = [&](const std::string& name) { std::ofstream(dir.File(name)) << name; };
    for (const char* name : {"a.tif", "b.tif", "t.tif", "out.tif"}) write(name);
    fs::create_symlink(dir.File("t.tif"), dir.Path() / "l.tif");
    const std::vector<std::string> listed = {dir.File("a.tif"), dir.File("b.tif"), dir.File("l.tif")};
    TListedNames names;
    // out.tif is not among the listed names.
    EXPECT_EQ(names.NameOf(dir.File("out.tif"), listed, ""), std::nullopt);  // each name looked at once

    write("new.tif");
    // The rename puts a different file under a listed name.
    fs::rename(dir.Path() / "new.tif", dir.Path() / "a.tif");
    EXPECT_EQ(names.NameOf(dir.File("a.tif"), listed, ""), dir.File("a.tif"));
    // A name that is the input's own is not reported.
    EXPECT_EQ(names.NameOf(dir.File("a.tif"), listed, dir.File("a.tif")), std::nullopt) << "the input's own";

    fs::remove(dir.Path() / "b.tif");
    // b.tif now shares its file with out.tif, so writing out.tif would change b.
    fs::create_hard_link(dir.Path() / "out.tif", dir.Path() / "b.tif");
    EXPECT_EQ(names.NameOf(dir.File("out.tif"), listed, ""), dir.File("b.tif"));

    write("new.tif");
    fs::rename(dir.Path() / "new.tif", dir.Path() / "t.tif");
    // t.tif is replaced by another file, and the listed link l.tif is the name that now holds it.
    EXPECT_EQ(names.NameOf(dir.File("t.tif"), listed, ""), dir.File("l.tif"));
}

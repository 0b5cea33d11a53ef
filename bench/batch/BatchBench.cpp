// The batch engine over multi-page files: 100 generated 1-bit A4 pages at 300 dpi in ten 10-page TIFF
// files, through border erase, deskew, despeckle and centring, saved as Group 4. Reports pages per
// second and the peak resident memory of the process.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/BatchEngine.h"
#include "batch/BatchSteps.h"
#include "correction/BilevelOps.h"
#include "image/TiffGraphic.h"
#include "shared/OutputPath.h"
#include "tests/TiffPages.h"
#include "tests/core/SyntheticPage.h"

using namespace lumi;

namespace {

constexpr int kFiles = 10;
constexpr int kPagesPerFile = 10;

struct TBatchFolder {
    std::filesystem::path Root;
    std::vector<std::string> Files;

    TBatchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumi-batch-bench-XXXXXX").string();
        Root = mkdtemp(pattern.data());
        std::filesystem::create_directories(Root / "out");
        for (int f = 0; f < kFiles; ++f) {
            Files.push_back((Root / ("doc" + std::to_string(f) + ".tif")).string());
            test::WriteTiffPages(Files.back(), kPagesPerFile, [f](int p, TTiffGraphic& page) {
                TDibGraphic text;
                test::MakeTextPage(text, 2480, 3508, 300, static_cast<unsigned>(f * 100 + p));
                page.NewImage(2480, 3508, pxBilevel, nullptr, 300, 300);
                RotateBWAngleWhite(text, page, false, 15.0, 0.8 + 0.1 * p);  // skewed scans
            });
        }
    }
    ~TBatchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
};

void BM_BatchRun100Pages(benchmark::State& state) {
    static TBatchFolder folder;
    TEnvSettings settings;
    settings.TiffCompression = 30;  // Group 4
    std::vector<TRect> fixedAreas;
    TStepList steps;
    steps.Add(StepTag(csBorderRemoval), "지우기");
    steps.Add(StepTag(csDeskew), "");
    steps.Add(StepTag(csDespeckle), "");
    steps.Add(StepTag(csCenter), "");
    TBatchSteps runner(settings, fixedAreas);
    TBatchView view;
    TBatchEngine engine(steps, runner, settings, view);
    const TOutputRules rules{folder.Root.string() + "/", (folder.Root / "out").string() + "/", lmFiles};
    for (auto _ : state) engine.RunBatch(folder.Files, rules);
    const double pages = static_cast<double>(kFiles * kPagesPerFile);
    state.counters["pages_per_s"] = benchmark::Counter(pages * state.iterations(), benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // One 1-bit A4 page at 300 dpi for comparison.
    state.counters["page_MiB"] = 3508.0 * CalcBytesPerScanLine(2480, 1) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BatchRun100Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

// Many small one-page files with no step: what each file costs the run besides its pages (reading,
// saving, and the look at what the run has written before).
void BM_BatchRunManySmallFiles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::string pattern = (std::filesystem::temp_directory_path() / "lumi-batch-bench-XXXXXX").string();
    const std::filesystem::path root = mkdtemp(pattern.data());
    std::filesystem::create_directories(root / "out");
    std::vector<std::string> files;
    for (int f = 0; f < count; ++f) {
        files.push_back((root / ("p" + std::to_string(f) + ".tif")).string());
        test::WriteTiffPages(files.back(), 1, [](int, TTiffGraphic& page) {
            page.NewImage(64, 64, pxBilevel, nullptr, 300, 300);
        });
    }
    TEnvSettings settings;
    std::vector<TRect> fixedAreas;
    TStepList steps;
    TBatchSteps runner(settings, fixedAreas);
    TBatchView view;
    TBatchEngine engine(steps, runner, settings, view);
    const TOutputRules rules{root.string() + "/", (root / "out").string() + "/", lmFiles};
    for (auto _ : state) engine.RunBatch(files, rules);
    state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_BatchRunManySmallFiles)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

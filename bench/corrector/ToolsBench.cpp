// The page tools on 100 A4 pages at 300 dpi in Group 4 (2480 x 3508, text-like lines of word boxes, one
// page per file): merging them into one PDF and into one TIFF (pages passed through), the same merge with
// every page decoded and coded again for comparison, and stamping page numbers on all of them. Each
// reports pages per second and the process's peak resident memory so far. Then the split of a 1 MB
// 64-pixel-wide grey TIFF whose 512 or 4096 strips each claim the whole file. Last, files of 1000 to 4000
// pages of 1 x 1 pixel split into single pages, and all their pages saved as one TIFF: the cost per page
// should not grow with the page count.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "corrector/tools/InsPageNumEngine.h"
#include "corrector/tools/MultiOneEngine.h"
#include "corrector/tools/PageFiles.h"
#include "corrector/tools/StampText.h"
#include "image/Canvas.h"
#include "image/PdfPageWriter.h"
#include "image/TiffGraphic.h"
#include "shared/OutputPath.h"
#include "shared/SaveRules.h"
#include "tests/core/DeclaredTiff.h"

using namespace lumi;
namespace fs = std::filesystem;

namespace {

constexpr int kPages = 100;

// A page of text lines: word boxes of random widths, 40 lines between margins.
void MakeTextPage(TTiffGraphic& page, unsigned seed) {
    page.NewImage(2480, 3508, pxBilevel, nullptr, 300, 300);
    page.Fill(kWhite);
    TDibCanvas& canvas = page.Canvas();
    canvas.BrushColor = kBlack;
    std::mt19937 rng(seed);
    for (int line = 0; line < 40; ++line) {
        const int top = 300 + line * 72;
        for (int x = 250; x < 2230;) {
            const int width = 30 + static_cast<int>(rng() % 180);
            canvas.FillRect({x, top, std::min(x + width, 2230), top + 34 + static_cast<int>(rng() % 10)});
            x += width + 20 + static_cast<int>(rng() % 20);
        }
    }
    canvas.BrushColor = kWhite;
}

// The source pages, made once per process.
const std::vector<std::string>& SourceFiles() {
    static const std::vector<std::string> files = [] {
        const fs::path dir = fs::temp_directory_path() / ("lumi-tools-bench-" + std::to_string(getpid()));
        fs::create_directories(dir / "in");
        std::vector<std::string> names;
        TTiffGraphic page;
        for (int k = 0; k < kPages; ++k) {
            MakeTextPage(page, static_cast<unsigned>(k + 1));
            page.SetCompression(tcGroup4);
            char name[32];
            std::snprintf(name, sizeof name, "p%03d.tif", k + 1);
            names.push_back((dir / "in" / name).string());
            page.SaveToFile(names.back());
        }
        fs::create_directories(dir / "out");
        // The folder goes when the process ends.
        static const struct TRemove {
            fs::path path;
            ~TRemove() {
                std::error_code ec;
                fs::remove_all(path, ec);
            }
        } remove{dir};
        return names;
    }();
    return files;
}

std::string Folder(const char* sub) {
    return (fs::path(SourceFiles().front()).parent_path().parent_path() / sub).string() + "/";
}

void Report(benchmark::State& state) {
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages * state.iterations()),
                                                   benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Range 0: 0 PDF, 1 TIFF.
void BM_MergePassThrough(benchmark::State& state) {
    TMultiOneJob job;
    job.Mode = TMultiOneMode::Merge;
    job.Files = SourceFiles();
    job.OutputFolder = Folder("out");
    job.Format = state.range(0) == 0 ? TMergeFormat::Pdf : TMergeFormat::Tiff;
    const std::string output = MergeOutputName(job.OutputFolder, FolderPart(job.Files.front()), job.Format);
    TNoProgress progress;
    for (auto _ : state) {
        fs::remove(output);  // a TIFF merge would add to an earlier output
        TMultiOneEngine(progress).Run(job);
    }
    Report(state);
}
BENCHMARK(BM_MergePassThrough)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The PDF merge with every page decoded and coded again: what passing pages through spares.
void BM_MergeReencodedToPdf(benchmark::State& state) {
    const std::string output = Folder("out") + "reencoded.pdf";
    for (auto _ : state) {
        TSafeFileWriter writer(output);
        TPdfPageWriter pdf(writer.Stream());
        for (const std::string& file : SourceFiles()) pdf.AddImage(*TPageFile::Open(file)->DecodePage(1));
        pdf.Finish();
        writer.Commit();
    }
    Report(state);
}
BENCHMARK(BM_MergeReencodedToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StampPageNumbers(benchmark::State& state) {
    TStampJob job;
    job.Files = SourceFiles();
    job.ListMode = lmFolder;
    job.SourceFolder = Folder("in");
    job.SaveFolder = Folder("stamped");
    fs::create_directories(job.SaveFolder);
    job.Font.Name = "NanumGothic";
    job.Font.PixelHeight = 133;  // size 10 on a 300 dpi page at 96 dpi
    job.Placement = {50, 90, THorzAlign::Center, TVertAlign::Bottom};
    const TQtStampRenderer renderer;
    TNoProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(job.SaveFolder);  // stamp the sources each time, not the last outputs
        fs::create_directories(job.SaveFolder);
        state.ResumeTiming();
        TStampEngine(progress, renderer).Run(job);
    }
    Report(state);
}
BENCHMARK(BM_StampPageNumbers)->Unit(benchmark::kMillisecond)->UseRealTime();

// Range 0: the strips (and rows) of the page.
void BM_SplitPageOfStripsSharingTheFile(benchmark::State& state) {
    const auto strips = static_cast<std::uint32_t>(state.range(0));
    const std::string file = Folder("in") + "shared" + std::to_string(strips) + ".tif";
    {
        const std::string bytes = test::SharedStripsTiff(64, strips, strips, 1 << 20);
        TFileStream out(file, TFileMode::fmCreate);
        out.WriteBuffer(bytes.data(), bytes.size());
    }
    TMultiOneJob job;
    job.Mode = TMultiOneMode::Split;
    job.Files = {file};
    job.SourceFolder = Folder("in");
    job.SaveFolder = Folder("out");
    TNoProgress progress;
    for (auto _ : state) TMultiOneEngine(progress).Run(job);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_SplitPageOfStripsSharingTheFile)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// A file of Pages 1 x 1 grey pages in the input folder.
std::string TinyPagesFile(int pages) {
    const std::string file = Folder("in") + "tiny" + std::to_string(pages) + ".tif";
    const std::string bytes = test::DeclaredTiff(
        {{256, 4, 1}, {257, 4, 1}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {277, 3, 1}, {278, 4, 1}},
        std::string(1, '\x80'), pages);
    TFileStream out(file, TFileMode::fmCreate);
    out.WriteBuffer(bytes.data(), bytes.size());
    return file;
}

void ReportPages(benchmark::State& state) {
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.range(0) * state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

// Range 0: the pages of the file.
void BM_SplitTinyPages(benchmark::State& state) {
    TMultiOneJob job;
    job.Mode = TMultiOneMode::Split;
    job.Files = {TinyPagesFile(static_cast<int>(state.range(0)))};
    job.SourceFolder = Folder("in");
    job.SaveFolder = Folder("split");
    fs::create_directories(job.SaveFolder);
    TNoProgress progress;
    for (auto _ : state) TMultiOneEngine(progress).Run(job);
    fs::remove_all(job.SaveFolder);
    ReportPages(state);
}
BENCHMARK(BM_SplitTinyPages)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Range 0: the pages of the file, all loaded at once and saved as one TIFF, as Lumidoc saves a file.
void BM_SaveAllTinyPagesToTiff(benchmark::State& state) {
    TTiffGraphic image;
    image.SetLoadAllFrames(true);
    image.LoadFromFile(TinyPagesFile(static_cast<int>(state.range(0))));
    const std::string output = Folder("out") + "all-pages.tif";
    for (auto _ : state) SaveAllPages(image, output, TSaveSettings{});
    ReportPages(state);
}
BENCHMARK(BM_SaveAllTinyPagesToTiff)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// PDF reading and writing: each page of a 5-page CCITT file, and 100 black-and-white A4 pages into one file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "image/PdfGraphic.h"

using namespace lumi;
namespace fs = std::filesystem;

namespace {

// The test corpus beside the checkout (../shared/corpus).
fs::path CorpusPdf(const char* name) {
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus" / "pdf" / name;
}

// A 300 dpi A4 page with lines of word-like strokes, so that Group 4 has runs to code.
void MakeTextPage(TDibGraphic& page) {
    page.NewImage(2480, 3508, pxBilevel, nullptr, 300, 300);
    std::mt19937 rng(3);
    for (int y = 0; y < page.Height(); ++y) std::fill_n(page.ScanLine(y), page.BytesPerScanLine(), 0xFF);
    for (int line = 300; line + 40 < 3200; line += 60) {
        for (int x = 240; x < 2200;) {
            const int word = 40 + static_cast<int>(rng() % 160);
            for (int y = line; y < line + 36; ++y) {
                std::uint8_t* row = page.ScanLine(y);
                for (int i = x; i < std::min(x + word, 2240); ++i)
                    if ((i - x) % 14 < 4 || (y - line) % 12 < 3) row[i / 8] &= static_cast<std::uint8_t>(~(0x80 >> (i % 8)));
            }
            x += word + 24;
        }
    }
}

void BM_PdfLoadEachPageOfFiveCcittPages(benchmark::State& state) {
    const fs::path file = CorpusPdf("2_column_crop_input.pdf");
    if (!fs::exists(file)) {
        state.SkipWithError("corpus file 2_column_crop_input.pdf not found");
        return;
    }
    TFileStream stream(file.string(), TFileMode::fmOpenRead);
    for (auto _ : state) {
        for (int page = 1; page <= 5; ++page) {
            TPdfGraphic pdf;
            stream.SetPosition(0);
            pdf.LoadImage(stream, page);
            benchmark::DoNotOptimize(pdf.Bits());
        }
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_PdfLoadEachPageOfFiveCcittPages)->Unit(benchmark::kMillisecond);

void BM_PdfWriteHundredBilevelA4Pages(benchmark::State& state) {
    TDibGraphic page;
    MakeTextPage(page);
    const fs::path target = fs::temp_directory_path() / "lumi-bench-100-pages.pdf";
    for (auto _ : state) {
        TPdfGraphic pdf;
        pdf.SaveMultiPage(target.string(), 100, [&](void*, int) { return &page; }, nullptr);
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
    fs::remove(target);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PdfWriteHundredBilevelA4Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

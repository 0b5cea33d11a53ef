// Thumbnails of 100 A4 pages at 300 dpi in Group 4: each page read, reduced to its thumbnail and drawn
// into the strip (TThumbnailStrip alone), and the whole pass of the main window's originals tab (the
// strip prepared, each thumbnail shown as it comes with the window's events handled between them).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabBar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corrector/F_ViewTrans.h"
#include "corrector/Thumbnails.h"
#include "image/TiffGraphic.h"
#include "shared/Utils.h"
#include "tests/TempDir.h"
#include "tests/core/SyntheticPage.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 100;

struct TPages {
    test::TTempDir Dir;
    fs::path Root = Dir.Path();
    std::vector<std::string> Files;
    TPages() {
        TTiffGraphic page;
        test::MakeTextPage(page, 2480, 3508, 300, 11);
        page.SetCompression(tcGroup4);
        for (int i = 0; i < kPages; ++i) {
            Files.push_back((Root / ("page" + std::to_string(100 + i) + ".tif")).string());
            page.SaveToFile(Files.back());
        }
    }
};

const TPages& Pages() {
    static const TPages pages;
    return pages;
}

void BM_ThumbnailStrip100Pages(benchmark::State& state) {
    const TThumbnailStrip strip(170);
    TTiffGraphic canvas;
    Pages();  // made before the clock runs
    for (auto _ : state) {
        strip.Prepare(canvas, kPages);
        for (int i = 0; i < kPages; ++i) strip.Draw(canvas, i, *strip.MakeThumbnail(Pages().Files[i]));
        benchmark::DoNotOptimize(canvas.ScanLine(0));
    }
    state.counters["pages"] = kPages;
}
BENCHMARK(BM_ThumbnailStrip100Pages)->Unit(benchmark::kMillisecond);

void BM_OriginalsTab100Pages(benchmark::State& state) {
    const TMsgBoxHook previous = SetMsgBoxHook([](const std::string&, TMsgKind) { return idOk; });
    auto window = std::make_unique<TFViewTrans>();
    window->resize(1270, 854);
    window->show();
    window->List.Add(Pages().Files);
    for (auto _ : state) {
        window->ThumbnailTabs()->setCurrentIndex(0);
        window->ThumbState = 0;  // draw anew each time
        window->ThumbnailTabs()->setCurrentIndex(1);
    }
    window.reset();
    SetMsgBoxHook(previous);
}
BENCHMARK(BM_OriginalsTab100Pages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumi

// The document view on an A4 page at 300 dpi (2480 x 3508): building the display copy at fit to page in
// a 900 x 1200 view, a whole redraw of the widget, scrolling at 100 %, and the memory one view holds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>
#include <fstream>
#include <random>
#include <string>

#include "corrector/view/DisplayCopy.h"
#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/ViewZoom.h"
#include "tests/core/RandomPage.h"

using namespace lumi;

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// Shows the view and lets the platform expose it, so that repaints really paint.
void ShowView(TImageScrollBox& view) {
    view.resize(902, 1202);  // a client of 900 x 1200 inside the frame
    view.show();
    for (int i = 0; i < 100 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i)
        QApplication::processEvents();
}

// Random bytes (the builder does not look at the content).
void MakePage(TDibGraphic& page, TImageFormat format) { test::MakeRandomBytesPage(page, format, kWidth, kHeight, 1); }

TSize FitToPageIn900x1200() {
    TZoomInput in;
    in.ClientWidth = 900;
    in.ClientHeight = 1200;
    in.ImageWidth = kWidth;
    in.ImageHeight = kHeight;
    return DisplaySizeOf(kWidth, kHeight, ComputeZoomPercent(zmFitToPage, in));
}

// Range 0: image format; range 1: smoothing.
void BM_BuildDisplayCopy(benchmark::State& state) {
    TDibGraphic page, display;
    MakePage(page, static_cast<TImageFormat>(state.range(0)));
    const TSize size = FitToPageIn900x1200();
    const TDisplayOptions options{state.range(1) != 0, false};
    for (auto _ : state) {
        BuildDisplayCopy(page, size.Width, size.Height, options, display);
        benchmark::DoNotOptimize(display.Bits());
    }
    state.counters["display_w"] = size.Width;
    state.counters["display_h"] = size.Height;
}
BENCHMARK(BM_BuildDisplayCopy)
    ->Args({pxBilevel, 1})
    ->Args({pxBilevel, 0})
    ->Args({pxGray256, 0})
    ->Args({pxColor256, 0})
    ->Args({pxRgb24, 0})
    ->Unit(benchmark::kMillisecond);

// A whole Redraw(false) of a shown view (display copy, clean copy, grid and outline) at fit to page.
void BM_ViewRedraw(benchmark::State& state) {
    TImageScrollBox view;
    ShowView(view);
    view.SetZoomMode(zmFitToPage);
    TDibGraphic page;
    MakePage(page, static_cast<TImageFormat>(state.range(0)));
    view.AssignGraphic(page);
    view.SetAntiAliased(true);
    view.SetShowGrid(true);
    view.SetOutline(TRect{20, 20, 20, 20});
    view.SetShowOutline(true);
    for (auto _ : state) view.Redraw(false);
    state.counters["display_w"] = view.DisplayWidth();
}
BENCHMARK(BM_ViewRedraw)->Arg(pxBilevel)->Arg(pxGray256)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);

// Scrolling at 100 %: the scroll position moves and the viewport paints from the display copy; the
// counter shows that no display copy was rebuilt.
void BM_ScrollAt100Percent(benchmark::State& state) {
    TImageScrollBox view;
    ShowView(view);
    TDibGraphic page;
    MakePage(page, pxRgb24);
    view.AssignGraphic(page);
    int rebuilds = 0;
    view.OnRedraw = [&rebuilds](TDibGraphic&) { ++rebuilds; };
    int paints = 0;
    struct TPaintCounter : QObject {
        int& count;
        explicit TPaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } counter(paints);
    view.viewport()->installEventFilter(&counter);
    int pos = 0;
    for (auto _ : state) {
        pos = (pos + 37) % 2000;
        view.SetVertScrollPos(pos);
        view.viewport()->repaint();
    }
    state.counters["rebuilds"] = rebuilds;
    state.counters["paints"] = paints;
}
BENCHMARK(BM_ScrollAt100Percent)->Unit(benchmark::kMillisecond);

long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// Memory of one view holding an A4 colour page at fit to page and at 100 %: the resident growth and the
// process's peak (run alone with --benchmark_filter=BM_ViewMemory for a meaningful peak).
void BM_ViewMemory(benchmark::State& state) {
    for (auto _ : state) {
        const long before = StatusKb("VmRSS:");
        {
            TImageScrollBox view;
            ShowView(view);
            view.SetZoomMode(state.range(0) ? zmOriginalSize : zmFitToPage);
            TDibGraphic page;
            MakePage(page, pxRgb24);
            view.AssignGraphic(page);
            page.ReleaseImage();
            QApplication::processEvents();
            state.counters["view_rss_mb"] = static_cast<double>(StatusKb("VmRSS:") - before) / 1024.0;
        }
        state.counters["peak_rss_mb"] = static_cast<double>(StatusKb("VmHWM:")) / 1024.0;
    }
}
BENCHMARK(BM_ViewMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

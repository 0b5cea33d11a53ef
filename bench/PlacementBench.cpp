// Content box and placement on an A4 page at 300 dpi (2480 x 3508), 1-bit and true colour.
#include <benchmark/benchmark.h>

#include <random>

#include "correction/ContentBox.h"
#include "correction/PageMargins.h"
#include "image/Canvas.h"
#include "image/DibGraphic.h"

using namespace lumi;

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// The benchmark's first argument carries the TImageFormat value given in the BENCHMARK
// registrations below, cast back here.
TImageFormat FormatOf(const benchmark::State& state) { return static_cast<TImageFormat>(state.range(0)); }

// White page with lines of dark blocks inside 300-pixel margins, like a page of text; or a blank page.
void MakePage(TDibGraphic& page, TImageFormat format, bool blank = false) {
    page.NewImage(kWidth, kHeight, format, nullptr, 300, 300);
    TDibCanvas& c = page.Canvas();
    c.FillRect({0, 0, kWidth, kHeight});
    if (blank) return;
    // A fixed seed draws the same page on every run, so timings compare like with like.
    std::mt19937 rng(3);
    c.BrushColor = kBlack;
    // Rows start every 60 pixels and blocks are 30 high, leaving 30-pixel gaps between rows; x
    // steps by 40 to 59, so 25-wide blocks stand 15 to 34 pixels apart.
    for (int y = 300; y < kHeight - 300; y += 60)
        for (int x = 300; x < kWidth - 300; x += 40 + static_cast<int>(rng() % 20))
            c.FillRect({x, y, x + 25, y + 30});
    // Puts the brush back to white after the black blocks.
    c.BrushColor = kWhite;
}

void BM_ContentRect(benchmark::State& state) {
    TDibGraphic page;
    MakePage(page, FormatOf(state), state.range(1) != 0);
    TRect r;
    for (auto _ : state) {
        // Bilevel pages take the BW variant; every other format takes the RGB one with its extra
        // 216 argument.
        if (page.ImageFormat() == pxBilevel)
            ContentRectBW(page, 10, 10, r);
        else
            ContentRectRGB(page, 10, 10, 216, r);
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(ImageFormatName(FormatOf(state)) + (state.range(1) ? ", blank" : ", text"));
}

void BM_AlignContent(benchmark::State& state) {
    TDibGraphic page, backup;
    MakePage(page, FormatOf(state));
    // The page is not restored between iterations, unlike the two benchmarks below, so each call
    // after the first works on the page the previous one left.
    for (auto _ : state) AlignContent(page, &backup, caCenter, 0, caCenter, 0, 10, 10, 216);
    state.SetLabel(ImageFormatName(FormatOf(state)));
}

void BM_FitToMargins(benchmark::State& state) {
    TDibGraphic page, backup, original;
    MakePage(original, FormatOf(state));
    TRect source, target;
    // Source and target boxes are found once on the untouched original, outside the timed loop.
    FitSourceRect(original, 10, 10, 216, source);
    MarginsToRect(original, 20, 20, 20, 20, target);  // content box grows by about 10 per cent
    for (auto _ : state) {
        // Restoring the page from the original is left out of the timing, so each timed call
        // starts from the same unfitted page.
        state.PauseTiming();
        page.Assign(&original);
        state.ResumeTiming();
        FitToMargins(page, &backup, source, target);
    }
    state.SetLabel(ImageFormatName(FormatOf(state)));
}

void BM_SetPaperSize(benchmark::State& state) {
    TDibGraphic page, backup, original;
    MakePage(original, FormatOf(state));
    const bool stretch = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.Assign(&original);
        state.ResumeTiming();
        SetPaperSize(page, &backup, 182, 257, stretch, false);  // A4 to B5: shrinking
    }
    state.SetLabel(ImageFormatName(FormatOf(state)) + (stretch ? ", stretched" : ", centred"));
}

}  // namespace

// The product gives four runs: each format on a text page and on a blank one.
BENCHMARK(BM_ContentRect)->ArgsProduct({{pxBilevel, pxRgb24}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlignContent)->Arg(pxBilevel)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitToMargins)->Arg(pxBilevel)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetPaperSize)->ArgsProduct({{pxBilevel, pxRgb24}, {0, 1}})->Unit(benchmark::kMillisecond);

// Grey and colour pages at 300 dpi: skew measurement, black-and-white and grey conversion, stretching to
// another paper size. bench/peer measures the same pages with a general-purpose image library.
#include <benchmark/benchmark.h>

#include "bench/BenchPages.h"
#include "correction/ContentBox.h"
#include "correction/LDLibDeskew.h"
#include "correction/PageMargins.h"
#include "image/Transforms.h"

using namespace lumi;
using namespace lumi::bench;

namespace {

const TDibGraphic& PageOf(const benchmark::State& state) {
    return state.range(0) == pxRgb24 ? TurnedColourA4Page() : TurnedGreyA4Page();
}

void BM_MeasureSkewPage(benchmark::State& state) {
    const TDibGraphic& page = PageOf(state);
    TDibGraphic work;
    for (auto _ : state) benchmark::DoNotOptimize(MeasureSkew(page, &work));
    state.SetLabel(ImageFormatName(page.ImageFormat()));
}

// The conversion MeasureSkew makes: nearest of black and white, no dithering.
void BM_ToBlackAndWhite(benchmark::State& state) {
    const TDibGraphic& page = PageOf(state);
    TImageFormatTransform convert;
    convert.Format = pxBilevel;
    convert.OptimizePalette = false;
    convert.Dither = false;
    TDibGraphic result;
    for (auto _ : state) {
        convert.ApplyOnDest(page, result);
        benchmark::DoNotOptimize(result.Bits());
    }
    state.SetLabel(ImageFormatName(page.ImageFormat()));
}

void BM_ColourToGrey(benchmark::State& state) {
    TConvertToGrayTransform grey;
    TDibGraphic result;
    for (auto _ : state) {
        grey.ApplyOnDest(TurnedColourA4Page(), result);
        benchmark::DoNotOptimize(result.Bits());
    }
}

// A4 stretched to Letter (216 x 279 mm): wider and lower, so rows are combined black on white.
void BM_SetPaperSizeLetter(benchmark::State& state) {
    const TDibGraphic& original = PageOf(state);
    TDibGraphic page, backup;
    for (auto _ : state) {
        state.PauseTiming();
        page.Assign(&original);
        state.ResumeTiming();
        SetPaperSize(page, &backup, 216, 279, true, false);
        benchmark::DoNotOptimize(page.Bits());
    }
    state.SetLabel(ImageFormatName(original.ImageFormat()));
}

// The content box of the colour page placed within 20 mm margins: enlarged by about 10 per cent.
void BM_FitToMarginsColour(benchmark::State& state) {
    const TDibGraphic& original = TurnedColourA4Page();
    TRect source, target;
    FitSourceRect(original, 10, 10, 216, source);
    MarginsToRect(original, 20, 20, 20, 20, target);
    TDibGraphic page, backup;
    for (auto _ : state) {
        state.PauseTiming();
        page.Assign(&original);
        state.ResumeTiming();
        FitToMargins(page, &backup, source, target);
        benchmark::DoNotOptimize(page.Bits());
    }
}

}  // namespace

BENCHMARK(BM_MeasureSkewPage)->Arg(pxGray256)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToBlackAndWhite)->Arg(pxGray256)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourToGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetPaperSizeLetter)->Arg(pxGray256)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitToMarginsColour)->Unit(benchmark::kMillisecond);

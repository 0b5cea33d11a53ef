// Canvas operations on an A4 page at 300 dpi (2480 x 3508) in 1-bit, 8-bit grey and 24-bit colour.
#include <benchmark/benchmark.h>

#include <random>

#include "image/Canvas.h"
#include "image/DibGraphic.h"
#include "tests/core/RandomPage.h"

using namespace lumi;

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// range(0) carries the TImageFormat registered through PAGE_FORMATS, so one benchmark body serves
// all three formats.
TImageFormat FormatOf(const benchmark::State& state) { return static_cast<TImageFormat>(state.range(0)); }

// A page of random bytes (text-like noise is not needed: the routines do not look at the content).
void MakePage(TDibGraphic& page, TImageFormat format) { test::MakeRandomBytesPage(page, format, kWidth, kHeight, 1); }

void BM_FillRect(benchmark::State& state) {
    TDibGraphic page;
    MakePage(page, FormatOf(state));
    for (auto _ : state) {
        page.Canvas().FillRect({3, 0, kWidth - 5, kHeight});  // bit offsets at both ends
        benchmark::ClobberMemory();
    }
    // The label puts the format's name beside each result in the report.
    state.SetLabel(ImageFormatName(FormatOf(state)));
}

void BM_BitBltCopy(benchmark::State& state) {
    TDibGraphic page, target;
    MakePage(page, FormatOf(state));
    target.NewImage(kWidth, kHeight, FormatOf(state), nullptr, 300, 300);
    for (auto _ : state) {
        // Starting at x = 3 keeps 1-bit rows off byte boundaries, so the copy must shift bits.
        target.Canvas().BitBlt(3, 0, kWidth, kHeight, page, 0, 0);  // shifted by 3 pixels
        benchmark::ClobberMemory();
    }
    state.SetLabel(ImageFormatName(FormatOf(state)));
}

void BM_BitBltAnd(benchmark::State& state) {
    TDibGraphic page, target;
    MakePage(page, FormatOf(state));
    // The target is random too, so the AND meets mixed bits on both sides rather than a constant
    // destination.
    MakePage(target, FormatOf(state));
    for (auto _ : state) {
        target.Canvas().BitBlt(0, 0, kWidth, kHeight, page, 0, 0, TRasterOp::SrcAnd);
        benchmark::ClobberMemory();
    }
    state.SetLabel(ImageFormatName(FormatOf(state)));
}

// The target is half the page in each direction (1240 × 1754) at half the resolution (150 dpi).
// The stretch mode is set once, before timing starts.
void Shrink(benchmark::State& state, TStretchMode mode) {
    TDibGraphic page, half;
    MakePage(page, FormatOf(state));
    half.NewImage(kWidth / 2, kHeight / 2, FormatOf(state), nullptr, 150, 150);
    half.Canvas().StretchMode = mode;
    for (auto _ : state) {
        half.Canvas().StretchBlt({0, 0, kWidth / 2, kHeight / 2}, page, {0, 0, kWidth, kHeight});
        benchmark::ClobberMemory();
    }
    state.SetLabel(ImageFormatName(FormatOf(state)));
}

void BM_ShrinkBlackOnWhite(benchmark::State& state) { Shrink(state, TStretchMode::BlackOnWhite); }
void BM_ShrinkHalftone(benchmark::State& state) { Shrink(state, TStretchMode::Halftone); }
void BM_ShrinkColorOnColor(benchmark::State& state) { Shrink(state, TStretchMode::ColorOnColor); }

// The source is 24-bit and the target 256-grey, so each pass copies across formats. The page
// content is random, as MakePage gives.
void BM_ConvertColourToGrey(benchmark::State& state) {
    TDibGraphic page, grey;
    MakePage(page, pxRgb24);
    grey.NewImage(kWidth, kHeight, pxGray256, nullptr, 300, 300);
    for (auto _ : state) {
        grey.Canvas().BitBlt(0, 0, kWidth, kHeight, page, 0, 0);
        benchmark::ClobberMemory();
    }
}

// Appends the 1-bit, grey and colour formats as arguments and a millisecond unit to each
// registration it follows.
#define PAGE_FORMATS ->Arg(pxBilevel)->Arg(pxGray256)->Arg(pxRgb24)->Unit(benchmark::kMillisecond)

}  // namespace

BENCHMARK(BM_FillRect) PAGE_FORMATS;
BENCHMARK(BM_BitBltCopy) PAGE_FORMATS;
BENCHMARK(BM_BitBltAnd) PAGE_FORMATS;
BENCHMARK(BM_ShrinkBlackOnWhite) PAGE_FORMATS;
BENCHMARK(BM_ShrinkHalftone) PAGE_FORMATS;
BENCHMARK(BM_ShrinkColorOnColor) PAGE_FORMATS;
// This benchmark fixes its own formats, so it takes no format argument.
BENCHMARK(BM_ConvertColourToGrey)->Unit(benchmark::kMillisecond);

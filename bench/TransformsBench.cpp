// Rotation, quantizing and error diffusion on an A4 page at 300 dpi (2480 x 3508).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "image/DibGraphic.h"
#include "image/Quantizer.h"
#include "image/Transforms.h"

using namespace lumi;

namespace {

// The page size in pixels. SetItemsProcessed counts this many source pixels per iteration
// (8,699,840), so the items rate reads as pixels per second whatever the output size.
constexpr int kPageWidth = 2480;
constexpr int kPageHeight = 3508;

// A page with text-like content: rows of dark strokes on white, or a colour field for true colour.
void MakePage(TDibGraphic& page, TImageFormat format) {
    page.NewImage(kPageWidth, kPageHeight, format, nullptr, 300, 300);
    // A fixed seed gives every benchmark and every run the same page, so timings across formats
    // and runs compare like with like.
    std::mt19937 rng(7);
    if (format == pxRgb24) {
        for (int y = 0; y < kPageHeight; ++y) {
            std::uint8_t* row = page.ScanLine(y);
            for (int x = 0; x < kPageWidth; ++x) {
                // Each channel is a gradient plus up to 23 of noise, wrapped by the uint8_t cast.
                // At x = 2479 red is 247 + up to 23, up to 270, which stores as 14. Green (y / 14)
                // and blue ((x + y) / 24) wrap the same way near their ends.
                row[3 * x] = static_cast<std::uint8_t>(x / 10 + rng() % 24);
                row[3 * x + 1] = static_cast<std::uint8_t>(y / 14 + rng() % 24);
                row[3 * x + 2] = static_cast<std::uint8_t>((x + y) / 24 + rng() % 24);
            }
        }
        return;
    }
    // Every other format gets a white page with about one pixel in five set black inside a
    // 200-pixel margin.
    page.Fill(kWhite);
    for (int y = 200; y < kPageHeight - 200; ++y) {
        // Bands start at y = 200: 200 / 30 = 6 is even, so rows 200 to 209 are drawn, 210 to 239
        // are skipped, and 240 to 269 are drawn.
        if ((y / 30) % 2) continue;  // lines of text 30 rows high with gaps
        for (int x = 200; x < kPageWidth - 200; ++x)
            if (rng() % 5 == 0) page.SetPixel(x, y, kBlack);
    }
}

void RotateFree(benchmark::State& state, TImageFormat format) {
    TDibGraphic page;
    MakePage(page, format);
    TRotateTransform rotate;
    // This angle is not a multiple of 90, unlike the 90 in RotateQuarter, so the two measure
    // different cases.
    rotate.Angle = 1.7;
    TDibGraphic result;
    for (auto _ : state) {
        rotate.ApplyOnDest(page, result);
        // Touching Bits keeps the compiler from dropping the rotation whose result is otherwise
        // unused.
        benchmark::DoNotOptimize(result.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kPageWidth * kPageHeight);
}

void RotateQuarter(benchmark::State& state, TImageFormat format) {
    TDibGraphic page;
    MakePage(page, format);
    TRotateTransform rotate;
    rotate.Angle = 90;
    TDibGraphic result;
    for (auto _ : state) {
        rotate.ApplyOnDest(page, result);
        benchmark::DoNotOptimize(result.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kPageWidth * kPageHeight);
}

void BM_RotateFreeBilevel(benchmark::State& state) { RotateFree(state, pxBilevel); }
void BM_RotateFreeGray256(benchmark::State& state) { RotateFree(state, pxGray256); }
void BM_RotateFreeRgb24(benchmark::State& state) { RotateFree(state, pxRgb24); }
void BM_Rotate90Bilevel(benchmark::State& state) { RotateQuarter(state, pxBilevel); }
void BM_Rotate90Rgb24(benchmark::State& state) { RotateQuarter(state, pxRgb24); }

void BM_BuildPalette256(benchmark::State& state) {
    TDibGraphic page;
    MakePage(page, pxRgb24);
    TMaxLogPalette palette;
    for (auto _ : state) {
        // Reset before each call, so every iteration starts BuildPalette from the same value even
        // if the call changes it.
        std::uint8_t last = 255;
        BuildPalette(page, palette, 256, nullptr, last);
        benchmark::DoNotOptimize(palette);
    }
}

void BM_QuantizeToColor256(benchmark::State& state) {
    TDibGraphic page;
    MakePage(page, pxRgb24);
    TImageFormatTransform convert;
    convert.Format = pxColor256;
    // Arg(0) converts without dithering and Arg(1) with it, as registered below.
    convert.Dither = state.range(0) != 0;
    TDibGraphic result;
    for (auto _ : state) {
        convert.ApplyOnDest(page, result);
        benchmark::DoNotOptimize(result.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kPageWidth * kPageHeight);
}

void BM_DitherToBilevel(benchmark::State& state) {
    TDibGraphic page;
    // The argument carries the source format as an integer. pxGray256 gets the dotted text page
    // and pxRgb24 the colour field.
    MakePage(page, static_cast<TImageFormat>(state.range(0)));
    TImageFormatTransform convert;
    convert.Format = pxBilevel;
    TDibGraphic result;
    for (auto _ : state) {
        convert.ApplyOnDest(page, result);
        benchmark::DoNotOptimize(result.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kPageWidth * kPageHeight);
}

}  // namespace

BENCHMARK(BM_RotateFreeBilevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateFreeGray256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateFreeRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90Bilevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90Rgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPalette256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantizeToColor256)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherToBilevel)->Arg(pxGray256)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);

// Fast 1-bit turns on an A4 page at 300 dpi (2480 x 3508).
#include <benchmark/benchmark.h>

#include "correction/BilevelOps.h"
#include "tests/core/SyntheticPage.h"

using namespace lumi;

namespace {

// The page is built on the first call and kept in a static, so every rotation benchmark here turns
// the same pixels.
const TDibGraphic& A4Page() {
    static TDibGraphic page;
    if (page.IsEmpty()) lumi::test::MakeTextPage(page, 2480, 3508, 300, 1);
    return page;
}

void BM_RotateBW90(benchmark::State& state) {
    TDibGraphic dest;
    // dest is reused across iterations. DoNotOptimize keeps each call's result from being
    // discarded.
    for (auto _ : state) benchmark::DoNotOptimize(RotateBW90(A4Page(), dest));
}
BENCHMARK(BM_RotateBW90)->Unit(benchmark::kMillisecond);

void BM_RotateBW180(benchmark::State& state) {
    TDibGraphic dest;
    for (auto _ : state) benchmark::DoNotOptimize(RotateBW180(A4Page(), dest));
}
BENCHMARK(BM_RotateBW180)->Unit(benchmark::kMillisecond);

void BM_RotateBW270(benchmark::State& state) {
    TDibGraphic dest;
    for (auto _ : state) benchmark::DoNotOptimize(RotateBW270(A4Page(), dest));
}
BENCHMARK(BM_RotateBW270)->Unit(benchmark::kMillisecond);

// Angle in hundredths of a degree.
void BM_RotateBWAngle(benchmark::State& state) {
    TDibGraphic dest;
    const double angle = static_cast<double>(state.range(0)) / 100.0;
    for (auto _ : state) benchmark::DoNotOptimize(RotateBWAngleWhite(A4Page(), dest, true, 15.0, angle));
}
// The three arguments give turns of 2, 0.5 and −4.9 degrees, which cover positive, small and
// negative angles.
BENCHMARK(BM_RotateBWAngle)->Arg(200)->Arg(50)->Arg(-490)->Unit(benchmark::kMillisecond);

}  // namespace

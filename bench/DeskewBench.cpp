// Skew detection on an A4 page at 300 dpi (2480 x 3508) turned by 2 degrees.
#include <benchmark/benchmark.h>

#include "bench/BenchPages.h"
#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
#include "tests/core/SyntheticPage.h"

using namespace lumi;

namespace {

void BM_DetectAngle(benchmark::State& state) {
    const TDeskewTransform deskew;
    for (auto _ : state) benchmark::DoNotOptimize(deskew.DetectAngle(bench::TurnedA4Page()));
}
BENCHMARK(BM_DetectAngle)->Unit(benchmark::kMillisecond);

// The same page in 256 greys: MeasureSkew converts it to black and white and measures that.
void BM_MeasureSkewGrey(benchmark::State& state) {
    TDibGraphic work;
    for (auto _ : state) benchmark::DoNotOptimize(MeasureSkew(bench::TurnedGreyA4Page(), &work));
}
BENCHMARK(BM_MeasureSkewGrey)->Unit(benchmark::kMillisecond);

}  // namespace

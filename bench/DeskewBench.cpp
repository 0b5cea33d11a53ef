// Skew detection on an A4 page at 300 dpi (2480 x 3508) turned by 2 degrees.
#include <benchmark/benchmark.h>

#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "tests/core/SyntheticPage.h"

using namespace lumi;

namespace {

const TDibGraphic& TurnedA4Page() {
    static TDibGraphic page;
    if (page.IsEmpty()) {
        TDibGraphic straight;
        lumi::test::MakeTextPage(straight, 2480, 3508, 300, 1);
        RotateBWAngleWhite(straight, page, false, 15.0, 2.0);
    }
    return page;
}

void BM_DetectAngle(benchmark::State& state) {
    const TDeskewTransform deskew;
    for (auto _ : state) benchmark::DoNotOptimize(deskew.DetectAngle(TurnedA4Page()));
}
BENCHMARK(BM_DetectAngle)->Unit(benchmark::kMillisecond);

}  // namespace

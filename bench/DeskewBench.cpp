// Skew detection on an A4 page at 300 dpi (2480 x 3508) turned by 2 degrees.
#include <benchmark/benchmark.h>

#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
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

// The same page in 256 greys: MeasureSkew converts it to black and white and measures that.
const TDibGraphic& TurnedGreyA4Page() {
    static TDibGraphic page;
    if (page.IsEmpty()) {
        const TDibGraphic& bw = TurnedA4Page();
        page.NewImage(bw.Width(), bw.Height(), pxGray256, nullptr, bw.XDpi(), bw.YDpi());
        for (int y = 0; y < bw.Height(); ++y)
            for (int x = 0; x < bw.Width(); ++x)
                page.ScanLine(y)[x] = ((bw.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) ? 240 : 20;
    }
    return page;
}

void BM_MeasureSkewGrey(benchmark::State& state) {
    TDibGraphic work;
    for (auto _ : state) benchmark::DoNotOptimize(MeasureSkew(TurnedGreyA4Page(), &work));
}
BENCHMARK(BM_MeasureSkewGrey)->Unit(benchmark::kMillisecond);

}  // namespace

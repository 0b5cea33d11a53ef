// Skew detection on an A4 page at 300 dpi (2480 x 3508) turned by 2 degrees; beside it, where the build
// found Leptonica, that library's pixFindSkew on the same pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/BenchPages.h"
#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
#include "tests/core/SyntheticPage.h"

#ifdef LUMI_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

using namespace lumi;

namespace {

void BM_DetectAngle(benchmark::State& state) {
    const TDeskewTransform deskew;
    for (auto _ : state) benchmark::DoNotOptimize(deskew.DetectAngle(bench::TurnedA4Page()));
}
BENCHMARK(BM_DetectAngle)->Unit(benchmark::kMillisecond);

// A page of Korean text in a serif face, turned by 2 degrees.
void BM_DetectAngleKorean(benchmark::State& state) {
    const TDibGraphic& page = bench::TurnedKoreanA4Page();
    if (page.IsEmpty()) {
        state.SkipWithError("ImageMagick or NanumMyeongjo missing");
        return;
    }
    const TDeskewTransform deskew;
    for (auto _ : state) benchmark::DoNotOptimize(deskew.DetectAngle(page));
}
BENCHMARK(BM_DetectAngleKorean)->Unit(benchmark::kMillisecond);

// The same page in 256 greys: MeasureSkew converts it to black and white and measures that.
void BM_MeasureSkewGrey(benchmark::State& state) {
    TDibGraphic work;
    for (auto _ : state) benchmark::DoNotOptimize(MeasureSkew(bench::TurnedGreyA4Page(), &work));
}
BENCHMARK(BM_MeasureSkewGrey)->Unit(benchmark::kMillisecond);

#ifdef LUMI_HAVE_LEPTONICA
struct TPixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};

// The page of BM_DetectAngle as Leptonica holds a 1-bit page (1 for black), made once, outside the timing.
void BM_PeerFindSkew(benchmark::State& state) {
    const TDibGraphic& page = bench::TurnedA4Page();
    const std::unique_ptr<PIX, TPixDeleter> pix(pixCreate(page.Width(), page.Height(), 1));
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < page.Height(); ++y)
        for (int i = 0; i < wpl; ++i) {
            std::uint32_t v;
            std::memcpy(&v, page.ScanLine(y) + 4 * i, 4);
            pixGetData(pix.get())[static_cast<std::size_t>(y) * wpl + i] = ~__builtin_bswap32(v);
        }
    for (auto _ : state) {
        l_float32 angle = 0, conf = 0;
        pixFindSkew(pix.get(), &angle, &conf);
        benchmark::DoNotOptimize(angle);
    }
}
BENCHMARK(BM_PeerFindSkew)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

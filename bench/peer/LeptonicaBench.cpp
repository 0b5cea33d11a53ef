// The same work as ColourPagesBench, PlacementBench and TransformsBench done by a general-purpose image
// library, as a yardstick for the figures of our own kernels. Built only where that library is installed.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <memory>

#include "bench/BenchPages.h"
#include "correction/ContentBox.h"
#include "correction/PageMargins.h"
#include "image/PageMemory.h"

using namespace lumi;
using namespace lumi::bench;

namespace {

struct TPixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using TPix = std::unique_ptr<PIX, TPixDeleter>;

// The page as the library holds it: 8 bits for greys, 32-bit words (red in the high byte) for colour.
TPix ToPix(const TDibGraphic& page) {
    const int w = page.Width(), h = page.Height();
    const bool grey = page.ImageFormat() == pxGray256;
    TPix pix(pixCreate(w, h, grey ? 8 : 32));
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = page.ScanLine(y);
        l_uint32* line = data + static_cast<std::size_t>(y) * wpl;
        for (int x = 0; x < w; ++x) {
            if (grey)
                SET_DATA_BYTE(line, x, row[x]);
            else
                line[x] =
                    (l_uint32{row[3 * x + 2]} << 24) | (l_uint32{row[3 * x + 1]} << 16) | (l_uint32{row[3 * x]} << 8);
        }
    }
    return pix;
}

PIX* ColourPix() {
    static TPix pix = ToPix(TurnedColourA4Page());
    return pix.get();
}
PIX* GreyPix() {
    static TPix pix = ToPix(TurnedGreyA4Page());
    return pix.get();
}
PIX* PhotoPix() {
    static TPix pix = ToPix(PhotoA4Page());
    return pix.get();
}
PIX* PixOf(const benchmark::State& state) { return state.range(0) == pxRgb24 ? ColourPix() : GreyPix(); }

// Threshold to 1 bit, then the library's skew search.
void BM_Peer_FindSkew(benchmark::State& state) {
    PIX* pix = PixOf(state);
    for (auto _ : state) {
        TPix bw(pixConvertTo1(pix, 128));
        l_float32 angle = 0, conf = 0;
        pixFindSkew(bw.get(), &angle, &conf);
        benchmark::DoNotOptimize(angle);
    }
}

void BM_Peer_ToBlackAndWhite(benchmark::State& state) {
    PIX* pix = PixOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(TPix(pixConvertTo1(pix, 128)).get());
}

void BM_Peer_ColourToGrey(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(TPix(pixConvertRGBToLuminance(ColourPix())).get());
}

// The size our SetPaperSize gives the page for Letter.
TSize LetterSize() {
    TDibGraphic page, backup;
    page.Assign(&TurnedColourA4Page());
    SetPaperSize(page, &backup, 216, 279, true, false);
    return TSize{page.Width(), page.Height()};
}

void BM_Peer_ScaleToLetter(benchmark::State& state) {
    PIX* pix = PixOf(state);
    const TSize letter = LetterSize();
    for (auto _ : state) {
        TPix out(state.range(1) ? pixScaleToSize(pix, letter.Width, letter.Height)
                                : pixScaleBySamplingToSize(pix, letter.Width, letter.Height));
        benchmark::DoNotOptimize(out.get());
    }
    state.SetLabel(state.range(1) ? "interpolated" : "sampled");
}

// Fit to margins: keep a copy of the page, scale its content box, clear the page and place the box.
void BM_Peer_FitToMargins(benchmark::State& state) {
    const TDibGraphic& page = TurnedColourA4Page();
    TRect source, target;
    FitSourceRect(page, 10, 10, 216, source);
    MarginsToRect(page, 20, 20, 20, 20, target);
    PIX* pix = ColourPix();
    for (auto _ : state) {
        TPix backup(pixCopy(nullptr, pix));
        BOX* box = boxCreate(source.Left, source.Top, source.Width(), source.Height());
        TPix clip(pixClipRectangle(backup.get(), box, nullptr));
        boxDestroy(&box);
        TPix scaled(pixScaleBySamplingToSize(clip.get(), target.Width(), target.Height()));
        TPix result(pixCreate(pixGetWidth(pix), pixGetHeight(pix), 32));
        pixSetAll(result.get());
        pixRasterop(result.get(), target.Left, target.Top, target.Width(), target.Height(), PIX_SRC, scaled.get(), 0,
                    0);
        benchmark::DoNotOptimize(result.get());
    }
}

void BM_Peer_OctreeQuant256Dithered(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(TPix(pixOctreeColorQuant(PhotoPix(), 240, 1)).get());
}

void BM_Peer_MedianCutQuant256Dithered(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(TPix(pixMedianCutQuantGeneral(PhotoPix(), 1, 8, 256, 0, 1, 0)).get());
}

}  // namespace

BENCHMARK(BM_Peer_FindSkew)->Arg(pxGray256)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_ToBlackAndWhite)->Arg(pxGray256)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_ColourToGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_ScaleToLetter)->ArgsProduct({{pxGray256, pxRgb24}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_FitToMargins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_OctreeQuant256Dithered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_MedianCutQuant256Dithered)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setMsgSeverity(L_SEVERITY_NONE);  // the library's own progress and warnings on stderr
    KeepFreedPageMemory();  // the allocator settings of the programs, for the library's buffers too
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

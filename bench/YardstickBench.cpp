// The batch page's costly operations on one 1-bit A4 page at 300 dpi (2480 x 3508), side by side with
// Leptonica's routines for the same work on the same page when the build found Leptonica
// (LUMI_HAVE_LEPTONICA): skew detection, small-angle rotation, despeckle up to 3 x 3 and Group 4 decode
// and encode. Leptonica is only a yardstick here; nothing of Lumidoc links it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchPages.h"
#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "correction/Despeckle.h"
#include "correction/LDLibDeskew.h"
#include "image/Stream.h"
#include "image/TiffGraphic.h"
#include "tests/core/SyntheticPage.h"

#ifdef LUMI_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

using namespace lumi;

namespace {

// The straight page with specks of 1 to 3 x 3 pixels: the work of a despeckle.
const TDibGraphic& SpeckledPage() {
    // Built once on first use and kept for the process. Both despeckle benchmarks read this same
    // page, and later calls return it unchanged.
    static TDibGraphic page;
    if (page.IsEmpty()) {
        page.Assign(&bench::StraightA4Page());
        std::uint32_t seed = 7;
        // A 32-bit linear congruential step. Unsigned wraparound makes the sequence the same on
        // every run.
        const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < 20000; ++i) {
            // The bounds leave room for a speck of up to 3 pixels. At worst y = 3497 with size 3,
            // rows 3497 to 3499 stay below the height of 3508.
            const int x = static_cast<int>(next() % 2470), y = static_cast<int>(next() % 3498);
            // Each speck is size rows of size pixels each, so the page gets 20,000 squares of 1, 2
            // or 3 pixels a side.
            const int size = 1 + static_cast<int>(next() % 3);
            for (int r = 0; r < size; ++r) lumi::test::BlackenRun(page.ScanLine(y + r), x, x + size);
        }
    }
    return page;
}

// The straight page is encoded once as Group 4 TIFF bytes and cached. Both decode benchmarks read
// these same bytes.
const std::vector<std::uint8_t>& G4File() {
    static std::vector<std::uint8_t> bytes;
    if (bytes.empty()) {
        TTiffGraphic page;
        page.Assign(&bench::StraightA4Page());
        page.SetCompression(tcGroup4);
        TMemoryStream out;
        page.SaveToStream(out);
        bytes = out.Data();
    }
    return bytes;
}

void BM_OursDetectAngle(benchmark::State& state) {
    const TDeskewTransform deskew;
    for (auto _ : state) benchmark::DoNotOptimize(deskew.DetectAngle(bench::TurnedA4Page()));
}
BENCHMARK(BM_OursDetectAngle)->Unit(benchmark::kMillisecond);

// Angle in hundredths of a degree.
void BM_OursRotateBWAngle(benchmark::State& state) {
    TDibGraphic dest;
    const double angle = static_cast<double>(state.range(0)) / 100.0;
    // 2.00 and 4.90 degrees, from the arguments 200 and 490.
    for (auto _ : state) RotateBWAngleWhite(bench::StraightA4Page(), dest, true, 15.0, angle);
}
BENCHMARK(BM_OursRotateBWAngle)->Arg(200)->Arg(490)->Unit(benchmark::kMillisecond);

void BM_OursRotateImageBilevel(benchmark::State& state) {
    TDibGraphic page;
    for (auto _ : state) {
        // The straight page is copied back outside the timing. Each timed rotation then starts
        // from the unrotated page, not from the result of the iteration before.
        state.PauseTiming();
        page.Assign(&bench::StraightA4Page());
        state.ResumeTiming();
        RotateImage(page, nullptr, false, 2.0f);
    }
}
BENCHMARK(BM_OursRotateImageBilevel)->Unit(benchmark::kMillisecond);

void BM_OursDespeckle3x3(benchmark::State& state) {
    TDibGraphic page;
    for (auto _ : state) {
        state.PauseTiming();
        page.Assign(&SpeckledPage());
        state.ResumeTiming();
        // Restoring the speckled copy first gives every timed call the same 20,000 specks to
        // remove.
        Despeckle(page, 3, 3, 216, {}, false);
    }
}
BENCHMARK(BM_OursDespeckle3x3)->Unit(benchmark::kMillisecond);

void BM_OursG4Decode(benchmark::State& state) {
    TTiffGraphic page;
    for (auto _ : state) {
        TMemoryStream in;
        // The copy into a fresh stream is inside the timing, so it counts as part of the decode.
        in.WriteBuffer(G4File().data(), G4File().size());
        // Rewound after writing, so LoadFromStream reads from the first byte.
        in.SetPosition(0);
        page.LoadFromStream(in);
        benchmark::DoNotOptimize(page.Bits());
    }
}
BENCHMARK(BM_OursG4Decode)->Unit(benchmark::kMillisecond);

void BM_OursG4Encode(benchmark::State& state) {
    TTiffGraphic page;
    // The page and its compression are set once, so only SaveToStream into a new stream is timed.
    page.Assign(&bench::StraightA4Page());
    page.SetCompression(tcGroup4);
    for (auto _ : state) {
        TMemoryStream out;
        page.SaveToStream(out);
        benchmark::DoNotOptimize(out.Data().data());
    }
}
BENCHMARK(BM_OursG4Encode)->Unit(benchmark::kMillisecond);

#ifdef LUMI_HAVE_LEPTONICA

struct TPixDeleter {
    // pixDestroy takes a PIX** and clears the pointer it is given, so it gets the address of the
    // local copy.
    void operator()(PIX* p) const { pixDestroy(&p); }
};
using TPix = std::unique_ptr<PIX, TPixDeleter>;

// Leptonica's 1-bit pixels: 1 is black, 32-bit words in native order with the leftmost pixel in the
// most significant bit.
TPix ToPix(const TDibGraphic& g) {
    // A 1-bit row of 2480 pixels takes 78 words (77.5 rounded up). The loop reads 4 * wpl = 312
    // bytes from each scan line, so each scan line must hold that many.
    TPix pix(pixCreate(g.Width(), g.Height(), 1));
    const int wpl = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());
    for (int y = 0; y < g.Height(); ++y) {
        const std::uint8_t* row = g.ScanLine(y);
        for (int i = 0; i < wpl; ++i) {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * i, 4);
            // On a little-endian host a row starting with byte 0x80 loads as 0x00000080, and the
            // byte swap gives 0x80000000, with the leftmost pixel in the top bit. The complement
            // flips the DIB's bit sense to Leptonica's, where 1 is black.
            data[static_cast<std::size_t>(y) * wpl + i] = ~__builtin_bswap32(v);
        }
    }
    return pix;
}

// Conversions are cached by page address. Each static page is converted once, outside any timing,
// and shared by every Leptonica benchmark that uses it.
const TPix& PixOf(const TDibGraphic& g) {
    static std::vector<std::pair<const TDibGraphic*, TPix>> made;
    for (const auto& [page, pix] : made)
        if (page == &g) return pix;
    made.emplace_back(&g, ToPix(g));
    return made.back().second;
}

void BM_LeptFindSkew(benchmark::State& state) {
    // Silencing Leptonica's messages keeps its logging out of the benchmark output.
    setMsgSeverity(L_SEVERITY_NONE);
    const TPix& pix = PixOf(bench::TurnedA4Page());
    for (auto _ : state) {
        l_float32 angle = 0, conf = 0;
        pixFindSkew(pix.get(), &angle, &conf);
        benchmark::DoNotOptimize(angle);
    }
}
BENCHMARK(BM_LeptFindSkew)->Unit(benchmark::kMillisecond);

void BM_LeptFindSkewKorean(benchmark::State& state) {
    setMsgSeverity(L_SEVERITY_NONE);
    // This page can come back empty. The benchmark then reports an error instead of timing an
    // empty page.
    if (bench::TurnedKoreanA4Page().IsEmpty()) {
        state.SkipWithError("ImageMagick or NanumMyeongjo missing");
        return;
    }
    const TPix& pix = PixOf(bench::TurnedKoreanA4Page());
    for (auto _ : state) {
        l_float32 angle = 0, conf = 0;
        pixFindSkew(pix.get(), &angle, &conf);
        benchmark::DoNotOptimize(angle);
    }
}
BENCHMARK(BM_LeptFindSkewKorean)->Unit(benchmark::kMillisecond);

// Shear rotation (what Leptonica takes for 1-bit images), enlarging as ours does.
void BM_LeptRotateShear(benchmark::State& state) {
    const TPix& pix = PixOf(bench::StraightA4Page());
    // Hundredths of a degree to radians: 200 becomes 2.00 degrees, about 0.0349 rad.
    const float radians = static_cast<float>(state.range(0)) / 100.0f * 3.14159265f / 180.0f;
    for (auto _ : state) {
        // Each rotated PIX is freed by TPix at the end of the iteration, so freeing is timed too.
        TPix turned(pixRotate(pix.get(), radians, L_ROTATE_SHEAR, L_BRING_IN_WHITE, 0, 0));
        benchmark::DoNotOptimize(turned.get());
    }
}
BENCHMARK(BM_LeptRotateShear)->Arg(200)->Arg(490)->Unit(benchmark::kMillisecond);

// Sampling rotation: the same kind of mapping as ours.
void BM_LeptRotateSampling(benchmark::State& state) {
    const TPix& pix = PixOf(bench::StraightA4Page());
    const float radians = static_cast<float>(state.range(0)) / 100.0f * 3.14159265f / 180.0f;
    for (auto _ : state) {
        TPix turned(pixRotate(pix.get(), radians, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0));
        benchmark::DoNotOptimize(turned.get());
    }
}
BENCHMARK(BM_LeptRotateSampling)->Arg(200)->Arg(490)->Unit(benchmark::kMillisecond);

// Components of at most 3 x 3 pixels removed.
void BM_LeptDespeckle3x3(benchmark::State& state) {
    const TPix& pix = PixOf(SpeckledPage());
    for (auto _ : state) {
        // This keeps 8-connected components whose width and height are both at most 3. They are a
        // subset of the page's black pixels, so XOR with the page clears exactly those pixels.
        TPix specks(pixSelectBySize(pix.get(), 3, 3, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LTE, nullptr));
        TPix clean(pixXor(nullptr, pix.get(), specks.get()));
        benchmark::DoNotOptimize(clean.get());
    }
}
BENCHMARK(BM_LeptDespeckle3x3)->Unit(benchmark::kMillisecond);

void BM_LeptG4Decode(benchmark::State& state) {
    for (auto _ : state) {
        // Reads the first image (index 0) of the cached Group 4 bytes.
        TPix pix(pixReadMemTiff(G4File().data(), G4File().size(), 0));
        benchmark::DoNotOptimize(pix.get());
    }
}
BENCHMARK(BM_LeptG4Decode)->Unit(benchmark::kMillisecond);

void BM_LeptG4Encode(benchmark::State& state) {
    const TPix& pix = PixOf(bench::StraightA4Page());
    for (auto _ : state) {
        l_uint8* data = nullptr;
        size_t size = 0;
        pixWriteMemTiff(&data, &size, pix.get(), IFF_TIFF_G4);
        // The buffer pixWriteMemTiff allocates is freed inside the loop, so freeing it is timed
        // with the encode.
        lept_free(data);
    }
}
BENCHMARK(BM_LeptG4Encode)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

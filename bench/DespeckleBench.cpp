// Dark components, despeckle, darken and lighten on a 2480 x 3508 page (A4 at 300 dpi).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "correction/DarkenLighten.h"
#include "correction/Despeckle.h"
#include "correction/NoiseData.h"
#include "image/DibGraphic.h"

namespace lumi {
namespace {

// The page size in pixels; 2480 is a multiple of 8, so each bilevel row fills exactly 310 bytes
// and NoisePage never writes a partial byte.
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// A cleared bit is black and the first pixel of a byte is its top bit (x = 10 clears mask 0x20 of
// byte 1); points off the page are dropped, which clips strokes and specks at the edges.
void SetBlack(TDibGraphic& g, int x, int y) {
    if (x >= 0 && y >= 0 && x < g.Width() && y < g.Height())
        g.ScanLine(y)[x >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (x & 7)));
}

// A white page with 60 lines of 80 letter-like glyphs (stems, bars, bowls and diagonals 3 pixels
// thick) and a sprinkling of dust specks.
std::unique_ptr<TDibGraphic> TextPage() {
    auto g = std::make_unique<TDibGraphic>();
    g->NewImage(kWidth, kHeight, pxBilevel, nullptr, 300, 300);
    // Every bit set makes the page white before any glyph is drawn.
    std::fill(g->Bits(), g->Bits() + g->ImageSize(), 0xFF);
    // A fixed seed gives the same glyphs and specks on every run, so timings compare.
    std::mt19937 rng(1);
    for (int line = 0; line < 60; ++line) {
        const int top = 150 + line * 54;
        for (int c = 0; c < 80; ++c) {
            const int left = 150 + c * 27;
            // Each of the low six bits turns one stroke on or off, so a cell may be empty or hold
            // any mix of strokes.
            const unsigned shape = rng();
            for (int t = 0; t < 3; ++t) {
                // The last glyph cell starts at 2283 and reaches at most 21 pixels right; the last
                // line starts at 3336 and its descender ends at 3375, so all glyphs fit on the
                // page.
                for (int i = 0; i < 30; ++i) {
                    if (shape & 1) SetBlack(*g, left + t, top + i);           // stem
                    if (shape & 2) SetBlack(*g, left + 17 + t, top + 8 + i);  // right stem
                    if (shape & 4 && i < 20) SetBlack(*g, left + i, top + 8 + t);   // bar
                    if (shape & 8 && i < 20) SetBlack(*g, left + i, top + 27 + t);  // base
                    if (shape & 16) SetBlack(*g, left + i * 2 / 3 + t, top + i);    // diagonal
                    if (shape & 32 && i < 10) SetBlack(*g, left + 5 + t, top + 30 + i);  // descender
                }
            }
        }
    }
    for (int i = 0; i < 20000; ++i) {
        const int x = static_cast<int>(rng() % kWidth), y = static_cast<int>(rng() % kHeight);
        // Specks are at most 3 pixels long, stepping one row down on odd steps.
        for (int d = 0; d < static_cast<int>(rng() % 4); ++d) SetBlack(*g, x + d, y + (d & 1));
    }
    return g;
}

std::unique_ptr<TDibGraphic> NoisePage(double black) {
    auto g = std::make_unique<TDibGraphic>();
    g->NewImage(kWidth, kHeight, pxBilevel, nullptr, 300, 300);
    std::mt19937_64 rng(2);
    // A pixel is white when its random byte reaches the threshold, so the black share is threshold
    // / 256: 0.05 gives threshold 12 (about 4.7 per cent), 0.5 gives exactly half.
    const auto threshold = static_cast<std::uint64_t>(black * 256);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = g->ScanLine(y);
        for (int x = 0; x < kWidth; x += 8) {
            std::uint8_t byte = 0;
            const std::uint64_t r = rng();
            // The byte taken from the lowest 8 bits of r is shifted furthest and lands in the top
            // bit, the page's leftmost pixel of the byte.
            for (int b = 0; b < 8; ++b) byte = static_cast<std::uint8_t>((byte << 1) | (((r >> (8 * b)) & 0xFF) >= threshold));
            row[x >> 3] = byte;
        }
    }
    return g;
}

// The text page in colour: black glyphs on a light cream background.
std::unique_ptr<TDibGraphic> ColourTextPage() {
    auto bw = TextPage();
    auto g = std::make_unique<TDibGraphic>();
    g->NewImage(kWidth, kHeight, pxRgb24, nullptr, 300, 300);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* out = g->ScanLine(y);
        const std::uint8_t* in = bw->ScanLine(y);
        for (int x = 0; x < kWidth; ++x, out += 3) {
            // Reads the bit as SetBlack writes it: 0 at the top-first position means dark.
            const bool dark = !((in[x >> 3] >> (7 - (x & 7))) & 1);
            out[0] = dark ? 40 : 225;
            out[1] = dark ? 30 : 240;
            out[2] = dark ? 20 : 245;
        }
    }
    return g;
}

void ScanComponents(benchmark::State& state, const TDibGraphic& source) {
    TDibGraphic page;
    size_t components = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The page is restored outside the timing so that every pass starts from the same pixels.
        page.Assign(&source);
        state.ResumeTiming();
        TNoiseData noise(page, 216);
        noise.Scan();
        components = noise.Finished().size();
    }
    // Reports the component count of the last pass.
    state.counters["components"] = static_cast<double>(components);
}

void BM_ComponentsTextPage(benchmark::State& state) { ScanComponents(state, *TextPage()); }
void BM_ComponentsNoisePage(benchmark::State& state) {
    ScanComponents(state, *NoisePage(static_cast<double>(state.range(0)) / 100));
}

// Each routine changes the page in place, so the copy is restored before every timed call.
template <class TRoutine>
void Correct(benchmark::State& state, const TDibGraphic& source, TRoutine routine) {
    TDibGraphic page;
    for (auto _ : state) {
        state.PauseTiming();
        page.Assign(&source);
        state.ResumeTiming();
        routine(page);
    }
}

void BM_DespeckleTextPage(benchmark::State& state) {
    Correct(state, *TextPage(), [](TDibGraphic& g) { Despeckle(g, 9, 9, 216, {}, false); });
}
void BM_DespeckleNoisePage(benchmark::State& state) {
    const double black = static_cast<double>(state.range(0)) / 100;
    Correct(state, *NoisePage(black), [](TDibGraphic& g) { Despeckle(g, 9, 9, 216, {}, false); });
}
void BM_DespeckleColourTextPage(benchmark::State& state) {
    Correct(state, *ColourTextPage(), [](TDibGraphic& g) { Despeckle(g, 9, 9, 216, {}, false); });
}

void BM_DarkenBW(benchmark::State& state) {
    Correct(state, *TextPage(), [](TDibGraphic& g) { DarkenBW(g, 4, {}, false); });
}
void BM_LightenBW(benchmark::State& state) {
    Correct(state, *TextPage(), [](TDibGraphic& g) { LightenBW(g, 4, {}, false); });
}
void BM_DarkenBWNoisePage(benchmark::State& state) {
    Correct(state, *NoisePage(0.5), [](TDibGraphic& g) { DarkenBW(g, 4, {}, false); });
}

void BM_DarkenRGB(benchmark::State& state) {
    Correct(state, *ColourTextPage(), [](TDibGraphic& g) { DarkenRGB(g, 4, 216, {}, false); });
}
void BM_LightenRGB(benchmark::State& state) {
    Correct(state, *ColourTextPage(), [](TDibGraphic& g) { LightenRGB(g, 4, 216, {}, false); });
}

}  // namespace

BENCHMARK(BM_ComponentsTextPage)->Unit(benchmark::kMillisecond);
// The argument is the black share in per cent, passed to NoisePage as 0.05 and 0.5.
BENCHMARK(BM_ComponentsNoisePage)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DespeckleTextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DespeckleNoisePage)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DespeckleColourTextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DarkenBW)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightenBW)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DarkenBWNoisePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DarkenRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightenRGB)->Unit(benchmark::kMillisecond);

}  // namespace lumi

// JPEG decode and encode of a colour A4 page at 300 dpi (2480 x 3508) at quality 75.

#include <benchmark/benchmark.h>

#include <cstring>

#include "image/JpegGraphic.h"

namespace {

constexpr int kPageWidth = 2480;
constexpr int kPageHeight = 3508;

// A page-like picture: white paper, dark "text" lines, a colour photo block, a little noise.
void MakeColourPage(lumi::TDibGraphic& page) {
    // Rows are written three bytes per pixel in the order b, g, r.
    page.NewImage(kPageWidth, kPageHeight, lumi::pxRgb24, nullptr, 300, 300);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kPageHeight; ++y) {
        std::uint8_t* row = page.ScanLine(y);
        // Text falls in bands of 28 rows repeating every 80 rows (two 40-row periods).
        const bool textLine = (y / 40) % 2 == 0 && y % 40 < 28;
        for (int x = 0; x < kPageWidth; ++x) {
            // A linear congruential step; its top three bits give noise from 0 to 7, taken off
            // each channel.
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 29);
            std::uint8_t b = 250, g = 248, r = 245;
            // The photo block wins over text; every channel there is at least 29, so subtracting
            // noise never wraps.
            if (y > 400 && y < 1400 && x > 300 && x < 2180) {
                b = static_cast<std::uint8_t>(x * 255 / kPageWidth);
                g = static_cast<std::uint8_t>(y * 255 / kPageHeight);
                r = static_cast<std::uint8_t>((x + y) / 24);
            } else if (textLine && x > 200 && x < 2280 && ((x / 6 + y / 7) % 5) < 2) {
                b = g = r = 30;
            }
            row[3 * x] = static_cast<std::uint8_t>(b - noise);
            row[3 * x + 1] = static_cast<std::uint8_t>(g - noise);
            row[3 * x + 2] = static_cast<std::uint8_t>(r - noise);
        }
    }
}

void BM_JpegEncodeColourPage(benchmark::State& state) {
    lumi::TJpegGraphic page;
    MakeColourPage(page);
    page.Quality = 75;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh stream each pass, so the size recorded is that of one encoded page.
        lumi::TMemoryStream out;
        page.SaveToStream(out);
        bytes = out.Data().size();
        benchmark::DoNotOptimize(out.Data().data());
    }
    state.counters["file_kB"] = static_cast<double>(bytes) / 1024;
    // Items are pixels, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * kPageWidth * kPageHeight);
}
BENCHMARK(BM_JpegEncodeColourPage)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeColourPage(benchmark::State& state) {
    lumi::TJpegGraphic page;
    MakeColourPage(page);
    page.Quality = 75;
    lumi::TMemoryStream file;
    page.SaveToStream(file);
    lumi::TJpegGraphic g;
    for (auto _ : state) {
        // Rewinds the stream so each pass decodes the same whole file from the start.
        file.SetPosition(0);
        g.LoadImage(file, 1);
        benchmark::DoNotOptimize(g.Bits());
    }
    state.counters["file_kB"] = static_cast<double>(file.Data().size()) / 1024;
    state.SetItemsProcessed(state.iterations() * kPageWidth * kPageHeight);
}
BENCHMARK(BM_JpegDecodeColourPage)->Unit(benchmark::kMillisecond);

}  // namespace

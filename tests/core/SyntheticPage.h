#pragma once
// A synthetic 1-bit text page for the skew tests and benchmarks: lines of word-like blocks of letters
// with ascenders and descenders, paragraphs and a ragged right edge.

#include <algorithm>
#include <cstdint>
#include <random>

#include "image/Canvas.h"
#include "image/DibGraphic.h"

namespace lumi::test {

// Clears (blackens) pixels X0 .. X1 - 1 of a 1-bit row.
inline void BlackenRun(std::uint8_t* row, int x0, int x1) {
    for (int x = x0; x < x1; ++x) row[x >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (x & 7)));
}

inline void MakeTextPage(TDibGraphic& page, int width, int height, int dpi, unsigned seed) {
    page.NewImage(width, height, pxBilevel, nullptr, static_cast<std::uint16_t>(dpi), static_cast<std::uint16_t>(dpi));
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < page.BytesPerScanLine(); ++i) page.ScanLine(y)[i] = 0xFF;
    std::mt19937 rng(seed);
    const auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    const int unit = dpi / 30;  // ten units per x-height of about 8.5 points
    const int margin = width / 12;
    const int lineStep = 5 * unit;
    const int xHeight = 2 * unit;
    for (int base = margin + 3 * unit; base + 2 * unit < height - margin; base += lineStep) {
        if (pick(0, 11) == 0) continue;  // a paragraph break
        const int right = pick(0, 5) == 0 ? pick(margin * 3, width - margin) : width - margin;
        int x = margin + (pick(0, 6) == 0 ? 4 * unit : 0);
        while (x < right) {
            const int letters = pick(2, 9);
            for (int n = 0; n < letters && x < right; ++n) {
                const int w = pick(unit * 6 / 10, unit);
                int top = base - xHeight;
                int bottom = base;
                const int kind = pick(0, 9);
                if (kind == 0) top = base - xHeight - unit;  // ascender
                if (kind == 1) bottom = base + unit * 2 / 3;  // descender
                for (int y = top; y < bottom; ++y) {
                    // A letter is two strokes and a bar rather than a solid block.
                    std::uint8_t* row = page.ScanLine(y);
                    const int stroke = std::max(1, unit / 5);
                    BlackenRun(row, x, std::min(x + stroke, x + w));
                    BlackenRun(row, std::max(x, x + w - stroke), x + w);
                    if (y < top + stroke || (y >= base - stroke && y < base)) BlackenRun(row, x, x + w);
                }
                x += w + std::max(1, unit / 4);
            }
            x += unit;
        }
    }
}

// Flips about one pixel in PerMille thousand.
inline void AddNoise(TDibGraphic& page, int perMille, unsigned seed) {
    std::mt19937 rng(seed);
    const long long pixels = static_cast<long long>(page.Width()) * page.Height();
    for (long long n = pixels * perMille / 1000; n > 0; --n) {
        const int x = static_cast<int>(rng() % static_cast<unsigned>(page.Width()));
        const int y = static_cast<int>(rng() % static_cast<unsigned>(page.Height()));
        page.ScanLine(y)[x >> 3] ^= static_cast<std::uint8_t>(0x80u >> (x & 7));
    }
}

// A line chart of 2480 x 1800 at 300 dpi: axes with ticks, and a polyline of a random walk drawn 3 to 6
// pixels wide (by Seed). A page with no lines of text, which no skew search may turn.
inline void MakeLineChart(TDibGraphic& page, unsigned seed) {
    std::mt19937 rng(seed);
    page.NewImage(2480, 1800, pxBilevel, nullptr, 300, 300);
    TDibCanvas& canvas = page.Canvas();
    canvas.FillRect({0, 0, 2480, 1800});
    canvas.PenColor = kBlack;
    canvas.PenWidth = 3;
    canvas.MoveTo(200, 1600);
    canvas.LineTo(2300, 1600);
    canvas.MoveTo(200, 1600);
    canvas.LineTo(200, 200);
    for (int x = 300; x < 2300; x += 200) {
        canvas.MoveTo(x, 1600);
        canvas.LineTo(x, 1625);
    }
    canvas.PenWidth = static_cast<int>(3 + seed % 4);
    double y = 900;
    canvas.MoveTo(200, static_cast<int>(y));
    for (int x = 200; x < 2300;) {
        x += 60 + static_cast<int>(rng() % 240);
        y = std::clamp(y + (static_cast<int>(rng() % 401) - 200) * 0.6, 300.0, 1500.0);
        canvas.LineTo(std::min(x, 2300), static_cast<int>(y));
    }
}

}  // namespace lumi::test

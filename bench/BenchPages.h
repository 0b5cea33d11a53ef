#pragma once
// The pages the benchmarks measure, shared with the peer-library benchmark so that both work on the
// same pixels: an A4 page at 300 dpi (2480 x 3508) of text turned by 2 degrees, in black and white,
// 256 greys and true colour, and a true-colour photograph-like field of many colours.

#include <cstdint>
#include <random>

#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "image/DibGraphic.h"
#include "image/PnmGraphic.h"
#include "tests/TempDir.h"
#include "tests/core/HangulPage.h"
#include "tests/core/SyntheticPage.h"

namespace lumi::bench {

// The deskew of the batch step, which measures the middle third cut out of a page.
struct TSampleDeskew : TDeskewTransform {
    TSampleDeskew() {
        EdgesCut = true;
        Road = kSampleRoad;
    }
};

constexpr int kA4Width = 2480;
constexpr int kA4Height = 3508;

inline const TDibGraphic& StraightA4Page() {
    static TDibGraphic page;
    if (page.IsEmpty()) lumi::test::MakeTextPage(page, kA4Width, kA4Height, 300, 1);
    return page;
}

inline const TDibGraphic& TurnedA4Page() {
    static TDibGraphic page;
    if (page.IsEmpty()) RotateBWAngleWhite(StraightA4Page(), page, false, 15.0, 2.0);
    return page;
}

// Korean body text in NanumMyeongjo at 10 points (1.6 times leading) on an A4 page at 300 dpi, set by
// ImageMagick and thresholded, then turned by 2 degrees as TurnedA4Page is; empty where ImageMagick or the
// face is missing.
inline const TDibGraphic& TurnedKoreanA4Page() {
    static TDibGraphic page;
    static bool made = false;
    if (!made) {
        made = true;
        constexpr int kDpi = 300, kPoints = 10;
        const int lines = (kA4Height - 2 * kDpi * 20 / 25) * 72 * 10 / (16 * kPoints * kDpi);
        const lumi::test::TTempDir dir;
        const std::string grey = dir.File("page.pgm"), bw = dir.File("page.pbm");
        if (lumi::test::HasNanumFont("NanumMyeongjo") &&
            lumi::test::MakeHangulPage(grey, "NanumMyeongjo", kDpi, kPoints, lines, kA4Width, kA4Height, 50) &&
            lumi::test::TurnGreyAndThreshold(grey, 0.0, bw)) {
            TPnmGraphic straight;
            straight.LoadFromFile(bw);
            RotateBWAngleWhite(straight, page, false, 15.0, 2.0);
        }
    }
    return page;
}

inline bool IsInk(const TDibGraphic& bw, int x, int y) { return ((bw.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) == 0; }

inline const TDibGraphic& TurnedGreyA4Page() {
    static TDibGraphic page;
    if (page.IsEmpty()) {
        const TDibGraphic& bw = TurnedA4Page();
        page.NewImage(bw.Width(), bw.Height(), pxGray256, nullptr, bw.XDpi(), bw.YDpi());
        for (int y = 0; y < bw.Height(); ++y)
            for (int x = 0; x < bw.Width(); ++x) page.ScanLine(y)[x] = IsInk(bw, x, y) ? 20 : 240;
    }
    return page;
}

// Dark blue text on cream paper, with a little noise in every channel as a scanner gives.
inline const TDibGraphic& TurnedColourA4Page() {
    static TDibGraphic page;
    if (page.IsEmpty()) {
        const TDibGraphic& bw = TurnedA4Page();
        page.NewImage(bw.Width(), bw.Height(), pxRgb24, nullptr, bw.XDpi(), bw.YDpi());
        std::mt19937 rng(5);
        for (int y = 0; y < bw.Height(); ++y) {
            std::uint8_t* row = page.ScanLine(y);
            for (int x = 0; x < bw.Width(); ++x) {
                const unsigned noise = rng() % 12;
                std::uint8_t* p = row + 3 * x;  // blue, green, red
                if (IsInk(bw, x, y)) {
                    p[0] = static_cast<std::uint8_t>(90 + noise), p[1] = static_cast<std::uint8_t>(30 + noise);
                    p[2] = static_cast<std::uint8_t>(20 + noise);
                } else {
                    p[0] = static_cast<std::uint8_t>(220 + noise), p[1] = static_cast<std::uint8_t>(238 + noise);
                    p[2] = static_cast<std::uint8_t>(243 + noise);
                }
            }
        }
    }
    return page;
}

// A smooth colour field with noise: many distinct colours, as a photograph has.
inline const TDibGraphic& PhotoA4Page() {
    static TDibGraphic page;
    if (page.IsEmpty()) {
        page.NewImage(kA4Width, kA4Height, pxRgb24, nullptr, 300, 300);
        std::mt19937 rng(7);
        for (int y = 0; y < kA4Height; ++y) {
            std::uint8_t* row = page.ScanLine(y);
            for (int x = 0; x < kA4Width; ++x) {
                row[3 * x] = static_cast<std::uint8_t>(x / 10 + rng() % 24);
                row[3 * x + 1] = static_cast<std::uint8_t>(y / 14 + rng() % 24);
                row[3 * x + 2] = static_cast<std::uint8_t>((x + y) / 24 + rng() % 24);
            }
        }
    }
    return page;
}

}  // namespace lumi::bench

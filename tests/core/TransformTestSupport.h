#pragma once
// Fixtures shared by the transform tests: filled images, pixel comparison and the ImageMagick bridge.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "image/DibGraphic.h"
#include "image/PnmGraphic.h"
#include "image/Progress.h"

namespace lumi::test {

// An image whose pixels (indices or colours) are random but repeatable.
inline void FillRandom(TDibGraphic& g, int width, int height, TImageFormat format, unsigned seed) {
    g.NewImage(width, height, format, nullptr, 300, 200);
    std::mt19937 rng(seed);
    const int entries = g.LogPalette().palNumEntries;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (format == pxRgb24)
                g.SetPixel(x, y, TRgbQuadColor{static_cast<std::uint32_t>(rng() & 0xFFFFFF)});
            else
                g.SetPixelIndex(x, y, static_cast<std::uint8_t>(rng() % entries));
        }
}

// The pixel value as stored: the index, or the colour for true colour.
inline std::uint32_t StoredPixel(const TDibGraphic& g, int x, int y) {
    return g.ImageFormat() == pxRgb24 ? ToUInt(g.GetPixel(x, y)) : g.GetPixelIndex(x, y);
}

// Same size, format, palette and pixels (row padding not compared).
inline ::testing::AssertionResult SamePixels(const TDibGraphic& a, const TDibGraphic& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return ::testing::AssertionFailure() << "size " << a.Width() << "x" << a.Height() << " vs " << b.Width()
                                             << "x" << b.Height();
    if (a.ImageFormat() != b.ImageFormat()) return ::testing::AssertionFailure() << "format differs";
    if (!(a.LogPalette() == b.LogPalette())) return ::testing::AssertionFailure() << "palette differs";
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (StoredPixel(a, x, y) != StoredPixel(b, x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
    return ::testing::AssertionSuccess();
}

// Collects the percentages a progress event reports.
struct TProgressLog {
    std::vector<int> Percents;
    TVadodovaProgressEvent Handler() {
        return [this](const void*, std::uint8_t p) { Percents.push_back(p); };
    }
};

inline bool HaveImageMagick() { return std::system("convert -version > /dev/null 2>&1") == 0; }

#define LUMI_REQUIRE_IMAGEMAGICK()                                                    \
    do {                                                                              \
        if (!::lumi::test::HaveImageMagick()) GTEST_SKIP() << "ImageMagick convert not installed"; \
    } while (0)

// Writes Image as PNM, runs "convert in <Arguments> out" and reads the result back.
inline void RunConvert(const TDibGraphic& image, const std::string& arguments, TDibGraphic& result,
                       const std::string& outExtension = "") {
    TTempDir dir;
    TPnmGraphic pnm;
    pnm.Assign(&image);
    const char* ext = image.ImageFormat() == pxBilevel ? ".pbm" : image.ImageFormat() == pxGray256 ? ".pgm" : ".ppm";
    const std::string in = dir.File(std::string("in") + ext);
    const std::string out = dir.File(std::string("out") + (outExtension.empty() ? ext : outExtension));
    pnm.SaveToFile(in);
    const std::string command = "convert '" + in + "' " + arguments + " '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    TPnmGraphic back;
    back.LoadFromFile(out);
    result.Assign(&back);
}

}  // namespace lumi::test

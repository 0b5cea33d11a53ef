#pragma once
// 1-bit test pages drawn as text: '#' is black (index 0), any other character white.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/DibGraphic.h"

namespace lumi::test {

inline std::unique_ptr<TDibGraphic> BilevelFromArt(const std::vector<std::string>& art) {
    auto g = std::make_unique<TDibGraphic>();
    g->NewImage(static_cast<int>(art.at(0).size()), static_cast<int>(art.size()), pxBilevel, nullptr, 300, 300);
    for (int y = 0; y < g->Height(); ++y)
        for (int x = 0; x < g->Width(); ++x) g->SetPixelIndex(x, y, art[y][x] == '#' ? 0 : 1);
    return g;
}

inline std::vector<std::string> ArtOf(const TDibGraphic& g) {
    std::vector<std::string> art(g.Height(), std::string(g.Width(), '.'));
    for (int y = 0; y < g.Height(); ++y)
        for (int x = 0; x < g.Width(); ++x)
            if (g.GetPixelIndex(x, y) == 0) art[y][x] = '#';
    return art;
}

// A page of random black pixels with the given share of black.
inline std::unique_ptr<TDibGraphic> RandomBilevel(int width, int height, double black, unsigned seed) {
    auto g = std::make_unique<TDibGraphic>();
    g->NewImage(width, height, pxBilevel, nullptr, 300, 300);
    std::mt19937 rng(seed);
    std::bernoulli_distribution dark(black);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) g->SetPixelIndex(x, y, dark(rng) ? 0 : 1);
    return g;
}

}  // namespace lumi::test

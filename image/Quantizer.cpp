/*
 * Chooses a palette of up to 256 colours for an image. CountColours fills a 32768-bin histogram of
 * 5-bit-per-channel colours, reading the bytes of a 24-bit image or the bin of each pixel's
 * palette entry. BuildPalette keeps as candidates the bins above a threshold that ThresholdFor
 * picks from the number of occupied bins. When there are more candidates than wanted,
 * SelectColours moves the chosen ones to the front, and the front of the list becomes the palette.
 */
#include "image/Quantizer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "image/PixelAccess.h"

namespace lumi {

namespace {

// One bin per 15-bit colour: red in bits 0-4, green in 5-9, blue in 10-14.
constexpr int kBins = 32768;
// Crowding ceiling: a candidate that reaches it is no longer updated, and it loses to any
// candidate below it.
constexpr std::int64_t kCrowded = std::int64_t{1} << 30;

struct TCandidate {
    int Red, Green, Blue;
};

inline int BinOf(std::uint32_t colour) {
    const TRgbQuadColor c{colour};
    // Example: red 200, green 16, blue 255 gives 25 + 32 * 2 + 1024 * 31 = 31833.
    return (RedOf(c) >> 3) + 32 * (GreenOf(c) >> 3) + 1024 * (BlueOf(c) >> 3);
}

inline int Distance2(const TCandidate& a, const TCandidate& b) {
    const int dr = a.Red - b.Red, dg = a.Green - b.Green, db = a.Blue - b.Blue;
    return dr * dr + dg * dg + db * db;
}

// Counts every pixel in its bin; counters stop at 65535.
void CountColours(const TDibGraphic& graphic, std::vector<std::uint16_t>& histogram) {
    if (graphic.IsEmpty()) return;
    const int w = graphic.Width();
    const auto add = [&histogram](int bin) {
        if (histogram[bin] != 0xFFFF) ++histogram[bin];
    };
    if (graphic.ImageFormat() == pxRgb24) {
        for (int y = 0; y < graphic.Height(); ++y) {
            const std::uint8_t* p = graphic.ScanLine(y);
            // Rows store blue, green, red, so p[2] is red; the bin formula matches BinOf.
            for (int x = 0; x < w; ++x, p += 3) add((p[2] >> 3) + 32 * (p[1] >> 3) + 1024 * (p[0] >> 3));
        }
        return;
    }
    // Palettized pixels map through a table built once from all 256 entries, so each pixel costs
    // one lookup; the index is masked to stay inside the table.
    std::array<int, 256> binOfIndex;
    const TMaxLogPalette& pal = graphic.LogPalette();
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry& e = pal.palPalEntry[i];
        binOfIndex[i] = BinOf(ToUInt(MakeRgbQuad(e.peRed, e.peGreen, e.peBlue)));
    }
    pixels::WithBitCount(graphic.BitCount(), [&](auto bits) {
        using Px = pixels::TPixel<decltype(bits)::value>;
        for (int y = 0; y < graphic.Height(); ++y) {
            const std::uint8_t* row = graphic.ScanLine(y);
            for (int x = 0; x < w; ++x) add(binOfIndex[Px::Get(row, x) & 0xFF]);
        }
    });
}

int ThresholdFor(int distinct) {
    if (distinct < 1250) return 2;
    if (distinct < 2500) return 5;
    if (distinct < 5000) return 10;
    if (distinct < 10000) return 15;
    return 20;
}

// Puts the chosen colours at positions 0..MaxColors - 1 in the order chosen. Each candidate keeps a
// running crowding total over the colours chosen so far, so a step costs one pass over the rest.
void SelectColours(std::vector<TCandidate>& candidates, int maxColors, const TVadodovaProgressEvent& progress,
                   std::uint8_t& lastPercent) {
    const int n = static_cast<int>(candidates.size());
    const TCandidate white{255, 255, 255};
    int chosen = 0;
    // Starts with the candidate nearest to white; ties keep the earlier one, and candidate 0 is
    // the default.
    for (int j = 1, best = Distance2(candidates[0], white); j < n; ++j) {
        const int d = Distance2(candidates[j], white);
        if (d < best) best = d, chosen = j;
    }
    std::vector<std::int64_t> crowding(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < maxColors; ++i) {
        if (progress) {
            const std::uint8_t percent = ProgressPercent(i, 0, maxColors);
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(nullptr, percent);
            }
        }
        // Moves the pick to slot i together with its crowding total, so slots 0..i hold the chosen
        // colours in order.
        std::swap(candidates[chosen], candidates[i]);
        std::swap(crowding[chosen], crowding[i]);
        const TCandidate& latest = candidates[i];
        chosen = -1;
        std::int64_t least = kCrowded;
        for (int j = i + 1; j < n; ++j) {
            std::int64_t& c = crowding[j];
            if (c < kCrowded) {
                const int d = Distance2(candidates[j], latest);
                // Each chosen colour adds 2^30 divided by the squared distance, capped at
                // kCrowded; e.g. a squared distance of 256 adds 4194304. A candidate equal to a
                // chosen colour saturates at once.
                c = d == 0 ? kCrowded : std::min(kCrowded, c + kCrowded / d);
            }
            // The strict comparison means the earliest slot wins among equal totals, and saturated
            // candidates never win.
            if (c < least) least = c, chosen = j;
        }
        // When every remaining candidate is saturated, the next slot is taken as it is; the caller
        // passes more candidates than MaxColors, so i + 1 stays in range.
        if (chosen < 0) chosen = i + 1;
    }
}

}  // namespace

void BuildPalette(const TDibGraphic& graphic, TMaxLogPalette& palette, std::uint16_t maxColors,
                  const TVadodovaProgressEvent& progress, std::uint8_t& lastPercent) {
    const int count = std::min<int>(maxColors, 256);
    std::vector<std::uint16_t> histogram(kBins, 0);
    CountColours(graphic, histogram);
    const int distinct = static_cast<int>(std::count_if(histogram.begin(), histogram.end(), [](auto h) { return h; }));

    std::vector<TCandidate> candidates;
    candidates.reserve(static_cast<std::size_t>(distinct));
    const auto collect = [&](int threshold) {
        for (int bin = 0; bin < kBins; ++bin)
            if (histogram[bin] > threshold)
                candidates.push_back(TCandidate{(bin & 31) * 8, ((bin >> 5) & 31) * 8, (bin >> 10) * 8});
    };
    collect(ThresholdFor(distinct));
    // An image whose colours are all rare (a small picture) keeps them rather than a black palette.
    if (candidates.empty()) collect(0);

    if (static_cast<int>(candidates.size()) > count) SelectColours(candidates, count, progress, lastPercent);

    // Zeroing the palette leaves every entry past the candidates black, which includes all of them
    // for an empty image.
    palette = TMaxLogPalette{};
    palette.palVersion = 0x300;
    palette.palNumEntries = static_cast<std::uint16_t>(count);
    for (int k = 0; k < count && k < static_cast<int>(candidates.size()); ++k)
        palette.palPalEntry[k] = TPaletteEntry{static_cast<std::uint8_t>(candidates[k].Red),
                                               static_cast<std::uint8_t>(candidates[k].Green),
                                               static_cast<std::uint8_t>(candidates[k].Blue), 0};
}

}  // namespace lumi

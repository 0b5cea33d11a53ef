/*
 * Finds the dark components of a page and acts on their boxes. Scan picks a row scanner by the
 * page's format; the scanner feeds each row's dark runs, left to right, to a TRunLabeller and ends
 * every row, and Scan then keeps the labeller's finished boxes. RemoveNoise and LargestComponent
 * only read those boxes, so they see the page as it was at the last Scan. A true-colour scan also
 * whitens every light pixel in place.
 */
#include "correction/NoiseData.h"

#include <bit>
#include <cstdint>

#include "correction/BitRows.h"
#include "correction/DarkPixel.h"
#include "correction/RunLabeller.h"
#include "image/Canvas.h"
#include "image/DibGraphic.h"

namespace lumi {

namespace {

using bitrows::TWord;

// Runs of a 1-bit page, found a word at a time: a dark pixel (index 0) is a 0 bit.
void ScanBilevel(const TDibGraphic& graphic, TRunLabeller& labeller) {
    const int width = graphic.Width();
    std::vector<TWord> words;
    for (int y = 0; y < graphic.Height(); ++y) {
        bitrows::LoadRow(graphic.ScanLine(y), width, words, /*padBit=*/true);
        int open = -1;  // first column of a run still going at the end of the previous word
        for (std::size_t k = 0; k < words.size(); ++k) {
            TWord dark = ~words[k];
            const int base = static_cast<int>(k) * bitrows::kWordBits;
            // A run left open by the previous word ends at this word's first light bit. The n
            // leading dark bits extend it, and an n of 0 ends it at base - 1, the previous word's
            // last column; a word that is dark throughout keeps it open.
            if (open >= 0) {
                const int n = std::countl_one(dark);
                if (n == bitrows::kWordBits) continue;
                labeller.AddRun(open, base + n - 1);
                open = -1;
                dark &= ~TWord{0} >> n;
            }
            while (dark != 0) {
                const int start = std::countl_zero(dark);
                const int n = std::countl_one(dark << start);
                // A run that reaches the word's last bit may go on into the next word, so it is
                // only opened here and closed later.
                if (start + n == bitrows::kWordBits) {
                    open = base + start;
                    break;
                }
                labeller.AddRun(base + start, base + start + n - 1);
                dark &= ~TWord{0} >> (start + n);
            }
        }
        // A run still open at the end of the row closes at the row's last column.
        if (open >= 0) labeller.AddRun(open, width - 1);
        labeller.EndRow();
    }
}

// Runs of a true-colour page; every light pixel is set to white on the way.
void ScanRgb(TDibGraphic& graphic, int threshold, TRunLabeller& labeller) {
    const int width = graphic.Width();
    const TDarkPixelTest dark(threshold);
    for (int y = 0; y < graphic.Height(); ++y) {
        std::uint8_t* p = graphic.ScanLine(y);
        int start = -1;
        for (int x = 0; x < width; ++x, p += 3) {
            if (dark(p)) {
                if (start < 0) start = x;
            } else {
                p[0] = p[1] = p[2] = 255;
                if (start >= 0) {
                    labeller.AddRun(start, x - 1);
                    start = -1;
                }
            }
        }
        if (start >= 0) labeller.AddRun(start, width - 1);
        labeller.EndRow();
    }
}

}  // namespace

void TNoiseData::Scan() {
    // Cleared first, so an empty page or a format with no scanner leaves Finished empty rather
    // than holding an earlier scan.
    finished_.clear();
    if (graphic_.IsEmpty()) return;
    TRunLabeller labeller;
    switch (graphic_.ImageFormat()) {
        case pxBilevel:
            ScanBilevel(graphic_, labeller);
            break;
        case pxRgb24:
            ScanRgb(graphic_, threshold_, labeller);
            break;
        default:
            return;
    }
    finished_ = labeller.Finish();
}

void TNoiseData::RemoveNoise(int maxWidth, int maxHeight, TRegionList regions, bool insideRegions) {
    for (const TNoiseComponent& c : finished_) {
        // Sizes are inclusive: a single dark pixel has width and height 1, so a maxWidth of 0
        // removes nothing.
        if (c.Height() > maxHeight || c.Width() > maxWidth) continue;
        const TRect box = c.Rect();
        if (!regions.empty() && RectInsideAny(box, regions) != insideRegions) continue;
        graphic_.Canvas().FillRect(box);
    }
}

TRect TNoiseData::LargestComponent() const {
    const TNoiseComponent* best = nullptr;
    for (const TNoiseComponent& c : finished_) {
        // Scores height plus width without the +1 of Width(): rows 3..5 and columns 10..14 give 2
        // + 4 = 6. The strict > keeps the first of equal scores.
        if (best == nullptr || (c.LastRow - c.FirstRow) + (c.MaxX - c.MinX) >
                                   (best->LastRow - best->FirstRow) + (best->MaxX - best->MinX))
            best = &c;
    }
    if (best == nullptr) return TRect{};
    return TRect{best->MinX, best->FirstRow, best->MaxX, best->LastRow};
}

}  // namespace lumi

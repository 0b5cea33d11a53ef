// Darken and lighten of 1-bit pages, 64 pixels at a time. A window of three rows (above, current,
// below) moves down the page; a pixel's eight neighbours are the words of those rows shifted by one.
// White is a 1 bit (palette index 1), black a 0 bit.

#include <bit>
#include <utility>
#include <vector>

#include "correction/BitRows.h"
#include "correction/DarkenLighten.h"
#include "correction/WorkArea.h"
#include "image/DibGraphic.h"

namespace lumi {

namespace {

using bitrows::TWord;
using TRow = std::vector<TWord>;

constexpr TWord kAll = ~TWord{0};
constexpr TWord kEvenPixels = 0xAAAAAAAAAAAAAAAAull;  // pixels 0, 2, 4, ... of a word

// The eight neighbours of each of the 64 pixels of word K.
struct TNeighbours {
    TWord N[8];
    TNeighbours(const TRow& above, const TRow& current, const TRow& below, std::size_t k) {
        const std::size_t last = current.size() - 1;
        int i = 0;
        for (const TRow* row : {&above, &current, &below}) {
            const TWord w = (*row)[k];
            const TWord prev = k > 0 ? (*row)[k - 1] : 0;
            const TWord next = k < last ? (*row)[k + 1] : 0;
            N[i++] = bitrows::LeftNeighbours(w, prev);
            if (row != &current) N[i++] = w;
            N[i++] = bitrows::RightNeighbours(w, next);
        }
    }
};

// Bit-sliced count of the set bits of eight words: Count = B0 + 2 B1 + 4 B2 + 8 B3 at every bit.
struct TCount8 {
    TWord B0, B1, B2, B3;
    explicit TCount8(const TWord (&x)[8]) {
        auto fullAdd = [](TWord a, TWord b, TWord c, TWord& carry) {
            const TWord ab = a ^ b;
            carry = (a & b) | (c & ab);
            return ab ^ c;
        };
        TWord c1, c2, c4, c5;
        const TWord s1 = fullAdd(x[0], x[1], x[2], c1);
        const TWord s2 = fullAdd(x[3], x[4], x[5], c2);
        const TWord s3 = x[6] ^ x[7];
        const TWord c3 = x[6] & x[7];
        B0 = fullAdd(s1, s2, s3, c4);
        const TWord s5 = fullAdd(c1, c2, c3, c5);
        B1 = s5 ^ c4;
        const TWord c6 = s5 & c4;
        B2 = c5 ^ c6;
        B3 = c5 & c6;
    }
    // The bits where the count is at most Limit.
    TWord AtMost(int limit) const {
        if (limit < 0) return 0;
        if (limit >= 8) return kAll;
        TWord greater = 0;
        TWord equal = kAll;
        const TWord bits[4] = {B3, B2, B1, B0};
        for (int i = 0; i < 4; ++i) {
            if ((limit >> (3 - i)) & 1) {
                equal &= bits[i];
            } else {
                greater |= equal & bits[i];
                equal &= ~bits[i];
            }
        }
        return ~greater;
    }
};

// Of each run of consecutive set bits, keeps the first, third, fifth, ... bit: the pixels that are
// cleared when each cleared pixel spares its right-hand neighbour. Carry tells whether the pixel before
// the word was cleared, and is set for the next word.
TWord EveryOtherOfRuns(TWord a, bool& carry) {
    TWord out = 0;
    bool lastCleared = false;
    bool reachesEnd = false;
    while (a != 0) {
        const int s = std::countl_zero(a);
        const int n = std::countl_one(a << s);
        const bool firstCleared = s == 0 ? !carry : true;
        const int parity = (firstCleared ? s : s + 1) & 1;
        const TWord after = s + n == bitrows::kWordBits ? 0 : kAll >> (s + n);
        const TWord run = (kAll >> s) & ~after;
        out |= run & (parity == 0 ? kEvenPixels : ~kEvenPixels);
        lastCleared = ((s + n - 1) & 1) == parity;
        reachesEnd = after == 0;
        a &= after;
    }
    carry = reachesEnd && lastCleared;
    return out;
}

// Walks the work rows Top + 1 .. Bottom - 2 of the page with the three-row window; Step(y, above,
// current, below) treats row y. Row Bottom - 1 is read only as the row below.
template <class TStep>
void WalkWindow(TDibGraphic& graphic, int top, int bottom, TStep step) {
    if (bottom - top < 3) return;
    const int width = graphic.Width();
    TRow above, current, below;
    bitrows::LoadRow(graphic.ScanLine(top), width, above, true);
    bitrows::LoadRow(graphic.ScanLine(top + 1), width, current, true);
    for (int y = top + 1; y <= bottom - 2; ++y) {
        bitrows::LoadRow(graphic.ScanLine(y + 1), width, below, true);
        step(y, above, current, below);
        std::swap(above, current);
        std::swap(current, below);
    }
}

void DarkenRows(TDibGraphic& graphic, int level, int top, int bottom, auto&& allowedOf) {
    const int width = graphic.Width();
    WalkWindow(graphic, top, bottom, [&](int y, const TRow& above, const TRow& current, const TRow& below) {
        const TRow& allowed = allowedOf(y);
        std::uint8_t* row = graphic.ScanLine(y);
        for (std::size_t k = 0; k < current.size(); ++k) {
            const TWord candidates = current[k] & allowed[k];
            if (candidates == 0) continue;
            const TWord turn = candidates & TCount8(TNeighbours(above, current, below, k).N).AtMost(level);
            bitrows::StoreWord(row, width, static_cast<int>(k), 0, turn);
        }
    });
}

void LightenRows(TDibGraphic& graphic, int top, int bottom, auto&& allowedOf) {
    const int width = graphic.Width();
    TRow cleared;
    WalkWindow(graphic, top, bottom, [&](int y, const TRow& above, TRow& current, const TRow& below) {
        const TRow& allowed = allowedOf(y);
        cleared.assign(current.size(), 0);
        bool carry = false;
        for (std::size_t k = 0; k < current.size(); ++k) {
            TWord solid = ~current[k] & allowed[k];
            if (solid != 0) {
                const TNeighbours n(above, current, below, k);
                for (TWord w : n.N) solid &= ~w;
            }
            cleared[k] = EveryOtherOfRuns(solid, carry);
        }
        std::uint8_t* row = graphic.ScanLine(y);
        for (std::size_t k = 0; k < current.size(); ++k) {
            if (cleared[k] == 0) continue;
            current[k] |= cleared[k];  // the row above of the next step sees them white
            bitrows::StoreWord(row, width, static_cast<int>(k), kAll, cleared[k]);
        }
    });
}

}  // namespace

void DarkenBWRect(TDibGraphic& graphic, int level, const TRect& rect) {
    if (graphic.IsEmpty() || graphic.ImageFormat() != pxBilevel) return;
    const TRect r = ClipToPage(rect, graphic.Width(), graphic.Height());
    if (r.Width() < 3 || r.Height() < 3) return;
    TRow allowed;
    ColumnMask(graphic.Width(), r.Left + 1, r.Right - 2, allowed);
    DarkenRows(graphic, level, r.Top, r.Bottom, [&](int) -> const TRow& { return allowed; });
}

void DarkenBWOutside(TDibGraphic& graphic, int level, TRegionList regions) {
    if (graphic.IsEmpty() || graphic.ImageFormat() != pxBilevel) return;
    TOutsideMask mask(graphic.Width(), regions);
    DarkenRows(graphic, level, 0, graphic.Height(), [&](int y) -> const TRow& { return mask.Row(y); });
}

void DarkenBW(TDibGraphic& graphic, int level, TRegionList regions, bool insideRegions) {
    RunOnRegions(
        graphic, pxBilevel, regions, insideRegions, [&](const TRect& r) { DarkenBWRect(graphic, level, r); },
        [&] { DarkenBWOutside(graphic, level, regions); });
}

void LightenBWRect(TDibGraphic& graphic, const TRect& rect) {
    if (graphic.IsEmpty() || graphic.ImageFormat() != pxBilevel) return;
    const TRect r = ClipToPage(rect, graphic.Width(), graphic.Height());
    if (r.Width() < 3 || r.Height() < 3) return;
    TRow allowed;
    ColumnMask(graphic.Width(), r.Left + 1, r.Right - 2, allowed);
    LightenRows(graphic, r.Top, r.Bottom, [&](int) -> const TRow& { return allowed; });
}

void LightenBWOutside(TDibGraphic& graphic, TRegionList regions) {
    if (graphic.IsEmpty() || graphic.ImageFormat() != pxBilevel) return;
    TOutsideMask mask(graphic.Width(), regions);
    LightenRows(graphic, 0, graphic.Height(), [&](int y) -> const TRow& { return mask.Row(y); });
}

void LightenBW(TDibGraphic& graphic, int /*level*/, TRegionList regions, bool insideRegions) {
    RunOnRegions(
        graphic, pxBilevel, regions, insideRegions, [&](const TRect& r) { LightenBWRect(graphic, r); },
        [&] { LightenBWOutside(graphic, regions); });
}

}  // namespace lumi

#pragma once
// Work areas of the darken and lighten routines: a rectangle's interior, and the page's interior
// outside a list of regions, as bit masks of the columns to treat on each row.

#include <algorithm>
#include <vector>

#include "correction/BitRows.h"
#include "correction/Regions.h"
#include "image/DibGraphic.h"

namespace lumi {

// Rect clipped to a page of Width x Height; empty when nothing is left.
inline TRect ClipToPage(const TRect& rect, int width, int height) {
    return IntersectRect(rect, TRect{0, 0, width, height});
}

// The columns First..Last (inclusive) of a row as a word mask.
inline void ColumnMask(int width, int first, int last, std::vector<bitrows::TWord>& mask) {
    const int count = bitrows::WordCount(width);
    mask.assign(count, 0);
    for (int k = first / bitrows::kWordBits; k < count && k * bitrows::kWordBits <= last; ++k)
        mask[k] = bitrows::RangeMask(k, first, last);
}

// Columns 1..Width - 2 of a row less the columns of every region that holds the row.
class TOutsideMask {
public:
    TOutsideMask(int width, TRegionList regions) : width_(width), regions_(regions) {
        ColumnMask(width, 1, width - 2, interior_);
    }

    const std::vector<bitrows::TWord>& Row(int y) {
        row_ = interior_;
        for (const TRect& r : regions_) {
            if (y < r.Top || y >= r.Bottom) continue;
            const int first = std::max(r.Left, 0);
            const int last = std::min(r.Right, width_) - 1;
            for (int k = first / bitrows::kWordBits; first <= last && k * bitrows::kWordBits <= last; ++k)
                row_[k] &= ~bitrows::RangeMask(k, first, last);
        }
        return row_;
    }

private:
    int width_;
    TRegionList regions_;
    std::vector<bitrows::TWord> interior_;
    std::vector<bitrows::TWord> row_;
};

inline bool MaskHas(const std::vector<bitrows::TWord>& mask, int x) {
    return (mask[x / bitrows::kWordBits] >> (bitrows::kWordBits - 1 - x % bitrows::kWordBits)) & 1;
}

// The dispatch of the region-aware routines of one image format: nothing on a page of another
// format; RectFn on the whole page without regions, on every region in list order with
// InsideRegions, else OutsideFn once.
template <class TRectFn, class TOutsideFn>
void RunOnRegions(TDibGraphic& graphic, TImageFormat format, TRegionList regions, bool insideRegions,
              TRectFn rectFn, TOutsideFn outsideFn) {
    if (graphic.IsEmpty() || graphic.ImageFormat() != format) return;
    if (regions.empty()) {
        rectFn(TRect{0, 0, graphic.Width(), graphic.Height()});
    } else if (insideRegions) {
        for (const TRect& region : regions) rectFn(region);
    } else {
        outsideFn();
    }
}

}  // namespace lumi

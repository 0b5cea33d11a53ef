#pragma once
// Region lists of the region-aware corrections: rectangles in page pixels, right and bottom exclusive.
// An empty list means the whole page.

#include <span>

#include "image/Geometry.h"

namespace lumi {

using TRegionList = std::span<const TRect>;

// True when Inner lies inside Outer; touching Outer's edges counts as inside.
inline bool RectInside(const TRect& inner, const TRect& outer) {
    return outer.Left <= inner.Left && inner.Right <= outer.Right && outer.Top <= inner.Top &&
           inner.Bottom <= outer.Bottom;
}

// True when Rect lies inside at least one region (stops at the first that holds it).
inline bool RectInsideAny(const TRect& rect, TRegionList regions) {
    for (const TRect& region : regions)
        if (RectInside(rect, region)) return true;
    return false;
}

}  // namespace lumi

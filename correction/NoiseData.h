#pragma once
// TNoiseData: the 8-connected components of dark pixels of a page, each kept as its bounding box.
//
// Dark: on a 1-bit page a pixel of palette index 0; on a true-colour page a pixel whose luminance
// Round(0.299 R + 0.587 G + 0.114 B) is below Threshold. The scan of a true-colour page sets every
// other pixel to pure white in place, on the whole page. Other formats have no dark pixels and are
// left as they are.
//
// The scan works on runs of dark pixels row by row; a run joins every run of the row above that it
// overlaps or meets at a corner (X1 <= P2 + 1 and X2 >= P1 - 1). Runs are joined by union-find, so
// the cost is linear in the number of runs and every connected shape, however it winds, is one
// component.

#include <vector>

#include "correction/Regions.h"
#include "image/Geometry.h"

namespace lumi {

class TDibGraphic;

// The bounding box of one component, all four edges inclusive.
struct TNoiseComponent {
    int FirstRow = 0;
    int MinX = 0;
    int MaxX = 0;
    int LastRow = 0;

    int Width() const { return MaxX - MinX + 1; }
    int Height() const { return LastRow - FirstRow + 1; }
    // Right and bottom exclusive.
    TRect Rect() const { return TRect{MinX, FirstRow, MaxX + 1, LastRow + 1}; }
    friend bool operator==(const TNoiseComponent&, const TNoiseComponent&) = default;
};

class TNoiseData {
public:
    TNoiseData(TDibGraphic& graphic, int threshold) : graphic_(graphic), threshold_(threshold) {}
    TNoiseData(const TNoiseData&) = delete;
    TNoiseData& operator=(const TNoiseData&) = delete;

    TDibGraphic& Graphic() const { return graphic_; }
    int Threshold() const { return threshold_; }

    // Labels the whole image; afterwards Finished holds every component.
    void Scan();

    // The components in the order they ended, from the top of the page down; of those that end on
    // the same row, the one begun last comes first.
    const std::vector<TNoiseComponent>& Finished() const { return finished_; }

    // Fills, with the image canvas's current brush, the bounding box of every component no wider than
    // MaxWidth and no higher than MaxHeight: all of them when Regions is empty, else those inside at
    // least one region (InsideRegions) or inside none (not InsideRegions). The whole box is filled,
    // so dark pixels of other components that reach into it go too.
    void RemoveNoise(int maxWidth, int maxHeight, TRegionList regions, bool insideRegions);

    // The box (MinX, FirstRow, MaxX, LastRow), all inclusive, of the component with the largest
    // height + width (the first in Finished on a tie); (0, 0, 0, 0) when there is none.
    TRect LargestComponent() const;

private:
    TDibGraphic& graphic_;
    int threshold_;
    std::vector<TNoiseComponent> finished_;
};

}  // namespace lumi

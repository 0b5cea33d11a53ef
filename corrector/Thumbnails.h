#pragma once
// The thumbnail strip of the main window's left column, without a window: one tall true-colour image,
// black, SlotSize (w) pixels wide and Count x w + 18 pixels high. Entry i of the file list owns the
// square slot of rows i x w .. (i + 1) x w - 1; its thumbnail (the file's first page reduced so that its
// longer side is w - 18) has its top-left corner at (9, 18 + i x w).
//
// A 1-bit page is reduced through the anti-alias transform (256 greys, each pixel the share of its
// block), any other page resized to the same size. A strip too narrow to hold a thumbnail (w <= 18)
// draws none.

#include <optional>
#include <string>

#include "image/DibGraphic.h"

namespace lumi {

class TThumbnailStrip {
public:
    static constexpr int kLeft = 9;
    static constexpr int kTop = 18;

    explicit TThumbnailStrip(int slotSize) : slotSize_(slotSize) {}
    int SlotSize() const { return slotSize_; }
    int StripHeight(int count) const { return count * slotSize_ + kTop; }
    // The longest side of a thumbnail: w - 18 (0 or less draws nothing).
    int ThumbnailSide() const { return slotSize_ - kTop; }
    TPoint Origin(int index) const { return TPoint{kLeft, kTop + index * slotSize_}; }
    // The entry pictured at strip row Y: (Y - 18) div w, so that the rows of a thumbnail (which reach
    // 18 rows into the next slot) and the 18-row gap above thumbnail i + 1 belong to entry i; nullopt
    // above the first thumbnail and below the last slot.
    std::optional<int> EntryAt(int y, int count) const;
    // Trunc(width x s) x Trunc(height x s) with s = (w - 18) / the longer side; at least 1 x 1.
    TPoint ThumbnailSize(int width, int height) const;

    // Strip becomes a black pxRgb24 image of w x (Count x w + 18) pixels at the screen's resolution.
    void Prepare(TDibGraphic& strip, int count) const;
    // The first page of Path reduced to its thumbnail. Reader errors pass on.
    std::unique_ptr<TDibGraphic> MakeThumbnail(const std::string& path) const;
    // Draws Thumbnail into slot Index of Strip; the rectangle drawn (right and bottom exclusive), clipped
    // to the strip.
    TRect Draw(TDibGraphic& strip, int index, const TDibGraphic& thumbnail) const;

private:
    int slotSize_;
};

}  // namespace lumi

/*
 * Lays out and fills the thumbnail strip. The geometry methods map entries to slots and rows, and
 * Prepare makes the blank strip. MakeThumbnail reads and reduces a file's first page, and Draw
 * pastes it at its slot's origin.
 */
#include "corrector/Thumbnails.h"

#include <algorithm>

#include "image/Canvas.h"
#include "image/Transforms.h"

namespace lumi {

std::optional<int> TThumbnailStrip::EntryAt(int y, int count) const {
    // A slot size of zero or less would divide by zero, so no entry is found.
    if (y < kTop || slotSize_ <= 0) return std::nullopt;
    const int entry = (y - kTop) / slotSize_;
    if (entry >= count) return std::nullopt;
    return entry;
}

TPoint TThumbnailStrip::ThumbnailSize(int width, int height) const {
    // Trunc(side x s) with s = ThumbnailSide / longer side, in exact integer arithmetic.
    const long long longer = std::max(1, std::max(width, height));
    const long long side = ThumbnailSide();
    return TPoint{std::max(1, static_cast<int>(width * side / longer)), std::max(1, static_cast<int>(height * side / longer))};
}

void TThumbnailStrip::Prepare(TDibGraphic& strip, int count) const {
    strip.NewImage(std::max(1, slotSize_), StripHeight(count), pxRgb24, nullptr, 0, 0);  // all zero: black
}

std::unique_ptr<TDibGraphic> TThumbnailStrip::MakeThumbnail(const std::string& path) const {
    auto page = CreateDibGraphicFromFileName(path);
    page->LoadFromFile(path);  // the first page
    const TPoint size = ThumbnailSize(page->Width(), page->Height());
    auto thumbnail = page->CreateNew();
    if (page->ImageFormat() == pxBilevel) {
        TAntiAliasTransform reduce;
        reduce.Width = size.X;
        reduce.Height = size.Y;
        reduce.ApplyOnDest(*page, *thumbnail);
    } else {
        TResizeTransform reduce;
        reduce.Width = size.X;
        reduce.Height = size.Y;
        reduce.ApplyOnDest(*page, *thumbnail);
    }
    return thumbnail;
}

TRect TThumbnailStrip::Draw(TDibGraphic& strip, int index, const TDibGraphic& thumbnail) const {
    if (ThumbnailSide() <= 0 || strip.IsEmpty() || thumbnail.IsEmpty()) return TRect{};
    const TPoint at = Origin(index);
    const TRect target = Rect(at.X, at.Y, at.X + thumbnail.Width(), at.Y + thumbnail.Height());
    thumbnail.Draw(strip.Canvas(), target);
    // The last slot's thumbnail can reach past the strip's bottom, so only the visible part is
    // reported.
    return IntersectRect(target, Rect(0, 0, strip.Width(), strip.Height()));
}

}  // namespace lumi

// TResizeTransform: scaling by a stretched copy on the destination's canvas.
#include "image/Canvas.h"
#include "image/Transforms.h"

namespace lumi {

void TResizeTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
    // When this call handles the work, nothing else runs.
    if (ApplyFromCopyIfSame(source, dest)) return;
    StartProgress();
    const TImageFormat format = ChangeFormat ? Format : source.ImageFormat();
    // The source palette is handed on only when the format stays the same and is palettized;
    // otherwise the destination gets none.
    const TMaxLogPalette* palette =
        format == source.ImageFormat() && format != pxRgb24 ? &source.LogPalette() : nullptr;
    dest.NewImage(Width, Height, format, palette, source.XDpi(), source.YDpi());
    Progress(50, 0, 100);

    const long long sourcePixels = static_cast<long long>(source.Width()) * source.Height();
    TDibCanvas& canvas = dest.Canvas();
    // Halftone stretching is used only for true colour sources of more than 1024 pixels; smaller
    // or palettized sources use ColorOnColor.
    canvas.StretchMode = source.ImageFormat() == pxRgb24 && sourcePixels > 1024 ? TStretchMode::Halftone
                                                                                : TStretchMode::ColorOnColor;
    canvas.StretchBlt(TRect{0, 0, Width, Height}, source, TRect{0, 0, source.Width(), source.Height()});
    Progress(100, 0, 100);
}

}  // namespace lumi

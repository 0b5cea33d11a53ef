/*
 * Despeckle and LineExtend both build a TNoiseData over the page and run its Scan before reading
 * any components from it. Despeckle hands the size limits and regions to RemoveNoise. LineExtend
 * takes only the largest component's box, then tiles a strip through that box over the whole
 * image.
 */
#include "correction/Despeckle.h"

#include "correction/NoiseData.h"
#include "image/Canvas.h"
#include "image/DibGraphic.h"

namespace lumi {

void Despeckle(TDibGraphic& graphic, int maxWidth, int maxHeight, int threshold, TRegionList regions,
               bool insideRegions) {
    TNoiseData noise(graphic, threshold);
    noise.Scan();
    noise.RemoveNoise(maxWidth, maxHeight, regions, insideRegions);
}

void LineExtend(TDibGraphic& graphic, int threshold) {
    TRect box;
    {
        TNoiseData noise(graphic, threshold);
        noise.Scan();
        if (noise.Finished().empty()) return;
        box = noise.LargestComponent();
    }
    const int width = graphic.Width();
    const int height = graphic.Height();
    // The box's Right and Bottom are its last column and row; the strip stops before them.
    const bool across = height < width;
    const int stripSize = across ? box.Right - box.Left : box.Bottom - box.Top;
    if (stripSize <= 0) return;

    TDibGraphic strip;
    if (across) {
        strip.NewImage(stripSize, height, graphic.ImageFormat(), &graphic.LogPalette(), graphic.XDpi(),
                       graphic.YDpi());
        strip.Canvas().BitBlt(0, 0, stripSize, height, graphic, box.Left, 0);
        // This makes width div stripSize + 1 copies. For a width of 1000 and a strip of 300 that
        // is four copies, at columns 0, 300, 600 and 900, the last reaching past the edge.
        for (int i = 1; i <= width / stripSize + 1; ++i)
            graphic.Canvas().BitBlt(stripSize * (i - 1), 0, stripSize, height, strip, 0, 0);
    } else {
        strip.NewImage(width, stripSize, graphic.ImageFormat(), &graphic.LogPalette(), graphic.XDpi(),
                       graphic.YDpi());
        strip.Canvas().BitBlt(0, 0, width, stripSize, graphic, 0, box.Top);
        for (int i = 1; i <= height / stripSize + 1; ++i)
            graphic.Canvas().BitBlt(0, stripSize * (i - 1), width, stripSize, strip, 0, 0);
    }
}

}  // namespace lumi

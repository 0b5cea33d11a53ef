// Darken and lighten of true-colour pages: the lightness of every dark pixel moves by Amount
// hundredths. Luminance is tested on the row bytes; only dark pixels go through hue, saturation and
// lightness.

#include <vector>

#include "correction/DarkPixel.h"
#include "correction/DarkenLighten.h"
#include "correction/WorkArea.h"
#include "image/Colors.h"
#include "image/DibGraphic.h"
#include "image/Transforms.h"

namespace lumi {

namespace {

// Moves the lightness of the pixel at P (blue, green, red) by Delta, kept within 0..1.
void ShiftLightness(std::uint8_t* p, double delta) {
    // Row bytes are stored blue, green, red, so they are read back to front to build the colour.
    TRgbQuadColor color = MakeRgbQuad(p[2], p[1], p[0]);
    float h, s, l;
    RgbToHsl(color, h, s, l);
    // Delta is on the 0..1 lightness scale, and the result is clamped to it. For example, Amount
    // 20 darkening l = 0.15 gives -0.05, which becomes 0.
    l = static_cast<float>(l + delta);
    if (l > 1) l = 1;
    if (l < 0) l = 0;
    // Hue and saturation go back exactly as RgbToHsl gave them; only l has changed.
    HslToRgb(h, s, l, color);
    p[0] = BlueOf(color);
    p[1] = GreenOf(color);
    p[2] = RedOf(color);
}

// Right and Bottom are exclusive, so rows Top+1..Bottom-2 and columns Left+1..Right-2 are worked.
// For example, the rectangle (0, 0, 10, 10) works pixels 1..8 on each axis. A clipped rectangle
// narrower than 3 pixels runs no loop.
void ShiftRect(TDibGraphic& graphic, double delta, int threshold, const TRect& rect) {
    if (graphic.IsEmpty() || graphic.ImageFormat() != pxRgb24) return;
    const TRect r = ClipToPage(rect, graphic.Width(), graphic.Height());
    // The threshold limit is computed once here, leaving one integer comparison per pixel.
    const TDarkPixelTest dark(threshold);
    for (int y = r.Top + 1; y <= r.Bottom - 2; ++y) {
        std::uint8_t* p = graphic.ScanLine(y) + 3 * (r.Left + 1);
        for (int x = r.Left + 1; x <= r.Right - 2; ++x, p += 3)
            if (dark(p)) ShiftLightness(p, delta);
    }
}

// Rows and columns 1..size-2 are walked, skipping the page edge, and only pixels whose column the
// mask allows for that row are touched.
void ShiftOutside(TDibGraphic& graphic, double delta, int threshold, TRegionList regions) {
    if (graphic.IsEmpty() || graphic.ImageFormat() != pxRgb24) return;
    TOutsideMask mask(graphic.Width(), regions);
    const TDarkPixelTest dark(threshold);
    for (int y = 1; y <= graphic.Height() - 2; ++y) {
        const std::vector<bitrows::TWord>& allowed = mask.Row(y);
        // The offset 3 skips column 0, matching x starting at 1.
        std::uint8_t* p = graphic.ScanLine(y) + 3;
        for (int x = 1; x <= graphic.Width() - 2; ++x, p += 3)
            if (MaskHas(allowed, x) && dark(p)) ShiftLightness(p, delta);
    }
}

// Amount is in hundredths, so 25 becomes 0.25.
double Delta(int amount) { return amount / 100.0; }

}  // namespace

// A negative delta lowers lightness.
void DarkenRGBRect(TDibGraphic& graphic, int amount, int threshold, const TRect& rect) {
    ShiftRect(graphic, -Delta(amount), threshold, rect);
}

void DarkenRGBOutside(TDibGraphic& graphic, int amount, int threshold, TRegionList regions) {
    ShiftOutside(graphic, -Delta(amount), threshold, regions);
}

// RunOnRegions chooses between the whole page, each region in turn, or the outside pass.
void DarkenRGB(TDibGraphic& graphic, int amount, int threshold, TRegionList regions, bool insideRegions) {
    RunOnRegions(
        graphic, pxRgb24, regions, insideRegions,
        [&](const TRect& r) { DarkenRGBRect(graphic, amount, threshold, r); },
        [&] { DarkenRGBOutside(graphic, amount, threshold, regions); });
}

void LightenRGBRect(TDibGraphic& graphic, int amount, int threshold, const TRect& rect) {
    ShiftRect(graphic, Delta(amount), threshold, rect);
}

void LightenRGBOutside(TDibGraphic& graphic, int amount, int threshold, TRegionList regions) {
    ShiftOutside(graphic, Delta(amount), threshold, regions);
}

void LightenRGB(TDibGraphic& graphic, int amount, int threshold, TRegionList regions, bool insideRegions) {
    RunOnRegions(
        graphic, pxRgb24, regions, insideRegions,
        [&](const TRect& r) { LightenRGBRect(graphic, amount, threshold, r); },
        [&] { LightenRGBOutside(graphic, amount, threshold, regions); });
}

}  // namespace lumi

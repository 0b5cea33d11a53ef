/*
 * Converts between millimetres and pixels using each axis's pixels per metre, with products in 64
 * bits and results saturated to int, and builds the page edits on these conversions. MarginsToRect
 * gives the rectangle that EraseOutside and CropToRect take. SetPaperSize checks the new size
 * before touching the page, moves the page's pixels into Backup, makes a fresh page and draws
 * Backup onto it; if the fresh page cannot be made, it puts the page back.
 */
#include "correction/PageMargins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "image/Canvas.h"
#include "image/Transforms.h"
#include "platform/BusyCursor.h"

namespace lumi {

namespace {

// The largest pixel memory the image model holds (it refuses 4 GiB and more).
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 32;

// Saturates instead of wrapping, so a converted size beyond the int range becomes the int minimum
// or maximum.
int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// Trunc(Mm * PelsPerMeter / 1000 + 0.5) without overflow.
long long MmToPixels64(int mm, int pelsPerMeter) {
    // The product is taken in 64 bits: 210 mm at 10000 pixels per metre is 2,100,000, and 2100 +
    // 0.5 truncates to 2100 pixels.
    const long long product = static_cast<long long>(mm) * pelsPerMeter;
    return static_cast<long long>(std::trunc(static_cast<double>(product) / 1000.0 + 0.5));
}

void CheckPaperSize(long long width, long long height, int bitCount) {
    // Each row takes (width * bitCount + 31) / 32 * 4 bytes, rounded up to whole 32-bit words:
    // 2480 pixels of 24 bits give 7440 bytes. A width or height of 0 or less fails here.
    const bool fits = width > 0 && height > 0 && width <= std::numeric_limits<int>::max() &&
                      height <= std::numeric_limits<int>::max() &&
                      static_cast<std::uint64_t>((width * bitCount + 31) / 32 * 4) * static_cast<std::uint64_t>(height) <
                          kMaxImageBytes;
    if (!fits)
        throw EVadodovaError("Invalid paper size: " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels");
}

}  // namespace

int PixelsToMm(const TDibGraphic& Graphic, int Pixels) {
    if (Graphic.XPelsPerMeter() == 0) throw EVadodovaError("The image has no horizontal resolution");
    // Clamped before the cast because converting a double outside the long long range is
    // undefined; the result is then saturated to int.
    const double mm = static_cast<double>(Pixels) * 1000.0 / Graphic.XPelsPerMeter() + 0.5;
    return ClampToInt(static_cast<long long>(std::trunc(std::clamp(mm, -1e18, 1e18))));
}

TPoint MmToPixels(const TDibGraphic& Graphic, TPoint Mm) {
    return TPoint{ClampToInt(MmToPixels64(Mm.X, Graphic.XPelsPerMeter())),
                  ClampToInt(MmToPixels64(Mm.Y, Graphic.YPelsPerMeter()))};
}

void MarginsToRect(const TDibGraphic& Graphic, int TopMm, int BottomMm, int LeftMm, int RightMm, TRect& Rect) {
    const long long top = MmToPixels64(TopMm, Graphic.YPelsPerMeter());
    const long long bottom = MmToPixels64(BottomMm, Graphic.YPelsPerMeter());
    const long long left = MmToPixels64(LeftMm, Graphic.XPelsPerMeter());
    const long long right = MmToPixels64(RightMm, Graphic.XPelsPerMeter());
    // Right and bottom are exclusive: 10 mm margins at 10000 pixels per metre on a page 2100
    // pixels wide give Left 100 and Right 2000.
    Rect = TRect{ClampToInt(left), ClampToInt(top), ClampToInt(Graphic.Width() - right),
                 ClampToInt(Graphic.Height() - bottom)};
}

void EraseOutside(TDibGraphic& Graphic, const TRect& Rect) {
    if (Rect.Right - Rect.Left <= 0 || Rect.Bottom - Rect.Top <= 0 || Graphic.IsEmpty()) return;
    TDibCanvas& canvas = Graphic.Canvas();
    const int w = Graphic.Width(), h = Graphic.Height();
    // The four bands overlap at the corners and together cover everything outside Rect.
    canvas.FillRect({0, 0, w, Rect.Top});
    canvas.FillRect({0, 0, Rect.Left, h});
    canvas.FillRect({0, Rect.Bottom, w, h});
    canvas.FillRect({Rect.Right, 0, w, h});
}

void CropToRect(TDibGraphic& Graphic, const TRect& Rect) {
    if (Rect.Right - Rect.Left <= 0 || Rect.Bottom - Rect.Top <= 0) return;
    TCropTransform crop;
    crop.Absolute = true;
    crop.Left = Rect.Left;
    crop.Top = Rect.Top;
    crop.Right = Rect.Right;
    crop.Bottom = Rect.Bottom;
    crop.Apply(Graphic);  // into a temporary image, then assigned: the page is unchanged on failure
}

void SetPaperSize(TDibGraphic& Graphic, TDibGraphic* Backup, int Width, int Height, bool Stretch, bool InPixels) {
    // Without a page or a Backup the call does nothing, not even the size check.
    if (Graphic.IsEmpty() || Backup == nullptr) return;
    const long long newWidth = InPixels ? Width : MmToPixels64(Width, Graphic.XPelsPerMeter());
    const long long newHeight = InPixels ? Height : MmToPixels64(Height, Graphic.YPelsPerMeter());
    CheckPaperSize(newWidth, newHeight, Graphic.BitCount());

    TBusyCursorScope busy;
    const int xPelsPerMeter = Graphic.XPelsPerMeter(), yPelsPerMeter = Graphic.YPelsPerMeter();
    Backup->TakeImage(Graphic);  // the undo copy is the page itself, which gets new pixels
    const int oldWidth = Backup->Width(), oldHeight = Backup->Height();
    try {
        // A stretch writes every pixel; below 8 bits a pixel shares its byte with the padding.
        if (Stretch && Backup->BitCount() >= 8)
            Graphic.NewImageForOverwrite(static_cast<int>(newWidth), static_cast<int>(newHeight), Backup->ImageFormat(),
                                         &Backup->LogPalette(), Backup->XDpi(), Backup->YDpi());
        else
            Graphic.NewImage(static_cast<int>(newWidth), static_cast<int>(newHeight), Backup->ImageFormat(),
                             &Backup->LogPalette(), Backup->XDpi(), Backup->YDpi());
    } catch (...) {
        // Graphic takes its pixels back from Backup, and Backup is then made a copy again. The
        // page is unchanged and Backup holds a copy of it when the error is rethrown.
        Graphic.TakeImage(*Backup);  // the page as it was
        Backup->Assign(&Graphic);
        throw;
    }
    // Both resolutions exactly as they were (also a page without one).
    Graphic.SetXPelsPerMeter(xPelsPerMeter);
    Graphic.SetYPelsPerMeter(yPelsPerMeter);
    const int w = Graphic.Width(), h = Graphic.Height();
    if (Stretch) {
        TDibCanvas canvas(Graphic);  // the default stretch mode: black on white
        canvas.StretchBlt({0, 0, w, h}, *Backup, {0, 0, oldWidth, oldHeight});
    } else {
        // Filled first with the canvas brush, so the area around a smaller old page gets the
        // background.
        Graphic.Canvas().FillRect({0, 0, w, h});
        // The offset is half the size difference, so a smaller paper cuts the old page evenly.
        // 1000 columns onto 800 start at -100 and lose 100 on each side; an odd difference
        // truncates toward zero.
        Graphic.Canvas().BitBlt((w - oldWidth) / 2, (h - oldHeight) / 2, oldWidth, oldHeight, *Backup, 0, 0);
    }
}

}  // namespace lumi

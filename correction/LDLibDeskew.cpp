#include "correction/LDLibDeskew.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>
#include <optional>
#include <vector>

#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "image/Transforms.h"
#include "platform/BusyCursor.h"

namespace lumi {

namespace {

// Work becomes Graphic in black and white (Work may be Graphic).
void BlackAndWhiteCopy(const TDibGraphic& Graphic, TDibGraphic& Work) {
    TImageFormatTransform toBilevel;
    toBilevel.Format = pxBilevel;
    toBilevel.OptimizePalette = false;
    toBilevel.Dither = false;
    if (&Work == &Graphic)
        toBilevel.Apply(Work);
    else if (Graphic.ImageFormat() == pxBilevel)
        Work.Assign(&Graphic);
    else
        toBilevel.ApplyOnDest(Graphic, Work);  // straight from the page: no copy of it first
}

float DetectOn(const TDibGraphic& bw) {
    try {
        const TDeskewTransform deskew;
        return static_cast<float>(deskew.DetectAngle(bw));
    } catch (const std::exception&) {
        return 0.0f;  // the search could not be made (no memory for its counts)
    }
}

}  // namespace

float MeasureSkew(const TDibGraphic& Graphic, TDibGraphic* Work) {
    if (Graphic.IsEmpty() || Work == nullptr) return 0.0f;
    const TBusyCursorScope busy;
    BlackAndWhiteCopy(Graphic, *Work);
    return DetectOn(*Work);
}

float MeasureRegionSkew(const TDibGraphic& Graphic, TDibGraphic* Work) {
    if (Graphic.IsEmpty() || Work == nullptr) return 0.0f;
    const TBusyCursorScope busy;
    BlackAndWhiteCopy(Graphic, *Work);
    return DetectOn(*Work);
}

namespace {

// Source turned on white into Dest (which may be Source).
void TurnOnWhite(const TDibGraphic& Source, TDibGraphic& Dest, bool KeepSize, float Angle) {
    if (RotateBWAsTransform(Source, Dest, KeepSize, Angle)) return;
    TRotateTransform2 rotate;
    rotate.Angle = Angle;
    rotate.BackgroundColor = MakeRgbQuad(255, 255, 255);
    rotate.KeepSize = KeepSize;
    if (&Source == &Dest)
        rotate.Apply(Dest);
    else
        rotate.ApplyOnDest(Source, Dest);
}

}  // namespace

void RotateImage(TDibGraphic& Graphic, TDibGraphic* Backup, bool KeepSize, float Angle) {
    if (Graphic.IsEmpty() || Angle == 0.0f) return;
    const TBusyCursorScope busy;
    if (Backup == nullptr || Backup == &Graphic) {
        TurnOnWhite(Graphic, Graphic, KeepSize, Angle);
        return;
    }
    // The page's pixels become the backup, as a copy would, and the page is turned from there.
    const int xPels = Graphic.XPelsPerMeter(), yPels = Graphic.YPelsPerMeter();
    Backup->TakeImage(Graphic);
    try {
        TurnOnWhite(*Backup, Graphic, KeepSize, Angle);
    } catch (...) {
        Graphic.TakeImage(*Backup);  // the page as it was, with its own resolution
        Graphic.SetXPelsPerMeter(xPels);
        Graphic.SetYPelsPerMeter(yPels);
        Backup->Assign(&Graphic);
        throw;
    }
}

}  // namespace lumi

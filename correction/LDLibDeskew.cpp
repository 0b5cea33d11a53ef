#include "correction/LDLibDeskew.h"

#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "image/Transforms.h"
#include "platform/BusyCursor.h"

namespace lumi {

float MeasureSkew(const TDibGraphic& Graphic, TDibGraphic* Work) {
    if (Graphic.IsEmpty() || Work == nullptr) return 0.0f;
    const TBusyCursorScope busy;
    TImageFormatTransform toBilevel;
    toBilevel.Format = pxBilevel;
    toBilevel.OptimizePalette = false;
    toBilevel.Dither = false;
    if (Work == &Graphic)
        toBilevel.Apply(*Work);
    else if (Graphic.ImageFormat() == pxBilevel)
        Work->Assign(&Graphic);
    else
        toBilevel.ApplyOnDest(Graphic, *Work);  // straight from the page: no copy of it first
    try {
        const TDeskewTransform deskew;
        return static_cast<float>(deskew.DetectAngle(*Work));
    } catch (const std::exception&) {
        return 0.0f;  // a page the search cannot measure (too low for its largest shift)
    }
}

void RotateImage(TDibGraphic& Graphic, TDibGraphic* Backup, bool KeepSize, float Angle) {
    if (Graphic.IsEmpty() || Angle == 0.0f) return;
    const TBusyCursorScope busy;
    if (Backup != nullptr && Backup != &Graphic) Backup->Assign(&Graphic);
    if (RotateBWAsTransform(Graphic, Graphic, KeepSize, Angle)) return;
    TRotateTransform2 rotate;
    rotate.Angle = Angle;
    rotate.BackgroundColor = MakeRgbQuad(255, 255, 255);
    rotate.KeepSize = KeepSize;
    rotate.Apply(Graphic);
}

}  // namespace lumi

/*
 * Overrides each turn of the inherited rotation transform. Each override sends a 1-bit source to
 * the word-wise routines of BilevelOps and every other format to the inherited turn. Only the
 * free-angle turn also checks the angle.
 */
#include "correction/RvLib.h"

#include "correction/BilevelOps.h"

namespace lumi {

void TRvRotateTransform::Rotate90(const TDibGraphic& source, TDibGraphic& dest) {
    if (source.ImageFormat() == pxBilevel)
        RotateBW90(source, dest);
    else
        TRotateTransform::Rotate90(source, dest);
}

void TRvRotateTransform::Rotate180(const TDibGraphic& source, TDibGraphic& dest) {
    if (source.ImageFormat() == pxBilevel)
        RotateBW180(source, dest);
    else
        TRotateTransform::Rotate180(source, dest);
}

void TRvRotateTransform::Rotate270(const TDibGraphic& source, TDibGraphic& dest) {
    if (source.ImageFormat() == pxBilevel)
        RotateBW270(source, dest);
    else
        TRotateTransform::Rotate270(source, dest);
}

void TRvRotateTransform::RotateAngle(const TDibGraphic& source, TDibGraphic& dest) {
    // Both bounds are strict, so a 1-bit page turned by exactly 45 or -45 degrees takes the
    // inherited turn.
    if (source.ImageFormat() == pxBilevel && Angle > -45.0 && Angle < 45.0)
        RotateBWAngle(source, dest, true, BackgroundColor, 45.0, Angle);
    else
        TRotateTransform::RotateAngle(source, dest);
}

}  // namespace lumi

#pragma once
// The rotation transform that turns 1-bit images with the fast word-wise routines and every other
// image with the pixel-by-pixel turns it inherits.

#include "image/Transforms.h"

namespace lumi {

class TRvRotateTransform : public TRotateTransform {
public:
    const char* ClassName() const override { return "TRvRotateTransform"; }

protected:
    void Rotate90(const TDibGraphic& source, TDibGraphic& dest) override;
    void Rotate180(const TDibGraphic& source, TDibGraphic& dest) override;
    void Rotate270(const TDibGraphic& source, TDibGraphic& dest) override;
    // A 1-bit image turned by less than 45 degrees either way goes to the fast free rotation (always
    // enlarging, background BackgroundColor); anything else to the inherited one.
    void RotateAngle(const TDibGraphic& source, TDibGraphic& dest) override;
};

}  // namespace lumi

#pragma once
// Skew detection of black-and-white pages by projection profiles along slanted lines.

#include <cstdint>
#include <span>

#include "image/DibGraphic.h"
#include "image/Transforms.h"

namespace lumi {

// What the slope search found on a page: the angle of its best slope and how clearly the criterion
// peaks there.
struct TSkewEstimate {
    double Angle = 0.0;  // degrees, signed as TDeskewTransform::DetectAngle answers
    // The best variance (the larger of the coarse sweep's and the exact staircases') over the median
    // variance of the sweep's slopes; 0 for a page without dark pixels.
    double Contrast = 0.0;
};

class TDeskewTransform : public TImageTransform {
public:
    const char* ClassName() const override { return "TDeskewTransform"; }

    // The largest skew searched in either direction, in degrees.
    double MaxAngle = 5.0;

    // The skew of a 1-bit image in degrees: negative for text lines whose right end is lower, positive
    // for lines that rise to the right, so that turning the page by the result straightens it; 0 for a
    // page without dark pixels, for a slope that drops less than one row across the page, and where
    // the criterion does not peak clearly (Estimate's contrast below kMinContrast: a photograph or a
    // drawing, no lines of text). The
    // slope is the one whose slanted lines, a band of rows apart, give the profile of dark-pixel counts
    // with the largest variance: a coarse sweep on a reduced copy, finer steps on exact staircases
    // around its best, and a parabola through the peak. The search reaches MaxAngle and the steepest
    // staircase of the whole-shift grid (maxShift = Round(sin MaxAngle x W) in steps of
    // maxShift div (MaxAngle x 10)). The rows are read as 1-bit rows whatever the format. Raises
    // EDivByZero when a shift of that grid leaves no whole band of rows (an image lower than it).
    double DetectAngle(const TDibGraphic& graphic) const;

    // The search of DetectAngle with the contrast of its peak, whatever that contrast.
    TSkewEstimate Estimate(const TDibGraphic& graphic) const;

    // The least contrast that DetectAngle answers with an angle. Measured on real scans turned by up to
    // 5 degrees: printed pages, whole, their middle thirds and reduced to 30 % as on screen, 1.7 to 46;
    // photographs and drawings, whole or reduced, 1.07 to 1.26, their middle thirds up to 1.8.
    static constexpr double kMinContrast = 1.6;

    // The number of 1 bits among the Count pixels of row Row from column X on (Count >= 1,
    // X + Count <= width).
    int CountRunBits(const TDibGraphic& graphic, int X, int Row, int Count) const;

    // A 1-bit source is turned by its detected angle into Dest (enlarging, white background); any other
    // image is copied unchanged.
    void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
};

// The sum of the squared differences of the first Count values from their mean (the sum div Count),
// not divided by Count. 0 for a Count below 0; EDivByZero for a Count of 0; EVadodovaError when Count
// exceeds the values given.
std::int64_t ProfileVariance(std::span<const int> values, int count);

}  // namespace lumi

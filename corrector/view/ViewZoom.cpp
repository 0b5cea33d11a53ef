#include "corrector/view/ViewZoom.h"

#include <algorithm>
#include <cmath>

namespace lumi {
namespace {

// 100 x Ratio with the ratio rounded to single precision first.
float PercentOfRatio(double ratio) {
    const float single = static_cast<float>(ratio);
    return 100.0f * single;
}

// Trunc(Side x 1.0 x (Percent / 100)) as a 64-bit value, at least 1. The quotient is taken in double
// precision: in single precision it rounds up often enough to give a pixel more than the formula (a
// fitted A4 page 351 pixels high where 350 is right).
long long DisplaySide(int side, float percent) {
    const double v = static_cast<double>(side) * 1.0 * (static_cast<double>(percent) / 100.0);
    if (!(v >= 1.0)) return 1;
    if (v >= 9.0e18) return static_cast<long long>(9.0e18);
    return static_cast<long long>(v);
}

// Lowers Percent until the display copy fits the size bounds.
float BoundPercent(float percent, int w, int h) {
    for (int guard = 0; guard < 64; ++guard) {
        const long long dw = DisplaySide(w, percent);
        const long long dh = DisplaySide(h, percent);
        const bool sideOk = dw <= kMaxDisplaySide && dh <= kMaxDisplaySide;
        const bool areaOk = dw <= kMaxDisplayPixels / dh;
        if (sideOk && areaOk) return percent;
        double f = std::min(static_cast<double>(kMaxDisplaySide) / static_cast<double>(std::max(dw, dh)),
                            std::sqrt(static_cast<double>(kMaxDisplayPixels) / (static_cast<double>(dw) * dh)));
        f = std::min(f, 0.999);
        percent = static_cast<float>(percent * f);
    }
    return percent;
}

}  // namespace

float ComputeZoomPercent(TZoomMode mode, const TZoomInput& in) {
    const int w = std::max(1, in.ImageWidth);
    const int h = std::max(1, in.ImageHeight);
    float percent = in.CurrentPercent;
    switch (mode) {
        case zmOriginalSize: percent = 100.0f; break;
        case zmFullPage:
        case zmFitToPage: {
            const float px = PercentOfRatio(static_cast<double>(in.ClientWidth) / w);
            const float py = PercentOfRatio(static_cast<double>(in.ClientHeight) / h);
            percent = std::min(px, py);
            if (mode == zmFitToPage && percent > 100.0f) percent = 100.0f;
            break;
        }
        case zmFitWidth: {
            const int cw = in.VertScrollBarVisible ? in.ClientWidth : in.ClientWidth - in.ScrollBarExtent;
            percent = PercentOfRatio(static_cast<double>(cw) / w);
            break;
        }
        case zmFitHeight: {
            const int ch = in.HorzScrollBarVisible ? in.ClientHeight : in.ClientHeight - in.ScrollBarExtent;
            percent = PercentOfRatio(static_cast<double>(ch) / h);
            break;
        }
        case zmPercent: break;
    }
    if (!(percent >= kMinZoomPercent)) percent = kMinZoomPercent;  // also catches NaN
    return BoundPercent(percent, w, h);
}

TSize DisplaySizeOf(int imageWidth, int imageHeight, float percent) {
    return TSize{static_cast<int>(std::min<long long>(DisplaySide(imageWidth, percent), kMaxDisplaySide)),
                 static_cast<int>(std::min<long long>(DisplaySide(imageHeight, percent), kMaxDisplaySide))};
}

int DragDistanceToImage(int distance, float percent) {
    if (!(percent > 0.0f)) percent = kMinZoomPercent;
    return static_cast<int>(static_cast<double>(distance) * 100.0 / static_cast<double>(percent));
}

}  // namespace lumi

/*
 * Forwards page-command requests to the view and its rubber band; without a band, these calls
 * return nothing or do nothing.
 */
#include "corrector/ViewCommandTarget.h"

namespace lumi {

std::vector<TRect> TViewCommandTarget::TakeSelectionRects() {
    if (!band_) return {};
    // A visible band is kept as a region first, so the regions returned include it.
    if (band_->BandVisible()) band_->AddRegion();
    return band_->GetRegions();
}

void TViewCommandTarget::ClearRegions() {
    if (band_) band_->ClearRegions();
}

void TViewCommandTarget::RemoveBand() {
    if (band_) band_->RemoveBand();
}

void TViewCommandTarget::EraseBandOnDisplay() {
    if (band_ && band_->BandVisible()) view_.EraseRect(band_->GetBand());
}

void TViewCommandTarget::ErasePolygonOnDisplay(bool inside) {
    if (band_) band_->ErasePolygon(inside);
}

}  // namespace lumi

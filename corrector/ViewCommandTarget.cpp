#include "corrector/ViewCommandTarget.h"

namespace lumi {

void SettlePaste(TRubberbandMouseHandler& band) {
    if (band.FloatGraphic().IsEmpty()) return;
    if (band.BandVisible())
        band.DropPaste(&band.FloatGraphic());
    else
        band.ClearPaste();
}

std::vector<TRect> TViewCommandTarget::TakeSelectionRects() {
    if (!band_) return {};
    SettlePaste(*band_);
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

#pragma once
// TViewCommandTarget: a document view and its rubber band as the page commands see them (IPageView).
// The view keeps the page and the display; the rubber band the band, the kept regions, the floating
// paste and the click polygon.

#include "corrector/PageCommands.h"
#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/Rubberband.h"

namespace lumi {

class TViewCommandTarget : public IPageView {
public:
    // Band may be nullptr (a view without a selection handler: no band, no regions).
    TViewCommandTarget(TImageScrollBox& view, TRubberbandMouseHandler* band) : view_(view), band_(band) {}

    TDibGraphic& Page() override { return view_.Graphic(); }
    // The window wrote a floating paste into the page before the command (TFViewTrans::Dispatch), so
    // the band here is the operator's.
    std::vector<TRect> TakeSelectionRects() override;
    void ClearRegions() override;
    bool BandVisible() const override { return band_ && band_->BandVisible(); }
    TRect BandImageRect() const override { return band_->GetBandImageRect(); }
    void RemoveBand() override;
    void EraseBandOnDisplay() override;
    void ErasePolygonOnDisplay(bool inside) override;
    void Redraw(bool rezoom) override { view_.Redraw(rezoom); }

private:
    TImageScrollBox& view_;
    TRubberbandMouseHandler* band_ = nullptr;
};

}  // namespace lumi

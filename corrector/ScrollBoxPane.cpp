/*
 * Forwards IPane calls to a TImageScrollBox, relaying the view's before-save event to this pane's
 * OnBeforeSave at each save.
 */
#include "corrector/ScrollBoxPane.h"

namespace lumi {

TScrollBoxPane::TScrollBoxPane(TImageScrollBox& view) : view_(view) {
    view_.OnBeforeSave = [this](TImageScrollBox*, TDibGraphic& writer) {
        if (OnBeforeSave) OnBeforeSave(writer);
    };
}

void TScrollBoxPane::SetDrawingSuspended(bool suspended) {
    view_.setUpdatesEnabled(!suspended);
    if (!suspended) view_.RepaintImage();
}

}  // namespace lumi

/*
 * Keeps a page and its file name without a window, owning the image through graphic_. Loading and
 * saving each go through a format object made from the path's extension, and fileName_ follows the
 * file last read or written.
 */
#include "corrector/Pane.h"

#include "image/Stream.h"
#include "shared/SaveRules.h"

namespace lumi {

TGraphicPane::TGraphicPane() : graphic_(std::make_unique<TDibGraphic>()) {}

void TGraphicPane::LoadFile(const std::string& path) {
    // The file is read into a separate object, so graphic_ is replaced only after a complete read.
    // A failed read instead leaves an empty image and no name before the error goes on.
    std::unique_ptr<TDibGraphic> loaded = CreateDibGraphicFromFileName(path);
    loaded->SetLoadAllFrames(true);
    try {
        TFileStream stream(path, TFileMode::fmOpenRead);
        loaded->LoadFromStream(stream);
    } catch (...) {
        graphic_ = std::make_unique<TDibGraphic>();
        fileName_.clear();
        throw;
    }
    graphic_ = std::move(loaded);
    fileName_ = path;
    ApplyExifResolution(*graphic_, path);
}

void TGraphicPane::Clear() {
    graphic_ = std::make_unique<TDibGraphic>();
    fileName_.clear();
}

void TGraphicPane::AssignGraphic(const TDibGraphic& source) {
    graphic_->Assign(&source);
    fileName_.clear();
}

void TGraphicPane::SetPageIndex(int index) { graphic_->SetCurrentFrame(index); }

void TGraphicPane::SaveToFile(const std::string& path) {
    // The written object is a copy in the target's format, so the before-save handler changes only
    // it and never the page shown.
    const std::unique_ptr<TDibGraphic> writer = CreateDibGraphicFromFileName(path);
    writer->Assign(graphic_.get());
    if (OnBeforeSave) OnBeforeSave(*writer);
    writer->SaveToFile(path);
    fileName_ = path;
}

}  // namespace lumi

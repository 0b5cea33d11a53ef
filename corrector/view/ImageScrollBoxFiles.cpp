// The document view's page: loading, saving, assigning, clearing and page selection.

#include <filesystem>

#include "corrector/view/ImageScrollBox.h"
#include "image/Errors.h"
#include "image/TiffGraphic.h"
#include "platform/BusyCursor.h"
#include "shared/PictureFile.h"
#include "shared/SaveRules.h"

namespace lumi {
namespace {

std::string ExtensionWithDot(const std::string& fileName) {
    return std::filesystem::path(fileName).extension().string();
}

}  // namespace

void TImageScrollBox::DoNewGraphic(TDibGraphic& graphic) {
    if (OnNewGraphic) OnNewGraphic(*graphic_);
    if (const auto* tiff = dynamic_cast<const TTiffGraphic*>(&graphic)) annotationText_ = tiff->GetUserTag1();
    if (TSelectionMouseHandler* h = SelectionHandler()) {
        h->ClearPaste();
        h->ClearRegions();
    }
}

void TImageScrollBox::ReadGraphic(TStream& stream, const std::string& fileName, int page) {
    if (FindDibGraphicClass(fileName) == nullptr) {
        // Another picture format (PNG, BMP, GIF, ...): Qt's reader, one page.
        auto picture = std::make_unique<TDibGraphic>();
        LoadPictureFile(*picture, fileName, OnReadWriteProgress);
        graphic_ = std::move(picture);
        return;
    }
    std::unique_ptr<TDibGraphic> g = CreateDibGraphicFromFileName(fileName);
    g->OnProgress = OnReadWriteProgress;
    if (page != 0)
        g->ImageToLoad = page;
    else
        g->SetLoadAllFrames(true);
    g->LoadFromStream(stream);
    graphic_ = std::move(g);
}

void TImageScrollBox::LoadFile(const std::string& fileName, int page) {
    // The band goes first, also when the file cannot be opened (the view then shows an empty page).
    if (TSelectionMouseHandler* h = SelectionHandler()) h->RemoveBand();
    try {
        TFileStream stream(fileName, TFileMode::fmOpenRead);
        ReadGraphic(stream, fileName, page);
    } catch (...) {
        // The view never goes on painting the previous page over an empty one.
        graphic_ = std::make_unique<TDibGraphic>();
        try {
            DoNewGraphic(*graphic_);
            Redraw(true);
        } catch (...) {
        }
        throw;
    }
    DoNewGraphic(*graphic_);
    Redraw(true);
    fileName_ = fileName;
    // After the redraw, as the outline painted by it used the resolution stored in the file.
    ApplyExifResolution(*graphic_, fileName);
}

std::unique_ptr<TDibGraphic> TImageScrollBox::PrepareWriter(const std::string& extension) {
    const TDibGraphicClass* cls = FindDibGraphicClass("file" + extension);
    if (cls == nullptr || extension.empty())
        throw EVadodovaError("Graphic files of " + extension + " format are not supported or not registered");
    std::unique_ptr<TDibGraphic> writer = cls->Create();
    writer->Assign(graphic_.get());
    if (auto* tiff = dynamic_cast<TTiffGraphic*>(writer.get())) tiff->SetUserTag1(annotationText_);
    if (OnBeforeSave) OnBeforeSave(this, *writer);
    writer->OnProgress = OnReadWriteProgress;
    return writer;
}

void TImageScrollBox::SaveToStream(TStream& stream, const std::string& extension) {
    const TBusyCursorScope busy;
    std::unique_ptr<TDibGraphic> writer = PrepareWriter(extension);
    writer->SaveToStream(stream);
}

void TImageScrollBox::SaveToFile(const std::string& fileName) {
    {
        const TBusyCursorScope busy;
        // Everything that can refuse the save runs before the target is touched; the writer then replaces
        // the file only when the whole of it is written.
        std::unique_ptr<TDibGraphic> writer = PrepareWriter(ExtensionWithDot(fileName));
        TSafeFileWriter out(fileName);
        writer->SaveToStream(out.Stream());
        out.Commit();
    }
    fileName_ = fileName;
}

void TImageScrollBox::SaveAllPagesToFile(const std::string& fileName) {
    graphic_->GetFrame(1);  // "Frame 1 does not exist" without pages, before anything is written
    const TBusyCursorScope busy;
    SaveAllPages(*graphic_, fileName, TSaveSettings{});
}

void TImageScrollBox::AssignGraphic(const TDibGraphic& source) {
    graphic_->Assign(&source);
    fileName_.clear();
    annotationText_.clear();
    DoNewGraphic(*graphic_);
    Redraw(true);
}

void TImageScrollBox::Clear() {
    graphic_->ReleaseImage();
    fileName_.clear();
    annotationText_.clear();
    if (TSelectionMouseHandler* h = SelectionHandler()) h->RemoveBand();
    DoNewGraphic(*graphic_);
    Redraw(true);
}

void TImageScrollBox::SetPageIndex(int value) {
    if (TSelectionMouseHandler* h = SelectionHandler()) h->ClearPaste();
    graphic_->SetCurrentFrame(value);
    Redraw(true);
}

}  // namespace lumi

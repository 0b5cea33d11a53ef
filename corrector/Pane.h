#pragma once
// IPane: what the main window's navigation and save commands need of a document pane, and nothing
// more. The window's panes are document views behind this interface; tests drive the commands with
// TGraphicPane, which keeps the page without showing it.
//
// Pages follow the image model: a single-image file has PageCount 0; a multi-page file has its pages
// as frames 1..PageCount and Graphic() holds a working copy of page PageIndex.

#include <functional>
#include <memory>
#include <string>

#include "image/DibGraphic.h"

namespace lumi {

class IPane {
public:
    virtual ~IPane() = default;

    // The page shown; an empty image when the pane shows nothing.
    virtual TDibGraphic& Graphic() = 0;
    const TDibGraphic& Graphic() const { return const_cast<IPane*>(this)->Graphic(); }
    bool IsEmpty() const { return Graphic().IsEmpty(); }
    // The file last loaded; empty after Clear and AssignGraphic.
    virtual const std::string& FileName() const = 0;

    // Loads every page of Path (the format by its extension; a JPEG below 100 dpi takes its EXIF
    // resolution). Raises the reader's error; the pane is then empty.
    virtual void LoadFile(const std::string& path) = 0;
    virtual void Clear() = 0;
    // The pane shows a copy of Source (its pages stay as they were).
    virtual void AssignGraphic(const TDibGraphic& source) = 0;

    virtual int PageCount() const = 0;
    virtual int PageIndex() const = 0;
    // Shows page Index (1-based); the working copy of the page shown before is dropped.
    virtual void SetPageIndex(int index) = 0;
    virtual TDibGraphic& Page(int index) = 0;

    // Writes the page shown to Path in the format of Path's extension, through a copy that the
    // before-save handler prepares; the file is replaced only when the write is complete.
    virtual void SaveToFile(const std::string& path) = 0;
    // Called with the object about to be written by SaveToFile.
    std::function<void(TDibGraphic& image)> OnBeforeSave;

    // Drawing suspended while the pane is filled, then shown again.
    virtual void SetDrawingSuspended(bool /*suspended*/) {}
};

// A pane without a window: the page, its frames and its file name.
class TGraphicPane : public IPane {
public:
    TGraphicPane();
    TDibGraphic& Graphic() override { return *graphic_; }
    const std::string& FileName() const override { return fileName_; }
    void LoadFile(const std::string& path) override;
    void Clear() override;
    void AssignGraphic(const TDibGraphic& source) override;
    int PageCount() const override { return graphic_->GetFrameCount(); }
    int PageIndex() const override { return graphic_->CurrentFrame(); }
    void SetPageIndex(int index) override;
    TDibGraphic& Page(int index) override { return graphic_->GetFrame(index); }
    void SaveToFile(const std::string& path) override;

private:
    std::unique_ptr<TDibGraphic> graphic_;
    std::string fileName_;
};

}  // namespace lumi

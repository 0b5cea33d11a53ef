#pragma once
// TScrollBoxPane: a document view seen through IPane, the interface the navigation and save commands
// use. The view keeps the page; this only forwards.

#include "corrector/Pane.h"
#include "corrector/view/ImageScrollBox.h"

namespace lumi {

class TScrollBoxPane : public IPane {
public:
    explicit TScrollBoxPane(TImageScrollBox& view);
    TDibGraphic& Graphic() override { return view_.Graphic(); }
    const std::string& FileName() const override { return view_.FileName(); }
    void LoadFile(const std::string& path) override { view_.LoadFile(path, 0); }
    void Clear() override { view_.Clear(); }
    void AssignGraphic(const TDibGraphic& source) override { view_.AssignGraphic(source); }
    int PageCount() const override { return view_.PageCount(); }
    int PageIndex() const override { return view_.PageIndex(); }
    void SetPageIndex(int index) override { view_.SetPageIndex(index); }
    TDibGraphic& Page(int index) override { return view_.Pages(index); }
    void SaveToFile(const std::string& path) override { view_.SaveToFile(path); }
    void SetDrawingSuspended(bool suspended) override;

private:
    TImageScrollBox& view_;
};

}  // namespace lumi

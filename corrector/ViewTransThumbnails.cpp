// The thumbnails of the left column: the tabs "이름" (the file list), "舊쎔네일" (the originals) and
// "新쎔네일" (the outputs: SaveFolder + each entry's file name), and the strip (Thumbnails.h) in the
// thumbnail view that lies in the list's place. A click on a thumbnail loads its entry.
//
//   TabControl1Change  tab 0 shows the list; tab 1 draws the originals, tab 2 the outputs, each only when
//                      not the set drawn last (ThumbState 1 or 2). The strip is prepared only when
//                      ThumbState is 0; switching between 1 and 2 draws over the same strip, so a missing
//                      output keeps its original's thumbnail.
//   DrawThumbnails     one file at a time (first page read, reduced, drawn, shown), with the window's
//                      events handled after each. A change of the list's entries ends the pass and
//                      prepares the strip again, so a slot always pictures its entry.
//   ThumbnailClick     the entry pictured where the click is becomes current and is shown; a click off
//                      the thumbnails (above the first, below the last) selects nothing.

#include <QCoreApplication>
#include <QLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "corrector/F_ViewTrans.h"
#include "corrector/Thumbnails.h"
#include "image/Canvas.h"

namespace lumi {

namespace {

int SlotSizeOf(const TImageScrollBox& view) {
    return view.width() - view.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

std::string FileNamePart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

void TFViewTrans::BuildThumbnailView() {
    TabControl1->addTab(QStringLiteral("舊쎔네일"));
    TabControl1->addTab(QStringLiteral("新쎔네일"));
    // The three tabs side by side within the column, none hidden behind scroll arrows.
    TabControl1->setUsesScrollButtons(false);
    TabControl1->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 3px 5px; border: 1px solid palette(mid); border-bottom: none; background: palette(button); }"
        "QTabBar::tab:selected { background: palette(base); font-weight: bold; }"));
    QWidget* column = ListBox1->parentWidget();
    auto* stack = new QStackedWidget(column);
    // The layout hands back the list's old item, which is ours to free.
    const std::unique_ptr<QLayoutItem> oldItem(column->layout()->replaceWidget(ListBox1, stack));
    stack->addWidget(ListBox1);
    ImageScrollBox3 = new TImageScrollBox(stack);
    ImageScrollBox3->SetZoomMode(zmOriginalSize);
    ImageScrollBox3->SetMouseHandlerType(mhDrag);
    stack->addWidget(ImageScrollBox3);
    ImageScrollBox3->OnImageMouseUp = [this](TImageScrollBox*, TMouseButton button, TShiftState, int x, int y) {
        if (button == TMouseButton::mbLeft) ThumbnailClick(x, y);
    };
    connect(TabControl1, &QTabBar::currentChanged, this, [this](int tab) {
        try {
            TabControl1Change(tab);
        } catch (const std::exception& e) {
            MsgBox(e.what(), mkError);
        }
    });
    auto listChanged = std::move(List.OnChange);
    List.OnChange = [this, listChanged] {
        if (listChanged) listChanged();
        ThumbnailListChanged();
    };
}

void TFViewTrans::TabControl1Change(int tab) {
    auto* stack = static_cast<QStackedWidget*>(ImageScrollBox3->parentWidget());
    stack->setCurrentWidget(tab == 0 ? static_cast<QWidget*>(ListBox1) : ImageScrollBox3);
    if (tab == 1 && !List.IsEmpty() && ThumbState != 1) {
        std::vector<std::string> files;
        for (int i = 0; i < List.Count(); ++i) files.push_back(List.Path(i));
        PrepareThumbnailCanvas();
        ThumbState = 1;
        DrawThumbnails(files);
    } else if (tab == 2 && !List.IsEmpty() && !SaveFolder.empty() && ThumbState != 2) {
        std::vector<std::string> files;
        for (int i = 0; i < List.Count(); ++i) files.push_back(SaveFolder + FileNamePart(List.Path(i)));
        PrepareThumbnailCanvas();
        ThumbState = 2;
        DrawThumbnails(files);
    }
}

void TFViewTrans::PrepareThumbnailCanvas() {
    ++thumbPass_;  // a pass still drawing ends
    if (ThumbState != 0 && !ImageScrollBox3->Graphic().IsEmpty()) return;
    thumbNames_.clear();
    for (int i = 0; i < List.Count(); ++i) thumbNames_.push_back(List.Path(i));
    TThumbnailStrip(SlotSizeOf(*ImageScrollBox3)).Prepare(ImageScrollBox3->Graphic(), List.Count());
    ImageScrollBox3->Redraw(true);
}

void TFViewTrans::DrawThumbnails(const std::vector<std::string>& files) {
    const unsigned pass = ++thumbPass_;
    TImageScrollBox& view = *ImageScrollBox3;
    // The slots of the strip as it was prepared (the view may have been resized since).
    const TThumbnailStrip strip(view.Graphic().Width());
    if (view.Graphic().IsEmpty() || strip.ThumbnailSide() <= 0) return;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(files[i], ec)) continue;  // its slot stays as it is
        const auto thumbnail = strip.MakeThumbnail(files[i]);
        if (pass != thumbPass_) return;
        const TRect drawn = strip.Draw(view.Graphic(), static_cast<int>(i), *thumbnail);
        // The display copy is the strip at its own size: the new part is copied into it, not rebuilt.
        TDibGraphic& display = view.DisplayGraphic();
        if (display.Width() == view.Graphic().Width() && display.Height() == view.Graphic().Height()) {
            display.Canvas().StretchBlt(drawn, view.Graphic(), drawn);
            view.UpdateWindowRect(Rect(drawn.Left + view.PictureLeft(), drawn.Top + view.PictureTop(),
                                       drawn.Right + view.PictureLeft(), drawn.Bottom + view.PictureTop()));
        } else {
            view.Redraw(false);
        }
        QCoreApplication::processEvents();
        // The list changed, the strip was made again or another pass began: this pass is over.
        if (pass != thumbPass_) return;
    }
    view.Redraw(false);
}

void TFViewTrans::ThumbnailListChanged() {
    bool same = static_cast<int>(thumbNames_.size()) == List.Count();
    for (int i = 0; same && i < List.Count(); ++i) same = thumbNames_[static_cast<std::size_t>(i)] == List.Path(i);
    if (same || (ThumbState == 0 && thumbNames_.empty())) return;
    ThumbState = 0;
    ++thumbPass_;
    thumbNames_.clear();
    ImageScrollBox3->Clear();
    // The set shown is drawn again for the new list once the change is over.
    QTimer::singleShot(0, this, [this] {
        const int tab = TabControl1->currentIndex();
        if (tab == 0 || ThumbState != 0) return;
        try {
            TabControl1Change(tab);
        } catch (const std::exception& e) {
            MsgBox(e.what(), mkError);
        }
    });
}

void TFViewTrans::ThumbnailClick(int x, int y) {
    if (ThumbState == 0 || ImageScrollBox3->Graphic().IsEmpty()) return;
    const TPoint at = ImageScrollBox3->DisplayToImage(TPoint{x, y});
    // The strip is one slot wide.
    const auto entry = TThumbnailStrip(ImageScrollBox3->Graphic().Width()).EntryAt(at.Y, static_cast<int>(thumbNames_.size()));
    if (!entry || *entry >= List.Count()) return;
    List.SetCurrent(*entry);
    GoToFile(0);
}

}  // namespace lumi

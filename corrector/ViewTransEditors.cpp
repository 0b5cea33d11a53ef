// The main window and its two full-screen editors.
//
//   cmdFullScreen1 M       editor 1 (editors/F_FullScreen.h): the whole page, or its cells at full size
//   cmdFullScreen2 Ctrl+M  editor 2 (editors/F_FullScrn.h): the page under the command toolbars
//   cmdCloseEditor Ctrl+F4 closes editor 1 when open, else editor 2, else the main window
// Both open only with a page ("작업할 파일을 선택하세요." otherwise), are modal, and hand their page back to
// the active pane when they close. While one exists, ActiveView is its page view, so every command acts
// on the editor's page; editor 1 in a cell mode takes the commands the cell diverts (see F_FullScreen.h).
// The editors follow navigation, the pane choice, the mouse mode, the parameters, the outline and the
// fixed areas of the main window.

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>

#include "corrector/F_ViewTrans.h"
#include "corrector/ViewCommandTarget.h"
#include "corrector/editors/F_FullScreen.h"
#include "corrector/editors/F_FullScrn.h"

namespace lumi {

namespace {

using C = TCommandId;

// The page of editor 1 with its cell view as the display: a polygon drawn on the cell erases the page.
class TCellCommandTarget : public IPageView {
public:
    explicit TCellCommandTarget(TFFullScreen& editor) : editor_(editor) {}
    TDibGraphic& Page() override { return editor_.PageView().Graphic(); }
    std::vector<TRect> TakeSelectionRects() override { return {}; }
    void ClearRegions() override {}
    bool BandVisible() const override { return false; }
    TRect BandImageRect() const override { return {}; }
    void RemoveBand() override {}
    void EraseBandOnDisplay() override {}
    void ErasePolygonOnDisplay(bool inside) override { editor_.CellBand().ErasePolygon(inside); }
    void Redraw(bool rezoom) override { editor_.PageView().Redraw(rezoom); }

private:
    TFFullScreen& editor_;
};

}  // namespace

TImageScrollBox* TFViewTrans::ActiveView() const {
    if (FFullScreen) return &FFullScreen->PageView();
    if (FFullScrn) return &FFullScrn->PageView();
    return state_.LeftPaneActive() ? ImageScrollBox1 : ImageScrollBox2;
}

TRubberbandMouseHandler* TFViewTrans::ActiveRubberband() const {
    if (FFullScreen) return &FFullScreen->PageBand();
    if (FFullScrn) return &FFullScrn->PageBand();
    return state_.LeftPaneActive() ? LeftRubberband : RightRubberband;
}

TImageScrollBox& TFViewTrans::ActivePaneView() { return state_.LeftPaneActive() ? *ImageScrollBox1 : *ImageScrollBox2; }

const TRubberbandMouseHandler& TFViewTrans::ActivePaneBand() const {
    return state_.LeftPaneActive() ? *LeftRubberband : *RightRubberband;
}

std::string TFViewTrans::ActivePageName() const {
    const TImageScrollBox& pane = state_.LeftPaneActive() ? *ImageScrollBox1 : *ImageScrollBox2;
    if (pane.FileName().empty() && !List.IsEmpty() && List.Current() >= 0) return List.CurrentPath();
    return pane.FileName();
}

QWidget* TFViewTrans::DialogOwner() {
    if (FFullScreen) return FFullScreen.data();
    if (FFullScrn) return FFullScrn.data();
    return this;
}

TFFullScreen* TFViewTrans::CellEditor() const {
    return FFullScreen && FFullScreen->InCellView() ? FFullScreen.data() : nullptr;
}

bool TFViewTrans::IsEditorWindow(const QWidget* window) const {
    return window && ((FFullScreen && window == FFullScreen.data()) || (FFullScrn && window == FFullScrn.data()));
}

std::vector<TImageScrollBox*> TFViewTrans::EditorViews() const {
    std::vector<TImageScrollBox*> views;
    if (FFullScreen) views.push_back(&FFullScreen->PageView());
    if (FFullScrn) views.push_back(&FFullScrn->PageView());
    return views;
}

void TFViewTrans::BuildEditorCommands() {
    AddCommand(C::cmdFullScreen1, "전체 화면 1(M)", "전체화면1 편집(M)", false, [this] { cmdFullScreen1(); });   // N30, ToolButton20
    AddCommand(C::cmdFullScreen2, "전체화면 2(Ctrl + M)", "전체화면2 편집(Ctrl + M)", false, [this] { cmdFullScreen2(); });  // N210, ToolButton21
}

// --- opening and closing ------------------------------------------------------------------------------------

void TFViewTrans::cmdFullScreen1() {
    if (FFullScreen) return;
    TImageScrollBox* pane = &ActivePaneView();
    if (pane->Graphic().IsEmpty()) {
        MsgBox("작업할 파일을 선택하세요.", mkInfo);
        return;
    }
    auto* editor = new TFFullScreen(*this, this);
    FFullScreen = editor;
    connect(editor, &QDialog::finished, this,
            [this, editor] { EditorClosed(editor, &editor->PageView(), &editor->PageBand()); });
    editor->show();
    editor->activateWindow();
}

void TFViewTrans::cmdFullScreen2() {
    if (FFullScrn) return;
    TImageScrollBox* pane = &ActivePaneView();
    if (pane->Graphic().IsEmpty()) {
        MsgBox("작업할 파일을 선택하세요.", mkInfo);
        return;
    }
    auto* editor = new TFFullScrn(*this, this);
    FFullScrn = editor;
    connect(editor, &QDialog::finished, this,
            [this, editor] { EditorClosed(editor, &editor->PageView(), &editor->PageBand()); });
    editor->show();
    editor->activateWindow();
}

void TFViewTrans::EditorClosed(QDialog* editor, TImageScrollBox* view, TRubberbandMouseHandler* band) {
    // The page goes back as the editor showed it: a paste floating there is written into it first.
    if (editor == FFullScreen.data()) FFullScreen->SettleCellPaste();
    band->SettlePaste();
    if (editor == FFullScreen.data()) FFullScreen = nullptr;
    if (editor == FFullScrn.data()) FFullScrn = nullptr;
    // The active pane takes the editor's page (ActiveView names the pane again, or the other editor).
    (state_.LeftPaneActive() ? LeftRubberband : RightRubberband)->ShowGrabHandles = band->ShowGrabHandles;
    HandBackPage(*view);
    EditorsTakePane();  // an editor still open goes on with the page just handed back
    editor->deleteLater();
    // The keys go on where the operator is now: the editor still open, else this window.
    QWidget* next = FFullScreen ? static_cast<QWidget*>(FFullScreen.data())
                    : FFullScrn ? static_cast<QWidget*>(FFullScrn.data())
                                : static_cast<QWidget*>(this);
    next->activateWindow();
}

void TFViewTrans::HandBackPage(const TImageScrollBox& editorView) {
    if (!editorView.Graphic().IsEmpty()) ActivePaneView().AssignGraphic(editorView.Graphic());
}

void TFViewTrans::cmdCloseEditor() {
    if (FFullScreen)
        FFullScreen->close();
    else if (FFullScrn)
        FFullScrn->close();
    else
        close();
}

// --- keeping the editors up to date -------------------------------------------------------------------------

void TFViewTrans::EditorsTakePane() {
    TImageScrollBox* pane = &ActivePaneView();
    if (FFullScreen) FFullScreen->NewPage(pane->Graphic(), ActivePageName());
    if (FFullScrn) FFullScrn->NewPage(pane->Graphic(), ActivePageName());
}

void TFViewTrans::PagesChanged() {
    if (!FFullScreen && !FFullScrn) return;
    const std::string name = List.IsEmpty() || List.Current() < 0 ? std::string() : List.CurrentPath();
    TImageScrollBox* pane = &ActivePaneView();
    if (FFullScreen) FFullScreen->NewPage(pane->Graphic(), name);
    if (FFullScrn) FFullScrn->NewPage(pane->Graphic(), name);
}

void TFViewTrans::ListEmptied() {
    const TDibGraphic empty;
    if (FFullScreen) FFullScreen->NewPage(empty, "");
    if (FFullScrn) FFullScrn->NewPage(empty, "");
}

void TFViewTrans::EditorsFollowMouseMode() {
    // The whole-page bands show their grab handles exactly in mmSelect, as the panes' do; a pane takes
    // its editor's flag back when the editor closes.
    if (FFullScreen) FFullScreen->FollowMouseMode(state_.MouseMode());
    if (FFullScrn) FFullScrn->FollowMouseMode(state_.MouseMode());
}

void TFViewTrans::EditorsFollowViewOptions() {
    if (FFullScreen) FFullScreen->TakeViewOptions();
    if (FFullScrn) FFullScrn->TakeViewOptions();
}

// --- commands diverted to editor 1's cell --------------------------------------------------------------------

bool TFViewTrans::StepCell(TMoveDirection direction) {
    TFFullScreen* editor = CellEditor();
    if (!editor) return false;
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) return true;  // Ctrl+D, W, S: nothing
    const int code = direction == TMoveDirection::Right  ? csNext
                     : direction == TMoveDirection::Left ? csPrev
                     : direction == TMoveDirection::Up   ? csUp
                                                         : csDown;
    editor->FormNotify(code);
    return true;
}

bool TFViewTrans::CellPolygonErase(TRubberbandMouseHandler& band) {
    TFFullScreen* editor = CellEditor();
    if (!editor || &band != editor->Rubberband2) return false;
    TCellCommandTarget target(*editor);
    pageCommands_->PolygonErase(target, editor->CellPolygonOnPage(), state_.MouseMode() == mmEraseOutside);
    editor->RetakeCell();
    return true;
}

}  // namespace lumi

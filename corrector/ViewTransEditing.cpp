// The main window's editing commands on the active view.
//
//   cmdEraseInside Ctrl+X, Backspace, Delete  (mmSelect, a band) the band filled white
//   cmdEraseOutside Ctrl+Z                    (mmSelect, a band) only the band's content kept, centred
//   cmdMoveUp W, cmdMoveDown S, cmdMoveLeft A, cmdMoveRight D   MoveDistance (mm)
//   cmdLineExtension (menu, toolbar; C with a band)  WhiteThreshold, PasteMode
//   cmdCopy Ctrl+C (mmSelect)                 the band or the page to the clipboard; uses up the undo copy
//   cmdPaste Ctrl+V, cmdPasteTransparent, cmdPasteOpaque (mmSelect)   PasteMode (10 transparent, 20 opaque)
//   cmdSelectAll Ctrl+A (mmSelect)
//   cmdAddFixedArea, cmdEraseFixedAreas, cmdFixedAreaKey Y (add with a band, else erase),
//   cmdClearFixedAreas Ctrl+Y, cmdNextFixedArea 4, cmdPrevFixedArea 5
//   cmdUndo Esc                               open polygon, else band, else the undo copy, else reload
//   cmdAddRegion (the Shift key itself)       a shown band becomes a kept region
// The fixed areas of both panes change together; FixedAreaIndex stays -1 or inside their list.

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "correction/Despeckle.h"
#include "corrector/F_ViewTrans.h"
#include "corrector/ViewCommandTarget.h"
#include "corrector/editors/F_FullScreen.h"
#include "platform/BusyCursor.h"
#include "shared/DibClipboard.h"

namespace lumi {

namespace {
using C = TCommandId;
}  // namespace

// Registers each editing command with AddCommand, so its menu item, toolbar button and key all run
// the same lambda; every lambda captures the window and reads the mode, cell editor and active
// view only when it runs.
void TFViewTrans::BuildEditingCommands() {
    AddCommand(C::cmdEraseInside, "내부지우기(Ctrl + X)", "", false, [this] {
        // A cell editor, when there is one, takes the command in place of the page; outside mode
        // mmSelect nothing happens at all.
        if (state_.MouseMode() != mmSelect) return;
        if (TFFullScreen* cell = CellEditor())
            cell->EraseInsideCell();
        else
            EraseSelection(false);
    });
    // Erasing outside has no cell-editor branch, so it always works on the active page's band.
    AddCommand(C::cmdEraseOutside, "외부지우기(Ctrl + Z)", "", false, [this] {
        if (state_.MouseMode() == mmSelect) EraseSelection(true);
    });
    for (auto [id, caption, direction] : {std::tuple{C::cmdMoveUp, "위쪽(W)", TMoveDirection::Up},
                                          std::tuple{C::cmdMoveDown, "아래쪽(S)", TMoveDirection::Down},
                                          std::tuple{C::cmdMoveLeft, "왼쪽(A)", TMoveDirection::Left},
                                          std::tuple{C::cmdMoveRight, "오른쪽(D)", TMoveDirection::Right}})
        AddCommand(id, caption, "", false, [this, direction = direction] {
            // When StepCell reports true, the key was spent on the cell editor and the page is not
            // moved.
            if (StepCell(direction)) return;
            RunOnActiveView([direction](TPageCommands& p, IPageView& v) { p.Move(v, direction); });
        });
    AddCommand(C::cmdLineExtension, "라인확장(C)", "", false, [this] { ExtendLinesInSelection(); });
    Action(C::cmdLineExtension)->setEnabled(false);  // enabled by a release that leaves a band (mmSelect)
    AddCommand(C::cmdCopy, "복사하기(Ctrl + C)", "", false, [this] { cmdCopy(); });
    // Mode 0 pastes with the stored mode unchanged; the two mode items pass 10 or 20 so cmdPaste
    // stores the new mode first and then pastes.
    AddCommand(C::cmdPaste, "붙여넣기(Ctrl + V)", "", false, [this] { cmdPaste(0); });
    AddCommand(C::cmdPasteTransparent, "투명하게", "", true, [this] { cmdPaste(10); });
    AddCommand(C::cmdPasteOpaque, "불투명하게", "", true, [this] { cmdPaste(20); });
    // A QActionGroup is exclusive by default, so checking one paste mode unchecks the other.
    auto* pasteGroup = new QActionGroup(this);
    pasteGroup->addAction(Action(C::cmdPasteTransparent));
    pasteGroup->addAction(Action(C::cmdPasteOpaque));
    AddCommand(C::cmdSelectAll, "전체 선택(Ctrl + A)", "", false, [this] {
        if (state_.MouseMode() != mmSelect) return;
        if (TFFullScreen* cell = CellEditor())
            cell->SelectAllInCell();
        else if (!ActiveGraphic().IsEmpty())
            ActiveRubberband()->SelectAll();
    });
    AddCommand(C::cmdAddFixedArea, "영역 설정(일반선택+Y)", "", false, [this] { cmdAddFixedArea(); });
    AddCommand(C::cmdEraseFixedAreas, "영역 내부 이미지 지우기(Y)", "", false, [this] { ActiveView()->EraseFixedAreas(); });
    // One key for two jobs: with a visible band the band becomes a fixed area, otherwise the fixed
    // areas' contents are erased.
    AddCommand(C::cmdFixedAreaKey, "Y", "", false, [this] {
        if (ActiveRubberband()->BandVisible())
            cmdAddFixedArea();
        else
            ActiveView()->EraseFixedAreas();
    });
    AddCommand(C::cmdClearFixedAreas, "설정 영역 목록 제거(Ctrl+Y)", "", false, [this] { cmdClearFixedAreas(); });
    AddCommand(C::cmdNextFixedArea, "영역을 마우스 일반선택 하기(4 또는 5)", "", false, [this] { StepFixedArea(true); });
    AddCommand(C::cmdPrevFixedArea, "이전 영역 선택(5)", "", false, [this] { StepFixedArea(false); });
    AddCommand(C::cmdUndo, "되돌리기(Esc)", "", false, [this] { cmdUndo(); });
    AddCommand(C::cmdAddRegion, "Shift", "", false, [this] {
        ActiveRubberband()->AddRegion();
    });
}

// The menu items are the same QAction objects as the toolbar and keys, so their checked and
// enabled states stay shared; cmdPaste itself is not placed here, and its submenu carries only the
// two mode items.
void TFViewTrans::BuildEditingMenu(QMenu* menu) {
    for (C id : {C::cmdEraseInside, C::cmdEraseOutside}) menu->addAction(Action(id));
    QMenu* move = menu->addMenu(QStringLiteral("이미지 이동"));
    for (C id : {C::cmdMoveUp, C::cmdMoveDown, C::cmdMoveLeft, C::cmdMoveRight}) move->addAction(Action(id));
    menu->addAction(Action(C::cmdLineExtension));  // N31
    menu->addSeparator();
    menu->addAction(Action(C::cmdCopy));
    QMenu* CtrlV1 = menu->addMenu(QStringLiteral("붙여넣기(Ctrl + V)"));
    CtrlV1->addAction(Action(C::cmdPasteTransparent));
    CtrlV1->addAction(Action(C::cmdPasteOpaque));
    menu->addAction(Action(C::cmdSelectAll));
    menu->addSeparator();
    for (C id : {C::cmdAddFixedArea, C::cmdEraseFixedAreas, C::cmdClearFixedAreas, C::cmdNextFixedArea})
        menu->addAction(Action(id));
}

// --- erasing ---------------------------------------------------------------------------------------

void TFViewTrans::EraseSelection(bool outside) {
    RunOnActiveView([outside](TPageCommands& p, IPageView& v) { p.EraseSelection(v, outside); });
}

void TFViewTrans::PolygonErase(TRubberbandMouseHandler& band, TImageScrollBox& view) {
    // When CellPolygonErase returns true, the cell editor took the polygon and the page is left
    // alone; the mouse mode decides whether the inside or the outside of the polygon is erased.
    RunGuarded([&] {
        if (CellPolygonErase(band)) return;
        TViewCommandTarget target(view, &band);
        pageCommands_->PolygonErase(target, band.GetPolygon(true), state_.MouseMode() == mmEraseOutside);
    });
}

// --- line extension, clipboard ------------------------------------------------------------------------

void TFViewTrans::RunLineExtension() {
    Dispatch(C::cmdLineExtension, [this] { ExtendLinesInSelection(); });
}

// A cell editor takes precedence; without an image or a visible band there is nothing to extend.
void TFViewTrans::ExtendLinesInSelection() {
    if (TFFullScreen* cell = CellEditor()) return cell->ExtendLinesInCell();
    TRubberbandMouseHandler* band = ActiveRubberband();
    if (ActiveGraphic().IsEmpty() || !band->BandVisible()) return;
    TBusyCursorScope busy;
    TDibGraphic& work = pageCommands_->WorkBuffer;
    // The band's pixels are copied into the shared work buffer and extended there, so the page
    // itself stays unchanged until DropPaste.
    ActiveView()->CopySelection(&work);
    LineExtend(work, state_.Settings().WhiteThreshold);
    // The undo copy is taken after LineExtend but before DropPaste, so it still holds the page as
    // it was before the command.
    pageCommands_->KeepUndo(ActiveGraphic());
    band->TransparentPaste = state_.TransparentPaste();
    // The extended lines are pasted back over the band with the current transparency setting; the
    // work buffer is then released and the band removed.
    band->DropPaste(&work);
    work.ReleaseImage();
    band->RemoveBand();
}

void TFViewTrans::cmdCopy() {
    if (state_.MouseMode() != mmSelect) return;
    if (TFFullScreen* cell = CellEditor()) return cell->CopyCell();
    if (ActiveGraphic().IsEmpty()) return;
    // The undo buffer serves as scratch space: it gets either the band's content or the whole page
    // before that goes to the clipboard.
    TDibGraphic& undo = pageCommands_->UndoBuffer;
    if (ActiveRubberband()->BandVisible())
        ActiveRubberband()->CopyTo(&undo);
    else
        undo.Assign(&ActiveGraphic());
    AssignToClipboard(undo);
    undo.ReleaseImage();  // the undo copy is used up: Esc after a copy reloads the file
}

void TFViewTrans::cmdPaste(int mode) {
    // Any non-zero mode other than 20 counts as transparent; for example, cmdPaste(20) stores
    // opaque and checks cmdPasteOpaque.
    if (mode != 0) {
        state_.SetTransparentPaste(mode != 20);
        Action(mode == 20 ? C::cmdPasteOpaque : C::cmdPasteTransparent)->setChecked(true);
    }
    // The mode change above is kept even when nothing is pasted, so the mode items work with an
    // empty clipboard or in another mouse mode.
    if (state_.MouseMode() != mmSelect || ActiveGraphic().IsEmpty() || !ClipboardHasBitmap()) return;
    TDibGraphic& work = pageCommands_->WorkBuffer;
    AssignFromClipboard(work);
    // The undo copy is taken before either paste path changes the page.
    pageCommands_->KeepUndo(ActiveGraphic());
    if (TFFullScreen* cell = CellEditor()) {
        // The transparency here is read from the stored PasteMode, where 10 means transparent.
        cell->PasteIntoCell(work, state_.Settings().PasteMode == 10);
    } else {
        ActiveRubberband()->TransparentPaste = state_.Settings().PasteMode == 10;
        ActiveView()->PasteGraphic(work);
    }
    work.ReleaseImage();
}

// --- fixed areas -------------------------------------------------------------------------------------

void TFViewTrans::cmdAddFixedArea() {
    const TRect r = ActiveRubberband()->GetBandImageRect();  // ERubberbandError without a band
    // The same rectangle goes to both panes and to every editor view, which keeps their lists the
    // same length; StepFixedArea counts only ImageScrollBox1's list.
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->AddFixedArea(r);
    for (TImageScrollBox* view : EditorViews()) view->AddFixedArea(r);
    ActiveRubberband()->RemoveBand();
}

void TFViewTrans::cmdClearFixedAreas() {
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->ClearFixedAreas();
    for (TImageScrollBox* view : EditorViews()) view->ClearFixedAreas();
    // With the lists empty, no index can be valid, so the cursor goes back to -1.
    FixedAreaIndex = -1;
}

void TFViewTrans::StepFixedArea(bool forward) {
    // The count comes from the first pane, because the lists of all views are kept in step.
    const int count = static_cast<int>(ImageScrollBox1->FixedAreas().size());
    if (count == 0) return;
    SetMouseMode(mmSelect);
    // An index that fell outside -1..count-1 starts over from -1.
    if (FixedAreaIndex < -1 || FixedAreaIndex >= count) FixedAreaIndex = -1;
    // Stepping wraps in both directions; for example, with count 3, forward from 2 gives 0, and
    // backward from -1 gives -1-1 < 0, so 2.
    if (forward)
        FixedAreaIndex = FixedAreaIndex + 1 >= count ? 0 : FixedAreaIndex + 1;
    else
        FixedAreaIndex = FixedAreaIndex - 1 < 0 ? count - 1 : FixedAreaIndex - 1;
    // The active view's own list is checked too, so that SelectFixedArea never gets an index past
    // its end.
    if (FixedAreaIndex < static_cast<int>(ActiveView()->FixedAreas().size())) ActiveView()->SelectFixedArea(FixedAreaIndex);
}

// --- undo ---------------------------------------------------------------------------------------------

void TFViewTrans::cmdUndo() {
    TRubberbandMouseHandler* band = ActiveRubberband();
    // An open polygon is cleared first, and nothing else is undone on that press.
    if (band->HasPolygon()) {
        band->ClearPolygonDisplay(true, true);
        return;
    }
    // The regions are checked before ClearRegions empties them, so the redraw below knows whether
    // frames were drawn.
    const bool hadRegions = !band->Regions().empty();
    // Kept regions are dropped on every path past the polygon check, including the paths that fall
    // through to the page undo.
    band->ClearRegions();
    if (band->BandVisible()) {
        band->ClearPaste();
        band->RemoveBand();
        if (hadRegions) ActiveView()->Redraw(false);  // the kept regions' frames go too
        return;
    }
    // A band inside the cell editor is undone only when the main band is not shown.
    if (TFFullScreen* cell = CellEditor(); cell && cell->CellBand().BandVisible()) {
        cell->CellBand().ClearPaste();
        cell->CellBand().RemoveBand();
        return;
    }
    if (FFullScreen) FFullScreen->KeepCellIndex = true;  // its grid keeps the shown cell
    bool restored = false;
    // RestoreUndo reports whether an undo copy existed; when none did, for example after cmdCopy
    // used it up, GoToFile(0) is the fallback.
    RunOnActiveView([&restored](TPageCommands& commands, IPageView& view) { restored = commands.RestoreUndo(view); });
    if (!restored) GoToFile(0);
}

}  // namespace lumi

// The main window's correction commands, each one action used by its menu item, its toolbar button and
// its key, and the command runner they all go through.
//
//   cmdDeskew Z (Shift: each kept region alone)    SkewSizeMode, WritingDirection
//   cmdDespeckle X, cmdDarken F, cmdLighten L       SpotWidth, SpotHeight, BoldLevel, WhiteThreshold;
//                                                   a selection is protected, with Shift worked inside
//   cmdCenter C (with a band: line extension)       HorzAlign(Offset), VertAlign(Offset), CenterHorzLine,
//                                                   CenterVertLine, WhiteThreshold
//   cmdRemoveBorder V (band -> margins)             the four margins; no undo copy
//   cmdCropToMargins Enter (mmSelect only)          the four margins, or the band
//   cmdFitToMargins G                               the four margins, CenterHorzLine, CenterVertLine
//   cmdPaperSize T                                  PaperKind, PaperWidth, PaperHeight, ScaleToPaper
//   cmdEnlarge B, cmdShrink N                       ScalePercent
//   cmdRotate270 1, cmdRotate90 2, cmdRotate180 3
//   cmdRotateRight R, cmdRotateLeft E               RotateAngle
//   cmdToGray /                                     (true-colour pages only; no undo copy)
//   deskew options: cmdSkewKeepSize, cmdSkewGrow, cmdWritingHorizontal, cmdWritingVertical
//   paper kinds: cmdPaperA4, cmdPaperA5, cmdPaperB4, cmdPaperB5 (each takes its size), cmdPaperUser
//
// The runner shows a command's error with the message box and keeps the window going; the busy cursor
// is a scope guard inside each command, so it is off again on every path.

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <exception>

#include "corrector/F_ViewTrans.h"
#include "corrector/ViewCommandTarget.h"
#include "corrector/editors/F_FullScreen.h"
#include "platform/BusyCursor.h"

namespace lumi {

namespace {

using C = TCommandId;

// The paper kind items of the corrections menu, with the stored kind each one sets.
struct TPaperKindItem {
    TCommandId Id;
    const char* Caption;
    int Kind;
};
constexpr TPaperKindItem kPaperKindItems[] = {{TCommandId::cmdPaperA4, "A4", 10},
                                              {TCommandId::cmdPaperA5, "A5", 20},
                                              {TCommandId::cmdPaperB4, "B4", 30},
                                              {TCommandId::cmdPaperB5, "B5", 40},
                                              {TCommandId::cmdPaperUser, "사용자 정의", 50}};

bool ShiftDown() { return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier; }

}  // namespace

void TFViewTrans::RunOnActiveView(const std::function<void(TPageCommands&, IPageView&)>& command) {
    TViewCommandTarget target(*ActiveView(), ActiveRubberband());
    command(*pageCommands_, target);
    // The status shows the page's new size.
    if (!ActiveGraphic().IsEmpty())
        ShowPaneStatus(state_.LeftPaneActive() ? kLeftPane : kRightPane,
                       ShowStatus(ActiveGraphic(), ActiveView()->FileName(), 0, 0));
}

void TFViewTrans::BuildCorrectionCommands() {
    pageCommands_ = std::make_unique<TPageCommands>(state_.CommandSettings());
    using P = TPageCommands;
    auto page = [this](auto member) {
        return [this, member] { RunOnActiveView([member](P& p, IPageView& v) { (p.*member)(v); }); };
    };
    // The commands that take the selection rectangles start the fixed-area cursor again.
    auto shifted = [this](auto member) {
        return [this, member] {
            FixedAreaIndex = -1;
            RunOnActiveView([member](P& p, IPageView& v) { (p.*member)(v, ShiftDown()); });
        };
    };
    AddCommand(C::cmdDeskew, "기울기 보정(Z)", "", false, shifted(&P::Deskew));
    AddCommand(C::cmdDespeckle, "잡티 제거(X)", "", false, shifted(&P::Despeckle));
    AddCommand(C::cmdDarken, "진하게 하기(F)", "", false, shifted(&P::Darken));
    AddCommand(C::cmdLighten, "연하게 하기(L)", "", false, shifted(&P::Lighten));
    AddCommand(C::cmdCenter, "가운데 정렬(C)", "", false, [this] { cmdCenter(); });
    AddCommand(C::cmdRemoveBorder, "테두리 지우기(V)", "", false, [this] { cmdRemoveBorder(); });
    AddCommand(C::cmdCropToMargins, "테두리 잘라내기(Enter)", "", false, [this] { cmdCropToMargins(); });
    AddCommand(C::cmdFitToMargins, "여백에 맞추기(G)", "", false, page(&P::FitToMargins));
    AddCommand(C::cmdPaperSize, "문서 크기(T)", "", false, [this] {
        RunOnActiveView([](P& p, IPageView& v) { p.PaperSize(v); });
        if (FFullScreen) FFullScreen->PostNotify(enLayout);
    });
    AddCommand(C::cmdEnlarge, "크게(B)", "", false,
               [this] { RunOnActiveView([](P& p, IPageView& v) { p.ImageSize(v, true); }); });
    AddCommand(C::cmdShrink, "작게(N)", "", false,
               [this] { RunOnActiveView([](P& p, IPageView& v) { p.ImageSize(v, false); }); });
    for (auto [id, caption, angle] : {std::tuple{C::cmdRotate270, "반시계방향 90°(1)", 270},
                                      std::tuple{C::cmdRotate90, "시계방향 90°(2)", 90},
                                      std::tuple{C::cmdRotate180, "180°(3)", 180}})
        AddCommand(id, caption, "", false,
                   [this, angle = angle] { RunOnActiveView([angle](P& p, IPageView& v) { p.QuarterTurn(v, angle); }); });
    for (auto [id, caption, clockwise] : {std::tuple{C::cmdRotateRight, "시계 방향(R)", true},
                                          std::tuple{C::cmdRotateLeft, "반시계 방향(E)", false}})
        AddCommand(id, caption, "", false, [this, clockwise = clockwise] {
            FixedAreaIndex = -1;
            RunOnActiveView([clockwise](P& p, IPageView& v) { p.RotateByAngle(v, clockwise); });
        });
    AddCommand(C::cmdToGray, "컬러 -> 회색 변환(/)", "", false, page(&P::ToGray));

    AddCommand(C::cmdSkewKeepSize, "이미지 크기 고정", "", true, [this] { SetSkewSizeMode(10); });
    AddCommand(C::cmdSkewGrow, "이미지 크기 증가", "", true, [this] { SetSkewSizeMode(20); });
    AddCommand(C::cmdWritingHorizontal, "가로 쓰기 문서 이미지", "", true, [this] { SetWritingDirection(100); });
    AddCommand(C::cmdWritingVertical, "세로 쓰기 문서 이미지", "", true, [this] { SetWritingDirection(200); });
    for (const TPaperKindItem& item : kPaperKindItems)
        AddCommand(item.Id, item.Caption, "", true, [this, kind = item.Kind] { SelectPaperKind(kind); });
    for (auto group : {std::initializer_list<C>{C::cmdSkewKeepSize, C::cmdSkewGrow},
                       std::initializer_list<C>{C::cmdWritingHorizontal, C::cmdWritingVertical},
                       std::initializer_list<C>{C::cmdPaperA4, C::cmdPaperA5, C::cmdPaperB4, C::cmdPaperB5,
                                                C::cmdPaperUser}}) {
        auto* exclusive = new QActionGroup(this);
        exclusive->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (C id : group) exclusive->addAction(Action(id));
    }
}

void TFViewTrans::BuildCorrectionMenu(QMenu* menu) {
    NSkew = menu->addMenu(QStringLiteral("기울기 보정(Z)"));
    NSkew->addAction(Action(C::cmdSkewKeepSize));
    NSkew->addAction(Action(C::cmdSkewGrow));
    NSkew->addSeparator();
    NSkew->addAction(Action(C::cmdWritingHorizontal));
    NSkew->addAction(Action(C::cmdWritingVertical));
    Action(C::cmdDeskew)->setMenu(NSkew);
    // N2: a second item of the crop command under its short caption.
    menu->addAction(QStringLiteral("자르기(Enter)"), this, [this] { RunCommand(C::cmdCropToMargins); });
    for (C id : {C::cmdDespeckle, C::cmdDarken, C::cmdLighten, C::cmdCenter, C::cmdRemoveBorder, C::cmdCropToMargins,
                 C::cmdFitToMargins})
        menu->addAction(Action(id));
    A411 = menu->addMenu(QStringLiteral("문서 크기(T)"));
    for (C id : {C::cmdPaperA4, C::cmdPaperA5, C::cmdPaperB4, C::cmdPaperB5, C::cmdPaperUser}) A411->addAction(Action(id));
    Action(C::cmdPaperSize)->setMenu(A411);
    menu->addSeparator();
    for (C id : {C::cmdEnlarge, C::cmdShrink}) menu->addAction(Action(id));
    menu->addSeparator();
    for (C id : {C::cmdRotate270, C::cmdRotate90, C::cmdRotate180, C::cmdRotateRight, C::cmdRotateLeft})
        menu->addAction(Action(id));
    menu->addSeparator();
    menu->addAction(Action(C::cmdToGray));
}

void TFViewTrans::SyncCommandOptions() {
    SetSkewSizeMode(state_.Settings().SkewSizeMode);
    SetWritingDirection(state_.Settings().WritingDirection);
    QString hint = QStringLiteral("문서크기(T) - ");
    for (const TPaperKindItem& item : kPaperKindItems) {
        const bool checked = item.Kind == state_.Settings().PaperKind;
        Action(item.Id)->setChecked(checked);
        if (checked) hint += Action(item.Id)->text();
    }
    Action(C::cmdPaperSize)->setToolTip(hint);
    Action(state_.Settings().PasteMode == 20 ? C::cmdPasteOpaque : C::cmdPasteTransparent)->setChecked(true);
}

// --- options of the commands -----------------------------------------------------------------------

void TFViewTrans::SetSkewSizeMode(int mode) {
    state_.SetSkewSizeMode(mode);
    Action(C::cmdSkewKeepSize)->setChecked(state_.Settings().SkewSizeMode == 10);
    Action(C::cmdSkewGrow)->setChecked(state_.Settings().SkewSizeMode == 20);
    SyncSkewHint();
}

void TFViewTrans::SetWritingDirection(int value) {
    state_.SetWritingDirection(value);
    Action(C::cmdWritingHorizontal)->setChecked(value == 100);
    Action(C::cmdWritingVertical)->setChecked(value != 100);
    SyncSkewHint();
}

void TFViewTrans::SyncSkewHint() {
    const QString size = Action(state_.Settings().SkewSizeMode == 20 ? C::cmdSkewGrow : C::cmdSkewKeepSize)->text();
    const QString direction =
        Action(state_.Settings().WritingDirection == 100 ? C::cmdWritingHorizontal : C::cmdWritingVertical)->text();
    Action(C::cmdDeskew)->setToolTip(QStringLiteral("기울기 보정(Z) - ") + size + QStringLiteral(":") + direction);
}

void TFViewTrans::SelectPaperKind(int kind) {
    const auto item = std::find_if(std::begin(kPaperKindItems), std::end(kPaperKindItems),
                                   [kind](const TPaperKindItem& i) { return i.Kind == kind; });
    if (item == std::end(kPaperKindItems)) return;
    const C id = item->Id;
    Action(id)->setChecked(true);
    state_.SetPaperKind(kind);
    Action(C::cmdPaperSize)->setToolTip(QStringLiteral("문서크기(T) - ") + Action(id)->text());
}

// --- commands with a branch of the window ------------------------------------------------------------

void TFViewTrans::cmdCenter() {
    TBusyCursorScope busy;
    if (TFFullScreen* cell = CellEditor()) return cell->ExtendLinesInCell();
    if (ActiveGraphic().IsEmpty()) return;
    if (ActiveRubberband()->BandVisible()) {
        ExtendLinesInSelection();
        return;
    }
    RunOnActiveView([](TPageCommands& p, IPageView& v) { p.Center(v); });
}

void TFViewTrans::cmdRemoveBorder() {
    const bool fromBand = ActiveRubberband()->BandVisible();
    RunOnActiveView([](TPageCommands& p, IPageView& v) { p.RemoveBorder(v); });
    if (!fromBand) return;
    const TRect outline = state_.MarginRect();
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->SetOutline(outline);
    RefreshParamEdits();
}

void TFViewTrans::cmdCropToMargins() {
    if (ActiveGraphic().IsEmpty() || state_.MouseMode() != mmSelect) return;
    if (!ActiveRubberband()->BandVisible()) {
        RunOnActiveView([](TPageCommands& p, IPageView& v) { p.CropToMargins(v); });
        return;
    }
    pageCommands_->KeepUndo(ActiveGraphic());
    ActiveView()->CropToSelection();
}

}  // namespace lumi

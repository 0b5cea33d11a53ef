// The options command and the parameter toolbar of the main window.
//
//   cmdOptions (H, EnvBtn): the shared options dialog filled from the settings; on confirmation every
//              value is read into a copy first, so an entry that does not parse shows its error and
//              the dialog stays open with nothing applied or stored; then everything is applied (view
//              options to both panes, compression, paper, parameters) and stored
//   parameter edits (Tags 10, 11, 20-23, 30, 40): each keystroke that changes a text stores its value
//              (SetParam; margins at least 1, every view's outline follows at once, shown or not); a
//              text that is not a number keeps the value it had. Digits only, "." in the angle edit.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolBar>
#include <exception>

#include "corrector/F_ViewTrans.h"
#include "corrector/editors/F_FullScreen.h"
#include "corrector/editors/F_FullScrn.h"
#include "corrector/OptionsMapping.h"
#include "shared/F_Options.h"

namespace lumi {

namespace {

using C = TCommandId;

struct TParamEditDef {
    int Tag;
    const char* Hint;
    const char* Before;
    const char* After;
    int MaxLength;
};

// Edit1..Edit8 of the parameter toolbar with the labels around them.
constexpr TParamEditDef kParamEdits[] = {
    {ptSpotWidth, "잡티 넓이", "잡티", nullptr, 4},
    {ptSpotHeight, "잡티 높이", "X", "px", 4},
    {ptMarginLeft, "테두리 왼쪽", "테두리 L", nullptr, 3},
    {ptMarginTop, "테두리 위쪽", "T", nullptr, 3},
    {ptMarginRight, "테두리 오른쪽", "R", nullptr, 3},
    {ptMarginBottom, "테두리 아래쪽", "B", "mm", 3},
    {ptRotateAngle, "회전각도", "회전", "°", 6},
    {ptMoveDistance, "이동거리", "이동", "mm", 3},
};

}  // namespace

void TFViewTrans::BuildParamToolbar() {
    for (std::size_t i = 0; i < ParamEdits.size(); ++i) {
        const TParamEditDef& def = kParamEdits[i];
        auto* before = new QLabel(QString::fromUtf8(def.Before), ToolBar1);
        before->setContentsMargins(6, 0, 2, 0);
        ToolBar1->addWidget(before);
        auto* edit = new QLineEdit(ToolBar1);
        edit->setProperty("Tag", def.Tag);
        edit->setToolTip(QString::fromUtf8(def.Hint));
        edit->setMaxLength(def.MaxLength);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (def.MaxLength + 1) + 12);
        edit->setFocusPolicy(Qt::ClickFocus);  // the keys stay with the panes until an edit is clicked
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, tag = def.Tag](const QString& text) { ParamEditChanged(tag, text); });
        ToolBar1->addWidget(edit);
        ParamEdits[i] = edit;
        if (def.After) {
            auto* after = new QLabel(QString::fromUtf8(def.After), ToolBar1);
            after->setContentsMargins(2, 0, 4, 0);
            ToolBar1->addWidget(after);
        }
    }
}

void TFViewTrans::ParamEditChanged(int tag, const QString& text) {
    if (const auto value = ParseParamText(text)) SetParam(tag, value->IntValue, value->FloatValue);
}

void TFViewTrans::SetParam(int tag, int intValue, float floatValue) {
    if (StoreParam(fields_, tag, intValue, floatValue)) UpdateOutlines();
}

void TFViewTrans::UpdateOutlines() {
    // Every view's outline holds the margins, shown or not: a release on a page takes the margins back
    // from it.
    const TRect outline = Rect(fields_.MarginLeft, fields_.MarginTop, fields_.MarginRight, fields_.MarginBottom);
    const bool shown = Action(C::cmdShowOutline)->isChecked();
    std::vector<TImageScrollBox*> views = EditorViews();
    views.insert(views.begin(), {ImageScrollBox1, ImageScrollBox2});
    for (TImageScrollBox* view : views) {
        if (shown) view->SetShowOutline(false);
        view->SetOutline(outline);
        if (shown) view->SetShowOutline(true);
    }
}

void TFViewTrans::RefreshParamEdits() {
    ClampMargins(fields_);
    const int values[] = {fields_.SpotWidth,   fields_.SpotHeight,   fields_.MarginLeft, fields_.MarginTop,
                          fields_.MarginRight, fields_.MarginBottom, 0,                  fields_.MoveDistance};
    for (std::size_t i = 0; i < ParamEdits.size(); ++i) {
        const QSignalBlocker blocker(ParamEdits[i]);
        ParamEdits[i]->setText(kParamEdits[i].Tag == ptRotateAngle
                                   ? QString::number(static_cast<double>(fields_.RotateAngle), 'f', 2)
                                   : QString::number(values[i]));
    }
    if (FFullScreen) FFullScreen->RefreshParamEdits();
    if (FFullScrn) FFullScrn->RefreshParamEdits();
}

void TFViewTrans::cmdOptions() {
    WithOptionsDialog(this, options_, [this](TFOptions& dialog) {
        FillViewTransOptions(dialog, CurrentSettings());
        while (dialog.exec() == QDialog::Accepted) {
            TEnvSettings confirmed;
            try {
                confirmed = ReadViewTransOptions(dialog, CurrentSettings());
            } catch (const std::exception& e) {
                MsgBox(e.what(), mkError);
                continue;  // nothing applied; the operator corrects the entry
            }
            ApplyOptions(confirmed);
            return;
        }
    });
}

void TFViewTrans::ApplyOptions(const TEnvSettings& s) {
    fields_ = s;
    saveBtnTag_ = s.TiffCompression;
    SyncSaveButton();
    ImageScrollBox1->SetGridVertLines(s.GridVertLines);
    ImageScrollBox1->SetGridHorzLines(s.GridHorzLines);
    ImageScrollBox1->SetGridColor(static_cast<TColorRef>(static_cast<std::uint32_t>(s.GridColor)));
    ImageScrollBox1->SetOutlineColor(static_cast<TColorRef>(static_cast<std::uint32_t>(s.OutlineColor)));
    ImageScrollBox1->SetFixedAreaColor(static_cast<TColorRef>(static_cast<std::uint32_t>(s.FixedAreaColor)));
    ClampMargins(fields_);
    ImageScrollBox1->SetOutline(Rect(fields_.MarginLeft, fields_.MarginTop, fields_.MarginRight, fields_.MarginBottom));
    SetInvert(s.Invert == 1);
    SetShowGrid(s.ShowGrid == 1);
    SetCrossLine(s.CrossLine == 1);
    SetAntiAliased(s.AntiAliased == 1);
    SyncCommandOptions();
    SetShowOutline(s.ShowOutline == 1);
    SetShowFixed(s.ShowFixed == 1);
    CopyViewSettings(ImageScrollBox2, true);
    EditorsFollowViewOptions();
    RefreshParamEdits();
    SaveEnvSettings(CurrentSettings());
}

}  // namespace lumi

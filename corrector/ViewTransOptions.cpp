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
#include "corrector/ParamEdits.h"
#include "shared/F_Options.h"

namespace lumi {

using C = TCommandId;

void TFViewTrans::BuildParamToolbar() {
    paramEdits_ = new TParamEdits(ToolBar1, TParamEdits::TSelectAll::OnLeave,
                                  [this](int tag, int intValue, float floatValue) { SetParam(tag, intValue, floatValue); });
    for (std::size_t i = 0; i < kParamEditDefs.size(); ++i) {
        const TParamEditDef& def = kParamEditDefs[i];
        auto* before = new QLabel(QString::fromUtf8(def.Before), ToolBar1);
        before->setContentsMargins(6, 0, 2, 0);
        ToolBar1->addWidget(before);
        QLineEdit* edit = paramEdits_->Edits[i];
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (def.MaxLength + 1) + 12);
        ToolBar1->addWidget(edit);
        if (def.After) {
            auto* after = new QLabel(QString::fromUtf8(def.After), ToolBar1);
            after->setContentsMargins(2, 0, 4, 0);
            ToolBar1->addWidget(after);
        }
    }
}

const std::array<QLineEdit*, 8>& TFViewTrans::ParamEdits() const { return paramEdits_->Edits; }

void TFViewTrans::SetParam(int tag, int intValue, float floatValue) {
    if (state_.SetParam(tag, intValue, floatValue)) UpdateOutlines();
}

void TFViewTrans::UpdateOutlines() {
    // Every view's outline holds the margins, shown or not: a release on a page takes the margins back
    // from it.
    const TRect outline = state_.MarginRect();
    const bool shown = state_.ViewOptions().ShowOutline;
    std::vector<TImageScrollBox*> views = EditorViews();
    views.insert(views.begin(), {ImageScrollBox1, ImageScrollBox2});
    for (TImageScrollBox* view : views) {
        if (shown) view->SetShowOutline(false);
        view->SetOutline(outline);
        if (shown) view->SetShowOutline(true);
    }
}

void TFViewTrans::RefreshParamEdits() {
    state_.ClampMargins();
    paramEdits_->Refresh(state_.Settings());
    if (FFullScreen) FFullScreen->RefreshParamEdits();
    if (FFullScrn) FFullScrn->RefreshParamEdits();
}

void TFViewTrans::cmdOptions() {
    WithOptionsDialog(DialogOwner(), options_, [this](TFOptions& dialog) {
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
    state_.SetSettings(s);
    SyncSaveButton();
    SyncCommandOptions();
    ShowViewOptions();
    EditorsFollowViewOptions();
    RefreshParamEdits();
    SaveEnvSettings(CurrentSettings());
}

}  // namespace lumi

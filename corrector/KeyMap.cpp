#include "corrector/KeyMap.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace lumi {

namespace {

using enum TCommandId;
using enum TKeyMods;

std::optional<TCommandId> Find(int key, TKeyMods mods) {
    for (const TKeyBinding& b : KeyTable())
        if (b.Key == key && b.Mods == mods) return b.Command;
    return std::nullopt;
}

bool ConsumedKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Escape:
        case Qt::Key_Space:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            return key >= Qt::Key_A && key <= Qt::Key_Z;
    }
}

}  // namespace

const std::vector<TKeyBinding>& KeyTable() {
    static const std::vector<TKeyBinding> table = {
        {Qt::Key_B, kCtrl, cmdMagnifier},
        {Qt::Key_H, kPlain, cmdOptions},
        {Qt::Key_I, kPlain, cmdStartBatch},
        {Qt::Key_J, kPlain, cmdCheckAll},
        {Qt::Key_J, kCtrl, cmdCheckSameFolder},
        {Qt::Key_K, kPlain, cmdRemoveAll},
        {Qt::Key_K, kCtrl, cmdRemoveMenu},
        {Qt::Key_K, kShift, cmdRemoveChecked},
        {Qt::Key_O, kPlain, cmdAddFiles},
        {Qt::Key_O, kCtrl, cmdAddFolder},
        {Qt::Key_P, kPlain, cmdChooseSaveFolder},
        {Qt::Key_P, kCtrl, cmdPrint},
        {Qt::Key_Q, kPlain, cmdZoomCycle},
        {Qt::Key_R, kCtrl, cmdWatchFolder},
        {Qt::Key_Space, kPlain, cmdSave},
        {Qt::Key_Home, kPlain, cmdFirstFile},
        {Qt::Key_End, kPlain, cmdLastFile},
        {Qt::Key_Up, kPlain, cmdPrevFile},
        {Qt::Key_Down, kPlain, cmdNextFile},
        {Qt::Key_Escape, kShift, cmdUncheckAll},
        {Qt::Key_F4, kCtrl, cmdCloseEditor},
        // corrections and editing
        {Qt::Key_A, kPlain, cmdMoveLeft},
        {Qt::Key_A, kCtrl, cmdSelectAll},
        {Qt::Key_B, kPlain, cmdEnlarge},
        {Qt::Key_C, kPlain, cmdCenter},
        {Qt::Key_C, kCtrl, cmdCopy},
        {Qt::Key_D, kPlain, cmdMoveRight},
        {Qt::Key_E, kPlain, cmdRotateLeft},
        {Qt::Key_F, kPlain, cmdDarken},
        {Qt::Key_G, kPlain, cmdFitToMargins},
        {Qt::Key_L, kPlain, cmdLighten},
        {Qt::Key_N, kPlain, cmdShrink},
        {Qt::Key_R, kPlain, cmdRotateRight},
        {Qt::Key_S, kPlain, cmdMoveDown},
        {Qt::Key_T, kPlain, cmdPaperSize},
        {Qt::Key_V, kPlain, cmdRemoveBorder},
        {Qt::Key_V, kCtrl, cmdPaste},
        {Qt::Key_W, kPlain, cmdMoveUp},
        {Qt::Key_X, kPlain, cmdDespeckle},
        {Qt::Key_X, kCtrl, cmdEraseInside},
        {Qt::Key_Y, kPlain, cmdFixedAreaKey},
        {Qt::Key_Y, kCtrl, cmdClearFixedAreas},
        {Qt::Key_Z, kPlain, cmdDeskew},
        {Qt::Key_Z, kCtrl, cmdEraseOutside},
        {Qt::Key_1, kPlain, cmdRotate270},
        {Qt::Key_2, kPlain, cmdRotate90},
        {Qt::Key_3, kPlain, cmdRotate180},
        {Qt::Key_4, kPlain, cmdNextFixedArea},
        {Qt::Key_5, kPlain, cmdPrevFixedArea},
        {Qt::Key_Return, kPlain, cmdCropToMargins},
        {Qt::Key_Enter, kPlain, cmdCropToMargins},
        {Qt::Key_Slash, kPlain, cmdToGray},
        {Qt::Key_Escape, kPlain, cmdUndo},
        {Qt::Key_Backspace, kPlain, cmdEraseInside},
        {Qt::Key_Delete, kPlain, cmdEraseInside},
        {Qt::Key_Shift, kPlain, cmdAddRegion},
        {Qt::Key_Alt, kPlain, cmdMouseModeCycle},
        {Qt::Key_U, kPlain, cmdMergeFiles},
        {Qt::Key_U, kCtrl, cmdSplitFiles},
        {Qt::Key_I, kCtrl, cmdJoinTwo},
        // full-screen editors
        {Qt::Key_M, kPlain, cmdFullScreen1},
        {Qt::Key_M, kCtrl, cmdFullScreen2},
    };
    return table;
}

TKeyResult ResolveKey(int key, Qt::KeyboardModifiers modifiers) {
    TKeyResult result;
    result.Consumed = ConsumedKey(key);
    if (modifiers & Qt::ControlModifier) result.Command = Find(key, kCtrl);
    if (!result.Command && (modifiers & Qt::ShiftModifier)) result.Command = Find(key, kShift);
    if (!result.Command) result.Command = Find(key, kPlain);
    return result;
}

bool IsTextEdit(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

TKeyMapFilter::TKeyMapFilter(QWidget* mainWindow, TRun run, TServes alsoServes)
    : mainWindow_(mainWindow), run_(std::move(run)), alsoServes_(std::move(alsoServes)) {}

bool TKeyMapFilter::operator()(QObject* receiver, QKeyEvent* event) const {
    if (!mainWindow_) return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || !Serves(widget->window())) return false;
    if (QApplication::activeWindow() && !Serves(QApplication::activeWindow())) return false;
    if (IsTextEdit(QApplication::focusWidget()) || IsTextEdit(widget)) return false;
    const TKeyResult result = ResolveKey(event->key(), event->modifiers());
    if (result.Command) run_(*result.Command);
    return result.Consumed;
}

}  // namespace lumi

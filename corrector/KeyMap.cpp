/*
 * Turns a key press into a command. ResolveKey normalises the key (Shift symbols to digits, "?" to
 * "/") and decides the state-dependent keys itself. Otherwise it looks KeyTable up with Ctrl
 * first, then Shift, then plain, and returns the command and whether the key is consumed. For each
 * press, TKeyMapFilter builds the TKeyContext from the state callback, the receiving window's kind
 * and the focused widget. It then calls ResolveKey and passes the command to the run callback.
 * FocusKindOf and IsTextEdit sort widgets by their Qt class.
 */
#include "corrector/KeyMap.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextEdit>

namespace lumi {

namespace {

using enum TCommandId;
using enum TKeyMods;

// Linear search: the first row with this exact key and modifier kind wins, so a later duplicate
// row is never reached.
std::optional<TCommandId> Find(int key, TKeyMods mods) {
    for (const TKeyBinding& b : KeyTable())
        if (b.Key == key && b.Mods == mods) return b.Command;
    return std::nullopt;
}

// In the served windows and outside text edits, the focused widget never gets these keys, whether
// or not a command ran.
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

// The digit under a symbol that Shift gives on the layouts in use: "!" to "%" are 1 to 5.
int DigitUnderShift(int key) {
    switch (key) {
        case Qt::Key_Exclam: return Qt::Key_1;
        case Qt::Key_At: return Qt::Key_2;
        case Qt::Key_NumberSign: return Qt::Key_3;
        case Qt::Key_Dollar: return Qt::Key_4;
        case Qt::Key_Percent: return Qt::Key_5;
        default: return key;
    }
}

}  // namespace

// Built once on first call and shared by every lookup. ResolveKey falls back from Ctrl and Shift
// to the plain row, so a key needs a Ctrl or Shift row only when that modifier changes its
// command.
const std::vector<TKeyBinding>& KeyTable() {
    static const std::vector<TKeyBinding> table = {
        {Qt::Key_A, kPlain, cmdMoveLeft},
        {Qt::Key_A, kCtrl, cmdSelectAll},
        {Qt::Key_B, kPlain, cmdEnlarge},
        {Qt::Key_B, kCtrl, cmdMagnifier},
        {Qt::Key_C, kPlain, cmdCenter},
        {Qt::Key_C, kCtrl, cmdCopy},
        {Qt::Key_D, kPlain, cmdMoveRight},
        {Qt::Key_E, kPlain, cmdRotateLeft},
        {Qt::Key_F, kPlain, cmdDarken},
        {Qt::Key_G, kPlain, cmdFitToMargins},
        {Qt::Key_H, kPlain, cmdOptions},
        {Qt::Key_I, kPlain, cmdStartBatch},
        {Qt::Key_I, kCtrl, cmdJoinTwo},
        {Qt::Key_J, kPlain, cmdCheckAll},
        {Qt::Key_J, kCtrl, cmdCheckSameFolder},
        {Qt::Key_K, kPlain, cmdRemoveAll},
        {Qt::Key_K, kCtrl, cmdRemoveMenu},
        {Qt::Key_K, kShift, cmdRemoveChecked},
        {Qt::Key_L, kPlain, cmdLighten},
        {Qt::Key_M, kPlain, cmdFullScreen1},
        {Qt::Key_M, kCtrl, cmdFullScreen2},
        {Qt::Key_N, kPlain, cmdShrink},
        {Qt::Key_O, kPlain, cmdAddFiles},
        {Qt::Key_O, kCtrl, cmdAddFolder},
        {Qt::Key_P, kPlain, cmdChooseSaveFolder},
        {Qt::Key_P, kCtrl, cmdPrint},
        {Qt::Key_Q, kPlain, cmdZoomCycle},
        {Qt::Key_R, kPlain, cmdRotateRight},
        {Qt::Key_R, kCtrl, cmdWatchFolder},
        {Qt::Key_S, kPlain, cmdMoveDown},
        {Qt::Key_T, kPlain, cmdPaperSize},
        {Qt::Key_U, kPlain, cmdMergeFiles},
        {Qt::Key_U, kCtrl, cmdSplitFiles},
        {Qt::Key_V, kPlain, cmdRemoveBorder},
        {Qt::Key_V, kCtrl, cmdPaste},
        {Qt::Key_W, kPlain, cmdMoveUp},
        {Qt::Key_X, kPlain, cmdDespeckle},
        {Qt::Key_X, kCtrl, cmdEraseInside},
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
        {Qt::Key_Space, kPlain, cmdSave},
        {Qt::Key_Slash, kPlain, cmdToGray},
        {Qt::Key_Home, kPlain, cmdFirstFile},
        {Qt::Key_End, kPlain, cmdLastFile},
        {Qt::Key_Up, kPlain, cmdPrevFile},
        {Qt::Key_Down, kPlain, cmdNextFile},
        {Qt::Key_Escape, kPlain, cmdUndo},
        {Qt::Key_Escape, kShift, cmdUncheckAll},
        {Qt::Key_Backspace, kPlain, cmdEraseInside},
        {Qt::Key_Delete, kPlain, cmdEraseInside},
        {Qt::Key_F4, kCtrl, cmdCloseEditor},
    };
    return table;
}

TKeyResult ResolveKey(int key, Qt::KeyboardModifiers modifiers, const TKeyContext& context, bool autoRepeat) {
    TKeyResult result;
    // Alt alone: in every window, whatever has the focus.
    if (key == Qt::Key_Alt) {
        // A held Alt repeats its press: only the first press steps the mode, yet every repeat is
        // consumed.
        if (!autoRepeat) result.Command = cmdMouseModeCycle;
        result.Consumed = true;
        return result;
    }
    // In unserved windows and text edits nothing runs and nothing is consumed, so the widget
    // handles the key as usual.
    if (context.Window == TKeyWindow::kOther || context.Focus == TKeyFocus::kTextEdit) return result;
    if (modifiers & Qt::AltModifier) return result;  // the menus' keys
    // Shift+"/" arrives as "?" with Shift set. Mapped to "/", it finds no Shift row and runs
    // cmdToGray from the plain row.
    if (key == Qt::Key_Question) key = Qt::Key_Slash;  // Shift+"/"
    // Shift+1 arrives as "!" and becomes Key_1, which runs cmdRotate270 through the plain row
    // because no Shift row lists digits.
    if (modifiers & Qt::ShiftModifier) key = DigitUnderShift(key);
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Keypad digits and the keypad "/" return here unconsumed (ConsumedKey is false for them), so
    // they run nothing and reach the focused widget.
    const bool keypadOther = keypad && ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Slash);
    result.Consumed = ConsumedKey(key);
    if (keypadOther) return result;

    const bool ctrl = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Shift) {
        // The Shift key itself skips the table lookup. With a band shown and not repeating, it
        // keeps the band as a region; either way it stays consumed.
        if (context.BandShown && !autoRepeat) result.Command = cmdAddRegion;
    } else if (key == Qt::Key_Y && !ctrl) {
        result.Command = context.BandShown ? cmdAddFixedArea : cmdEraseFixedAreas;
    } else if (ctrl && context.CellView && (key == Qt::Key_D || key == Qt::Key_W || key == Qt::Key_S)) {
        // nothing: the cell view keeps these
    } else {
        // For Ctrl+Q there is no Ctrl row and Shift is not held, so the plain row gives
        // cmdZoomCycle.
        if (ctrl) result.Command = Find(key, kCtrl);
        if (!result.Command && (modifiers & Qt::ShiftModifier)) result.Command = Find(key, kShift);
        if (!result.Command) result.Command = Find(key, kPlain);
    }
    // A focused list, button or combo never acts on a key that ran a command.
    if (result.Command && context.Focus != TKeyFocus::kPane) result.Consumed = true;
    return result;
}

TKeyFocus FocusKindOf(const QWidget* widget) {
    if (!widget) return TKeyFocus::kPane;
    if (IsTextEdit(widget)) return TKeyFocus::kTextEdit;
    if (qobject_cast<const QAbstractItemView*>(widget)) return TKeyFocus::kList;
    if (qobject_cast<const QComboBox*>(widget)) return TKeyFocus::kCombo;
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
        qobject_cast<const QTabBar*>(widget))
        return TKeyFocus::kButton;
    return TKeyFocus::kPane;
}

bool IsTextEdit(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    // An editable combo takes typed text, so it counts as a text edit; a non-editable one is
    // kCombo in FocusKindOf.
    return combo && combo->isEditable();
}

TKeyMapFilter::TKeyMapFilter(QWidget* mainWindow, TRun run, TServes alsoServes, TState state)
    : mainWindow_(mainWindow), run_(std::move(run)), alsoServes_(std::move(alsoServes)), state_(std::move(state)) {}

TKeyWindow TKeyMapFilter::WindowKindOf(const QWidget* window) const {
    if (!window) return TKeyWindow::kOther;
    if (window == mainWindow_) return TKeyWindow::kMain;
    // A window that is neither the main window nor accepted by alsoServes (or alsoServes is empty)
    // is kOther, where keys run nothing.
    return alsoServes_ && alsoServes_(window) ? TKeyWindow::kEditor : TKeyWindow::kOther;
}

bool TKeyMapFilter::operator()(QObject* receiver, QKeyEvent* event) const {
    if (!mainWindow_) return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) return false;
    // Only Alt's release is consumed, so the menu bar never receives it alone; every other release
    // passes through.
    if (event->type() == QEvent::KeyRelease) return event->key() == Qt::Key_Alt;  // no menu bar on its own
    if (event->type() != QEvent::KeyPress) return false;

    TKeyContext context;
    if (state_) context = state_();
    context.Window = WindowKindOf(widget->window());
    // When the active window is one the keys do not serve, that wins over the receiving widget's
    // window.
    if (const QWidget* active = QApplication::activeWindow(); active && WindowKindOf(active) == TKeyWindow::kOther)
        context.Window = TKeyWindow::kOther;
    const QWidget* focus = QApplication::focusWidget();
    context.Focus = FocusKindOf(focus ? focus : widget);
    if (IsTextEdit(widget)) context.Focus = TKeyFocus::kTextEdit;

    const TKeyResult result = ResolveKey(event->key(), event->modifiers(), context, event->isAutoRepeat());
    if (!result.Command) return result.Consumed;
    // The QPointer turns null if the command deletes the receiver; the key is then reported
    // consumed, so it is not delivered to a deleted widget.
    const QPointer<QObject> alive(receiver);
    run_(*result.Command);
    return result.Consumed || !alive;  // a widget that the command closed gets nothing
}

}  // namespace lumi

#pragma once
// The keyboard map: (key, modifiers, where the key was typed) -> command, and whether the key goes on to
// the focused widget.
//
// Keys are not menu shortcuts (no action carries one): one application-wide filter (TKeyMapFilter) sees
// every key press once, before the focused widget, and runs the command of the key, in the main window and
// the full-screen editors only and never while a text edit has the focus.
//  - Alt alone steps the mouse mode in every window of the program; its press and its release are consumed,
//    so the menu bar never takes the release for itself. Auto-repeated presses step nothing.
//  - A Ctrl or Shift combination that the table does not list does what the plain key does (Ctrl+Q cycles
//    the zoom like Q); Ctrl is looked up before Shift. A key with Alt held belongs to the menus.
//  - Y adds the shown band as a fixed area, else erases the fixed areas; the Shift key itself keeps the
//    shown band as a region (and does nothing without one, nor when it repeats).
//  - While full-screen editor 1 shows cells, Ctrl+D, Ctrl+W and Ctrl+S do nothing; A, D, W and S run the
//    move commands, which step that editor's cell instead of moving the page.
//  - Shift, Ctrl, Escape, Space, End, Home, Up, Down and the letters are consumed whether or not they ran a
//    command. Every other key goes on to the focused widget, unless it ran a command and that widget would
//    act on it too (a list, a button, a combo): one key, one action.
//  - Keypad digits and the keypad "/" are other keys than the digits and "/" (they run nothing); Shift+"/"
//    arrives as "?" and is the "/" key.

#include <Qt>
#include <functional>
#include <optional>
#include <vector>

#include "corrector/Commands.h"

class QKeyEvent;
class QObject;
class QWidget;

namespace lumi {

enum class TKeyMods { kPlain, kCtrl, kShift };

struct TKeyBinding {
    int Key;  // Qt::Key
    TKeyMods Mods;
    TCommandId Command;
};

// The table, in the order of the keyboard (letters, digits, then the other keys). Keys whose command
// depends on the window's state (Y, the Shift key) are decided in ResolveKey.
const std::vector<TKeyBinding>& KeyTable();

// Where a key press was typed.
enum class TKeyWindow { kMain, kEditor, kOther };                // the window of the focus
enum class TKeyFocus { kPane, kTextEdit, kList, kButton, kCombo };  // the focused widget
struct TKeyContext {
    TKeyWindow Window = TKeyWindow::kMain;
    TKeyFocus Focus = TKeyFocus::kPane;
    bool BandShown = false;  // the active selection handler shows a band (a floating paste's is none)
    bool CellView = false;   // full-screen editor 1 is open and shows cells (1:1 or quarters)
};

struct TKeyResult {
    std::optional<TCommandId> Command;
    bool Consumed = false;  // the focused widget does not get the key
};
// The command of a key press and whether it is consumed. Modifiers are those of the press (Keypad and
// Alt count); AutoRepeat marks a press repeated by the held key.
TKeyResult ResolveKey(int key, Qt::KeyboardModifiers modifiers, const TKeyContext& context, bool autoRepeat = false);

// What kind of widget has the focus (nullptr: the pane).
TKeyFocus FocusKindOf(const QWidget* widget);
// Whether a widget edits text (its keys stay its own).
bool IsTextEdit(const QWidget* widget);

// The application-wide key filter, installed by the main window as the application's key hook; it is
// given the key presses and releases of every widget of the program.
class TKeyMapFilter {
public:
    using TRun = std::function<void(TCommandId)>;
    // Further windows the keys serve (the full-screen editors) besides the main window.
    using TServes = std::function<bool(const QWidget* window)>;
    // The band and cell-view state at the moment of the key.
    using TState = std::function<TKeyContext()>;
    TKeyMapFilter(QWidget* mainWindow, TRun run, TServes alsoServes = {}, TState state = {});
    // True when the key is consumed.
    bool operator()(QObject* receiver, QKeyEvent* event) const;

private:
    QWidget* mainWindow_ = nullptr;
    TRun run_;
    TServes alsoServes_;
    TState state_;
    TKeyWindow WindowKindOf(const QWidget* window) const;
};

}  // namespace lumi

#pragma once
// The keyboard map: (key, modifiers) -> command, and which keys are consumed.
//
// Keys are not menu shortcuts: one application-wide filter (TKeyMapFilter) sees every key press before
// the focused widget and runs the command of the key, in the main window and the full-screen editors only,
// never while a text
// edit has the focus. A Ctrl or Shift combination that the table does not list does what the plain key
// does (Ctrl+Q cycles the zoom like Q); Ctrl is looked up before Shift. Shift, Ctrl, Escape, Space, End,
// Home, Up, Down and the letters are consumed whether or not they ran a command (so the list never moves
// its own selection); every other key goes on to the focused widget after its command.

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

// The table, in the order of the keyboard (letters, digits, then the other keys).
const std::vector<TKeyBinding>& KeyTable();

struct TKeyResult {
    std::optional<TCommandId> Command;
    bool Consumed = false;
};
// The command of Key with the modifiers held, and whether the key is consumed.
TKeyResult ResolveKey(int key, Qt::KeyboardModifiers modifiers);

// Whether a widget edits text (its keys stay its own).
bool IsTextEdit(const QWidget* widget);

// The application-wide key filter of the main window, installed as the application's key hook.
class TKeyMapFilter {
public:
    using TRun = std::function<void(TCommandId)>;
    // Also names further windows the keys serve (the full-screen editors) besides the main window.
    using TServes = std::function<bool(const QWidget* window)>;
    TKeyMapFilter(QWidget* mainWindow, TRun run, TServes alsoServes = {});
    // True when the key is consumed.
    bool operator()(QObject* receiver, QKeyEvent* event) const;

private:
    QWidget* mainWindow_;
    TRun run_;
    TServes alsoServes_;
    bool Serves(const QWidget* window) const { return window == mainWindow_ || (alsoServes_ && alsoServes_(window)); }
};

}  // namespace lumi

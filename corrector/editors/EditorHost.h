#pragma once
// IEditorHost: what a full-screen editor may ask of the main window. The editors see the window's
// choices (TViewTransState), the page of the active pane they start from, and a handful of calls that
// change the choices or run a command; nothing else of the window.

#include <functional>
#include <string>

#include "corrector/Commands.h"
#include "corrector/ViewTransState.h"
#include "corrector/view/ImageScrollBox.h"

class QAction;

namespace lumi {

class TDibGraphic;
class TPageCommands;
class TRubberbandMouseHandler;

class IEditorHost {
public:
    virtual ~IEditorHost() = default;

    // The window's choices: view options, mouse mode, active pane, parameters.
    virtual const TViewTransState& State() const = 0;

    // The active pane the editor starts from: its view, its band and the name of its page (the current
    // entry's when the pane has none of its own).
    virtual TImageScrollBox& ActivePaneView() = 0;
    virtual const TRubberbandMouseHandler& ActivePaneBand() const = 0;
    virtual std::string ActivePageName() const = 0;

    // Choices changed from an editor's controls; the window shows them in its menus and panes.
    virtual bool SelectPane(TPaneSide pane) = 0;
    virtual void SetViewOptions(const TViewOptions& options) = 0;
    virtual void SetMouseMode(TMouseMode mode) = 0;
    virtual void StepMouseMode() = 0;
    virtual void SetParam(int tag, int intValue, float floatValue) = 0;
    // A view of an editor takes the view options and the grid; with All also the outline and fixed areas.
    virtual void ApplyViewSettings(TImageScrollBox& view, bool all) = 0;

    // Commands: by id (as the menus run them), or any work of the editor with its error shown in a box.
    virtual void RunCommand(TCommandId id) = 0;
    virtual void RunGuarded(const std::function<void()>& run) = 0;
    // The command's action of the window (its caption and hint for an editor's own button).
    virtual const QAction& CommandAction(TCommandId id) const = 0;
    // A mouse release on an editor's page view, as on a pane; a polygon closed on an editor's view.
    virtual void ViewMouseUp(TImageScrollBox* view, TMouseButton button) = 0;
    virtual void PolygonErase(TRubberbandMouseHandler& band, TImageScrollBox& view) = 0;
    // The window's line extension command on the page being edited (the editor's button works without
    // the window's enabling of the command).
    virtual void RunLineExtension() = 0;

    virtual std::string ShowStatus(const TDibGraphic& graphic, const std::string& fileName, int x, int y) const = 0;
    // The one-level undo copy and the work image that an editor's cell operations share with the window.
    virtual TPageCommands& PageCommands() = 0;
};

}  // namespace lumi

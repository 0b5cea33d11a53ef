#pragma once
// TFFullScrn: full-screen editor 2. The page of the main window's active pane over the whole screen in
// one view, under two toolbars that repeat the main window's pane choice, view options, fit modes, file
// steps, corrections, options, close, mouse modes and parameter edits. Every button runs the main
// window's command, which acts on this editor's view (ActiveView) while the editor exists.
//
// Keys: Page Up / Page Down scroll the view by a page; every other key goes through the main window's
// key map (Ctrl+F4 closes this editor). Mouse: the wheel over the view scrolls six lines per notch in
// the fit-width mode and does nothing in the fit-page mode; a release goes to the main window's pane
// handler, a double click saves; a press on the top strip, the left strip or the corner starts a band
// on the page's edge. Settings: the parameter edits (SetParam); the view options of the main window.

#include <QDialog>
#include <array>
#include <string>

#include "corrector/Commands.h"
#include "corrector/MouseModes.h"

class QAction;
class QActionGroup;
class QToolBar;

namespace lumi {

class TParamEdits;
class TEdgeStrip;
class IEditorHost;
class TImageScrollBox;
class TRubberbandMouseHandler;
class TDibGraphic;

class TFFullScrn : public QDialog {
    Q_OBJECT
public:
    // Set up from the host's active pane (its page, cursor, grab-handle flag, view options).
    TFFullScrn(IEditorHost& host, QWidget* parent);
    ~TFFullScrn() override;

    TImageScrollBox* ImageScrollBox1 = nullptr;
    TRubberbandMouseHandler* Rubberband1 = nullptr;
    std::string FileTitle;
    // The editor's page and its band (what the window's commands act on while the editor exists).
    TImageScrollBox& PageView() const { return *ImageScrollBox1; }
    TRubberbandMouseHandler& PageBand() const { return *Rubberband1; }

    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QAction* Btn1 = nullptr;  // the left pane's page ("원본 이미지")
    QAction* Btn2 = nullptr;  // the right pane's page ("수정된 이미지")
    QAction* Invert = nullptr;
    QAction* AntiAliased = nullptr;
    QAction* Grid = nullptr;
    QAction* Cross = nullptr;
    QAction* Outline = nullptr;
    QAction* FixedArea = nullptr;
    QAction* Btn3 = nullptr;  // fit page
    QAction* Btn4 = nullptr;  // fit width
    QAction* prevBtn = nullptr;
    QAction* nextBtn = nullptr;
    QAction* skewBtn = nullptr;
    QAction* spotBtn = nullptr;
    QAction* ToolButton4 = nullptr;  // darken
    QAction* midBtn = nullptr;
    QAction* edgeBtn = nullptr;
    QAction* ToolButton7 = nullptr;  // fit to margins
    QAction* ToolButton3 = nullptr;  // line extension
    QAction* paperBtn = nullptr;
    QAction* ToolButton6 = nullptr;   // options
    QAction* ToolButton11 = nullptr;  // close
    QAction* mMode1 = nullptr;
    QAction* mMode2 = nullptr;
    QAction* mMode3 = nullptr;
    TParamEdits* ParamEdits = nullptr;
    TEdgeStrip* Label1 = nullptr;   // top strip and status line
    TEdgeStrip* Label10 = nullptr;  // left strip
    TEdgeStrip* Label11 = nullptr;  // corner

    // The main window loaded or chose another page: the view takes it, keeping its vertical position.
    void NewPage(const TDibGraphic& page, const std::string& fileName);
    void RefreshParamEdits();
    // The mode's cursor on the view and its button down.
    void FollowMouseMode(TMouseMode mode);
    // The toggles take the main window's view options.
    void TakeViewOptions();
    void SetStatus(const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IEditorHost& host_;
    QAction* Button(QToolBar* bar, const char* text, const char* hint, bool checkable);
    // A button with the icon, caption (or Label) and hint of the window's command, checkable as the
    // command is.
    QAction* CommandButton(QToolBar* bar, TCommandId id, const char* label = nullptr);
    void PaneClicked(QAction* clicked);
    void ToggleClicked();
    std::array<QAction*, 6> ViewOptionChecks() const;
};

}  // namespace lumi

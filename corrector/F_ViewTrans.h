#pragma once
// TFViewTrans: Lumidoc's main window. The file list on the left, the source page (left pane) and the
// corrected output (right pane) side by side, a status header over both, toolbars and menus built from
// one command table, and the keys of the key map.
//
// One class spread over files by concern:
//   ViewTransFrame.cpp     FormCreate / FormDestroy (settings in and out), layout, SelectPane, the status
//                          header, view options and zoom, scroll following, the magnifier (F_ViewZoom.h),
//                          help, about, close
//   ViewTransCommands.cpp  the command table (caption, hint, icon, what it runs) and the menus and
//                          toolbars built from it; the key filter's command runner; Dispatch, where
//                          every command runs after a floating paste is written into the page
//   ViewTransList.cpp      the file list widget, adding files and folders, the save folder, removals,
//                          checks, the list hint
//   ViewTransSave.cpp      cmdSave, the compression menu, the double-click switch, the before-save handler
//   ViewTransOptions.cpp   cmdOptions and the toolbar parameter edits (SetParam, RefreshParamEdits)
//   ViewTransWatch.cpp     cmdWatchFolder and the watcher's WM_FORMNOTIFY codes
//   ViewTransBatch.cpp     cmdStartBatch (Lumirun started with the list) and the save-folder notice
//   ViewTransThumbnails.cpp the thumbnail tabs, the strip and a click on it
//   ViewTransPrint.cpp     cmdPrint with its two dialogs
//   ViewTransCorrections.cpp  the correction commands (Z X F L C V Enter G T B N 1 2 3 R E /), the
//                          deskew options and paper kinds, the guarded command runner
//   ViewTransEditing.cpp   erasing, moving, line extension, clipboard, select all, fixed areas, undo
//   ViewTransMouseModes.cpp  the three mouse modes, the panes' mouse-up, polygon and wheel
//   ViewTransTools.cpp     the openers of the page tools (merge, split, convert, join, page numbers)
//   ViewTransEditors.cpp   the two full-screen editors (editors/F_FullScreen.h, editors/F_FullScrn.h):
//                          opening, closing, the page handed back, and the commands diverted to a cell
// The navigation and save logic themselves are TNavigator (Navigation.h) and TSaveCommand (Saving.h);
// this window is their INavigationHost and hands them its panes as IPane objects (ScrollBoxPane.h).

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <array>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "corrector/Commands.h"
#include "corrector/FileList.h"
#include "corrector/KeyMap.h"
#include "corrector/MouseModes.h"
#include "corrector/Navigation.h"
#include "corrector/PageCommands.h"
#include "corrector/F_ViewZoom.h"
#include "corrector/Saving.h"
#include "corrector/ViewTransState.h"
#include "corrector/editors/EditorHost.h"
#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/Rubberband.h"
#include "shared/SaveFolderChoice.h"
#include "shared/Utils.h"

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPrinter;
class QWheelEvent;
class QSplitter;
class QTabBar;
class QToolBar;
class QToolButton;

namespace lumi {

class TBatchLauncher;
class TDibGraphicPrinter;
class TFileMonitor;
class TFOptions;
class TParamEdits;
class TFFullScreen;
class TFFullScrn;
class TScrollBoxPane;
class TWindowClassServer;

// The application title: the caption of the window and of every message box.
QString ViewTransApplicationTitle();

class TFViewTrans : public QMainWindow, public INavigationHost, public IEditorHost {
    Q_OBJECT
public:
    explicit TFViewTrans(QWidget* parent = nullptr);
    ~TFViewTrans() override;

    // --- state of the window --------------------------------------------------------------------
    const TViewTransState& State() const override { return state_; }
    bool LeftPaneActive() const { return state_.LeftPaneActive(); }
    int ThumbState = 0;
    int FixedAreaIndex = -1;
    TFileList List;

    // --- panes ------------------------------------------------------------------------------------
    TImageScrollBox* ImageScrollBox1 = nullptr;  // left pane (Tag 10): the source page
    TImageScrollBox* ImageScrollBox2 = nullptr;  // right pane (Tag 20): the corrected output
    IPane& LeftPane();
    IPane& RightPane();
    // The view being edited: full-screen editor 1's page view while it exists, else editor 2's, else the
    // active pane (ViewTransEditors.cpp).
    TImageScrollBox* ActiveView() const;
    // The panes' selection handlers (owned by their views); only the active pane's reacts to the mouse.
    TRubberbandMouseHandler* LeftRubberband = nullptr;
    TRubberbandMouseHandler* RightRubberband = nullptr;
    TRubberbandMouseHandler* ActiveRubberband() const;
    TDibGraphic& ActiveGraphic() { return ActiveView()->Graphic(); }

    // Makes a pane active; False when that pane shows no image. With an editor open, the pane in force
    // changes nothing, and a switch first hands the editor's page back to the pane it came from.
    bool SelectPane(TPaneSide pane) override;

    // --- commands -----------------------------------------------------------------------------------
    // Runs a command by id; an error is shown with the message box and the window goes on.
    void RunCommand(TCommandId id) override;
    // Where every command runs, from its key, menu item, toolbar button or an editor's button: a floating
    // paste is written into the page first (SettlePastes), except for the commands that neither change
    // nor read the page nor take its band (LeavesPasteFloating); when one was written, the undo copy is
    // the page with it, so that Esc after the command gives back the page as it was just before it.
    void Dispatch(TCommandId id, const std::function<void()>& run);
    QAction* Action(TCommandId id) const { return actions_[static_cast<std::size_t>(id)]; }
    TNavigator& Navigator() { return *navigator_; }
    void GoToFile(int delta) { navigator_->GoToFile(delta); }

    // File list (ViewTransList.cpp).
    void AddFiles(const std::vector<std::string>& paths);  // the part of cmdAddFiles after the dialog
    void AddFolder(const std::string& folder);             // the part of cmdAddFolder after the chooser
    void ChooseSaveFolder(const std::string& folder);      // the part of cmdChooseSaveFolder after it
    void CheckEntries(int mode);
    // What the open dialog would answer (tests answer instead of the dialog; the folder chooser has its
    // own hook in shared/SelectDir.h).
    std::function<std::vector<std::string>()> FilesToOpenHook;
    QListWidget* ListBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;  // the removal popup under DelAllBtn

    // Saving (ViewTransSave.cpp).
    // Saves the page as the view shows it (a floating paste was written in by Dispatch).
    void cmdSave();
    // A paste floating on the active view or on editor 1's cell is written into the page where it is
    // shown (thrown away when not shown): before a command (Dispatch), a change of the mouse mode or of
    // the pane, and before an editor hands its page back. True when a paste was written.
    bool SettlePastes();
    int TiffCompression() const { return state_.TiffCompression(); }
    // A compression item: checked, saveBtn's hint, then cmdSave.
    void ChooseCompression(TCompressionChoice choice);
    bool DblClickSave() const { return state_.DblClickSave(); }

    // The magnifier (ViewTransFrame.cpp).
    QPointer<TFViewZoom> FViewZoom;

    // Options and parameters (ViewTransOptions.cpp).
    void cmdOptions();
    // Applies and stores confirmed options (all at once).
    void ApplyOptions(const TEnvSettings& settings);
    void RefreshParamEdits();
    // Edit1..Edit8 of the parameter toolbar, by Tags 10..40.
    const std::array<QLineEdit*, 8>& ParamEdits() const;

    // View options and zoom (ViewTransFrame.cpp): the state's options shown in the view menu and on
    // both panes.
    void SetViewOption(TViewOption option, bool value);
    void ApplyZoom(TFitMode fitMode);
    int FitMode() const { return state_.FitMode(); }
    void cmdZoomCycle();

    // Every setting as the state holds it now.
    TEnvSettings CurrentSettings() const { return state_.Settings(); }

    QLabel* Panel1 = nullptr;  // status header of the left pane (highlighted when active)
    QLabel* Label1 = nullptr;  // status of the right pane, at the header's right end

    // Folder watching (ViewTransWatch.cpp).
    void cmdWatchFolder();
    void WMFormNotify(int code, const std::string& fileName);
    std::unique_ptr<TFileMonitor> FolderMonitor;
    QString WatchFolder;
    std::vector<std::string> WatchSnapshot;  // names as their bytes

    // Lumirun and its save-folder notice (ViewTransBatch.cpp).
    void cmdStartBatch();
    TBatchLauncher& BatchLauncher() { return *batchLauncher_; }
    void ReceiveSaveFolderNotice(const std::string& text);

    // Thumbnails (ViewTransThumbnails.cpp).
    TImageScrollBox* ImageScrollBox3 = nullptr;  // the thumbnail strip, in the list's place
    QTabBar* ThumbnailTabs() const { return TabControl1; }

    // Printing (ViewTransPrint.cpp). Tests answer for the two dialogs: the printer setup (False
    // cancels) and the range (nullopt cancels; 0 all, 1 checked, 2 current file, 3 current page).
    void cmdPrint();
    std::function<bool(QPrinter& printer)> PrinterSetupHook;
    std::function<std::optional<int>()> PrintRangeHook;

    // --- INavigationHost --------------------------------------------------------------------------
    void DropSelectionAndUndo() override;
    void ShowPaneStatus(int pane, const std::string& text) override;

    // --- corrections, editing, mouse modes (ViewTransCorrections.cpp, ViewTransEditing.cpp,
    //     ViewTransMouseModes.cpp) --------------------------------------------------------------------
    // The page commands of the active view; their UndoBuffer is the window's one-level undo copy.
    TPageCommands& PageCommands() override { return *pageCommands_; }
    TMouseMode MouseMode() const { return state_.MouseMode(); }
    void SetMouseMode(TMouseMode mode) override;
    // A paper kind of the menu (10 A4, 20 A5, 30 B4, 40 B5, 50 user's own).
    void SelectPaperKind(int kind);
    void SetSkewSizeMode(int mode);       // 10 keep the size, 20 grow
    void SetWritingDirection(int value);  // 100 horizontal, 200 vertical
    void EraseSelection(bool outside);
    void StepFixedArea(bool forward);

    // --- full-screen editors (ViewTransEditors.cpp) ---------------------------------------------------
    QPointer<TFFullScreen> FFullScreen;
    QPointer<TFFullScrn> FFullScrn;
    void cmdFullScreen1();
    void cmdFullScreen2();
    // Closes editor 1 when open, else editor 2, else the main window.
    void cmdCloseEditor();
    // The window a dialog opens over: the open editor, which stays on top of this window, else this window.
    QWidget* DialogOwner();
    // Editor 1 while it shows cells (1:1 or quarters), else nullptr.
    TFFullScreen* CellEditor() const;
    void PagesChanged() override;
    void ListEmptied() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // --- what the editors ask of the window (IEditorHost) ---------------------------------------------
    // The status text of a pane's image for a cursor position in image pixels.
    std::string ShowStatus(const TDibGraphic& graphic, const std::string& fileName, int x, int y) const override;
    // View takes the view options and the grid of the state (with All also the outline, its colour and the
    // left pane's fixed areas).
    void ApplyViewSettings(TImageScrollBox& view, bool all) override;
    void SetViewOptions(const TViewOptions& options) override;
    void SetParam(int tag, int intValue, float floatValue) override;
    void StepMouseMode() override;
    void RunGuarded(const std::function<void()>& run) override;
    const QAction& CommandAction(TCommandId id) const override { return *Action(id); }
    TImageScrollBox& ActivePaneView() override;
    const TRubberbandMouseHandler& ActivePaneBand() const override;
    std::string ActivePageName() const override;
    void ViewMouseUp(TImageScrollBox* view, TMouseButton button) override;
    void PolygonErase(TRubberbandMouseHandler& band, TImageScrollBox& view) override;
    void RunLineExtension() override;
    void ExtendLinesInSelection();

    // Shows "작업할 파일을 선택하세요." when NoFile; returns NoFile.
    static bool WarnNoFile(bool noFile);
    // The magnifier (ViewTransFrame.cpp): brought to the front, or made and shown.
    void cmdMagnifier();
    // Thumbnails (ViewTransThumbnails.cpp).
    void TabControl1Change(int tab);
    void ThumbnailClick(int x, int y);

    // The operator's choices; the menus, buttons and views show them.
    TViewTransState state_;

    std::unique_ptr<TScrollBoxPane> leftPane_;
    std::unique_ptr<TScrollBoxPane> rightPane_;
    std::unique_ptr<TNavigator> navigator_;
    std::unique_ptr<TSaveCommand> saver_;
    TSaveFolderChoice saveFolderChoice_;
    std::array<QAction*, static_cast<std::size_t>(TCommandId::kCommandCount)> actions_{};
    TFOptions* options_ = nullptr;
    bool destroyed_ = false;
    bool frameFitted_ = false;  // the framed window was fitted into the screen once
    int lastHintItem_ = -1;
    QWidget* panel4_ = nullptr;
    QPointer<TImageScrollBox> headerTarget_;  // the pane a press on the header went on to

    QToolBar* ToolBar1 = nullptr;  // parameters
    QToolBar* ToolBar2 = nullptr;  // file commands
    QToolBar* ToolBar3 = nullptr;  // commands
    QTabBar* TabControl1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QMenu* N47 = nullptr;  // the save menu with its compression items
    QMenu* N16 = nullptr;  // the view menu
    QActionGroup* compressionGroup_ = nullptr;
    QActionGroup* zoomGroup_ = nullptr;

    // ViewTransFrame.cpp
    void BuildLayout();
    void BuildParamToolbar();
    void FormCreate();
    void FormDestroy();
    void FitFrameIntoScreen();
    void SyncSaveButton();
    void SyncFitButton();
    void ShowViewOptions();
    void FollowScroll(TImageScrollBox* from);
    void HeaderPress(TPaneSide pane, int x);
    void ForwardToPane(QEvent::Type type, QPoint at);
    void ViewMouseMove(TImageScrollBox* view, int x, int y);
    void ShowAbout();
    void ShowHelp();
    // ViewTransCommands.cpp
    void BuildCommands();
    void BuildMenus();
    void BuildToolbars();
    void UpdateCommandStates();
    // ViewTransList.cpp
    void cmdAddFiles();
    std::vector<std::string> AskFilesToOpen();
    void cmdAddFolder();
    void cmdChooseSaveFolder();
    void cmdRemoveMenu();
    void Remove(void (TFileList::*removal)());
    void SyncListWidget();
    void ListItemClicked(QListWidgetItem* item);
    void ListItemChanged(QListWidgetItem* item);
    void ListMouseMove(QPoint position);
    // ViewTransWatch.cpp
    void TakeUpWatchedFile(const std::string& name);
    // ViewTransOptions.cpp
    TParamEdits* paramEdits_ = nullptr;
    void UpdateOutlines();
    // ViewTransBatch.cpp
    std::unique_ptr<TBatchLauncher> batchLauncher_;
    std::unique_ptr<TWindowClassServer> noticeChannel_;
    void StartNoticeChannel();
    // ViewTransThumbnails.cpp
    std::vector<std::string> thumbNames_;  // the entries the strip was prepared for
    unsigned thumbPass_ = 0;               // raised to end a drawing pass
    void BuildThumbnailView();
    void PrepareThumbnailCanvas();
    void DrawThumbnails(const std::vector<std::string>& files);
    void ThumbnailListChanged();
    // ViewTransPrint.cpp
    std::optional<int> AskPrintRange();
    void PrintEntry(TDibGraphicPrinter& printer, int index);

    // ViewTransCorrections.cpp
    std::unique_ptr<TPageCommands> pageCommands_;
    QMenu* NSkew = nullptr;  // the deskew options
    QMenu* A411 = nullptr;   // the paper kinds
    void AddCommand(TCommandId id, const char* caption, const char* hint, bool checkable, std::function<void()> run);
    void RunOnActiveView(const std::function<void(TPageCommands&, IPageView&)>& command);
    void BuildCorrectionCommands();
    void BuildCorrectionMenu(QMenu* menu);
    void cmdCenter();
    void cmdRemoveBorder();
    void cmdCropToMargins();
    void SyncSkewHint();
    // The deskew options, paper kind and paste mode shown as the settings hold them.
    void SyncCommandOptions();
    // ViewTransEditing.cpp
    void BuildEditingCommands();
    void BuildEditingMenu(QMenu* menu);
    void cmdCopy();
    void cmdPaste(int mode);
    void cmdAddFixedArea();
    void cmdClearFixedAreas();
    void cmdUndo();
    // ViewTransMouseModes.cpp
    TModeCursor modeCursor_;
    void BuildMouseModeCommands();
    void ConnectPaneMouse();
    bool PaneWheel(TImageScrollBox* view, QWheelEvent* event);
    // ViewTransTools.cpp
    void BuildToolCommands();
    // ViewTransEditors.cpp
    void BuildEditorCommands();
    void EditorClosed(QDialog* editor, TImageScrollBox* view, TRubberbandMouseHandler* band);
    // The active pane takes the page of an editor's view (on closing it, and before the editor switches
    // to the other pane): no edit made in an editor is dropped.
    void HandBackPage(const TImageScrollBox& editorView);
    // The open editors' page views (for the fixed areas and the outline).
    std::vector<TImageScrollBox*> EditorViews() const;
    // W S A D in editor 1's cells step the cell (Ctrl: nothing); False when no cell is shown.
    bool StepCell(TMoveDirection direction);
    void EditorsTakePane();
    bool IsEditorWindow(const QWidget* window) const;
    void EditorsFollowMouseMode();
    void EditorsFollowViewOptions();
    bool CellPolygonErase(TRubberbandMouseHandler& band);
};

}  // namespace lumi

#pragma once
// TFFullScreen: full-screen editor 1. The page of the main window's active pane over the whole screen,
// shown whole, or cell by cell (cells of one view size at full size, or the four quarters, each shown
// whole: at full size when it fits, else reduced to fit) with a minimap of the cells; a black side
// panel with the pane choice, the view options, the view mode, the mouse mode, the parameter edits,
// close and options buttons, the status text and the minimap box.
//
// The editor has no commands of its own beyond the cells: while it exists the main window's commands
// act on its whole-page view (ActiveView), and its keys reach the main window's key map. In a cell
// mode the main window diverts erase inside (Ctrl+X), line extension (C), copy, paste, select all, the
// polygon erase and the move keys W A S D (which step the cell) to the cell view.
//
// Keys (through the key map): D next cell, A previous, W up, S down (cell modes; Ctrl+D/W/S nothing),
// Ctrl+F4 closes. Mouse: the wheel over the cell view steps cells; a press on the minimap picks a cell;
// a right release on the cell view steps the mouse mode, skipping erase-outside; a release in the
// erase-inside mode erases the band of the cell. Settings: the parameter edits (SetParam) and the view
// options of the main window; nothing stored of its own.
//
// Notification codes (TFormNotifyEvent): 10 layout, 20/30/40/50 cell steps, 90 show the cell after a
// redraw of the whole page, 91 the view mode again after a new page, 100 mouse mode (Param the mode),
// 200 minimap (and a dropped paste written into the page).
//
// Mending against the plain form: the cell index always lies in the current grid; the grid is built
// only from the layout, once the cell view has its real size; undo after a cell line extension restores
// the page from before it; after a polygon erase on a cell (and after a paste dropped on it) the cell
// and the page agree, so a later cell edit never writes old pixels back; a Ctrl-drag on the cell moves
// the page's cell area with it (Esc undoes it); the pane choice in force changes nothing, and a switch
// hands the editor's page back to its pane first; a command that changes the page's size builds the grid
// anew; a quarter never needs scroll bars; whatever makes the cell view show something else (a step, a
// view mode, a new grid, the cell taken anew after the whole page was redrawn) first writes a paste
// floating on the cell into the page where it was shown, and only a new page throws it away.

#include <QDialog>
#include <QImage>
#include <array>
#include <string>
#include <vector>

#include "corrector/editors/CellGrid.h"
#include "corrector/MouseModes.h"
#include "image/Geometry.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace lumi {

class TParamEdits;
class TEdgeStrip;
class IEditorHost;
class TImageScrollBox;
class TPaintBox;
class TRubberbandMouseHandler;
class TDibGraphic;

// The editor's notification codes beside the cell steps (TCellStep).
enum TEditorNotice : int {
    enLayout = 10,         // lay out the views (and the cells) again
    enShowCell = 90,       // show the cell after a redraw of the whole page
    enViewModeAgain = 91,  // the view mode again after a new page
    enMouseMode = 100,     // Param: the mouse mode
    enMinimap = 200,       // redraw the minimap; a dropped paste is written into the page
};

class TFFullScreen : public QDialog {
    Q_OBJECT
public:
    // Set up from the host's active pane (its page, cursor, grab-handle flag, view options).
    TFFullScreen(IEditorHost& host, QWidget* parent);
    ~TFFullScreen() override;

    TImageScrollBox* ImageScrollBox1 = nullptr;  // the whole-page view (the editor's page)
    TImageScrollBox* ImageScrollBox2 = nullptr;  // the cell view (Tag 20)
    TRubberbandMouseHandler* Rubberband1 = nullptr;
    TRubberbandMouseHandler* Rubberband2 = nullptr;
    // The editor's page and its band (what the window's commands act on while the editor exists).
    TImageScrollBox& PageView() const { return *ImageScrollBox1; }
    TRubberbandMouseHandler& PageBand() const { return *Rubberband1; }
    TRubberbandMouseHandler& CellBand() const { return *Rubberband2; }
    // The mode's cursor on the views and the mode's choice in the side panel.
    void FollowMouseMode(TMouseMode mode);

    // --- cells --------------------------------------------------------------------------------------
    TViewMode ViewMode() const { return viewMode_; }
    // RadioGroup2: 0 whole page, 1 cells of one view size, 2 quarters.
    void SetViewMode(int mode);
    bool InCellView() const { return viewMode_ != vmWhole; }
    const TCellGrid& Grid() const { return grid_; }
    int CellIndex() const { return grid_.CellIndex(); }
    TRect CellRect;  // the shown cell in page pixels (the whole page in the whole-page mode)
    TMinimapGeometry Minimap;
    const QImage& MinimapBitmap() const { return minimapBitmap_; }
    std::string FileTitle;
    bool KeepCellIndex = false;

    // WM_FORMNOTIFY: sent (runs now) and posted (runs after the current handler).
    void FormNotify(int code, int param = 0);
    void PostNotify(int code);

    // Cell operations of the main window's diverted commands.
    void EraseInsideCell();
    void ExtendLinesInCell();
    // The clipboard image becomes a floating paste on the cell view.
    void PasteIntoCell(const TDibGraphic& image, bool transparent);
    // A paste floating on the cell is written into the cell and the page at once (SettlePaste), as is a
    // paste dropped by a press whose notice (code 200) has not come round yet. True when a floating paste
    // was written.
    bool SettleCellPaste();
    void CopyCell();
    void SelectAllInCell();
    // A polygon on the cell view in image pixels of the cell, moved to page pixels.
    std::vector<TPoint> CellPolygonOnPage() const;
    // After the page changed under the cell by a command that updated only the cell's display: the cell
    // takes the page's pixels again.
    void RetakeCell();

    // The main window loaded or chose another page: the whole-page view takes it.
    void NewPage(const TDibGraphic& page, const std::string& fileName);
    // The views and check boxes take the main window's view options (on opening and after the options).
    void TakeViewOptions();
    void RefreshParamEdits();
    void SetStatus(const std::string& text);

    // Side panel controls.
    QButtonGroup* RadioGroup1 = nullptr;  // pane: 0 "원본 이미지", 1 "수정된 이미지"
    QButtonGroup* RadioGroup2 = nullptr;  // view mode
    QButtonGroup* RadioGroup3 = nullptr;  // mouse mode
    QCheckBox* CheckBox1 = nullptr;       // invert
    QCheckBox* CheckBox2 = nullptr;       // cross-hair
    QCheckBox* CheckBox3 = nullptr;       // grid
    QCheckBox* CheckBox4 = nullptr;       // smoothing
    QCheckBox* CheckBox5 = nullptr;       // outline
    QCheckBox* CheckBox7 = nullptr;       // fixed areas
    QToolButton* SpeedButton1 = nullptr;  // close
    QToolButton* SpeedButton2 = nullptr;  // options
    QLabel* Label20 = nullptr;            // status
    TPaintBox* PaintBox1 = nullptr;       // magnifier (whole page) or minimap (cells)
    TParamEdits* ParamEdits = nullptr;
    QWidget* Panel1 = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    IEditorHost& host_;
    TViewMode viewMode_ = vmWhole;
    TCellGrid grid_;
    QImage minimapBitmap_;
    std::array<TEdgeStrip*, 8> strips_{};
    TRect pendingPaste_;  // a paste dropped on the cell, written into the page by code 200
    bool shown_ = false;
    TPoint magnifierAt_{-1, -1};  // the page point under the pointer (whole-page mode)

    void BuildPanel();
    void BuildViews();
    void ConnectViews();
    void Place(int panelWidth);
    void Layout();
    void BuildGrid();
    // The cell view shows the grid's cell anew (after LeaveCell).
    void ShowCell();
    // The one step before the cell view shows anything else (another cell, the same cell anew after a
    // redraw, a new grid or view mode, or nothing in the whole-page mode): a paste floating on the cell is
    // written into the page where it was shown, and the cell's band goes. So no change of how the page is
    // shown throws the paste away.
    void LeaveCell();
    // The page itself was replaced: a paste floating on the old page's cell is thrown away with it.
    void DropCellPaste();
    // After a redraw of the whole page (code 90): the cell again, on a grid built anew when the page's
    // size changed.
    void FollowPage();
    // Cell rectangle R (cell pixels, cut to the cell) of the cell view's page written into the page.
    void WriteCellIntoPage(const TRect& r);
    // After a Ctrl-drag on the cell view: the page's cell area takes the shifted cell (with an undo copy).
    void CellShifted();
    void DrawMinimap();
    void PaintMinimapBox(QPainter& painter);
    void MinimapPress(QPoint at);
    void ModeChanged(int mode);
    void PaneChosen(int index);
    void ViewOptionClicked();
    std::array<QCheckBox*, 6> ViewOptionChecks() const;
    void CellMouseUp(int button);
    void ViewMouseMove(TImageScrollBox* view, int x, int y);
    TImageScrollBox* ShownView() const;
};

}  // namespace lumi

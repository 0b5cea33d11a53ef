#pragma once
// TImageScrollBox: the document view that shows one page. It owns the page (Graphic) and shows it through
// the display copy (DisplayGraphic): the page scaled to the zoom, converted to true colour, optionally
// smoothed and inverted, with the overlays painted into it (fixed areas, grid, margin outline). Mouse input
// over the picture goes first to the installed mouse handler (MouseHandler.h), then to the view's events.
//
// Index
//   properties   FileName, AntiAliased, ZoomMode, ZoomPercent, Centered, Invert, MouseHandlerType
//   events       OnZoomChange, OnBeforeSave, OnRedraw, OnNewGraphic, OnImageMouseMove/Down/Up,
//                OnImageDblClick, OnContentShift, OnRubberbandChange, OnReadWriteProgress, OnBeginScroll,
//                OnEndScroll
//                (std::function members; each fires only when set)
//   page         Graphic, LoadFile, SaveToFile, SaveToStream, SaveAllPagesToFile, AssignGraphic, Clear,
//                PageCount, Pages, PageIndex, AnnotationText
//   display      Redraw, RepaintImage, EraseRect, DisplayGraphic, CleanDisplay, ImageRect
//   coordinates  PictureLeft/Top, scroll positions, DisplayToImage/ImageToDisplay, DragDistanceToImage
//   overlays     grid, outline (OutlineRect, OutlineHandleAt, DragOutline), fixed areas
//   selection    CropToSelection, CopySelection, PasteGraphic, SelectFixedArea (need a
//                TSelectionMouseHandler: EVadodovaError "Rubberband mouse handler not active")
//
// The picture is virtual: the viewport paints the display copy unscaled at (PictureLeft, PictureTop) =
// (picture offset - horizontal scroll position, offset - vertical scroll position), the offset being 0
// unless Centered places a smaller picture in the middle. So "picture Left + horizontal scroll position"
// is the content offset, as the handlers expect. Scrolling repaints from the display copy only; nothing is
// rebuilt. The scroll bars are shown or hidden by the view itself at each rezoom, never by Qt.
//
// Mending against the plain behaviour of the original control:
//   - a save prepares the writer (Assign, annotation text, OnBeforeSave) before the target is touched, and
//     writes into a temporary file that replaces the target only when complete: a failed save leaves the
//     file on disk byte for byte;
//   - a failed load leaves an empty view on screen (display rebuilt), then passes the error on;
//   - the zoom never reaches 0 or below, and the display copy has an upper size (ViewZoom.h);
//   - the outline can be grabbed only while it is shown; a page with 0 pixels per metre keeps its margins
//     when the outline is dragged; a grid count of 0 or less draws no grid;
//   - another page of a multi-page file (PageIndex) drops a floating paste as a new page does, so that a
//     paste never moves from one page onto the next.

#include <QAbstractScrollArea>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corrector/view/MouseHandler.h"
#include "corrector/view/ViewGeometry.h"
#include "corrector/view/ViewZoom.h"
#include "image/Colors.h"
#include "image/DibGraphic.h"
#include "image/Progress.h"
#include "image/Stream.h"

namespace lumi {

enum TMouseHandlerType : std::uint8_t {
    mhDrag = 0,         // TDragMouseHandler (pan)
    mhQuickSelect = 1,  // not built: installs nothing (the program never selects it)
    mhRubberband = 2,   // installed by the program through SetMouseHandler (the rubber band's own unit)
    mhAnnotations = 3,  // not built: installs nothing; only AnnotationText is kept
    mhNone = 4,
};

class TImageScrollBox : public QAbstractScrollArea {
public:
    explicit TImageScrollBox(QWidget* parent = nullptr);
    ~TImageScrollBox() override;

    // --- events ------------------------------------------------------------------------------------
    std::function<void(TImageScrollBox* sender, float zoom)> OnZoomChange;  // ZoomPercent changed at a redraw
    // Last chance to change the writer object (compression, quality) before anything is written.
    std::function<void(TImageScrollBox* sender, TDibGraphic& writer)> OnBeforeSave;
    std::function<void(TDibGraphic& graphic)> OnRedraw;      // after each rebuild of a non-empty display
    std::function<void(TDibGraphic& graphic)> OnNewGraphic;  // a page was loaded, assigned or cleared
    std::function<void(TImageScrollBox* sender, TShiftState shift, int x, int y)> OnImageMouseMove;
    std::function<void(TImageScrollBox* sender, TMouseButton button, TShiftState shift, int x, int y)>
        OnImageMouseDown;
    std::function<void(TImageScrollBox* sender, TMouseButton button, TShiftState shift, int x, int y)>
        OnImageMouseUp;
    std::function<void(TImageScrollBox* sender)> OnImageDblClick;
    // A Ctrl-drag moved the page's content (Graphic holds the shifted page; the display is rebuilt next).
    // Not fired for a Ctrl+click that moved nothing.
    std::function<void(TImageScrollBox* sender)> OnContentShift;
    // Fired by the rubber band: the band moved (its rectangle) or vanished ((0, 0, 0, 0)).
    std::function<void(const TRect& rect)> OnRubberbandChange;
    TVadodovaProgressEvent OnReadWriteProgress;  // handed to every reader and writer object
    // A scroll of the bars: OnBeginScroll at its first action, OnEndScroll at its end, once each. A press on
    // a bar (a thumb drag, an arrow or page click) ends at the release; a wheel turn, a key or a command
    // ends as soon as the bar has moved. The pan handler fires OnEndScroll at each of its steps.
    std::function<void(TImageScrollBox* sender)> OnBeginScroll;
    std::function<void(TImageScrollBox* sender)> OnEndScroll;

    // --- properties --------------------------------------------------------------------------------
    const std::string& FileName() const { return fileName_; }
    bool AntiAliased() const { return antiAliased_; }
    // When different: store; for a 1-bit page Redraw(false) and the selection handler's RefreshFloat.
    void SetAntiAliased(bool value);
    TZoomMode ZoomMode() const { return zoomMode_; }
    // When different: store and Redraw(true).
    void SetZoomMode(TZoomMode value);
    float ZoomPercent() const { return zoomPercent_; }
    // Ignored at 0.1 or less, on an empty page, and for the current value in zmPercent; else the mode
    // becomes zmPercent and the view redraws at Value.
    void SetZoomPercent(float value);
    float PreviousZoom() const { return previousZoom_; }
    bool Centered() const { return centered_; }
    void SetCentered(bool value);  // when different: store and Redraw(true)
    bool Invert() const { return invert_; }
    // When different: store, Redraw(false), then the selection handler's RefreshFloat.
    void SetInvert(bool value);

    // --- mouse handler -----------------------------------------------------------------------------
    // The installed handler, or nullptr.
    TMouseHandler* MouseHandler() const { return handler_; }
    // The handler as the selection handler of an editing view, or nullptr.
    TSelectionMouseHandler* SelectionHandler() const;
    TMouseHandlerType MouseHandlerType() const { return handlerType_; }
    // When different: mhDrag installs a new pan handler owned by the view; mhNone removes the handler;
    // mhQuickSelect, mhRubberband and mhAnnotations remove it too (their handlers come from elsewhere).
    void SetMouseHandlerType(TMouseHandlerType value);
    // Installs Handler (nullptr allowed), owned by the view from now on; the previous handler is freed
    // when the view owned it.
    void SetMouseHandler(std::unique_ptr<TMouseHandler> handler);
    // Installs Handler without taking it: the caller keeps it alive while installed.
    void SetMouseHandler(TMouseHandler* handler);
    // Whether the view frees the installed handler.
    bool MouseHandlerOwnership() const { return ownedHandler_ != nullptr; }

    // --- page and files ----------------------------------------------------------------------------
    // The page; never null, empty when nothing is loaded. Commands edit it in place, then call
    // Redraw(false) (same size) or Redraw(true) (size changed).
    TDibGraphic& Graphic() { return *graphic_; }
    const TDibGraphic& Graphic() const { return *graphic_; }
    // Loads page Page (1-based) of the file, or with Page 0 every page (a one-page file loads as a single
    // image, PageCount 0). A file of a format without a reader of its own (PNG, BMP, GIF, ...) is read
    // as one picture through Qt (PictureFile.h). A JPEG below 100 dpi on an axis takes the file's EXIF
    // resolution for that axis when larger (EXIF values outside 1..65535 are ignored). On an error of the
    // reader the view shows an empty page, FileName keeps its old value, and the error passes on.
    void LoadFile(const std::string& fileName, int page = 0);
    // Writes the page in the format of FileName's extension: the writer object takes the page and the
    // annotation text, OnBeforeSave may change it, then it writes into a temporary file that replaces
    // FileName only when complete. FileName() becomes FileName. EVadodovaError "Graphic files of %s format
    // are not supported or not registered" (the extension with its dot) before anything is written.
    void SaveToFile(const std::string& fileName);
    // The same into Stream, from its position; Extension with its dot (".tif").
    void SaveToStream(TStream& stream, const std::string& extension);
    // Writes every page: all pages at once to a PDF name, else page 1 in its own format and the others
    // appended, all into a temporary file that replaces FileName only when complete. No OnBeforeSave;
    // FileName() does not change. EVadodovaError "Frame 1 does not exist" without pages.
    void SaveAllPagesToFile(const std::string& fileName);
    // The page becomes a copy of Source; FileName and AnnotationText are emptied; Redraw(true).
    void AssignGraphic(const TDibGraphic& source);
    // Empties the page, FileName and AnnotationText; removes the band; Redraw(true).
    void Clear();
    // The page's frame count (0 for a single image); Pages(i) is frame i, 1-based.
    int PageCount() const { return graphic_->GetFrameCount(); }
    TDibGraphic& Pages(int index) { return graphic_->GetFrame(index); }
    int PageIndex() const { return graphic_->CurrentFrame(); }
    // Selects frame Value into the page, then Redraw(true). A paste floating on the page shown before goes
    // with it (the selection handler's ClearPaste), as with any other new page: it never lands on another.
    void SetPageIndex(int value);
    // The annotation text read from a TIFF's UserTag1 and written back into it on save.
    const std::string& AnnotationText() const { return annotationText_; }
    void SetAnnotationText(const std::string& value) { annotationText_ = value; }
    // Fires OnNewGraphic; takes a TIFF's UserTag1 as the annotation text; clears the selection handler's
    // floating paste and regions.
    virtual void DoNewGraphic(TDibGraphic& graphic);

    // --- display -----------------------------------------------------------------------------------
    // Redraw(true) recomputes the zoom and the picture's geometry (scroll bars, position 0, centring);
    // Redraw(false) only rebuilds the display copy at its current size. Nothing happens while the view is
    // hidden or already redrawing. Fires OnZoomChange when the zoom changed, Activate/Deactivate around a
    // rezoom or zoom change, OnRedraw after the rebuild of a non-empty page.
    void Redraw(bool rezoom);
    // Repaints the viewport from the display copy (after drawing straight into it).
    void RepaintImage();
    // Fills R (display coordinates, right and bottom inclusive) on the display copy with white, or black
    // when inverted, paints the outline again when shown, and repaints. The caller changes the page.
    void EraseRect(const TRect& r);
    // The display copy (pxRgb24, DisplayWidth x DisplayHeight; empty for an empty page) and its copy taken
    // before the overlays were painted.
    TDibGraphic& DisplayGraphic() { return *display_; }
    const TDibGraphic& DisplayGraphic() const { return *display_; }
    const TDibGraphic& CleanDisplay() const { return *cleanDisplay_; }
    int DisplayWidth() const { return display_->Width(); }
    int DisplayHeight() const { return display_->Height(); }
    // The picture's rectangle in content coordinates, taken at the last rezoom.
    const TRect& ImageRect() const { return imageRect_; }

    // --- coordinates -------------------------------------------------------------------------------
    // The picture's position in window (viewport) coordinates: its offset less the scroll positions.
    int PictureLeft() const;
    int PictureTop() const;
    int HorzScrollPos() const;
    int VertScrollPos() const;
    // Scrolls; each position is kept within its bar's range.
    void SetHorzScrollPos(int value);
    void SetVertScrollPos(int value);
    bool HorzScrollBarVisible() const;
    bool VertScrollBarVisible() const;
    // The page and display sizes for the plain conversions of ViewGeometry.h.
    TViewScale Scale() const;
    // Display -> image: Trunc(x x (W / DW) + 0.5); image -> display: Trunc(x x (DW / W)).
    TPoint DisplayToImage(TPoint p) const;
    TPoint ImageToDisplay(TPoint p) const;
    // Trunc(D x 100 / ZoomPercent).
    int DragDistanceToImage(int distance) const;
    // The cursor over the picture (the handlers' hover cursors).
    void SetPictureCursor(Qt::CursorShape shape);
    Qt::CursorShape PictureCursor() const;
    // Repaints R of the window (viewport coordinates), e.g. where a handler's overlay was.
    void UpdateWindowRect(const TRect& r);

    // --- overlays ----------------------------------------------------------------------------------
    bool ShowGrid() const { return showGrid_; }
    void SetShowGrid(bool value);
    int GridVertLines() const { return gridVertLines_; }
    void SetGridVertLines(int value);
    int GridHorzLines() const { return gridHorzLines_; }
    void SetGridHorzLines(int value);
    TColorRef GridColor() const { return gridColor_; }
    void SetGridColor(TColorRef value);

    bool ShowOutline() const { return showOutline_; }
    void SetShowOutline(bool value);
    // The four margins in millimetres (Left, Top, Right, Bottom, each from its own edge).
    const TRect& Outline() const { return outline_; }
    void SetOutline(const TRect& value);  // always stores; redraws when shown
    TColorRef OutlineColor() const { return outlineColor_; }
    void SetOutlineColor(TColorRef value);
    // The outline in display coordinates as last painted ((0, 0, 0, 0) before the first paint).
    const TRect& OutlineRect() const { return outlineRect_; }
    void CalcOutlineRect();
    // The outline handle under P (content coordinates); ohNone while the outline is not shown.
    TOutlineHandle OutlineHandleAt(TPoint p) const;
    // Moves the outline edges named by Edges (TOutlineEdge flags) to the release point (X, Y, picture
    // coordinates), then redraws. A page without resolution keeps its margins.
    void DragOutline(int x, int y, unsigned edges);

    // Fixed areas: image pixels, right and bottom exclusive.
    const std::vector<TRect>& FixedAreas() const { return fixedAreas_; }
    bool ShowFixed() const { return showFixed_; }
    void SetShowFixed(bool value);
    TColorRef FixedAreaColor() const { return fixedAreaColor_; }
    void SetFixedAreaColor(TColorRef value);
    void AddFixedArea(const TRect& r);
    void AddFixedAreas(const std::vector<TRect>& areas);
    void ClearFixedAreas();
    // Fills every fixed area white on the page (clipped to it), whatever Invert, then redraws.
    void EraseFixedAreas();
    // Makes fixed area Index the band (nothing on an empty list); std::out_of_range for a bad index.
    void SelectFixedArea(int index);

    // --- selection commands ------------------------------------------------------------------------
    void CropToSelection();
    void CopySelection(TDibGraphic* dest);
    void PasteGraphic(const TDibGraphic& source);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::unique_ptr<TDibGraphic> graphic_;
    std::unique_ptr<TDibGraphic> display_;
    std::unique_ptr<TDibGraphic> cleanDisplay_;
    std::unique_ptr<TMouseHandler> ownedHandler_;
    TMouseHandler* handler_ = nullptr;
    TMouseHandlerType handlerType_ = mhNone;

    std::string fileName_;
    std::string annotationText_;
    bool antiAliased_ = false;
    TZoomMode zoomMode_ = zmOriginalSize;
    float zoomPercent_ = 100;
    float previousZoom_ = 100;
    bool centered_ = false;
    bool invert_ = false;
    bool redrawing_ = false;
    bool scrolling_ = false;
    bool barPressed_ = false;  // a mouse button is down on a scroll bar
    bool ctrlDragging_ = false;
    TPoint ctrlDragStart_;
    TPoint pictureOffset_;
    TRect imageRect_;

    bool showGrid_ = false;
    int gridVertLines_ = 5;
    int gridHorzLines_ = 9;
    TColorRef gridColor_ = MakeColorRef(0x80, 0x80, 0x80);
    bool showOutline_ = false;
    TRect outline_;
    TColorRef outlineColor_ = MakeColorRef(0x80, 0x80, 0x80);
    TRect outlineRect_;
    std::vector<TRect> fixedAreas_;
    bool showFixed_ = false;
    TColorRef fixedAreaColor_ = MakeColorRef(0x80, 0x80, 0x80);

    void ComputeZoom();
    void BuildDisplay(bool rezoom);
    void SetDisplayGeometry(int displayWidth, int displayHeight);
    void CenterImage(int displayWidth, int displayHeight);
    void PaintOverlays();
    void PaintOutline();
    void ReadGraphic(TStream& stream, const std::string& fileName, int page);
    std::unique_ptr<TDibGraphic> PrepareWriter(const std::string& extension);
    TSelectionMouseHandler& RequireSelectionHandler() const;
    void ReplaceHandler(std::unique_ptr<TMouseHandler> owned, TMouseHandler* handler);

    void ImageMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void ImageMouseMove(TShiftState shift, int x, int y);
    void ImageMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void ImageDblClick();
    void ApplyCtrlDrag(int x, int y);
    void ScrollAction(QScrollBar& bar);
    void BeginScroll();
    void EndScroll();
};

}  // namespace lumi

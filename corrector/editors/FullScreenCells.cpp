// TFFullScreen: the cell grid, the shown cell, the minimap and the edits of a cell.
//
// A cell pixel (x, y) is the page pixel (CellRect.Left + x, CellRect.Top + y). Every edit of a cell is
// written into the page at once, so the page and the cell always hold the same pixels.

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>

#include "correction/Despeckle.h"
#include "image/Canvas.h"
#include "corrector/PageCommands.h"
#include "corrector/editors/EditorHost.h"
#include "corrector/editors/EdgeStrips.h"
#include "corrector/editors/F_FullScreen.h"
#include "corrector/editors/PaintBox.h"
#include "corrector/view/Rubberband.h"
#include "platform/BusyCursor.h"
#include "shared/DibClipboard.h"

namespace lumi {

namespace {

// A page's pixel size in the form the grid stores it, so FollowPage can compare the two.
TSize SizeOf(const TDibGraphic& g) { return {g.Width(), g.Height()}; }

// r is in the graphic's own pixels; the canvas brush is left white afterwards.
void FillWhite(TDibGraphic& graphic, const TRect& r) {
    TDibCanvas& canvas = graphic.Canvas();
    canvas.BrushColor = kWhite;
    canvas.FillRect(r);
}

}  // namespace

// --- grid and cell ---------------------------------------------------------------------------------------

void TFFullScreen::BuildGrid() {
    const QSize view = ImageScrollBox2->viewport()->size();
    // The cell view's viewport size sets how large each cell may be.
    grid_.Build(viewMode_, SizeOf(ImageScrollBox1->Graphic()), {view.width(), view.height()}, KeepCellIndex);
    // KeepCellIndex applies to a single build only, so the next build starts without it unless a
    // caller sets it again.
    KeepCellIndex = false;
    DrawMinimap();
}

void TFFullScreen::ShowCell() {
    // Any pending paste is settled while CellRect still names the cell being left.
    LeaveCell();
    const TDibGraphic& page = ImageScrollBox1->Graphic();
    CellRect = grid_.CellRect();
    // With an empty cell rectangle or page, nothing is assigned to the cell view.
    if (CellRect.IsEmpty() || page.IsEmpty()) return;
    TDibGraphic& work = host_.PageCommands().WorkBuffer;
    // The shared WorkBuffer gets the cell's size and the page's format, palette and resolution, so
    // the cell keeps the page's pixel format.
    work.NewImage(CellRect.Width(), CellRect.Height(), page.ImageFormat(), &page.LogPalette(), page.XDpi(), page.YDpi());
    work.SetXPelsPerMeter(page.XPelsPerMeter());
    work.SetYPelsPerMeter(page.YPelsPerMeter());
    // The blit makes the page-to-cell mapping concrete: with CellRect (1000, 500)-(1600, 900), the
    // cell is 600 by 400 and its (0, 0) is page pixel (1000, 500).
    work.Canvas().BitBlt(0, 0, CellRect.Width(), CellRect.Height(), page, CellRect.Left, CellRect.Top);
    ImageScrollBox2->AssignGraphic(work);
    work.ReleaseImage();
    PaintBox1->update();
}

void TFFullScreen::FollowPage() {
    if (!InCellView()) return;
    // A command that changed the page's size (a quarter turn, the paper size, a crop) leaves the old
    // grid behind: the layout builds the grid again from the new page and shows its cell.
    if (grid_.PageSize() != SizeOf(ImageScrollBox1->Graphic()))
        Layout();
    else
        ShowCell();
}

void TFFullScreen::RetakeCell() {
    TDibGraphic& cell = ImageScrollBox2->Graphic();
    if (!InCellView() || cell.IsEmpty()) return;
    // This is the reverse of WriteCellIntoPage: the page's pixels under CellRect overwrite the
    // cell, for example after a command has changed the page in place.
    cell.Canvas().BitBlt(0, 0, cell.Width(), cell.Height(), ImageScrollBox1->Graphic(), CellRect.Left, CellRect.Top);
    DrawMinimap();
    PaintBox1->update();
}

// --- minimap ---------------------------------------------------------------------------------------------

void TFFullScreen::DrawMinimap() {
    if (!InCellView()) return;
    const TDibGraphic& page = ImageScrollBox1->Graphic();
    const QSize view = ImageScrollBox2->viewport()->size();
    // The minimap fits a square whose side is the paint box's shorter dimension.
    const int side = std::min(PaintBox1->width(), PaintBox1->height());
    Minimap = TMinimapGeometry::Of(grid_, SizeOf(page), {view.width(), view.height()}, side);
    // A null image makes PaintMinimapBox draw only the black background.
    if (page.IsEmpty() || Minimap.Bitmap.Width < 1 || Minimap.Bitmap.Height < 1) {
        minimapBitmap_ = QImage();
        return;
    }
    TDibGraphic small;
    small.NewImage(Minimap.Bitmap.Width, Minimap.Bitmap.Height, pxRgb24, nullptr, 96, 96);
    // The small image is filled white before the page is stretched into it.
    FillWhite(small, Rect(0, 0, small.Width(), small.Height()));
    small.Canvas().StretchBlt(Rect(0, 0, small.Width(), small.Height()), page, Rect(0, 0, page.Width(), page.Height()));
    // The image is converted to RGB32 so QPainter can draw on it directly.
    minimapBitmap_ = DibToQImage(small).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&minimapBitmap_);
    painter.setPen(QPen(Qt::blue, 1));
    for (int r = 0; r < grid_.Rows(); ++r)
        for (int c = 0; c < grid_.Cols(); ++c) {
            const TRect f = Minimap.CellFrame(c, r);
            // One is subtracted from width and height because a 1-pixel pen draws a rectangle one
            // pixel larger than its nominal size.
            painter.drawRect(f.Left, f.Top, f.Width() - 1, f.Height() - 1);
        }
    painter.drawRect(0, 0, minimapBitmap_.width() - 1, minimapBitmap_.height() - 1);
}

void TFFullScreen::PaintMinimapBox(QPainter& painter) {
    const QRect box(0, 0, PaintBox1->width(), PaintBox1->height());
    if (!InCellView()) {
        painter.fillRect(box, Qt::white);
        // Outside the cell view the box serves as a magnifier; a negative X means no mouse point
        // has been recorded.
        if (magnifierAt_.X >= 0 && !ImageScrollBox1->Graphic().IsEmpty())
            Rubberband1->DrawMagnifier(painter, Rect(0, 0, box.width(), box.height()), magnifierAt_);
        return;
    }
    painter.fillRect(box, Qt::black);
    if (minimapBitmap_.isNull()) return;
    constexpr int m = TMinimapGeometry::kMargin;
    painter.drawImage(m, m, minimapBitmap_);
    if (grid_.IsEmpty()) return;
    // The index is split into column and row; for example, with 3 columns, index 7 gives column 1
    // and row 2.
    const TRect f = Minimap.CellFrame(grid_.CellIndex() % grid_.Cols(), grid_.CellIndex() / grid_.Cols());
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    // The red frame is shifted by the margin because the bitmap was drawn at (m, m), while its
    // blue frames used bitmap coordinates.
    painter.drawRect(f.Left + m, f.Top + m, f.Width() - 1, f.Height() - 1);
}

void TFFullScreen::MinimapPress(QPoint at) {
    if (!InCellView()) return;
    const int index = Minimap.CellAt(grid_, {at.x(), at.y()});
    // A press outside every cell, or on the cell already shown, does nothing.
    if (index < 0 || index == grid_.CellIndex()) return;
    host_.RunGuarded([this, index] {
        grid_.SetCellIndex(index);
        ShowCell();
    });
}

// --- mouse ------------------------------------------------------------------------------------------------

bool TFFullScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageScrollBox2->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (InCellView() && wheel->angleDelta().y() != 0)
            host_.RunGuarded([&] { FormNotify(wheel->angleDelta().y() < 0 ? csNext : csPrev); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFFullScreen::CellMouseUp(int button) {
    if (button == static_cast<int>(TMouseButton::mbRight)) {
        host_.StepMouseMode();
        // The cell view has no erase-outside mode, so landing on it steps once more.
        if (host_.State().MouseMode() == mmEraseOutside) host_.StepMouseMode();  // the cell view skips it
        return;
    }
    // Any other button erases only in erase-inside mode.
    if (host_.State().MouseMode() == mmEraseInside) EraseInsideCell();
}

void TFFullScreen::ViewMouseMove(TImageScrollBox* view, int x, int y) {
    if (view->Graphic().IsEmpty()) return;
    const TRubberbandMouseHandler* band = view == ImageScrollBox1 ? Rubberband1 : Rubberband2;
    TPoint p = band->ImagePoint({x, y});
    if (view == ImageScrollBox2) {
        // Cell coordinates become page coordinates; for example, cell point (10, 20) with CellRect
        // at (1000, 500) reports (1010, 520).
        p.X += CellRect.Left;
        p.Y += CellRect.Top;
    }
    SetStatus(host_.ShowStatus(ImageScrollBox1->Graphic(), FileTitle, p.X, p.Y));
    if (!InCellView()) {
        // The magnifier follows the mouse only in the whole-page view.
        magnifierAt_ = p;
        PaintBox1->update();
    }
}

// --- edits of the cell --------------------------------------------------------------------------------------

void TFFullScreen::EraseInsideCell() {
    TDibGraphic& cell = ImageScrollBox2->Graphic();
    if (cell.IsEmpty() || !Rubberband2->BandVisible()) return;
    TBusyCursorScope busy;
    const TRect r = Rubberband2->GetBandImageRect();
    // The cell is whitened first; the undo copy taken next is of the page, which does not have the
    // fill yet.
    FillWhite(cell, r);
    TDibGraphic& page = ImageScrollBox1->Graphic();
    host_.PageCommands().KeepUndo(page);
    // The same rectangle, shifted by CellRect's corner, is whitened on the page, so page and cell
    // stay equal.
    FillWhite(page, Rect(r.Left + CellRect.Left, r.Top + CellRect.Top, r.Right + CellRect.Left, r.Bottom + CellRect.Top));
    ImageScrollBox2->EraseRect(Rubberband2->GetBand());
    Rubberband2->RemoveBand();
    DrawMinimap();
    PaintBox1->update();
}

void TFFullScreen::ExtendLinesInCell() {
    TDibGraphic& cell = ImageScrollBox2->Graphic();
    if (cell.IsEmpty() || !Rubberband2->BandVisible()) return;
    TBusyCursorScope busy;
    // The undo copy is the page before anything of the extension is written.
    host_.PageCommands().KeepUndo(ImageScrollBox1->Graphic());
    // The band's rectangle is read before RemoveBand discards the band, because WriteCellIntoPage
    // needs it afterwards.
    const TRect r = Rubberband2->GetBandImageRect();
    TDibGraphic& work = host_.PageCommands().WorkBuffer;
    Rubberband2->CopyTo(&work);
    // Only the band's contents are extended, in WorkBuffer, using the white threshold from the
    // settings.
    LineExtend(work, host_.State().Settings().WhiteThreshold);
    Rubberband2->TransparentPaste = host_.State().TransparentPaste();
    Rubberband2->DropPaste(&work);
    work.ReleaseImage();
    Rubberband2->RemoveBand();
    // The page takes the cell's area as the drop left it (the drop's own notice has nothing more to do).
    pendingPaste_ = {};
    WriteCellIntoPage(r);
    ImageScrollBox2->Redraw(false);
    DrawMinimap();
    PaintBox1->update();
}

void TFFullScreen::CellShifted() {
    if (!InCellView()) return;
    const TDibGraphic& cell = ImageScrollBox2->Graphic();
    host_.PageCommands().KeepUndo(ImageScrollBox1->Graphic());
    // A shift can move every pixel of the cell, so the whole cell is written back.
    WriteCellIntoPage(Rect(0, 0, cell.Width(), cell.Height()));
    DrawMinimap();
    PaintBox1->update();
}

void TFFullScreen::WriteCellIntoPage(const TRect& r) {
    const TDibGraphic& cell = ImageScrollBox2->Graphic();
    // The rectangle is clipped to the cell first; for example, (-5, 0)-(50, 50) on a 40 by 40 cell
    // becomes (0, 0)-(40, 40).
    const TRect part = IntersectRect(r, Rect(0, 0, cell.Width(), cell.Height()));
    if (part.IsEmpty()) return;
    ImageScrollBox1->Graphic().Canvas().BitBlt(CellRect.Left + part.Left, CellRect.Top + part.Top, part.Width(),
                                               part.Height(), cell, part.Left, part.Top);
}

void TFFullScreen::PasteIntoCell(const TDibGraphic& image, bool transparent) {
    // The transparency flag must be set before the paste, since the band uses it when the paste is
    // dropped.
    Rubberband2->TransparentPaste = transparent;
    ImageScrollBox2->PasteGraphic(image);
}

bool TFFullScreen::SettleCellPaste() {
    // The band's result is returned unchanged, whether or not a pending rectangle is written
    // below.
    const bool written = Rubberband2->SettlePaste();
    // The page takes the dropped pixels now, not when the drop's notice comes round (a drop by a press
    // whose notice is still on its way included).
    if (pendingPaste_.IsEmpty()) return written;
    // pendingPaste_ is in cell coordinates; WriteCellIntoPage shifts it onto the page.
    WriteCellIntoPage(pendingPaste_);
    pendingPaste_ = {};
    DrawMinimap();
    PaintBox1->update();
    return written;
}

void TFFullScreen::LeaveCell() {
    SettleCellPaste();  // at the place of the cell shown so far: CellRect still names it
    // The band is removed so it does not carry over into the next cell.
    Rubberband2->RemoveBand();
}

void TFFullScreen::DropCellPaste() {
    // The paste is discarded without writing anything into the page.
    Rubberband2->ClearPaste();
    pendingPaste_ = {};
}

void TFFullScreen::CopyCell() {
    TDibGraphic& work = host_.PageCommands().WorkBuffer;
    if (ImageScrollBox2->Graphic().IsEmpty()) return;
    // With a visible band only its contents are copied; otherwise the whole cell is copied.
    if (Rubberband2->BandVisible())
        Rubberband2->CopyTo(&work);
    else
        work.Assign(&ImageScrollBox2->Graphic());
    if (!work.IsEmpty()) AssignToClipboard(work);
    // The shared buffer's image is released whether or not anything reached the clipboard.
    work.ReleaseImage();
}

void TFFullScreen::SelectAllInCell() {
    // Select all does nothing on an empty cell.
    if (!ImageScrollBox2->Graphic().IsEmpty()) Rubberband2->SelectAll();
}

std::vector<TPoint> TFFullScreen::CellPolygonOnPage() const {
    std::vector<TPoint> points = Rubberband2->GetPolygon(true);
    for (TPoint& p : points) {
        // Each vertex is shifted by CellRect's corner so that callers get page pixels.
        p.X += CellRect.Left;
        p.Y += CellRect.Top;
    }
    return points;
}

}  // namespace lumi

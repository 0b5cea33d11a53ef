// The document view's overlays (fixed areas, grid, margin outline, painted into the display copy), the
// fixed-area list, the outline drag and the selection commands.

#include <stdexcept>

#include "corrector/view/ImageScrollBox.h"
#include "image/Canvas.h"
#include "image/Errors.h"

namespace lumi {
namespace {

// Restores a canvas's brush colour when done.
class TBrushScope {
public:
    // Swaps in the given brush colour and restores the saved one in the destructor, so each
    // overlay leaves the canvas brush as it found it, even when a paint step throws.
    TBrushScope(TDibCanvas& canvas, TColorRef color) : canvas_(canvas), saved_(canvas.BrushColor) {
        canvas_.BrushColor = ToRgbQuad(color);
    }
    ~TBrushScope() { canvas_.BrushColor = saved_; }
    TBrushScope(const TBrushScope&) = delete;
    TBrushScope& operator=(const TBrushScope&) = delete;

private:
    TDibCanvas& canvas_;
    TRgbQuadColor saved_;
};

}  // namespace

// --- painting --------------------------------------------------------------------------------------

void TImageScrollBox::PaintOverlays() {
    // Without a display copy or a page there is nothing to paint over and no scale to map fixed
    // areas through.
    if (display_->IsEmpty() || graphic_->IsEmpty()) return;
    TDibCanvas& canvas = display_->Canvas();
    const int dw = display_->Width();
    const int dh = display_->Height();
    if (showFixed_) {
        const TBrushScope brush(canvas, fixedAreaColor_);
        const TViewScale s = Scale();
        // Fixed areas are kept in image pixels and mapped to the display at the current scale;
        // they are framed starting from the last one added.
        for (auto it = fixedAreas_.rbegin(); it != fixedAreas_.rend(); ++it)
            canvas.FrameRect(ImageToDisplayRect(s, *it));
    }
    if (showGrid_) {
        const TBrushScope brush(canvas, gridColor_);
        // Each grid line is one pixel wide and spans the whole display copy; GridLinePositions
        // spreads the requested line count over the width or height.
        for (int x : GridLinePositions(dw, gridVertLines_)) canvas.FillRect(TRect{x, 0, x + 1, dh});
        for (int y : GridLinePositions(dh, gridHorzLines_)) canvas.FillRect(TRect{0, y, dw, y + 1});
    }
    // The outline is painted last, so it lies over the grid and the fixed-area frames.
    if (showOutline_) PaintOutline();
}

void TImageScrollBox::PaintOutline() {
    TDibCanvas& canvas = display_->Canvas();
    const TBrushScope brush(canvas, outlineColor_);
    // Recomputed on every paint, so the cached outlineRect_ matches the current zoom;
    // OutlineHandleAt hit-tests against this cached rectangle.
    CalcOutlineRect();
    const TRect& o = outlineRect_;
    canvas.FrameRect(o);
    // A filled square from X-2 to X+2 and Y-2 to Y+2 marks each corner as a grab point.
    for (const TPoint p : {TPoint{o.Left, o.Top}, TPoint{o.Right, o.Top}, TPoint{o.Left, o.Bottom},
                           TPoint{o.Right, o.Bottom}})
        canvas.FillRect(TRect{p.X - 2, p.Y - 2, p.X + 2, p.Y + 2});
}

void TImageScrollBox::CalcOutlineRect() {
    // The outline's display rectangle depends on the page's horizontal and vertical resolution as
    // well as the view scale.
    outlineRect_ = OutlineDisplayRect(Scale(), outline_, graphic_->XPelsPerMeter(), graphic_->YPelsPerMeter());
}

// --- setters ---------------------------------------------------------------------------------------

void TImageScrollBox::SetShowGrid(bool value) {
    // Like every setter here, an unchanged value returns without a redraw; toggling a layer always
    // redraws because it appears or disappears.
    if (value == showGrid_) return;
    showGrid_ = value;
    Redraw(false);
}

void TImageScrollBox::SetGridVertLines(int value) {
    if (value == gridVertLines_) return;
    gridVertLines_ = value;
    // A change to a hidden layer is stored without a redraw and shows the next time the layer is
    // switched on.
    if (showGrid_) Redraw(false);
}

void TImageScrollBox::SetGridHorzLines(int value) {
    if (value == gridHorzLines_) return;
    gridHorzLines_ = value;
    if (showGrid_) Redraw(false);
}

void TImageScrollBox::SetGridColor(TColorRef value) {
    if (value == gridColor_) return;
    gridColor_ = value;
    if (showGrid_) Redraw(false);
}

void TImageScrollBox::SetShowOutline(bool value) {
    if (value == showOutline_) return;
    showOutline_ = value;
    Redraw(false);
}

void TImageScrollBox::SetOutline(const TRect& value) {
    // Unlike the other setters there is no equality check, so an identical outline still redraws
    // when shown.
    outline_ = value;
    if (showOutline_) Redraw(false);
}

void TImageScrollBox::SetOutlineColor(TColorRef value) {
    if (value == outlineColor_) return;
    outlineColor_ = value;
    if (showOutline_) Redraw(false);
}

void TImageScrollBox::SetShowFixed(bool value) {
    if (value == showFixed_) return;
    showFixed_ = value;
    Redraw(false);
}

void TImageScrollBox::SetFixedAreaColor(TColorRef value) {
    if (value == fixedAreaColor_) return;
    fixedAreaColor_ = value;
    if (showFixed_) Redraw(false);
}

// --- outline drag ----------------------------------------------------------------------------------

TOutlineHandle TImageScrollBox::OutlineHandleAt(TPoint p) const {
    // A hidden outline cannot be grabbed: a stray click would otherwise set margins that nobody saw.
    if (!showOutline_ || display_->IsEmpty()) return ohNone;
    // The hit test uses the rectangle from the last paint, so it matches what is on screen.
    return OutlineHitTest(outlineRect_, p);
}

void TImageScrollBox::DragOutline(int x, int y, unsigned edges) {
    if (graphic_->IsEmpty() || display_->IsEmpty()) return;
    TOutlineDrag drag;
    drag.Scale = Scale();
    drag.PictureOffset = pictureOffset_;
    drag.XPelsPerMeter = graphic_->XPelsPerMeter();
    drag.YPelsPerMeter = graphic_->YPelsPerMeter();
    // Edges is a bit set of the outline sides being dragged; the display point is turned into new
    // margins through the scale, picture offset and resolution.
    outline_ = DragOutlineMargins(drag, outline_, x, y, edges);
    Redraw(false);
}

// --- fixed areas -----------------------------------------------------------------------------------

void TImageScrollBox::AddFixedArea(const TRect& r) {
    // Duplicates are kept; each rectangle is in image pixels.
    fixedAreas_.push_back(r);
    if (showFixed_) Redraw(false);
}

void TImageScrollBox::AddFixedAreas(const std::vector<TRect>& areas) {
    fixedAreas_.insert(fixedAreas_.end(), areas.begin(), areas.end());
    if (showFixed_) Redraw(false);
}

void TImageScrollBox::ClearFixedAreas() {
    fixedAreas_.clear();
    if (showFixed_) Redraw(false);
}

// Paints the areas white into the page itself, not the display copy; the list stays, and the
// redraw makes the change visible.
void TImageScrollBox::EraseFixedAreas() {
    if (!graphic_->IsEmpty()) {
        TDibCanvas& canvas = graphic_->Canvas();
        canvas.BrushColor = kWhite;
        for (auto it = fixedAreas_.rbegin(); it != fixedAreas_.rend(); ++it) canvas.FillRect(*it);
    }
    Redraw(false);
}

void TImageScrollBox::SelectFixedArea(int index) {
    if (fixedAreas_.empty()) return;
    // An empty list returns silently; otherwise a missing handler throws before the index is
    // checked.
    TSelectionMouseHandler& h = RequireSelectionHandler();
    if (index < 0 || static_cast<std::size_t>(index) >= fixedAreas_.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    // The image rectangle is mapped to display coordinates, which SetBand reads with right and
    // bottom exclusive.
    h.SetBand(ImageToDisplayRect(Scale(), fixedAreas_[static_cast<std::size_t>(index)]));
}

// --- selection commands ----------------------------------------------------------------------------

TSelectionMouseHandler& TImageScrollBox::RequireSelectionHandler() const {
    TSelectionMouseHandler* h = SelectionHandler();
    // Every selection command depends on this check and throws when no selection handler is
    // installed.
    if (h == nullptr) throw EVadodovaError("Rubberband mouse handler not active");
    return *h;
}

void TImageScrollBox::CropToSelection() {
    TSelectionMouseHandler& h = RequireSelectionHandler();
    h.Crop();
    // After cropping, the band is hidden and the change event fires with an empty rectangle.
    h.RemoveBand();
}

void TImageScrollBox::CopySelection(TDibGraphic* dest) { RequireSelectionHandler().CopyTo(dest); }

void TImageScrollBox::PasteGraphic(const TDibGraphic& source) { RequireSelectionHandler().Paste(source); }

}  // namespace lumi

// The document view: construction, handler installation, zoom and display, coordinates, mouse and
// scrolling. Files are in ImageScrollBoxFiles.cpp, overlays and selection commands in
// ImageScrollBoxOverlays.cpp.

#include "corrector/view/ImageScrollBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "corrector/view/DisplayCopy.h"
#include "image/Canvas.h"

namespace lumi {
namespace {

// For a release, Qt's buttons() no longer holds the released button, so its bit is clear in the
// state passed on.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Other buttons, such as back and forward, return false, and the mouse events drop them.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
    switch (b) {
        case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
        case Qt::RightButton: out = TMouseButton::mbRight; return true;
        case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
        default: return false;
    }
}

// Sets a flag for the life of the object.
class TFlagScope {
public:
    // The destructor runs when an exception leaves the scope as well. It sets the flag to false
    // rather than restoring an earlier value, so a nested scope would clear it early.
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
};

// Dest (true colour, same size as Source) becomes white with Source drawn at (DX, DY): the Ctrl-drag
// preview, row by row.
void ShiftedCopy(const TDibGraphic& source, int dx, int dy, TDibGraphic& dest) {
    const int w = dest.Width();
    const int h = dest.Height();
    // [x0, x1) is the part of the dest row the shifted source covers. With a width of 100 and dx =
    // -30, columns 0..69 take source columns 30..99 and columns 70..99 stay white.
    const int x0 = std::clamp(dx, 0, w);
    const int x1 = std::clamp(dx + source.Width(), 0, w);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = dest.ScanLine(y);
        const int sy = y - dy;
        // Rows shifted past the source, or a source shifted entirely off to one side, become all
        // white.
        if (sy < 0 || sy >= source.Height() || x1 <= x0) {
            std::fill_n(out, 3 * static_cast<std::size_t>(w), std::uint8_t{0xFF});
            continue;
        }
        std::fill_n(out, 3 * static_cast<std::size_t>(x0), std::uint8_t{0xFF});
        // Source column x0 - dx corresponds to dest column x0.
        std::copy_n(source.ScanLine(sy) + 3 * static_cast<std::size_t>(x0 - dx), 3 * static_cast<std::size_t>(x1 - x0),
                    out + 3 * static_cast<std::size_t>(x0));
        std::fill(out + 3 * static_cast<std::size_t>(x1), out + 3 * static_cast<std::size_t>(w), std::uint8_t{0xFF});
    }
}

}  // namespace

TImageScrollBox::TImageScrollBox(QWidget* parent)
    : QAbstractScrollArea(parent),
      graphic_(std::make_unique<TDibGraphic>()),
      display_(std::make_unique<TDibGraphic>()),
      cleanDisplay_(std::make_unique<TDibGraphic>()) {
    // Both bars stay off until SetDisplayGeometry decides from the display size.
    resize(100, 100);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tracking sends moves with no button held to the handler as well.
    viewport()->setMouseTracking(true);
    // The viewport's background is not filled automatically, because paintEvent fills it itself
    // before drawing the picture.
    viewport()->setAutoFillBackground(false);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setTracking(true);
        // The filter sees presses and releases on the bars, so a held press keeps a scroll open
        // until its release.
        bar->installEventFilter(this);
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int) { ScrollAction(*bar); });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this] { EndScroll(); });
    }
    // Installs the drag handler, unless handlerType_ already equals mhDrag, in which case
    // SetMouseHandlerType does nothing.
    SetMouseHandlerType(mhDrag);
}

TImageScrollBox::~TImageScrollBox() {
    // The handler may call back into the view while it goes; it goes first.
    handler_ = nullptr;
    ownedHandler_.reset();
}

// --- handler installation --------------------------------------------------------------------------

TSelectionMouseHandler* TImageScrollBox::SelectionHandler() const {
    // Null when no handler is installed or the handler is of another kind, so each caller checks
    // the result.
    return dynamic_cast<TSelectionMouseHandler*>(handler_);
}

// HandlerType_ is cleared before the old handler is destroyed, so anything its destructor calls on
// the view finds no handler to reach it through. Only then is the new one installed.
void TImageScrollBox::ReplaceHandler(std::unique_ptr<TMouseHandler> owned, TMouseHandler* handler) {
    std::unique_ptr<TMouseHandler> old = std::move(ownedHandler_);
    handler_ = nullptr;
    old.reset();
    ownedHandler_ = std::move(owned);
    handler_ = handler;
}

void TImageScrollBox::SetMouseHandler(std::unique_ptr<TMouseHandler> handler) {
    TMouseHandler* raw = handler.get();
    ReplaceHandler(std::move(handler), raw);
}

// A raw handler is not owned: the caller keeps it alive while it is installed.
void TImageScrollBox::SetMouseHandler(TMouseHandler* handler) { ReplaceHandler(nullptr, handler); }

void TImageScrollBox::SetMouseHandlerType(TMouseHandlerType value) {
    if (value == handlerType_) return;
    if (value == mhDrag) {
        SetMouseHandler(std::make_unique<TDragMouseHandler>(*this));
    } else {
        // The other types install no handler here and reset the cursor; handlerType_ records the
        // type only after the swap.
        SetMouseHandler(std::unique_ptr<TMouseHandler>());
        SetPictureCursor(Qt::ArrowCursor);
    }
    handlerType_ = value;
}

// --- properties ------------------------------------------------------------------------------------

void TImageScrollBox::SetAntiAliased(bool value) {
    if (value == antiAliased_) return;
    antiAliased_ = value;
    // Smoothing changes only 1-bit pages, so other pages skip the rebuild. Redraw(false) keeps the
    // display size and scroll position.
    if (graphic_->IsEmpty() || graphic_->ImageFormat() != pxBilevel) return;
    Redraw(false);
    // The floating selection is repainted after the rebuild, which replaced the display under it.
    if (TSelectionMouseHandler* h = SelectionHandler()) h->RefreshFloat();
}

void TImageScrollBox::SetInvert(bool value) {
    if (value == invert_) return;
    invert_ = value;
    Redraw(false);
    if (TSelectionMouseHandler* h = SelectionHandler()) h->RefreshFloat();
}

void TImageScrollBox::SetZoomMode(TZoomMode value) {
    if (value == zoomMode_) return;
    zoomMode_ = value;
    Redraw(true);
}

void TImageScrollBox::SetZoomPercent(float value) {
    if (zoomMode_ == zmPercent && value == zoomPercent_) return;
    // The negated test also rejects NaN.
    if (graphic_->IsEmpty() || !(value > 0.1f)) return;
    // Keeping the old percent in previousZoom_ lets Redraw notice the change and raise
    // OnZoomChange.
    previousZoom_ = zoomPercent_;
    zoomPercent_ = value;
    zoomMode_ = zmPercent;
    Redraw(true);
}

void TImageScrollBox::SetCentered(bool value) {
    if (value == centered_) return;
    centered_ = value;
    Redraw(true);
}

// --- zoom and display ------------------------------------------------------------------------------

void TImageScrollBox::ComputeZoom() {
    if (zoomMode_ == zmFullPage || zoomMode_ == zmFitToPage) {
        // With the policies off, the bar flags passed in read false for the fitting modes.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    TZoomInput in;
    in.ClientWidth = viewport()->width();
    in.ClientHeight = viewport()->height();
    in.ImageWidth = graphic_->Width();
    in.ImageHeight = graphic_->Height();
    in.VertScrollBarVisible = VertScrollBarVisible();
    in.HorzScrollBarVisible = HorzScrollBarVisible();
    in.ScrollBarExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    in.CurrentPercent = zoomPercent_;
    zoomPercent_ = ComputeZoomPercent(zoomMode_, in);
}

void TImageScrollBox::Redraw(bool rezoom) {
    // Calls made while a rebuild runs, such as those from the resize and show handlers, are
    // dropped; a hidden view is built later from showEvent.
    if (!isVisible() || redrawing_) return;
    TFlagScope redrawing(redrawing_);
    // An empty page clears both copies, the bars and the picture geometry.
    if (graphic_->IsEmpty()) {
        display_->ReleaseImage();
        cleanDisplay_->ReleaseImage();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        imageRect_ = TRect{};
        pictureOffset_ = TPoint{};
        viewport()->update();
        return;
    }
    ComputeZoom();
    const bool changed = previousZoom_ != zoomPercent_;
    // The listener hears the new percent before the display is rebuilt at it.
    if (changed && OnZoomChange) OnZoomChange(this, zoomPercent_);
    previousZoom_ = zoomPercent_;
    // Activate and Deactivate come in pairs, also when the rebuild fails (unless the handler went).
    struct TAround {
        TImageScrollBox& view;
        TMouseHandler* handler;
        ~TAround() {
            if (handler && handler == view.handler_) handler->Deactivate();
        }
    } around{*this, (rezoom || changed) ? handler_ : nullptr};
    if (around.handler) around.handler->Activate();
    BuildDisplay(rezoom);
    if (OnRedraw) OnRedraw(*graphic_);
}

void TImageScrollBox::BuildDisplay(bool rezoom) {
    int dw = display_->Width();
    int dh = display_->Height();
    // Without a rezoom the current display size is kept; a new size resets the bars and the scroll
    // to 0.
    if (rezoom || display_->IsEmpty()) {
        const TSize size = DisplaySizeOf(graphic_->Width(), graphic_->Height(), zoomPercent_);
        dw = size.Width;
        dh = size.Height;
        SetDisplayGeometry(dw, dh);
    }
    BuildDisplayCopy(*graphic_, dw, dh, TDisplayOptions{antiAliased_, invert_}, *display_);
    // The copy without overlays is kept; the Ctrl-drag preview shifts it, so overlays never smear.
    cleanDisplay_->Assign(display_.get());
    PaintOverlays();
    viewport()->update();
}

void TImageScrollBox::SetDisplayGeometry(int dw, int dh) {
    // Each bar is shown when the display exceeds the client without bars; once one bar takes room the
    // other is decided again on the smaller client, so that no row or column is out of reach.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a 500 x 400 viewport and a 490 x 420 display, only the vertical bar is needed at first.
    // If the bar narrows the viewport below 490, the horizontal bar is then added as well.
    const bool horz = dw > viewport()->width();
    const bool vert = dh > viewport()->height();
    setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (!horz && dw > viewport()->width()) setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (!vert && dh > viewport()->height()) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // No value-change signals are emitted while the ranges and values are reset.
    const QSignalBlocker blockH(h);
    const QSignalBlocker blockV(v);
    // The range is the overflow: a 1200-wide display in an 800-wide viewport scrolls from 0 to
    // 400, one page per viewport and one step per twentieth.
    h->setRange(0, std::max(0, dw - viewport()->width()));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, viewport()->width() / 20));
    h->setValue(0);
    v->setRange(0, std::max(0, dh - viewport()->height()));
    v->setPageStep(std::max(1, viewport()->height()));
    v->setSingleStep(std::max(1, viewport()->height() / 20));
    v->setValue(0);
    if (centered_)
        CenterImage(dw, dh);
    else
        pictureOffset_ = TPoint{};
    // ImageRect_ is the picture's place before scrolling.
    imageRect_ = TRect{pictureOffset_.X, pictureOffset_.Y, pictureOffset_.X + dw, pictureOffset_.Y + dh};
}

void TImageScrollBox::CenterImage(int dw, int dh) {
    if (handler_) handler_->Activate();
    // Centres within the whole widget, not the viewport: a 400-high display in a 600-high widget
    // gets a top offset of 100. A display at least as large sits at 0.
    pictureOffset_.Y = dh < height() ? (height() - dh) / 2 : 0;
    pictureOffset_.X = dw < width() ? (width() - dw) / 2 : 0;
    if (handler_) handler_->Deactivate();
}

void TImageScrollBox::RepaintImage() { viewport()->update(); }

void TImageScrollBox::EraseRect(const TRect& r) {
    if (display_->IsEmpty()) return;
    TDibCanvas& canvas = display_->Canvas();
    const TRgbQuadColor saved = canvas.BrushColor;
    canvas.BrushColor = invert_ ? kBlack : kWhite;
    // The right and bottom edges of r are widened by one, so r counts as including them. The erase
    // colour follows invert_ so that it matches a blank display.
    canvas.FillRect(TRect{r.Left, r.Top, r.Right + 1, r.Bottom + 1});
    canvas.BrushColor = saved;
    // The outline is redrawn because the fill may have covered part of it.
    if (showOutline_) PaintOutline();
    RepaintImage();
}

// --- coordinates -----------------------------------------------------------------------------------

int TImageScrollBox::HorzScrollPos() const { return horizontalScrollBar()->value(); }
int TImageScrollBox::VertScrollPos() const { return verticalScrollBar()->value(); }
void TImageScrollBox::SetHorzScrollPos(int value) { horizontalScrollBar()->setValue(value); }
void TImageScrollBox::SetVertScrollPos(int value) { verticalScrollBar()->setValue(value); }
bool TImageScrollBox::HorzScrollBarVisible() const {
    // SetDisplayGeometry uses only AlwaysOn and AlwaysOff, so the policy tells whether a bar
    // shows.
    return horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}
bool TImageScrollBox::VertScrollBarVisible() const { return verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn; }
// With no offset and a scroll of 150, the picture's left edge is at window x -150, and a click at
// window x 200 lands on display x 350.
int TImageScrollBox::PictureLeft() const { return pictureOffset_.X - HorzScrollPos(); }
int TImageScrollBox::PictureTop() const { return pictureOffset_.Y - VertScrollPos(); }

TViewScale TImageScrollBox::Scale() const {
    return TViewScale{graphic_->Width(), graphic_->Height(), display_->Width(), display_->Height()};
}

TPoint TImageScrollBox::DisplayToImage(TPoint p) const {
    const TViewScale s = Scale();
    return TPoint{DisplayToImageX(s, p.X), DisplayToImageY(s, p.Y)};
}

TPoint TImageScrollBox::ImageToDisplay(TPoint p) const {
    const TViewScale s = Scale();
    return TPoint{ImageToDisplayX(s, p.X), ImageToDisplayY(s, p.Y)};
}

int TImageScrollBox::DragDistanceToImage(int distance) const { return lumi::DragDistanceToImage(distance, zoomPercent_); }

void TImageScrollBox::SetPictureCursor(Qt::CursorShape shape) { viewport()->setCursor(QCursor(shape)); }
Qt::CursorShape TImageScrollBox::PictureCursor() const { return viewport()->cursor().shape(); }

void TImageScrollBox::UpdateWindowRect(const TRect& r) {
    viewport()->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

// --- painting and window events --------------------------------------------------------------------

void TImageScrollBox::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    // The viewport does not fill itself, so the whole dirty area gets the window colour first.
    painter.fillRect(area, palette().color(QPalette::Window));
    if (!display_->IsEmpty()) {
        // The QImage wraps the display's bits without copying them. It uses the row stride, and
        // BGR888 matches the blue, green, red byte order of the display copy.
        const QImage image(display_->Bits(), display_->Width(), display_->Height(), display_->BytesPerScanLine(),
                           QImage::Format_BGR888);
        const QRect picture(PictureLeft(), PictureTop(), display_->Width(), display_->Height());
        const QRect shown = picture.intersected(area);
        // Only the part of the picture inside the dirty area is drawn, taken from the matching
        // display rectangle.
        if (!shown.isEmpty()) painter.drawImage(shown, image, shown.translated(-picture.topLeft()));
    }
    // The handler's overlay is painted last, on top of the picture.
    if (handler_) handler_->PaintOverlay(painter);
}

void TImageScrollBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize rebuilds at a fresh zoom, because the fitting modes and the bars depend on the
    // client size.
    if (!redrawing_) Redraw(true);
}

void TImageScrollBox::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (!redrawing_) Redraw(true);
}

void TImageScrollBox::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The selection handler's cross line is erased first, then the whole viewport repaints at the
    // new scroll position, since PictureLeft and PictureTop read the bar values.
    if (TSelectionMouseHandler* h = SelectionHandler()) h->EraseCrossLine();
    viewport()->update();
}

void TImageScrollBox::ScrollAction(QScrollBar& bar) {
    BeginScroll();
    if (barPressed_) return;  // a press on the bar holds the scroll open until its release
    // A wheel turn, a key or a command moves the bar in one step: the bar takes its new position now
    // (the action would set it just after this signal) and the scroll ends with it.
    bar.setValue(bar.sliderPosition());
    EndScroll();
}

void TImageScrollBox::BeginScroll() {
    if (!scrolling_ && OnBeginScroll) OnBeginScroll(this);
    scrolling_ = true;
}

void TImageScrollBox::EndScroll() {
    // Both sliderReleased and the release seen by the filter reach EndScroll, so this check lets
    // OnEndScroll fire once per scroll.
    if (!scrolling_) return;
    scrolling_ = false;
    if (OnEndScroll) OnEndScroll(this);
}

bool TImageScrollBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalScrollBar() || watched == verticalScrollBar()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                // A right press opens the bar's own menu, which takes the release: it holds nothing open.
                barPressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
                break;
            case QEvent::MouseButtonRelease: {
                // The release ends an arrow or page click as well as a thumb drag (sliderReleased may
                // come first; the end fires once).
                barPressed_ = false;
                const bool result = QAbstractScrollArea::eventFilter(watched, event);
                EndScroll();
                return result;
            }
            case QEvent::Hide:
                barPressed_ = false;  // a bar hidden under the mouse gets no release
                break;
            default:
                break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool TImageScrollBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        if (TSelectionMouseHandler* h = SelectionHandler()) {
            // When the mouse leaves the view, the rubber-band polygon and the cross line are
            // cleared.
            h->ClearPolygonDisplay(false, false);
            h->EraseCrossLine();
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TImageScrollBox::wheelEvent(QWheelEvent* event) {
    // The wheel belongs to the window that holds the view.
    event->ignore();
}

// --- mouse -----------------------------------------------------------------------------------------

void TImageScrollBox::mousePressEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(event->button(), button)) return;
    const QPoint p = event->position().toPoint();
    // Window coordinates become display coordinates by subtracting the picture's position.
    ImageMouseDown(button, ShiftOf(event->modifiers(), event->buttons()), p.x() - PictureLeft(), p.y() - PictureTop());
}

void TImageScrollBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    ImageMouseMove(ShiftOf(event->modifiers(), event->buttons()), p.x() - PictureLeft(), p.y() - PictureTop());
}

void TImageScrollBox::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(event->button(), button)) return;
    const QPoint p = event->position().toPoint();
    ImageMouseUp(button, ShiftOf(event->modifiers(), event->buttons()), p.x() - PictureLeft(), p.y() - PictureTop());
}

void TImageScrollBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the double click in place of the second press: the handler still gets that press.
    TMouseButton button;
    if (!ButtonOf(event->button(), button)) return;
    // The handler gets the double click before the press, and that press carries ssDouble.
    ImageDblClick();
    const QPoint p = event->position().toPoint();
    ImageMouseDown(button, ShiftOf(event->modifiers(), event->buttons()) | ssDouble, p.x() - PictureLeft(),
                   p.y() - PictureTop());
}

void TImageScrollBox::ImageMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The clamped point serves only the Ctrl-drag start and OnImageMouseDown.
    const TPoint p = ClampPressPoint(TPoint{x, y}, display_->Width(), display_->Height());
    // A Ctrl press starts a shift of the whole page instead of reaching the handler; it needs a
    // display to preview on.
    ctrlDragging_ = (shift & ssCtrl) && !display_->IsEmpty();
    if (ctrlDragging_) {
        ctrlDragStart_ = p;
        return;
    }
    // The handler takes the press where it is, so that what it draws past the page (a floating paste)
    // is hit there; it limits the press to the picture itself where it needs to.
    if (handler_) handler_->MouseDown(button, shift, x, y);
    if (OnImageMouseDown) OnImageMouseDown(this, button, shift, p.X, p.Y);
}

void TImageScrollBox::ImageMouseMove(TShiftState shift, int x, int y) {
    if ((shift & ssCtrl) && ctrlDragging_) {
        // Each move rebuilds the preview from the clean copy at the total offset since the press,
        // then repaints the overlays over it.
        ShiftedCopy(*cleanDisplay_, x - ctrlDragStart_.X, y - ctrlDragStart_.Y, *display_);
        PaintOverlays();
        viewport()->update();
        return;
    }
    if (handler_) handler_->MouseMove(shift, x, y);
    if (OnImageMouseMove) OnImageMouseMove(this, shift, x, y);
}

void TImageScrollBox::ImageMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // The shift is applied only if Ctrl is still held at the release. The handler then gets the
    // release even though it did not get the Ctrl press.
    if ((shift & ssCtrl) && ctrlDragging_) ApplyCtrlDrag(x, y);
    ctrlDragging_ = false;
    if (handler_) handler_->MouseUp(button, shift, x, y);
    if (OnImageMouseUp) OnImageMouseUp(this, button, shift, x, y);
}

void TImageScrollBox::ImageDblClick() {
    if (handler_) handler_->DblClick();
    if (OnImageDblClick) OnImageDblClick(this);
}

void TImageScrollBox::ApplyCtrlDrag(int x, int y) {
    if (graphic_->IsEmpty()) return;
    // The drag distance, measured in display pixels, is converted to page pixels at the current
    // zoom.
    const int dx = DragDistanceToImage(x - ctrlDragStart_.X);
    const int dy = DragDistanceToImage(y - ctrlDragStart_.Y);
    TDibGraphic copy;
    copy.Assign(graphic_.get());
    TDibCanvas& canvas = graphic_->Canvas();
    // The page is cleared with the canvas's current brush, and the saved copy is drawn back at
    // (dx, dy); what moves off the page is lost.
    canvas.FillRect(TRect{0, 0, graphic_->Width(), graphic_->Height()});
    canvas.BitBlt(dx, dy, copy.Width(), copy.Height(), copy, 0, 0);
    if ((dx != 0 || dy != 0) && OnContentShift) OnContentShift(this);
    // Redraw(false) keeps the display size and scroll position while showing the shifted page.
    Redraw(false);
}

}  // namespace lumi

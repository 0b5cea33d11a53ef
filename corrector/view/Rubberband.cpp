// The rubber band's state machine: the mouse slots, the band itself and the rescale at zoom changes.

#include "corrector/view/Rubberband.h"

#include <algorithm>

#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/ViewGeometry.h"

namespace lumi {

namespace {

// Clears a flag when the scope ends, also by an exception.
class TClearOnExit {
public:
    explicit TClearOnExit(bool& flag) : flag_(flag) {}
    ~TClearOnExit() { flag_ = false; }
    TClearOnExit(const TClearOnExit&) = delete;
    TClearOnExit& operator=(const TClearOnExit&) = delete;

private:
    bool& flag_;
};

}  // namespace

TRubberbandMouseHandler::TRubberbandMouseHandler(TImageScrollBox& view) : TSelectionMouseHandler(view) {}

TRubberbandMouseHandler::~TRubberbandMouseHandler() = default;

// --- view geometry ---------------------------------------------------------------------------------

TSize TRubberbandMouseHandler::DisplaySize() const { return TSize{View().DisplayWidth(), View().DisplayHeight()}; }

TSize TRubberbandMouseHandler::ImageSize() const {
    return TSize{View().Graphic().Width(), View().Graphic().Height()};
}

TPoint TRubberbandMouseHandler::Scroll() const { return TPoint{View().HorzScrollPos(), View().VertScrollPos()}; }

TPoint TRubberbandMouseHandler::BandImagePlace() const {
    const TBand n = NormalizedBand(band_);
    const TRect r = DisplayRectToImage(TRect{n.X1, n.Y1, n.X1, n.Y1}, ImageSize(), DisplaySize());
    return TPoint{r.Left, r.Top};
}

TBand TRubberbandMouseHandler::WindowBand() const {
    const TPoint s = Scroll();
    return OffsetBand(band_, -s.X, -s.Y);
}

TRect TRubberbandMouseHandler::PictureWindowRect() const {
    const TImageScrollBox& view = View();
    return TRect{view.PictureLeft(), view.PictureTop(), view.PictureLeft() + view.DisplayWidth(),
                 view.PictureTop() + view.DisplayHeight()};
}

bool TRubberbandMouseHandler::CornersOnPicture() const {
    const TRect& r = View().ImageRect();
    auto inside = [&r](int x, int y) { return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom; };
    return inside(band_.X1, band_.Y1) && inside(band_.X2, band_.Y2);
}

void TRubberbandMouseHandler::FireChange(const TRect& r) const {
    if (View().OnRubberbandChange) View().OnRubberbandChange(r);
}

// --- band ------------------------------------------------------------------------------------------

void TRubberbandMouseHandler::DrawBand() {
    // A band shown by a command (select all, a paste, a fixed area) ends an open polygon: the two never
    // stand together, so the band's hover can never leave corners without an open polygon behind.
    if (HasPolygon()) EndPolygon();
    if (!float_.IsEmpty()) UpdateBandArea();
    // A floating paste stays shown wherever its band runs, past the page too: it is the operator's work
    // until it is dropped or thrown away.
    if (float_.IsEmpty() && !CornersOnPicture()) return;
    bandVisible_ = true;
    UpdateBandArea();
}

void TRubberbandMouseHandler::HideBand() {
    UpdateBandArea();
    bandVisible_ = false;
}

void TRubberbandMouseHandler::RemoveBand() {
    if (!bandVisible_) return;
    HideBand();
    FireChange(TRect{});
}

void TRubberbandMouseHandler::SetBand(const TRect& r) {
    band_ = TBand{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
    pasteAtOwnSize_ = false;  // a paste now fills this band
    DrawBand();
}

void TRubberbandMouseHandler::SelectAll() { SetBand(View().ImageRect()); }

TRect TRubberbandMouseHandler::GetBand() const {
    if (!bandVisible_) throw ERubberbandError("A region is not selected");
    return BandRect(band_);
}

TRect TRubberbandMouseHandler::GetBandImageRect() const {
    GetBand();
    return BandImageRect(band_, ImageSize(), DisplaySize());
}

// --- geometry changes ------------------------------------------------------------------------------

void TRubberbandMouseHandler::Activate() {
    savedDisplayWidth_ = View().DisplayWidth();
    savedDisplayHeight_ = View().DisplayHeight();
    if (bandVisible_) {
        HideBand();
        if (!View().Centered()) bandVisible_ = true;
    }
}

void TRubberbandMouseHandler::Deactivate() {
    const double fx = RescaleFactor(View().DisplayWidth(), savedDisplayWidth_);
    const double fy = RescaleFactor(View().DisplayHeight(), savedDisplayHeight_);
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        regions_[i] = ScaleRect(regions_[i], fx, fy);
        PaintRegion(static_cast<int>(i));
    }
    if (bandVisible_) {
        if (!float_.IsEmpty() && pasteAtOwnSize_) {
            // The paste stays at its image place and keeps its own size: its band is the paste at the new
            // zoom. The place itself is never taken back from the band, so zoom changes move nothing.
            const TViewScale scale{ImageSize().Width, ImageSize().Height, DisplaySize().Width, DisplaySize().Height};
            const TPoint at{ImageToDisplayX(scale, pasteImagePlace_.X), ImageToDisplayY(scale, pasteImagePlace_.Y)};
            const TSize side = SizeOnDisplay(float_);
            band_ = TBand{at.X, at.Y, at.X + side.Width - 1, at.Y + side.Height - 1};
        } else {
            const TRect scaled = ScaleRect(TRect{band_.X1, band_.Y1, band_.X2, band_.Y2}, fx, fy);
            band_ = TBand{scaled.Left, scaled.Top, scaled.Right, scaled.Bottom};
        }
        if (!float_.IsEmpty()) RefreshFloat();  // smoothed again at its size on the new display
        DrawBand();
        FireChange(BandRect(band_));
    }
}

// --- mouse -----------------------------------------------------------------------------------------

void TRubberbandMouseHandler::MouseDown(TMouseButton /*button*/, TShiftState /*shift*/, int x, int y) {
    if (!Active || View().Centered()) return;
    // A press beside or below the page counts on the page's edge (a band starts there, a band reaching
    // the edge is grabbed there), except over a floating paste: the paste is drawn past the page, and
    // is hit where it is drawn, so that a press outside it always drops it.
    const TPoint onPicture = ClampPressPoint(TPoint{x, y}, View().DisplayWidth(), View().DisplayHeight());
    const TPoint at = float_.IsEmpty() ? onPicture : TPoint{x, y};
    bool hit = false;
    if (bandVisible_) {
        grabHandle_ = BandHitTest(WindowBand(), TPoint{at.X + View().PictureLeft(), at.Y + View().PictureTop()});
        hit = grabHandle_ != ghNone;
    }
    MouseIsDown = true;
    lastX_ = at.X;
    lastY_ = at.Y;
    if (hit) {
        bandMovement_ = GrabHandleToBandMovement(grabHandle_);
        band_ = GrabBand(band_, grabHandle_);
        return;
    }
    if (bandVisible_) {
        DropPaste(&float_);
        HideBand();
        FireChange(TRect{});
        bandJustRemoved_ = true;
    }
    if (IsOutlineHandle(grabHandle_) || grabHandle_ == ghPolygon) return;
    bandMovement_ = bmCorner;
    grabHandle_ = ghBottomRight;
    band_ = TBand{onPicture.X, onPicture.Y, onPicture.X, onPicture.Y};
}

void TRubberbandMouseHandler::MouseMove(TShiftState shift, int x, int y) {
    if (!Active) return;
    TImageScrollBox& view = View();
    TPoint p{x + view.PictureLeft(), y + view.PictureTop()};
    if (crossLine_) DrawCrossLine(p);

    if (!MouseIsDown) {
        if (bandVisible_) {
            grabHandle_ = BandHitTest(WindowBand(), p);
            view.SetPictureCursor(GrabHandleToCursor(grabHandle_));
        } else if (grabHandle_ == ghPolygon) {
            RubberLine(x, y);
        } else {
            const TPoint s = Scroll();
            grabHandle_ = view.OutlineHandleAt(TPoint{p.X + s.X, p.Y + s.Y});
            view.SetPictureCursor(GrabHandleToCursor(grabHandle_));
        }
        return;
    }

    if (grabHandle_ != ghNone) {
        const TPoint s = Scroll();
        p = ClampToDisplay(TPoint{p.X + s.X, p.Y + s.Y}, DisplaySize());
    }
    if (!(shift & ssLeft) || IsOutlineHandle(grabHandle_) || grabHandle_ == ghPolygon) return;
    if (bandMovement_ == bmVertical) p.X = band_.X2;
    if (bandMovement_ == bmHorizontal) p.Y = band_.Y2;
    HideBand();
    if (bandMovement_ == bmMove) {
        const int dx = x - lastX_, dy = y - lastY_;
        lastX_ = x;
        lastY_ = y;
        const TBand before = band_;
        band_ = MoveBandWithin(band_, dx, dy, DisplaySize());
        if (pasteAtOwnSize_ && !(band_ == before)) pasteImagePlace_ = BandImagePlace();
    } else {
        band_.X2 = p.X;
        band_.Y2 = p.Y;
        pasteAtOwnSize_ = false;  // resized by the operator: a paste is stretched into it
    }
    DrawBand();
    FireChange(BandRect(band_));
}

void TRubberbandMouseHandler::MouseUp(TMouseButton button, TShiftState /*shift*/, int x, int y) {
    if (!Active || !MouseIsDown || button != TMouseButton::mbLeft) return;
    TClearOnExit released(MouseIsDown);
    if (bandVisible_) {
        band_ = NormalizedBand(band_);
        if (band_.X1 == band_.X2 || band_.Y1 == band_.Y2) HideBand();
    } else if (IsOutlineHandle(grabHandle_)) {
        const auto handle = static_cast<TOutlineHandle>(grabHandle_);
        grabHandle_ = ghNone;
        View().DragOutline(x, y, OutlineHandleEdges(handle));
    } else if (grabHandle_ == ghPolygon) {
        PolygonClick(x, y);
    } else if (x == band_.X1 && y == band_.Y1) {
        if (bandJustRemoved_) bandJustRemoved_ = false;
        else StartPolygon(x, y);
    }
}

}  // namespace lumi

// What the rubber band selects: crop and copy, the kept regions, the floating paste and the magnifier.

#include <QPainter>

#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/Rubberband.h"
#include "image/Canvas.h"
#include "image/Transforms.h"
#include "shared/DibClipboard.h"

namespace lumi {

namespace {

// Dest becomes image rectangle R of Source (right and bottom exclusive).
void CropInto(const TDibGraphic& source, const TRect& r, TDibGraphic& dest) {
    TCropTransform crop;
    crop.Absolute = true;
    crop.Left = r.Left;
    crop.Top = r.Top;
    crop.Right = r.Right;
    crop.Bottom = r.Bottom;
    crop.ApplyOnDest(source, dest);
}

bool HasArea(const TRect& r) { return r.Right - r.Left > 0 && r.Bottom - r.Top > 0; }

}  // namespace

// --- crop and copy ---------------------------------------------------------------------------------

void TRubberbandMouseHandler::Crop() {
    const TRect r = GetBandImageRect();
    if (!HasArea(r)) return;
    TDibGraphic& page = View().Graphic();
    TDibGraphic part;
    CropInto(page, r, part);
    page.Assign(&part);
    View().Redraw(true);
}

void TRubberbandMouseHandler::CopyTo(TDibGraphic* dest) {
    if (!dest) throw ERubberbandError("Graphic not assigned!");
    const TRect r = GetBandImageRect();
    if (HasArea(r)) CropInto(View().Graphic(), r, *dest);
}

void TRubberbandMouseHandler::CopyRect(TDibGraphic* dest, const TRect& r) const {
    if (!dest) throw ERubberbandError("Graphic not assigned!");
    if (HasArea(r)) CropInto(View().Graphic(), r, *dest);
}

TPoint TRubberbandMouseHandler::ImagePoint(TPoint p) const { return ImagePointOf(p, ImageSize(), DisplaySize()); }

void TRubberbandMouseHandler::DrawMagnifier(QPainter& painter, const TRect& r, TPoint p) const {
    const TDibGraphic& page = View().Graphic();
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    const int cx = w / 2 - 1, cy = h / 2 - 1;
    // The source area, cut to the page: what lies off the page is not drawn.
    const TRect wanted{p.X - cx, p.Y - cy, p.X - cx + r.Right, p.Y - cy + r.Bottom};
    const TRect onPage = IntersectRect(wanted, TRect{0, 0, page.Width(), page.Height()});
    if (!page.IsEmpty() && !onPage.IsEmpty()) {
        TDibGraphic part;
        CropInto(page, onPage, part);
        painter.drawImage(QPoint(r.Left + onPage.Left - wanted.Left, r.Top + onPage.Top - wanted.Top), DibToQImage(part));
    }
    painter.drawLine(cx, r.Top, cx, r.Bottom);
    painter.drawLine(r.Left, cy, r.Right, cy);
}

// --- kept regions ----------------------------------------------------------------------------------

void TRubberbandMouseHandler::AddRegion() {
    if (!bandVisible_) return;
    regions_.push_back(BandRect(band_));
    RemoveBand();
    PaintRegion(static_cast<int>(regions_.size()) - 1);
}

std::vector<TRect> TRubberbandMouseHandler::GetRegions() const {
    std::vector<TRect> result;
    result.reserve(regions_.size());
    for (const TRect& r : regions_) result.push_back(DisplayRectToImage(r, ImageSize(), DisplaySize()));
    return result;
}

void TRubberbandMouseHandler::ClearRegions() {
    regions_.clear();
    if (grabHandle_ == ghPolygon) {
        // The polygon is abandoned; its drawing goes with it (overlays are only painted for an open one).
        View().UpdateWindowRect(PolygonWindowArea());
        grabHandle_ = ghNone;
        polygonPoints_.clear();
        polygonShown_ = false;
    }
}

void TRubberbandMouseHandler::PaintRegion(int index) {
    if (index < 0 || index >= static_cast<int>(regions_.size())) return;
    TDibGraphic& display = View().DisplayGraphic();
    if (display.IsEmpty()) return;
    const TRect& r = regions_[static_cast<std::size_t>(index)];
    TDibCanvas& canvas = display.Canvas();
    const TRgbQuadColor brush = canvas.BrushColor;
    canvas.BrushColor = MakeRgbQuad(255, 0, 0);
    canvas.FrameRect(r);
    canvas.BrushColor = brush;
    const TPoint s = Scroll();
    View().UpdateWindowRect(TRect{r.Left - s.X, r.Top - s.Y, r.Right - s.X + 1, r.Bottom - s.Y + 1});
}

// --- floating paste --------------------------------------------------------------------------------

void TRubberbandMouseHandler::Paste(const TDibGraphic& source) {
    const TSize image = ImageSize(), display = DisplaySize();
    if (View().Graphic().IsEmpty() || display.Width <= 0 || source.IsEmpty()) return;
    float_.Assign(&source);
    if (View().Graphic().ImageFormat() == pxBilevel) {
        TImageFormatTransform toBilevel;
        toBilevel.Format = pxBilevel;
        toBilevel.OptimizePalette = false;
        toBilevel.Dither = false;
        toBilevel.Apply(float_);
    }
    RefreshFloat();
    if (!bandVisible_) {
        const TPoint s = Scroll();
        band_ = TBand{s.X, s.Y, s.X + PastedSideOnDisplay(float_.Width(), display.Width, image.Width),
                      s.Y + PastedSideOnDisplay(float_.Height(), display.Height, image.Height)};
        bandVisible_ = true;
    }
    DrawBand();
}

void TRubberbandMouseHandler::RefreshFloat() {
    if (float_.IsEmpty()) return;
    floatDisplay_.Assign(&float_);
    if (View().AntiAliased()) {
        const TSize image = ImageSize(), display = DisplaySize();
        TAntiAliasTransform smooth;
        smooth.Width = std::max(1, PastedSideOnDisplay(float_.Width(), display.Width, image.Width));
        smooth.Height = std::max(1, PastedSideOnDisplay(float_.Height(), display.Height, image.Height));
        smooth.Apply(floatDisplay_);
    }
    if (View().Invert()) TNegativeTransform().Apply(floatDisplay_);
    floatPicture_ = DibToQImage(floatDisplay_);
    if (bandVisible_) UpdateBandArea();
}

void TRubberbandMouseHandler::DropPaste(const TDibGraphic* g) {
    if (!g || g->IsEmpty()) return;
    const TRect r = GetBandImageRect();
    if (OnPasteDrop) OnPasteDrop(*this, *g, r);
    TDibCanvas& canvas = View().Graphic().Canvas();
    const TStretchMode mode = canvas.StretchMode;
    canvas.StretchMode = TStretchMode::BlackOnWhite;
    canvas.StretchBlt(r, *g, TRect{0, 0, g->Width(), g->Height()},
                      TransparentPaste ? TRasterOp::SrcAnd : TRasterOp::SrcCopy);
    canvas.StretchMode = mode;
    ClearPaste();
    View().Redraw(false);
}

void TRubberbandMouseHandler::ClearPaste() {
    if (float_.IsEmpty()) return;
    UpdateBandArea();
    float_.ReleaseImage();
    floatDisplay_.ReleaseImage();
    floatPicture_ = QImage();
    RemoveBand();
}

}  // namespace lumi

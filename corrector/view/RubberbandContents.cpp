// What the rubber band selects: crop and copy, the kept regions, the floating paste and the magnifier.

#include <QPainter>

#include <utility>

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

// Black at index 0 and white at 1, as the 1-bit routines take it.
bool BlackAtZero(const TDibGraphic& g) {
    const TMaxLogPalette& own = g.LogPalette();
    const TMaxLogPalette& bw = DefaultPalette(pxBilevel);
    return g.ImageFormat() == pxBilevel && own.palPalEntry[0] == bw.palPalEntry[0] &&
           own.palPalEntry[1] == bw.palPalEntry[1];
}

// G stretched into R of Page (right and bottom exclusive), each pixel the bitwise AND of the two
// colours: white lets the page show, black covers, green on red gives black. The result is mapped back
// to the page's format (the nearest palette entry on palette pages, never an AND of indices).
void StretchAndColours(TDibGraphic& page, const TRect& r, const TDibGraphic& g) {
    const TRect source{0, 0, g.Width(), g.Height()};
    TDibCanvas& canvas = page.Canvas();
    if (BlackAtZero(page) && BlackAtZero(g)) {
        // Black 0 and white 1 on both sides: the AND of the colours is the AND of the bits.
        canvas.StretchBlt(r, g, source, TRasterOp::SrcAnd);
        return;
    }
    const TRect part = IntersectRect(r, TRect{0, 0, page.Width(), page.Height()});
    if (part.IsEmpty()) return;
    TDibGraphic stretched;
    stretched.NewImage(r.Width(), r.Height(), pxRgb24, nullptr, page.XDpi(), page.YDpi());
    stretched.Canvas().StretchBlt(TRect{0, 0, r.Width(), r.Height()}, g, source);
    TDibGraphic under;
    under.NewImage(part.Width(), part.Height(), pxRgb24, nullptr, page.XDpi(), page.YDpi());
    under.Canvas().BitBlt(0, 0, part.Width(), part.Height(), page, part.Left, part.Top);
    const std::size_t bytes = static_cast<std::size_t>(part.Width()) * 3;
    const std::size_t skip = static_cast<std::size_t>(part.Left - r.Left) * 3;
    for (int y = 0; y < part.Height(); ++y) {
        std::uint8_t* out = under.ScanLine(y);
        const std::uint8_t* in = stretched.ScanLine(y + part.Top - r.Top) + skip;
        for (std::size_t i = 0; i < bytes; ++i) out[i] &= in[i];
    }
    canvas.BitBlt(part.Left, part.Top, part.Width(), part.Height(), under, 0, 0);
}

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
    for (const TRect& r : regions_)
        result.push_back(BandImageRect(TBand{r.Left, r.Top, r.Right, r.Bottom}, ImageSize(), DisplaySize()));
    return result;
}

void TRubberbandMouseHandler::ClearRegions() {
    regions_.clear();
    EndPolygon();  // an open polygon is abandoned with its drawing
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
    const TSize display = DisplaySize();
    if (View().Graphic().IsEmpty() || display.Width <= 0 || source.IsEmpty()) return;
    float_.Assign(&source);
    PutDarkerAtZero(float_);
    if (View().Graphic().ImageFormat() == pxBilevel) {
        TImageFormatTransform toBilevel;
        toBilevel.Format = pxBilevel;
        toBilevel.OptimizePalette = false;
        toBilevel.Dither = false;
        toBilevel.Apply(float_);
    }
    RefreshFloat();
    pasteAtOwnSize_ = !bandVisible_;
    if (!bandVisible_) {
        // At the top-left of the visible part, as large as the paste at the current zoom (X2 and Y2 the
        // paste's last column and row there); it may run past the page.
        const TPoint s = Scroll();
        const TSize side = SizeOnDisplay(float_);
        band_ = TBand{s.X, s.Y, s.X + side.Width - 1, s.Y + side.Height - 1};
        bandVisible_ = true;
        pasteImagePlace_ = BandImagePlace();
    }
    DrawBand();
}

void TRubberbandMouseHandler::RefreshFloat() {
    if (float_.IsEmpty()) return;
    floatDisplay_.Assign(&float_);
    if (View().AntiAliased()) {
        const TSize side = SizeOnDisplay(float_);
        TAntiAliasTransform smooth;
        smooth.Width = side.Width;
        smooth.Height = side.Height;
        smooth.Apply(floatDisplay_);
    }
    if (View().Invert()) TNegativeTransform().Apply(floatDisplay_);
    floatPicture_ = DibToQImage(floatDisplay_);
    if (bandVisible_) UpdateBandArea();
}

TSize TRubberbandMouseHandler::SizeOnDisplay(const TDibGraphic& g) const {
    const TSize image = ImageSize(), display = DisplaySize();
    return TSize{std::max(1, PastedSideOnDisplay(g.Width(), display.Width, image.Width)),
                 std::max(1, PastedSideOnDisplay(g.Height(), display.Height, image.Height))};
}

void TRubberbandMouseHandler::DropPaste(const TDibGraphic* g) {
    if (!g || g->IsEmpty()) return;
    // The paste in the band it placed (moved or carried through zoom changes, never resized) goes in
    // at its own size at its image place, cut at the page's edges; a band the operator drew or resized
    // takes it stretched into the band.
    TRect r = GetBandImageRect();
    if (g == &float_ && pasteAtOwnSize_) {
        const TPoint at = pasteImagePlace_;
        r = TRect{at.X, at.Y, at.X + g->Width(), at.Y + g->Height()};
    }
    if (OnPasteDrop) OnPasteDrop(*this, *g, r);
    TDibCanvas& canvas = View().Graphic().Canvas();
    const TStretchMode mode = canvas.StretchMode;
    canvas.StretchMode = TStretchMode::BlackOnWhite;
    if (TransparentPaste)
        StretchAndColours(View().Graphic(), r, *g);
    else
        canvas.StretchBlt(r, *g, TRect{0, 0, g->Width(), g->Height()}, TRasterOp::SrcCopy);
    canvas.StretchMode = mode;
    ClearPaste();
    View().Redraw(false);
}

bool TRubberbandMouseHandler::SettlePaste() {
    if (float_.IsEmpty()) return false;
    if (!bandVisible_) {
        ClearPaste();
        return false;
    }
    DropPaste(&float_);
    return true;
}

void TRubberbandMouseHandler::ClearPaste() {
    if (float_.IsEmpty()) return;
    UpdateBandArea();
    float_.ReleaseImage();
    floatDisplay_.ReleaseImage();
    pasteAtOwnSize_ = false;
    floatPicture_ = QImage();
    RemoveBand();
}

}  // namespace lumi

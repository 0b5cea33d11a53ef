// The rubber band's screen feedback: what PaintOverlay draws over the display copy, and which strips of
// the window each change repaints.

#include <QPainter>

#include <algorithm>

#include "corrector/view/ClickPolygon.h"
#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/Rubberband.h"

namespace lumi {

namespace {

// Grey of the band's dots, the polygon's rubber line and the cross-hair.
const QColor kBandPenColor(0x80, 0x80, 0x80);
// Red of the polygon's closing square and cancel box.
const QColor kPolygonBoxColor(0xFF, 0x00, 0x00);

QColor ToQColor(TColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The dotted band pen: grey dots, the gaps in the band's brush colour.
void UseBandPen(QPainter& painter, TColorRef gapColor) {
    // Width 0 is Qt's cosmetic one-pixel pen. With the opaque background mode the gaps of the
    // dotted line are filled with the background colour rather than left clear.
    painter.setPen(QPen(kBandPenColor, 0, Qt::DotLine));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(ToQColor(gapColor));
    painter.setBrush(Qt::NoBrush);
}

}  // namespace

// --- repaint areas ---------------------------------------------------------------------------------

void TRubberbandMouseHandler::UpdateBandArea() const {
    // Each rectangle below runs from the X1/Y1 side to the X2/Y2 side, so the band is taken in
    // normalized form.
    const TBand b = NormalizedBand(WindowBand());
    TImageScrollBox& view = View();
    if (!float_.IsEmpty()) {
        // With a floating paste, the picture fills the band, so the whole band plus one pixel on
        // each side is repainted. X2 + 2 is used because X2 is the last column and the right edge
        // is exclusive. The edge strips below are then needed only for grab handles, which reach
        // further.
        view.UpdateWindowRect(TRect{b.X1 - 1, b.Y1 - 1, b.X2 + 2, b.Y2 + 2});
        if (!ShowGrabHandles) return;
    }
    // The four edges, wide enough to cover the corner squares.
    const int m = ShowGrabHandles ? std::max(GrabHandleSize / 2, 1) + 1 : 1;
    view.UpdateWindowRect(TRect{b.X1 - m, b.Y1 - m, b.X2 + m + 1, b.Y1 + m + 1});
    view.UpdateWindowRect(TRect{b.X1 - m, b.Y2 - m, b.X2 + m + 1, b.Y2 + m + 1});
    view.UpdateWindowRect(TRect{b.X1 - m, b.Y1 - m, b.X1 + m + 1, b.Y2 + m + 1});
    view.UpdateWindowRect(TRect{b.X2 - m, b.Y1 - m, b.X2 + m + 1, b.Y2 + m + 1});
}

// Repaints the one-pixel column and row through P across the whole picture, where the cross-hair
// at P lies.
void TRubberbandMouseHandler::UpdateCrossArea(TPoint p) const {
    const TRect picture = PictureWindowRect();
    View().UpdateWindowRect(TRect{p.X, picture.Top, p.X + 1, picture.Bottom});
    View().UpdateWindowRect(TRect{picture.Left, p.Y, picture.Right, p.Y + 1});
}

TRect TRubberbandMouseHandler::PolygonWindowArea() const {
    if (polygonPoints_.empty()) return TRect{};
    const TPoint s = Scroll();
    const TPoint first{polygonPoints_.front().X - s.X, polygonPoints_.front().Y - s.Y};
    const TRect square = ClosingSquare(first), cancel = CancelBox(first);
    TRect area{std::min(square.Left, cancel.Left), square.Top, std::max(square.Right, cancel.Right), cancel.Bottom};
    auto take = [&area](TPoint p) {
        area.Left = std::min(area.Left, p.X);
        area.Top = std::min(area.Top, p.Y);
        area.Right = std::max(area.Right, p.X + 1);
        area.Bottom = std::max(area.Bottom, p.Y + 1);
    };
    // Stored corners are in display coordinates and subtracting the scroll gives window ones.
    // rubberPoint_ is taken as it is, just as PaintPolygon draws it.
    for (const TPoint& p : polygonPoints_) take(TPoint{p.X - s.X, p.Y - s.Y});
    if (rubberShown_) take(rubberPoint_);
    // One more pixel on each side covers the one-pixel lines drawn on the area's outer edges.
    return TRect{area.Left - 1, area.Top - 1, area.Right + 1, area.Bottom + 1};
}

// --- cross-hair ------------------------------------------------------------------------------------

void TRubberbandMouseHandler::SetCrossLine(bool value) {
    // Turning the cross-hair off removes any drawn one; turning it on draws nothing until the next
    // DrawCrossLine.
    if (value == crossLine_) return;
    crossLine_ = value;
    if (!value) EraseCrossLine();
}

void TRubberbandMouseHandler::DrawCrossLine(TPoint p) {
    EraseCrossLine();
    const TRect picture = PictureWindowRect();
    // Outside the picture the cross-hair stays erased: crossPos_ keeps the (-1,-1) set by
    // EraseCrossLine, so PaintOverlay skips it.
    if (p.X < picture.Left || p.X >= picture.Right || p.Y < picture.Top || p.Y >= picture.Bottom) return;
    crossPos_ = p;
    UpdateCrossArea(p);
}

void TRubberbandMouseHandler::EraseCrossLine() {
    // (-1,-1) means no cross-hair is drawn.
    if (crossPos_.X < 0 && crossPos_.Y < 0) return;
    UpdateCrossArea(crossPos_);
    crossPos_ = TPoint{-1, -1};
}

// --- painting --------------------------------------------------------------------------------------

void TRubberbandMouseHandler::PaintOverlay(QPainter& painter) const {
    // save and restore keep the pen, brush, background and composition changes made below out of
    // the caller's painter.
    painter.save();
    const QRect picture = ToQRect(PictureWindowRect());
    if (bandVisible_ && !floatPicture_.isNull()) {
        const TBand b = NormalizedBand(WindowBand());
        // The drop ANDs the two colours bit by bit; on an inverted view both sides show their negatives,
        // and the negative of an AND is the OR of the negatives.
        if (TransparentPaste)
            painter.setCompositionMode(View().Invert() ? QPainter::RasterOp_SourceOrDestination
                                                       : QPainter::RasterOp_SourceAndDestination);
        // Band corners are inclusive, so the width is X2 - X1 + 1 and the paste picture is scaled
        // to fill it. Example: X1 10 and X2 19 give 10 pixels.
        painter.drawImage(QRect(b.X1, b.Y1, b.X2 - b.X1 + 1, b.Y2 - b.Y1 + 1), floatPicture_);
        // Later drawing blends normally instead of using the raster op.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (crossPos_.X >= 0 || crossPos_.Y >= 0) {
        painter.setPen(QPen(kBandPenColor, 0, Qt::SolidLine));
        painter.drawLine(crossPos_.X, picture.top(), crossPos_.X, picture.bottom());
        painter.drawLine(picture.left(), crossPos_.Y, picture.right(), crossPos_.Y);
    }
    // Drawing order is paste, cross-hair, band outline, then polygon, so each later one lies on
    // top.
    if (bandVisible_ && CornersOnPicture()) PaintBand(painter);
    if (grabHandle_ == ghPolygon && polygonShown_ && !polygonPoints_.empty()) PaintPolygon(painter);
    painter.restore();
}

void TRubberbandMouseHandler::PaintBand(QPainter& painter) const {
    const TBand b = WindowBand();
    UseBandPen(painter, GrabHandleColor);
    // The fifth point repeats the first, so one polyline closes the outline.
    const QPoint corners[] = {{b.X1, b.Y1}, {b.X2, b.Y1}, {b.X2, b.Y2}, {b.X1, b.Y2}, {b.X1, b.Y1}};
    painter.drawPolyline(corners, 5);
    if (!ShowGrabHandles) return;
    const int half = GrabHandleSize / 2;
    const QRect picture = ToQRect(PictureWindowRect());
    for (int i = 0; i < 4; ++i) {
        // The square spans half pixels on each side, so an odd size loses a pixel: 7 gives a
        // 6-pixel square. Any part outside the picture is not filled.
        const QRect square(corners[i].x() - half, corners[i].y() - half, 2 * half, 2 * half);
        painter.fillRect(square.intersected(picture), ToQColor(GrabHandleColor));
    }
}

void TRubberbandMouseHandler::PaintPolygon(QPainter& painter) const {
    const TPoint s = Scroll();
    const TPoint first{polygonPoints_.front().X - s.X, polygonPoints_.front().Y - s.Y};
    // Clears the opaque background mode that PaintBand may have left on this painter.
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(QPen(kPolygonBoxColor, 0, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    const TRect square = ClosingSquare(first), cancel = CancelBox(first);
    // Qt's drawRect with a one-pixel pen covers width + 1 pixels, so one is taken off to stay
    // inside the exclusive right and bottom.
    painter.drawRect(QRect(square.Left, square.Top, square.Width() - 1, square.Height() - 1));
    painter.drawRect(QRect(cancel.Left, cancel.Top, cancel.Width() - 1, cancel.Height() - 1));
    // The two diagonals draw the cross inside the cancel box, one pixel in from its outline.
    painter.drawLine(cancel.Left + 1, cancel.Top + 1, cancel.Right - 1, cancel.Bottom - 1);
    painter.drawLine(cancel.Right - 1, cancel.Top + 1, cancel.Left + 1, cancel.Bottom - 1);
    if (!rubberShown_) return;
    // The rubber line runs through every corner and then to the free point; it is not closed.
    QPolygon line;
    for (const TPoint& p : polygonPoints_) line << QPoint(p.X - s.X, p.Y - s.Y);
    line << QPoint(rubberPoint_.X, rubberPoint_.Y);
    UseBandPen(painter, GrabHandleColor);
    painter.drawPolyline(line);
}

}  // namespace lumi

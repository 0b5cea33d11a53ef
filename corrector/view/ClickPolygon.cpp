/*
 * Turns clicks on an open polygon into close, cancel, add or refuse decisions, and acts on the
 * finished outline. ClassifyPolygonClick tests the closing square first, then the cancel box, and
 * only then the crossing rules, so a click near the first corner never becomes a new corner. Every
 * crossing rule comes down to SegmentsCross on 64-bit coordinates. PolygonToImage maps the display
 * corners to page pixels through a TViewScale. ErasePolygonOn paints on the display copy, either
 * filling the polygon or blitting a one-bit mask over the whole display.
 */
#include "corrector/view/ClickPolygon.h"

#include "corrector/view/ViewGeometry.h"
#include "image/Canvas.h"

namespace lumi {

bool SegmentsCross(TPoint p1, TPoint p2, TPoint p3, TPoint p4) {
    using I = std::int64_t;
    const I x1 = p1.X, y1 = p1.Y, x2 = p2.X, y2 = p2.Y, x3 = p3.X, y3 = p3.Y, x4 = p4.X, y4 = p4.Y;
    const I d = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
    if (d == 0) return false;
    // Worked example: P1P2 from (0,0) to (4,4) and P3P4 from (0,4) to (4,0) give D = 4 x (-4) - 4
    // x 4 = -32, ua = -16 / -32 = 0.5 and ub = -16 / -32 = 0.5, so they cross at their midpoints.
    const double ua = static_cast<double>((y1 - y3) * (x4 - x3) - (x1 - x3) * (y4 - y3)) / static_cast<double>(d);
    const double ub = static_cast<double>((y1 - y3) * (x2 - x1) - (x1 - x3) * (y2 - y1)) / static_cast<double>(d);
    return ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1;
}

bool NewEdgeCrosses(std::span<const TPoint> corners, TPoint q) {
    const std::size_t n = corners.size();
    if (n <= 2) return false;
    // The bound i + 2 < n leaves out the last edge, which ends at the corner where the new edge
    // starts and would always touch it; with n = 4 the edges 0-1 and 1-2 are tested and 2-3 is
    // not.
    for (std::size_t i = 0; i + 2 < n; ++i)
        if (SegmentsCross(corners[n - 1], q, corners[i], corners[i + 1])) return true;
    return false;
}

bool ClosingEdgeCrosses(std::span<const TPoint> corners) {
    const std::size_t n = corners.size();
    if (n <= 3) return false;
    // Starting at 1 skips edge 0-1, which shares corner 0 with the closing edge, and the bound
    // skips the last edge, which shares the last corner; with n = 5 the edges 1-2 and 2-3 are
    // tested.
    for (std::size_t i = 1; i + 2 < n; ++i)
        if (SegmentsCross(corners[0], corners[n - 1], corners[i], corners[i + 1])) return true;
    return false;
}

TRect ClosingSquare(TPoint first) { return TRect{first.X - 6, first.Y - 6, first.X + 6, first.Y + 6}; }

TRect CancelBox(TPoint first) { return TRect{first.X - 6, first.Y + 9, first.X + 6, first.Y + 22}; }

bool InBox(const TRect& box, TPoint p) {
    return box.Left <= p.X && p.X < box.Right && box.Top <= p.Y && p.Y < box.Bottom;
}

TPolygonClick ClassifyPolygonClick(std::span<const TPoint> corners, TPoint c, TPoint first, TPoint q) {
    if (InBox(ClosingSquare(first), c))
        return corners.size() >= 3 && !ClosingEdgeCrosses(corners) ? TPolygonClick::Close : TPolygonClick::Cancel;
    if (InBox(CancelBox(first), c)) return TPolygonClick::Cancel;
    // Only Q, the click limited to the display, is tested against the edges; C decides nothing
    // past the boxes.
    return NewEdgeCrosses(corners, q) ? TPolygonClick::Refuse : TPolygonClick::Add;
}

std::vector<TPoint> PolygonToImage(std::span<const TPoint> corners, TSize image, TSize picture) {
    std::vector<TPoint> result;
    // A picture with no area gives no corners, and no scale is built from it.
    if (picture.Width <= 0 || picture.Height <= 0) return result;
    const TViewScale s{image.Width, image.Height, picture.Width, picture.Height};
    result.reserve(corners.size());
    for (const TPoint& p : corners) result.push_back(TPoint{DisplayToImageX(s, p.X), DisplayToImageY(s, p.Y)});
    return result;
}

void ErasePolygonOn(TDibGraphic& display, std::span<const TPoint> corners, bool inside, bool invert) {
    if (display.IsEmpty() || corners.empty()) return;
    const TRgbQuadColor erase = invert ? kBlack : kWhite;
    if (inside) {
        TDibCanvas& canvas = display.Canvas();
        // The brush and pen are restored afterwards, so later drawing on the display keeps its
        // colours.
        const TRgbQuadColor brush = canvas.BrushColor, pen = canvas.PenColor;
        canvas.BrushColor = erase;
        canvas.PenColor = erase;
        canvas.Polygon(corners);
        canvas.BrushColor = brush;
        canvas.PenColor = pen;
        return;
    }
    // A 1-bit mask: the erase colour outside, the polygon (outlined in black) inside, combined so that the
    // mask's erase colour wins and its other colour lets the display show.
    TDibGraphic mask;
    // The mask has the display's size, so the blit at (0, 0) covers every display pixel.
    mask.NewImage(display.Width(), display.Height(), pxBilevel, nullptr, 1, 1);
    mask.Fill(erase);
    TDibCanvas& maskCanvas = mask.Canvas();
    maskCanvas.BrushColor = invert ? kWhite : kBlack;
    maskCanvas.PenColor = kBlack;
    maskCanvas.Polygon(corners);
    maskCanvas.BrushColor = kWhite;
    // Normal display: OR with a mask that is white outside and black inside whitens the outside
    // and leaves the inside. Inverted: AND with a mask that is black outside and white inside
    // blackens the outside, and also the black outline.
    display.Canvas().BitBlt(0, 0, display.Width(), display.Height(), mask, 0, 0,
                            invert ? TRasterOp::SrcAnd : TRasterOp::SrcPaint);
}

}  // namespace lumi

// The click polygon of the rubber band: start, rubber line, clicks while open, the corners and the erase.

#include <algorithm>
#include <cstdlib>

#include "corrector/view/ClickPolygon.h"
#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/Rubberband.h"

namespace lumi {

// Enters polygon mode with the first corner clamped to the display picture. It shows the closing
// square and cancel box, but no rubber line yet.
void TRubberbandMouseHandler::StartPolygon(int x, int y) {
    grabHandle_ = ghPolygon;
    polygonPoints_.assign(1, ClampToDisplay(TPoint{x, y}, DisplaySize()));
    polygonShown_ = true;
    rubberShown_ = false;
    View().UpdateWindowRect(PolygonWindowArea());
}

void TRubberbandMouseHandler::RubberLine(int x, int y) {
    // x and y are relative to the picture. Adding PictureLeft and PictureTop and then clamping
    // gives rubberPoint_, which is drawn without a scroll shift.
    const TPoint p = ClampToDisplay(TPoint{View().PictureLeft() + x, View().PictureTop() + y}, DisplaySize());
    if (polygonShown_ && rubberShown_) {
        // Only the free segment changes: repaint where it was and where it goes.
        const TPoint last = WindowCorner(polygonPoints_.back());
        UpdateSegment(last, rubberPoint_);
        rubberPoint_ = p;
        UpdateSegment(last, p);
    } else {
        // On the first rubber move, or after the drawing was hidden, the old area is repainted and
        // hidden, then the whole area, now grown to include the new point, is shown again.
        ClearPolygonDisplay(false, false);
        rubberPoint_ = p;
        polygonShown_ = true;
        rubberShown_ = true;
        View().UpdateWindowRect(PolygonWindowArea());
    }
    // The cross-hair follows the rubber point.
    DrawCrossLine(p);
}

TPoint TRubberbandMouseHandler::WindowCorner(TPoint corner) const {
    const TPoint s = Scroll();
    return TPoint{corner.X - s.X, corner.Y - s.Y};
}

void TRubberbandMouseHandler::UpdateSegment(TPoint a, TPoint b) const {
    // Pieces of at most kPiece pixels along the longer axis, so that a diagonal repaints a thin band of
    // small rectangles rather than its whole bounding box.
    constexpr int kPiece = 64;
    // Example: from (0,0) to (200,50) the longer axis is 200, and 200/64 + 1 gives 4 pieces of 50
    // pixels. A zero-length segment still gives one piece.
    const int steps = std::max(1, std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y)) / kPiece + 1);
    TPoint from = a;
    for (int i = 1; i <= steps; ++i) {
        // The 64-bit product keeps the interpolation from overflowing, and the last piece ends
        // exactly at b.
        const TPoint to{a.X + static_cast<int>(static_cast<long long>(b.X - a.X) * i / steps),
                        a.Y + static_cast<int>(static_cast<long long>(b.Y - a.Y) * i / steps)};
        // Each piece's box grows by 1 before and 2 after, covering the one-pixel line at both
        // ends.
        View().UpdateWindowRect(TRect{std::min(from.X, to.X) - 1, std::min(from.Y, to.Y) - 1,
                                      std::max(from.X, to.X) + 2, std::max(from.Y, to.Y) + 2});
        from = to;
    }
}

void TRubberbandMouseHandler::PolygonClick(int x, int y) {
    const TPoint s = Scroll();
    const TPoint first{polygonPoints_.front().X - s.X, polygonPoints_.front().Y - s.Y};
    const TPoint q = ClampToDisplay(TPoint{x, y}, DisplaySize());
    // The click is classified by its window position against the first corner's window position.
    // q, the clamped display point, is what an added corner stores.
    switch (ClassifyPolygonClick(polygonPoints_, TPoint{x - s.X, y - s.Y}, first, q)) {
        case TPolygonClick::Close:
            // If the closing handler throws, the polygon is still cleared before the exception
            // propagates, so no open polygon stays drawn.
            try {
                if (OnPolygonClosed) OnPolygonClosed(*this, View(), static_cast<int>(polygonPoints_.size()));
            } catch (...) {
                ClearPolygonDisplay(true, true);
                throw;
            }
            ClearPolygonDisplay(true, true);
            break;
        case TPolygonClick::Cancel: ClearPolygonDisplay(true, true); break;
        case TPolygonClick::Add:
            // The old rubber segment is repainted before the new corner changes which corner is
            // last.
            if (rubberShown_) UpdateSegment(WindowCorner(polygonPoints_.back()), rubberPoint_);
            polygonPoints_.push_back(q);
            // Then the new fixed edge, from the former last corner to q, is repainted.
            if (polygonShown_) UpdateSegment(WindowCorner(polygonPoints_[polygonPoints_.size() - 2]), WindowCorner(q));
            break;
        case TPolygonClick::Refuse: break;
    }
}

// With reset the polygon ends entirely. Otherwise only its drawing is hidden and the points stay,
// so RubberLine can show it again.
void TRubberbandMouseHandler::ClearPolygonDisplay(bool reset, bool /*clearPoints*/) {
    if (reset) {
        EndPolygon();
        return;
    }
    if (polygonPoints_.empty() || grabHandle_ != ghPolygon) return;
    View().UpdateWindowRect(PolygonWindowArea());
    polygonShown_ = false;
}

void TRubberbandMouseHandler::EndPolygon() {
    if (grabHandle_ == ghPolygon) {
        // The area is repainted before the points are cleared, because PolygonWindowArea needs
        // them.
        if (!polygonPoints_.empty()) View().UpdateWindowRect(PolygonWindowArea());
        grabHandle_ = ghNone;
    }
    polygonPoints_.clear();
    polygonShown_ = false;
    rubberShown_ = false;
}

std::vector<TPoint> TRubberbandMouseHandler::GetPolygon(bool toImage) const {
    if (!toImage) return polygonPoints_;
    return PolygonToImage(polygonPoints_, ImageSize(), DisplaySize());
}

void TRubberbandMouseHandler::ErasePolygon(bool inside) {
    ErasePolygonOn(View().DisplayGraphic(), polygonPoints_, inside, View().Invert());
    View().RepaintImage();
}

}  // namespace lumi

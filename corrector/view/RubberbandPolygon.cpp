// The click polygon of the rubber band: start, rubber line, clicks while open, the corners and the erase.

#include "corrector/view/ClickPolygon.h"
#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/Rubberband.h"

namespace lumi {

void TRubberbandMouseHandler::StartPolygon(int x, int y) {
    grabHandle_ = ghPolygon;
    polygonPoints_.assign(1, ClampToDisplay(TPoint{x, y}, DisplaySize()));
    polygonShown_ = true;
    rubberShown_ = false;
    View().UpdateWindowRect(PolygonWindowArea());
}

void TRubberbandMouseHandler::RubberLine(int x, int y) {
    ClearPolygonDisplay(false, false);
    const TPoint p = ClampToDisplay(TPoint{View().PictureLeft() + x, View().PictureTop() + y}, DisplaySize());
    rubberPoint_ = p;
    polygonShown_ = true;
    rubberShown_ = true;
    View().UpdateWindowRect(PolygonWindowArea());
    DrawCrossLine(p);
}

void TRubberbandMouseHandler::PolygonClick(int x, int y) {
    const TPoint s = Scroll();
    const TPoint first{polygonPoints_.front().X - s.X, polygonPoints_.front().Y - s.Y};
    const TPoint q = ClampToDisplay(TPoint{x, y}, DisplaySize());
    switch (ClassifyPolygonClick(polygonPoints_, TPoint{x - s.X, y - s.Y}, first, q)) {
        case TPolygonClick::Close:
            try {
                if (OnPolygonClosed) OnPolygonClosed(*this, View(), static_cast<int>(polygonPoints_.size()));
            } catch (...) {
                ClearPolygonDisplay(true, true);
                throw;
            }
            ClearPolygonDisplay(true, true);
            break;
        case TPolygonClick::Cancel: ClearPolygonDisplay(true, true); break;
        case TPolygonClick::Add: polygonPoints_.push_back(q); break;
        case TPolygonClick::Refuse: break;
    }
}

void TRubberbandMouseHandler::ClearPolygonDisplay(bool reset, bool clearPoints) {
    if (polygonPoints_.empty() || grabHandle_ != ghPolygon) return;
    View().UpdateWindowRect(PolygonWindowArea());
    polygonShown_ = false;
    if (!reset) return;
    grabHandle_ = ghNone;
    if (clearPoints) polygonPoints_.clear();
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

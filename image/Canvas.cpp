#include "image/Canvas.h"

#include <stdexcept>

#include "image/DibGraphic.h"

namespace lumi {

// Placeholder bodies until the raster code lands.
void TDibCanvas::FillRect(const TRect&) { throw std::logic_error("TDibCanvas::FillRect not implemented"); }
void TDibCanvas::FrameRect(const TRect&) { throw std::logic_error("not implemented"); }
void TDibCanvas::Rectangle(const TRect&) { throw std::logic_error("not implemented"); }
void TDibCanvas::LineTo(int, int) { throw std::logic_error("not implemented"); }
void TDibCanvas::Polygon(std::span<const TPoint>) { throw std::logic_error("not implemented"); }
void TDibCanvas::BitBlt(int, int, int, int, const TDibGraphic&, int, int, TRasterOp) {
    throw std::logic_error("not implemented");
}
void TDibCanvas::StretchBlt(const TRect&, const TDibGraphic&, const TRect&, TRasterOp) {
    throw std::logic_error("not implemented");
}
void TDibCanvas::StretchBltTransparent(const TRect&, const TDibGraphic&, const TRect&, TRgbQuadColor) {
    throw std::logic_error("not implemented");
}
void TDibCanvas::TextOut(int, int, const std::string&) { throw std::logic_error("not implemented"); }
TSize TDibCanvas::TextExtent(const std::string&) const { throw std::logic_error("not implemented"); }

}  // namespace lumi

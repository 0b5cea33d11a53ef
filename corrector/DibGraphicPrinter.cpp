/*
 * Prints images through a QPainter on a QPrinter. PrintPlacement turns pixel size and resolutions
 * into a top-left rectangle, shrunk to fit the printable area. The painter's existence marks an
 * open job: BeginDoc creates it, EndDoc and the destructor end it, and with ManageJob Print and
 * NewPage open a job on demand.
 */
#include "corrector/DibGraphicPrinter.h"

#include <QPrinter>
#include <algorithm>
#include <stdexcept>

#include "shared/DibClipboard.h"

namespace lumi {

namespace {

constexpr int kScreenDpi = 96;

}  // namespace

TRect PrintPlacement(int width, int height, int dpiX, int dpiY, int printerDpiX, int printerDpiY, int areaWidth,
                     int areaHeight) {
    if (width <= 0 || height <= 0) return TRect{};
    // Example: 1200 pixels at 300 dpi on a 600 dpi printer give 2400 device pixels; a dpi of 0
    // counts as 96.
    const double w = static_cast<double>(width) * printerDpiX / (dpiX > 0 ? dpiX : kScreenDpi);
    const double h = static_cast<double>(height) * printerDpiY / (dpiY > 0 ? dpiY : kScreenDpi);
    double scale = 1.0;
    // The tighter axis decides, and the image is only ever shrunk: w 6000, h 3000 in a 4800 x 6000
    // area give scale min(0.8, 2) = 0.8, so 4800 x 2400.
    if (w > areaWidth || h > areaHeight) scale = std::min(areaWidth / w, areaHeight / h);
    return Rect(0, 0, std::max(1, static_cast<int>(w * scale)), std::max(1, static_cast<int>(h * scale)));
}

TDibGraphicPrinter::TDibGraphicPrinter(QPrinter& printer) : printer_(printer) {}

TDibGraphicPrinter::~TDibGraphicPrinter() {
    if (painter_) painter_->end();
}

void TDibGraphicPrinter::BeginDoc() {
    if (painter_) return;
    printer_.setDocName(QString::fromStdString(Title));
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer_)) throw std::runtime_error("Cannot start printing");
    // The painter is stored only after begin succeeds, so a refused job leaves Printing false and
    // a later BeginDoc tries again.
    painter_ = std::move(painter);
}

void TDibGraphicPrinter::Print(const TDibGraphic& image) {
    if (!painter_ && ManageJob) BeginDoc();
    // Without ManageJob and before BeginDoc, nothing is drawn.
    if (!painter_ || image.IsEmpty()) return;
    const QRect area = printer_.pageLayout().paintRectPixels(printer_.resolution());
    const TRect r = PrintPlacement(image.Width(), image.Height(), image.XDpi(), image.YDpi(), printer_.resolution(),
                                   printer_.resolution(), area.width(), area.height());
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, image.ImageFormat() != pxBilevel);
    painter_->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), DibToQImage(image));
}

void TDibGraphicPrinter::NewPage() {
    if (!painter_ && ManageJob) BeginDoc();
    if (painter_) printer_.newPage();
}

void TDibGraphicPrinter::EndDoc() {
    if (!painter_) return;
    painter_->end();
    painter_.reset();
}

void TDibGraphicPrinter::PrintOne(const TDibGraphic& image) {
    BeginDoc();
    Print(image);
    EndDoc();
}

}  // namespace lumi

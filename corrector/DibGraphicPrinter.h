#pragma once
// TDibGraphicPrinter: prints pages onto a QPrinter, one image per sheet, in print mode 0: each image at
// its physical size (its pixels scaled by the printer's dots per inch over the image's on each axis),
// reduced in proportion when it is larger than the printable area on either axis, and placed at the
// printable area's top-left corner.
//
// With ManageJob the object begins the job itself at the first print and ends it when freed (or at
// EndDoc). An image without a resolution counts as a 96 dpi screen picture.

#include <QPainter>
#include <memory>
#include <string>

#include "image/DibGraphic.h"

class QPrinter;

namespace lumi {

// Where print mode 0 puts an image of Width x Height pixels at DpiX x DpiY on a printer of PrinterDpiX
// x PrinterDpiY whose printable area is AreaWidth x AreaHeight device pixels (origin at its top-left).
TRect PrintPlacement(int width, int height, int dpiX, int dpiY, int printerDpiX, int printerDpiY, int areaWidth,
                     int areaHeight);

class TDibGraphicPrinter {
public:
    explicit TDibGraphicPrinter(QPrinter& printer);
    ~TDibGraphicPrinter();
    TDibGraphicPrinter(const TDibGraphicPrinter&) = delete;
    TDibGraphicPrinter& operator=(const TDibGraphicPrinter&) = delete;

    int PrintMode = 0;       // the only mode: physical size, reduced to fit, top-left
    bool ManageJob = true;   // begin and end the job itself
    std::string Title;       // the job's title, set at BeginDoc

    // Raises std::runtime_error "Cannot start printing" when the printer refuses the job.
    void BeginDoc();
    // Prints Image on the current sheet (an empty image draws nothing).
    void Print(const TDibGraphic& image);
    // Starts a new sheet.
    void NewPage();
    void EndDoc();
    // Image as a whole job of one sheet.
    void PrintOne(const TDibGraphic& image);
    bool Printing() const { return painter_ != nullptr; }

private:
    QPrinter& printer_;
    std::unique_ptr<QPainter> painter_;
};

}  // namespace lumi

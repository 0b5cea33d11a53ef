/*
 * Fills the format registry with the built-in image classes, keyed by file extension with a
 * description for each. Both TIFF extensions share one class, as do both JPEG extensions.
 */
#include "image/BuiltInFormats.h"

#include "image/DibGraphic.h"
#include "image/JpegGraphic.h"
#include "image/PdfGraphic.h"
#include "image/PnmGraphic.h"
#include "image/TiffGraphic.h"

namespace lumi {

void RegisterBuiltInFormats() {
    RegisterDibGraphic("TIF", "Tagged Image File Format", TTiffGraphic::Class());
    RegisterDibGraphic("TIFF", "Tagged Image File Format", TTiffGraphic::Class());
    RegisterDibGraphic("JPG", "JPEG", TJpegGraphic::Class());
    RegisterDibGraphic("JPEG", "JPEG", TJpegGraphic::Class());
    RegisterDibGraphic("PDF", "PDF file", TPdfGraphic::Class());
    // One class serves all three portable-map extensions; only the extension and the description
    // differ.
    RegisterDibGraphic("PPM", "Portable Pixelmap", TPnmGraphic::Class());
    RegisterDibGraphic("PGM", "Portable Greymap", TPnmGraphic::Class());
    RegisterDibGraphic("PBM", "Portable Bitmap", TPnmGraphic::Class());
}

}  // namespace lumi

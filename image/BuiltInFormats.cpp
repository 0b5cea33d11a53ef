#include "image/BuiltInFormats.h"

#include "image/DibGraphic.h"
#include "image/JpegGraphic.h"
#include "image/PnmGraphic.h"

namespace lumi {

void RegisterBuiltInFormats() {
    RegisterDibGraphic("JPG", "JPEG", TJpegGraphic::Class());
    RegisterDibGraphic("JPEG", "JPEG", TJpegGraphic::Class());
    RegisterDibGraphic("PPM", "Portable Pixelmap", TPnmGraphic::Class());
    RegisterDibGraphic("PGM", "Portable Greymap", TPnmGraphic::Class());
    RegisterDibGraphic("PBM", "Portable Bitmap", TPnmGraphic::Class());
}

}  // namespace lumi

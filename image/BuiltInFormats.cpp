#include "image/BuiltInFormats.h"

#include "image/DibGraphic.h"
#include "image/PnmGraphic.h"

namespace lumi {

void RegisterBuiltInFormats() {
    RegisterDibGraphic("PPM", "Portable Pixelmap", TPnmGraphic::Class());
    RegisterDibGraphic("PGM", "Portable Greymap", TPnmGraphic::Class());
    RegisterDibGraphic("PBM", "Portable Bitmap", TPnmGraphic::Class());
}

}  // namespace lumi

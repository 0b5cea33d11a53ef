/*
 * Platform() hands out the installed object, or a headless one built on first use while none is
 * installed.
 */
#include "platform/Platform.h"

namespace lumi {

namespace {
const THeadlessPlatform& Headless() {
    static const THeadlessPlatform headless;
    return headless;
}
const IPlatform* installed = nullptr;
}  // namespace

const IPlatform& Platform() { return installed ? *installed : Headless(); }

void SetPlatform(const IPlatform* platform) { installed = platform; }

TTextMask TNullTextRasterizer::Render(const TFontSpec& font, const std::string&) const {
    TTextMask mask;
    // Zero width and empty coverage: an empty line one cell high.
    mask.Height = font.PixelHeight;
    return mask;
}

}  // namespace lumi

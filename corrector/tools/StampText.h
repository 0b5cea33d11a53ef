#pragma once
// The page number's text drawn by Qt: the installed fonts, with bold, italic, underline and strike-out.

#include "corrector/tools/InsPageNumEngine.h"

namespace lumi {

class TQtStampRenderer : public IStampRenderer {
public:
    // An empty mask without a GUI application.
    TTextMask Render(const TStampFont& font, const std::string& text) const override;
};

}  // namespace lumi

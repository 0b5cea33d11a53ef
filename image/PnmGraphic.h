#pragma once
// Portable bitmap, greymap and pixmap files (PBM, PGM, PPM), plain and raw.
// Reading gives a 1-bit, 256-grey or true-colour page; writing picks the kind from the image format
// (black and white as PBM, grey as PGM, anything else as PPM, all raw).

#include "image/DibGraphic.h"

namespace lumi {

class TPnmGraphic : public TDibGraphic {
public:
    std::unique_ptr<TDibGraphic> CreateNew() const override { return std::make_unique<TPnmGraphic>(); }
    const char* ClassName() const override { return "TPnmGraphic"; }
    const char* ReaderName() const override { return "PNM"; }
    static const TDibGraphicClass& Class();

    bool IsValidFormat(TStream& stream) override;
    void LoadImage(TStream& stream, int index) override;
    void SaveToStream(TStream& stream) override;
};

}  // namespace lumi

#pragma once
// The twelve corrections of a scanned page, shared by the interactive commands and the batch step list.
// The number of a step in the batch list (its Tag) is the ordinal plus one.

namespace lumi {

enum TCorrectionStep : int {
    csBorderRemoval = 0,
    csDeskew = 1,
    csDespeckle = 2,
    csCenter = 3,
    csImageSize = 4,
    csPaperSize = 5,
    csDarken = 6,
    csLighten = 7,
    csFitToMargins = 8,
    csRotate = 9,
    csEraseFixedAreas = 10,
    csColorToGray = 11,
};

constexpr int kCorrectionStepCount = 12;

constexpr int StepTag(TCorrectionStep step) { return static_cast<int>(step) + 1; }
constexpr TCorrectionStep StepOfTag(int tag) { return static_cast<TCorrectionStep>(tag - 1); }

}  // namespace lumi

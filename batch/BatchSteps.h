#pragma once
// The twelve step routines of the batch step list, each on the page in place, with the settings read
// when the step runs. The transforms and the scratch image live as long as the batch window.

#include <vector>

#include "batch/BatchEngine.h"
#include "correction/DeskewTransform.h"
#include "correction/RvLib.h"
#include "image/Transforms.h"

namespace lumi {

class TBatchSteps : public IStepRunner {
public:
    TBatchSteps(const TEnvSettings& settings, const std::vector<TRect>& fixedAreas);

    void RunStep(const TStepEntry& entry, TDibGraphic& page) override;

    void StepBorderRemoval(TDibGraphic& page, bool erase);
    void StepDeskew(TDibGraphic& page);
    void StepDespeckle(TDibGraphic& page);
    void StepCenter(TDibGraphic& page);
    void StepImageSize(TDibGraphic& page, bool enlarge);
    void StepPaperSize(TDibGraphic& page, const std::string& text);
    void StepDarken(TDibGraphic& page);
    void StepLighten(TDibGraphic& page);
    void StepFitToMargins(TDibGraphic& page);
    void StepRotate(TDibGraphic& page, const std::string& text);
    void StepEraseFixedAreas(TDibGraphic& page);
    void StepColorToGray(TDibGraphic& page);

    // The transforms of the batch window.
    TImageFormatTransform BWTransform;
    TConvertToGrayTransform GrayTransform;
    TDeskewTransform Deskewer;
    TRvRotateTransform RotateTransform;
    // Scratch image of the steps (deskew sample, backup copies of the placement routines).
    TDibGraphic WorkBuffer;

private:
    const TEnvSettings& settings_;
    const std::vector<TRect>& fixedAreas_;
    TRect MarginRect(const TDibGraphic& page) const;
};

}  // namespace lumi

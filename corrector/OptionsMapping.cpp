#include "corrector/OptionsMapping.h"

#include <algorithm>

#include "shared/F_Options.h"

namespace lumi {

void FillViewTransOptions(TFOptions& dialog, const TEnvSettings& settings) { FillOptionsDialog(dialog, settings); }

TEnvSettings ReadViewTransOptions(const TFOptions& dialog, const TEnvSettings& current) {
    return ReadOptionsDialog(dialog, current, TOptionsDefaults{10, 10});
}

bool StoreParam(TEnvSettings& s, int tag, int intValue, float floatValue) {
    switch (tag) {
        case ptSpotWidth: s.SpotWidth = intValue; return false;
        case ptSpotHeight: s.SpotHeight = intValue; return false;
        case ptMarginLeft: s.MarginLeft = std::max(intValue, 1); return true;
        case ptMarginTop: s.MarginTop = std::max(intValue, 1); return true;
        case ptMarginRight: s.MarginRight = std::max(intValue, 1); return true;
        case ptMarginBottom: s.MarginBottom = std::max(intValue, 1); return true;
        case ptRotateAngle: s.RotateAngle = floatValue; return false;
        case ptMoveDistance: s.MoveDistance = intValue; return false;
        default: return false;
    }
}

bool ParamKeyAllowed(char32_t c, int tag) {
    if ((c >= U'0' && c <= U'9') || c == 8 || c == 13) return true;
    return c == U'.' && tag == ptRotateAngle;
}

void ClampMargins(TEnvSettings& s) {
    for (int* margin : {&s.MarginLeft, &s.MarginTop, &s.MarginRight, &s.MarginBottom}) *margin = std::max(*margin, 1);
}

}  // namespace lumi

/*
 * Maps settings to and from the options dialog by handing both directions to the shared routines,
 * with TOptionsDefaults{10, 10} passed to the read. It also handles one parameter edit of the main
 * window: ParamKeyAllowed filters keys, ParseParamText turns the text into a value pair, and
 * StoreParam writes it into the settings.
 */
#include "corrector/OptionsMapping.h"

#include <algorithm>

#include "shared/F_Options.h"

namespace lumi {

void FillViewTransOptions(TFOptions& dialog, const TEnvSettings& settings) { FillOptionsDialog(dialog, settings); }

TEnvSettings ReadViewTransOptions(const TFOptions& dialog, const TEnvSettings& current) {
    return ReadOptionsDialog(dialog, current, TOptionsDefaults{10, 10});
}

// Margins are the only tags floored at 1 and the only ones returning true, so the caller updates
// the outline just for them. For example, a left margin typed as 0 is stored as 1 and returns
// true. Unknown tags change nothing.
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

// Success rests on the float parse of the trimmed text, so "12" gives {12, 12.0} and "2.5" gives
// {1, 2.5}, while an empty text gives nothing.
std::optional<TParamValue> ParseParamText(const QString& text) {
    bool ok = false;
    const float floatValue = text.trimmed().toFloat(&ok);
    if (!ok) return std::nullopt;
    bool intOk = false;
    const int intValue = text.trimmed().toInt(&intOk, 10);
    return TParamValue{intOk ? intValue : 1, floatValue};
}

bool ParamKeyAllowed(char32_t c, int tag) {
    // Codes 8 and 13 let backspace and Enter through the filter.
    if ((c >= U'0' && c <= U'9') || c == 8 || c == 13) return true;
    return c == U'.' && tag == ptRotateAngle;
}

void ClampMargins(TEnvSettings& s) {
    for (int* margin : {&s.MarginLeft, &s.MarginTop, &s.MarginRight, &s.MarginBottom}) *margin = std::max(*margin, 1);
}

}  // namespace lumi

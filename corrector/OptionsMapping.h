#pragma once
// How Lumidoc's options command fills the shared options dialog from its settings and reads it back.
//
// Read-back takes every value into a copy first and raises before anything is returned when an entry
// does not parse (the angle: "'%s' is not a valid floating point value"), so the caller applies and
// stores all or nothing. Integer entries that are not numbers take their defaults (spot 9 x 9, move 20,
// margins 30/30/20/20, scale 2, centre lines 10 and 10, offsets 0, JPEG quality 80, bold 4, paper
// 210 x 297, grid 4 x 4). Values are held to what the corrections can use: JPEG quality 1..100, paper
// sizes at least 1, grid line counts at least 1.

#include <QString>
#include <optional>

#include "shared/Utils.h"

namespace lumi {

class TFOptions;

void FillViewTransOptions(TFOptions& dialog, const TEnvSettings& settings);
TEnvSettings ReadViewTransOptions(const TFOptions& dialog, const TEnvSettings& settings);

}  // namespace lumi

namespace lumi {

// The main window's parameter edits, by their Tag.
enum TParamTag : int {
    ptSpotWidth = 10,
    ptSpotHeight = 11,
    ptMarginLeft = 20,
    ptMarginTop = 21,
    ptMarginRight = 22,
    ptMarginBottom = 23,
    ptRotateAngle = 30,
    ptMoveDistance = 40,
};

// SetParam's store: one parameter by Tag (margins below 1 become 1); other Tags store nothing.
// Returns whether a margin changed (the outline must follow).
bool StoreParam(TEnvSettings& settings, int tag, int intValue, float floatValue);

// A parameter edit's text as SetParam takes it: nothing for an emptied or half-typed number (the value it
// had stays); a number that is not whole gives 1 as its integer value.
struct TParamValue {
    int IntValue;
    float FloatValue;
};
std::optional<TParamValue> ParseParamText(const QString& text);

// Whether a typed character passes a parameter edit's key filter: digits, backspace and Enter; "." only
// in the angle edit.
bool ParamKeyAllowed(char32_t c, int tag);

// Margins below 1 raised to 1.
void ClampMargins(TEnvSettings& settings);

}  // namespace lumi

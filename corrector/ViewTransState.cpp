/*
 * Keeps the window's choices in one TEnvSettings value and converts them to the forms the callers
 * use. View options are stored as 0/1 integers and turned into a TViewOptions of bools and back.
 * Margins pass between the settings and an outline rectangle, and the zoom and paper kind are read
 * and written as integer codes. Margins are clamped only on SetSettings and ClampMargins.
 */
#include "corrector/ViewTransState.h"

#include "corrector/OptionsMapping.h"
#include "corrector/PageCommands.h"

namespace lumi {

namespace {

// Both TViewOptions::Get and Set reach their bool through this one switch; a value outside the
// enum falls back to Invert.
bool TViewOptions::* MemberOf(TViewOption option) {
    switch (option) {
        case TViewOption::Invert: return &TViewOptions::Invert;
        case TViewOption::AntiAliased: return &TViewOptions::AntiAliased;
        case TViewOption::CrossLine: return &TViewOptions::CrossLine;
        case TViewOption::ShowGrid: return &TViewOptions::ShowGrid;
        case TViewOption::ShowOutline: return &TViewOptions::ShowOutline;
        case TViewOption::ShowFixed: return &TViewOptions::ShowFixed;
    }
    return &TViewOptions::Invert;
}

}  // namespace

bool TViewOptions::Get(TViewOption option) const { return this->*MemberOf(option); }
void TViewOptions::Set(TViewOption option, bool value) { this->*MemberOf(option) = value; }

void TViewTransState::SetSettings(const TEnvSettings& settings) {
    settings_ = settings;
    lumi::ClampMargins(settings_);
}

bool TViewTransState::SetParam(int tag, int intValue, float floatValue) {
    return StoreParam(settings_, tag, intValue, floatValue);
}

TRect TViewTransState::MarginRect() const {
    return Rect(settings_.MarginLeft, settings_.MarginTop, settings_.MarginRight, settings_.MarginBottom);
}

// Copies the sides without clamping: a band at the page's edge can leave a margin below 1 until
// ClampMargins runs.
void TViewTransState::SetMargins(const TRect& r) {
    settings_.MarginLeft = r.Left;
    settings_.MarginTop = r.Top;
    settings_.MarginRight = r.Right;
    settings_.MarginBottom = r.Bottom;
}

void TViewTransState::ClampMargins() { lumi::ClampMargins(settings_); }

// Only a stored 1 counts as on; any other integer, such as 2, reads as off.
TViewOptions TViewTransState::ViewOptions() const {
    TViewOptions o;
    o.Invert = settings_.Invert == 1;
    o.AntiAliased = settings_.AntiAliased == 1;
    o.CrossLine = settings_.CrossLine == 1;
    o.ShowGrid = settings_.ShowGrid == 1;
    o.ShowOutline = settings_.ShowOutline == 1;
    o.ShowFixed = settings_.ShowFixed == 1;
    return o;
}

void TViewTransState::SetViewOptions(const TViewOptions& o) {
    settings_.Invert = o.Invert ? 1 : 0;
    settings_.AntiAliased = o.AntiAliased ? 1 : 0;
    settings_.CrossLine = o.CrossLine ? 1 : 0;
    settings_.ShowGrid = o.ShowGrid ? 1 : 0;
    settings_.ShowOutline = o.ShowOutline ? 1 : 0;
    settings_.ShowFixed = o.ShowFixed ? 1 : 0;
}

// Changing one option rewrites all six from their bool reading, so a stored 2 elsewhere becomes 0.
void TViewTransState::SetViewOption(TViewOption option, bool value) {
    TViewOptions o = ViewOptions();
    o.Set(option, value);
    SetViewOptions(o);
}

bool TViewTransState::FitModeKnown() const {
    const int mode = settings_.FitMode;
    return mode == 10 || mode == 20 || mode == 30 || mode == 40;
}

// Traced: 10 gives 20 (width), 20 gives 30 (height), 30 gives 40 (100%), and 40 or an unknown 0
// gives 10 (page).
TFitMode TViewTransState::NextFitMode() const {
    switch (settings_.FitMode) {
        case 10: return TFitMode::FitWidth;
        case 20: return TFitMode::FitHeight;
        case 30: return TFitMode::Original;
        default: return TFitMode::FitPage;  // 40, and a stored mode outside the four
    }
}

void TViewTransState::SetPaperKind(int kind) {
    settings_.PaperKind = kind;
    // A preset kind takes its size, as the options dialog does: a size left from the pixel kind is never
    // read as millimetres.
    PaperPreset(kind, settings_.PaperWidth, settings_.PaperHeight);
}

}  // namespace lumi

#pragma once
// TViewTransState: what the operator chose in Lumidoc's main window and its editors, as one value
// without widgets. The window, both full-screen editors and the options command read and change the
// choices here; the menus, buttons and views only show them, and the settings are stored from here.
//
//   Settings()      every stored setting (margins at least 1)
//   ViewOptions()   the six view options of every page view (invert, smoothing, cross-hair, grid,
//                   outline, fixed areas)
//   MouseMode()     select, erase outside, erase inside; stepped 10 -> 20 -> 30 -> 10
//   ActivePane()    the pane the commands act on when no editor is open
//   FitMode()       the zoom of both panes (10 page, 20 width, 30 height, 40 100%); a stored value
//                   outside the four stays as it is until the operator picks a zoom

#include "corrector/MouseModes.h"
#include "image/Geometry.h"
#include "shared/Utils.h"

namespace lumi {

enum class TPaneSide : int { Left = 10, Right = 20 };

enum class TFitMode : int { FitPage = 10, FitWidth = 20, FitHeight = 30, Original = 40 };

// The TIFF compression choices of the save menu (the stored `TiffCompression`).
enum class TCompressionChoice : int {
    SameAsSource = 10,
    Group3 = 20,
    Group4 = 30,
    Deflate = 40,
    Jpeg = 50,
    PackBits = 60,
    Lzw = 70,
};

enum class TViewOption { Invert, AntiAliased, CrossLine, ShowGrid, ShowOutline, ShowFixed };

struct TViewOptions {
    bool Invert = false;
    bool AntiAliased = true;
    bool CrossLine = true;
    bool ShowGrid = false;
    bool ShowOutline = false;
    bool ShowFixed = false;

    bool Get(TViewOption option) const;
    void Set(TViewOption option, bool value);
    friend bool operator==(const TViewOptions&, const TViewOptions&) = default;
};

class TViewTransState {
public:
    TViewTransState() = default;

    // --- the stored settings --------------------------------------------------------------------
    const TEnvSettings& Settings() const { return settings_; }
    // Takes settings loaded or confirmed in the options dialog whole (margins below 1 become 1).
    void SetSettings(const TEnvSettings& settings);
    // One parameter of the parameter edits by its Tag; returns whether a margin changed.
    bool SetParam(int tag, int intValue, float floatValue);
    // The margins as the outline's rectangle (left, top, right, bottom in millimetres).
    TRect MarginRect() const;
    void SetMargins(const TRect& marginRect);
    // Margins below 1 (as a band at the page's edge gives them) become 1.
    void ClampMargins();
    // The settings the page commands read; they store here the margins they take from a band.
    TEnvSettings& CommandSettings() { return settings_; }

    // --- view options ----------------------------------------------------------------------------
    TViewOptions ViewOptions() const;
    void SetViewOptions(const TViewOptions& options);
    void SetViewOption(TViewOption option, bool value);

    // --- choices of the menus --------------------------------------------------------------------
    int TiffCompression() const { return settings_.TiffCompression; }
    void SetTiffCompression(TCompressionChoice choice) { settings_.TiffCompression = static_cast<int>(choice); }
    int FitMode() const { return settings_.FitMode; }
    // Whether the stored zoom is one of the four.
    bool FitModeKnown() const;
    void SetFitMode(TFitMode mode) { settings_.FitMode = static_cast<int>(mode); }
    // The zoom after the current one for the zoom key: page, width, height, 100%, page again.
    TFitMode NextFitMode() const;
    bool DblClickSave() const { return settings_.DblClickNoSave == 0; }
    void SetDblClickSave(bool save) { settings_.DblClickNoSave = save ? 0 : 1; }
    // 10 keeps the page's size after deskewing, 20 lets it grow (anything else is 10).
    void SetSkewSizeMode(int mode) { settings_.SkewSizeMode = mode == 20 ? 20 : 10; }
    void SetWritingDirection(int value) { settings_.WritingDirection = value; }
    // A paper kind of the menu (10 A4 .. 40 B5 take their size, 50 the user's own keeps it).
    void SetPaperKind(int kind);
    bool TransparentPaste() const { return settings_.PasteMode != 20; }
    void SetTransparentPaste(bool transparent) { settings_.PasteMode = transparent ? 10 : 20; }

    // --- the window's own state (not stored) -------------------------------------------------------
    TMouseMode MouseMode() const { return mouseMode_; }
    void SetMouseMode(TMouseMode mode) { mouseMode_ = mode; }
    void StepMouseMode() { mouseMode_ = NextMouseMode(mouseMode_, 0); }
    TPaneSide ActivePane() const { return activePane_; }
    bool LeftPaneActive() const { return activePane_ == TPaneSide::Left; }
    void SetActivePane(TPaneSide pane) { activePane_ = pane; }

private:
    TEnvSettings settings_;
    TMouseMode mouseMode_ = mmSelect;
    TPaneSide activePane_ = TPaneSide::Left;
};

}  // namespace lumi

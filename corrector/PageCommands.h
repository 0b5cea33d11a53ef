#pragma once
// TPageCommands: the correction and editing commands of the interactive corrector as page operations,
// apart from any window. They act on the page of one view, reached through IPageView (the page, the
// band and kept regions, the display copy, redraw), read the current settings and keep the one-level
// undo copy. The main window hands them its active view; tests hand a fake.
//
// Commands (key; settings read):
//   Deskew         Z      SkewSizeMode, WritingDirection; Shift with a selection: each region alone
//   Despeckle      X      SpotWidth, SpotHeight, WhiteThreshold; Shift: inside the selection only
//   Darken         F      BoldLevel, WhiteThreshold; Shift as X
//   Lighten        L      BoldLevel, WhiteThreshold; Shift as X
//   Center         C      HorzAlign(Offset), VertAlign(Offset), CenterHorzLine, CenterVertLine,
//                         WhiteThreshold (the window runs the line extension instead while a band shows)
//   RemoveBorder   V      the four margins, or the band (which then becomes the margins); no undo copy
//   CropToMargins  Enter  the four margins (the window crops to a band itself)
//   FitToMargins   G      the four margins, CenterHorzLine, CenterVertLine, WhiteThreshold
//   PaperSize      T      PaperWidth, PaperHeight, ScaleToPaper, PaperKind
//   ImageSize      B, N   ScalePercent
//   QuarterTurn    1 2 3  -
//   RotateByAngle  R, E   RotateAngle (stored back as its absolute value)
//   ToGray         /      -; no undo copy
//   EraseSelection Ctrl+X, Ctrl+Z and a release in the erase modes
//   PolygonErase   a closed click polygon
//   Move           W S A D  MoveDistance
//   Undo           Esc (the page part: the undo copy back)
//
// Every command: nothing on an empty page; the busy cursor (where shown) goes off on every path, also
// when a routine raises, and the error passes on to the caller. The undo copy is taken before the page
// changes and only when the command goes on to change it. Selection rectangles are image pixels, right and
// bottom exclusive; a rectangle without area is skipped (its pixels are never taken from an earlier one).

#include <vector>

#include "correction/RvLib.h"
#include "image/DibGraphic.h"
#include "image/Geometry.h"
#include "image/Transforms.h"
#include "shared/Utils.h"

namespace lumi {

// The view a command works on.
class IPageView {
public:
    virtual ~IPageView() = default;
    virtual TDibGraphic& Page() = 0;
    // The selection of the command: a visible band is kept as a region, and every kept region is
    // returned in image pixels (empty for none). A floating paste is no selection: the caller writes it
    // into the page before any command runs.
    virtual std::vector<TRect> TakeSelectionRects() = 0;
    // Forgets the kept regions (after a command used them).
    virtual void ClearRegions() = 0;
    virtual bool BandVisible() const = 0;
    // The band in image pixels, right and bottom exclusive (its last column and row included).
    virtual TRect BandImageRect() const = 0;
    virtual void RemoveBand() = 0;
    // Whites the band's area on the display copy (the page is changed by the caller).
    virtual void EraseBandOnDisplay() = 0;
    // Whites the inside (or outside) of the closed polygon on the display copy.
    virtual void ErasePolygonOnDisplay(bool inside) = 0;
    // Rebuilds the display copy: at the same size, or with a new zoom for a page of a new size.
    virtual void Redraw(bool rezoom) = 0;
};

enum class TMoveDirection { Up = -2, Left = -1, Right = 1, Down = 2 };

// The paper of a kind: A4, A5, B4, B5 take their sizes in millimetres (kinds 10..40); the user's own
// (50, millimetres) and pixels (60) keep the stored sizes. Returns whether the kind has a preset.
bool PaperPreset(int paperKind, int& width, int& height);

class TPageCommands {
public:
    explicit TPageCommands(TEnvSettings& settings);

    TDibGraphic UndoBuffer;
    TDibGraphic WorkBuffer;

    // --- corrections ------------------------------------------------------------------------------
    void Deskew(IPageView& view, bool shift);
    void Despeckle(IPageView& view, bool shift);
    void Darken(IPageView& view, bool shift);
    void Lighten(IPageView& view, bool shift);
    void Center(IPageView& view);
    // With a visible band the margins become the band's distances to the page edges (millimetres).
    void RemoveBorder(IPageView& view);
    void CropToMargins(IPageView& view);
    void FitToMargins(IPageView& view);
    void PaperSize(IPageView& view);
    void ImageSize(IPageView& view, bool enlarge);
    // 90 clockwise, 180, 270 (a quarter turn counter-clockwise).
    void QuarterTurn(IPageView& view, int angle);
    void RotateByAngle(IPageView& view, bool clockwise);
    void ToGray(IPageView& view);

    // --- editing ----------------------------------------------------------------------------------
    // Outside: only the band's content is kept, centred on a white page; else the band is filled white.
    // Nothing without a visible band; the band is removed.
    void EraseSelection(IPageView& view, bool outside);
    // Points in image pixels (at least three); Outside whites everything outside the polygon.
    void PolygonErase(IPageView& view, const std::vector<TPoint>& points, bool outside);
    void Move(IPageView& view, TMoveDirection direction);

    // --- undo -------------------------------------------------------------------------------------
    bool HasUndo() const { return !UndoBuffer.IsEmpty(); }
    // The undo copy back into the page (then emptied); False when there is none.
    bool RestoreUndo(IPageView& view);
    // Before the page changes by a command of the caller's own.
    void KeepUndo(const TDibGraphic& page) { UndoBuffer.Assign(&page); }

private:
    TEnvSettings& settings_;
    TRvRotateTransform rotate_;
    TConvertToGrayTransform gray_;

    TRect MarginRect(const TDibGraphic& page) const;
    // Turns each region alone by Angle (MeasureEach: by its own measured skew) and puts it back.
    void RotateRegions(TDibGraphic& page, std::vector<TRect>& rects, bool measureEach, float angle);
    float MeasureAngle(TDibGraphic& graphic, TDibGraphic& work, bool turn);
    template <class TRoutine>
    void RegionCorrection(IPageView& view, bool shift, TRoutine routine);
};

}  // namespace lumi

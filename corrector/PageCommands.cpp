/*
 * Carries out the page commands through IPageView. The correction and editing commands return at
 * once on an empty page, and most keep the undo copy before the page changes, either through
 * KeepUndo or by passing &UndoBuffer to a routine that fills it. Two scope helpers do cleanup on
 * every path: TScopeExit runs a closure (clear kept regions, reset the rotate angle, store
 * RotateAngle back), and TRedrawScope notes the page size on entry so Done can rezoom when it
 * changed. WorkBuffer is scratch space for region copies and skew measuring and is released after
 * each use.
 */
#include "corrector/PageCommands.h"

#include <cmath>
#include <utility>

#include "correction/BilevelOps.h"
#include "correction/ContentBox.h"
#include "correction/DarkenLighten.h"
#include "correction/Despeckle.h"
#include "correction/LDLibDeskew.h"
#include "correction/PageMargins.h"
#include "image/Canvas.h"
#include "platform/BusyCursor.h"

namespace lumi {

namespace {

// The rotate transform's angle between uses; any temporary angle is reset to this by a TScopeExit
// guard, even when Apply raises.
constexpr double kRestAngle = 270.0;

// Runs F when the scope ends, on every path.
template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F f) : f_(std::move(f)) {}
    ~TScopeExit() { f_(); }
    // Copying is deleted so that only one guard ever runs a given closure.
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F f_;
};

// The view's display is rebuilt at its size, or rezoomed when the page's size changed.
class TRedrawScope {
public:
    // The size is read at construction, before the command touches the page. For example, a 2480 x
    // 3508 page that comes out 2600 x 3600 makes Done call Redraw(true).
    TRedrawScope(IPageView& view, bool rezoom)
        : view_(view), rezoom_(rezoom), width_(view.Page().Width()), height_(view.Page().Height()) {}
    // Done is called explicitly rather than from a destructor, so a command that raises does not
    // redraw.
    void Done() {
        const TDibGraphic& page = view_.Page();
        view_.Redraw(rezoom_ || page.Width() != width_ || page.Height() != height_);
    }

private:
    IPageView& view_;
    bool rezoom_;
    int width_, height_;
};

// Pixels of R (clipped to the page, non-empty) into Dest, with the page's format, palette and resolution.
void CopyPagePart(const TDibGraphic& page, const TRect& r, TDibGraphic& dest) {
    dest.NewImage(r.Width(), r.Height(), page.ImageFormat(), &page.LogPalette(), page.XDpi(), page.YDpi());
    // The pels-per-metre values are copied as well as the dpi given to NewImage, so the part keeps
    // the page's resolution.
    dest.SetXPelsPerMeter(page.XPelsPerMeter());
    dest.SetYPelsPerMeter(page.YPelsPerMeter());
    dest.Canvas().BitBlt(0, 0, r.Width(), r.Height(), page, r.Left, r.Top);
}

void FillWhite(TDibGraphic& page, const TRect& r) {
    TDibCanvas& canvas = page.Canvas();
    // The brush stays white after the fill; callers that draw in another colour set the brush
    // themselves.
    canvas.BrushColor = kWhite;
    canvas.FillRect(r);
}

}  // namespace

bool PaperPreset(int paperKind, int& width, int& height) {
    // Only kinds 10, 20, 30 and 40 pass, and kind / 10 - 1 gives indices 0..3 (kind 30 reads entry
    // 2). Other kinds return false and leave width and height as given, which PaperSize relies on.
    if (paperKind < 10 || paperKind > 40 || paperKind % 10 != 0) return false;
    const TPaperPreset& preset = kPaperPresets[paperKind / 10 - 1];
    width = preset.Width;
    height = preset.Height;
    return true;
}

TPageCommands::TPageCommands(TEnvSettings& settings) : settings_(settings) {
    rotate_.Angle = kRestAngle;
    // The gray transform gets the pxRgb24 format, matching ToGray, which runs it only on pxRgb24
    // pages.
    gray_.SetFormat(pxRgb24);
}

TRect TPageCommands::MarginRect(const TDibGraphic& page) const {
    TRect r;
    // MarginsToRect takes the margins in the order top, bottom, left, right.
    MarginsToRect(page, settings_.MarginTop, settings_.MarginBottom, settings_.MarginLeft, settings_.MarginRight, r);
    return r;
}

float TPageCommands::MeasureAngle(TDibGraphic& graphic, TDibGraphic& work, bool turn) {
    // With Turn, Graphic itself is rotated 90 before measuring, so callers pass a copy.
    // RotateRegions turns regions taller than wide, and Deskew turns the page when
    // WritingDirection is 200.
    if (turn) {
        rotate_.Angle = 90.0;
        TScopeExit rest([this] { rotate_.Angle = kRestAngle; });
        rotate_.Apply(graphic);
    }
    return MeasureRegionSkew(graphic, &work);
}

void TPageCommands::RotateRegions(TDibGraphic& page, std::vector<TRect>& rects, bool measureEach, float angle) {
    const bool bilevel = page.ImageFormat() == pxBilevel;
    TDibGraphic turned, measured, scratch;
    for (TRect r : rects) {
        // Each region is clipped to the page first, so a region partly off the page is turned only
        // for its visible part.
        r = IntersectRect(r, {0, 0, page.Width(), page.Height()});
        if (r.IsEmpty()) continue;  // nothing of the page: nothing to turn
        CopyPagePart(page, r, WorkBuffer);
        float a = angle;
        if (measureEach) {
            measured.Assign(&WorkBuffer);
            a = MeasureAngle(measured, scratch, WorkBuffer.Height() > WorkBuffer.Width());
        }
        // A zero angle, whether measured or fixed, leaves the region untouched.
        if (a == 0.0f) continue;
        if (bilevel) {
            RotateBWAngleWhite(WorkBuffer, turned, true, 45.0, a);
            // The bilevel result grows, so it is blitted back centred on the region. For example,
            // a 100 x 60 region at (500, 300) that turns into 110 x 80 goes to (495, 290) and
            // covers pixels around the region.
            const int left = r.Left - (turned.Width() - WorkBuffer.Width()) / 2;
            const int top = r.Top - (turned.Height() - WorkBuffer.Height()) / 2;
            page.Canvas().BitBlt(left, top, turned.Width(), turned.Height(), turned, 0, 0);
        } else {
            // The region is rotated in place in WorkBuffer (its old pixels go to turned) and put
            // back at the region's corner at WorkBuffer's size.
            RotateImage(WorkBuffer, &turned, true, a);
            page.Canvas().BitBlt(r.Left, r.Top, WorkBuffer.Width(), WorkBuffer.Height(), WorkBuffer, 0, 0);
        }
    }
    WorkBuffer.ReleaseImage();
}

// --- corrections ----------------------------------------------------------------------------------

void TPageCommands::Deskew(IPageView& view, bool shift) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    TBusyCursorScope busy;
    TRedrawScope redraw(view, false);
    std::vector<TRect> rects = view.TakeSelectionRects();
    TScopeExit clear([&view] { view.ClearRegions(); });
    // With Shift and regions, each region is turned by its own measured skew. The undo copy comes
    // first because RotateRegions writes into the page directly.
    if (shift && !rects.empty()) {
        KeepUndo(page);
        RotateRegions(page, rects, true, 0.0f);
    } else {
        // Without that, the regions and band are dropped and the whole page is measured and
        // turned.
        view.ClearRegions();
        view.RemoveBand();
        // Measured on the page itself, at the resolution it is turned at: the answer does not depend on
        // the zoom, and a slope of a row across the page is still seen.
        float angle;
        // MeasureAngle changes what it is given, so the page is measured on a copy in WorkBuffer.
        // MeasureSkew only uses WorkBuffer as scratch.
        if (settings_.WritingDirection == 200) {
            TDibGraphic scratch;
            WorkBuffer.Assign(&page);
            angle = MeasureAngle(WorkBuffer, scratch, true);
        } else {
            angle = MeasureSkew(page, &WorkBuffer);
        }
        WorkBuffer.ReleaseImage();
        if (angle != 0.0f && page.ImageFormat() != pxBilevel) {
            RotateImage(page, &UndoBuffer, settings_.SkewSizeMode == 10, angle);  // keeps the undo copy itself
        } else {
            KeepUndo(page);
            // The bilevel page is rebuilt from the undo copy just taken, which is why KeepUndo
            // must run first.
            if (angle != 0.0f) RotateBWAngleWhite(UndoBuffer, page, settings_.SkewSizeMode == 20, 15.0, angle);
        }
    }
    redraw.Done();
}

template <class TRoutine>
void TPageCommands::RegionCorrection(IPageView& view, bool shift, TRoutine routine) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    TBusyCursorScope busy;
    const std::vector<TRect> rects = view.TakeSelectionRects();
    TScopeExit clear([&view] { view.ClearRegions(); });
    KeepUndo(page);
    routine(page, TRegionList(rects), shift);
    view.Redraw(false);
}

void TPageCommands::Despeckle(IPageView& view, bool shift) {
    RegionCorrection(view, shift, [this](TDibGraphic& page, TRegionList rects, bool inside) {
        lumi::Despeckle(page, settings_.SpotWidth, settings_.SpotHeight, settings_.WhiteThreshold, rects, inside);
    });
}

void TPageCommands::Darken(IPageView& view, bool shift) {
    RegionCorrection(view, shift, [this](TDibGraphic& page, TRegionList rects, bool inside) {
        // Bilevel pages use the BW routine, which takes no white threshold; other formats pass
        // WhiteThreshold too.
        if (page.ImageFormat() == pxBilevel)
            DarkenBW(page, settings_.BoldLevel, rects, inside);
        else
            DarkenRGB(page, settings_.BoldLevel, settings_.WhiteThreshold, rects, inside);
    });
}

void TPageCommands::Lighten(IPageView& view, bool shift) {
    RegionCorrection(view, shift, [this](TDibGraphic& page, TRegionList rects, bool inside) {
        if (page.ImageFormat() == pxBilevel)
            LightenBW(page, settings_.BoldLevel, rects, inside);
        else
            LightenRGB(page, settings_.BoldLevel, settings_.WhiteThreshold, rects, inside);
    });
}

void TPageCommands::Center(IPageView& view) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    TBusyCursorScope busy;
    // The align settings are cast straight to TContentAlign, so they must hold valid values of
    // that enum. AlignContent fills the undo copy through &UndoBuffer.
    AlignContent(page, &UndoBuffer, static_cast<TContentAlign>(settings_.HorzAlign), settings_.HorzAlignOffset,
                 static_cast<TContentAlign>(settings_.VertAlign), settings_.VertAlignOffset, settings_.CenterHorzLine,
                 settings_.CenterVertLine, settings_.WhiteThreshold);
    view.Redraw(false);
}

void TPageCommands::RemoveBorder(IPageView& view) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    TRect r;
    // The band's distances to the edges become the four margins before the erase, so later margin
    // commands use them. Because Right and Bottom are exclusive, a band reaching the last column
    // gives a right margin of PixelsToMm(page, 0).
    if (view.BandVisible()) {
        r = view.BandImageRect();
        const int top = PixelsToMm(page, r.Top), bottom = PixelsToMm(page, page.Height() - r.Bottom);
        const int left = PixelsToMm(page, r.Left), right = PixelsToMm(page, page.Width() - r.Right);
        settings_.MarginTop = top;
        settings_.MarginBottom = bottom;
        settings_.MarginLeft = left;
        settings_.MarginRight = right;
        view.RemoveBand();
    } else {
        r = MarginRect(page);
    }
    EraseOutside(page, r);
    view.Redraw(false);
}

void TPageCommands::CropToMargins(IPageView& view) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    const TRect r = MarginRect(page);
    KeepUndo(page);
    // Cropping changes the page size, so the view rezooms.
    CropToRect(page, r);
    view.Redraw(true);
}

void TPageCommands::FitToMargins(IPageView& view) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    TRect source;
    // The source is the band or, without one, the content found by FitSourceRect; a blank page
    // returns before any undo copy. The busy cursor covers only the search.
    if (view.BandVisible()) {
        source = view.BandImageRect();
    } else {
        TBusyCursorScope busy;
        if (!FitSourceRect(page, settings_.CenterHorzLine, settings_.CenterVertLine, settings_.WhiteThreshold, source))
            return;  // a blank page: nothing to fit
    }
    lumi::FitToMargins(page, &UndoBuffer, source, MarginRect(page));
    view.Redraw(false);
}

void TPageCommands::PaperSize(IPageView& view) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    int width = settings_.PaperWidth, height = settings_.PaperHeight;
    // The return value is ignored on purpose: kinds 10..40 overwrite the stored sizes, and any
    // other kind keeps PaperWidth and PaperHeight.
    PaperPreset(settings_.PaperKind, width, height);
    // Refused before anything changes (the undo copy included) when the page cannot be made.
    SetPaperSize(page, &UndoBuffer, width, height, settings_.ScaleToPaper == 1, settings_.PaperKind == 60);
    view.Redraw(true);
}

void TPageCommands::ImageSize(IPageView& view, bool enlarge) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    ZoomImage(page, &UndoBuffer, settings_.ScalePercent, enlarge);
    view.Redraw(false);
}

void TPageCommands::QuarterTurn(IPageView& view, int angle) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    KeepUndo(page);
    // The angle is set for this call only and reset to 270 on every path. A 180 turn keeps the
    // width and height, so only 90 and 270 rezoom.
    rotate_.Angle = angle;
    TScopeExit rest([this] { rotate_.Angle = kRestAngle; });
    rotate_.Apply(page);
    view.Redraw(angle != 180);
}

void TPageCommands::RotateByAngle(IPageView& view, bool clockwise) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    TBusyCursorScope busy;
    TRedrawScope redraw(view, false);
    // Counter-clockwise negates the stored angle. The guard later stores the absolute value back,
    // so a RotateAngle of -1.5 ends as 1.5.
    const float angle = clockwise ? settings_.RotateAngle : -settings_.RotateAngle;
    TScopeExit store([this] { settings_.RotateAngle = std::fabs(settings_.RotateAngle); });
    std::vector<TRect> rects = view.TakeSelectionRects();
    TScopeExit clear([&view] { view.ClearRegions(); });
    // A whole non-bilevel page goes through RotateImage. Otherwise the undo copy is kept here,
    // then either each region is turned by the fixed angle or a bilevel page is rebuilt from the
    // copy.
    if (rects.empty() && angle != 0.0f && page.ImageFormat() != pxBilevel) {
        RotateImage(page, &UndoBuffer, false, angle);  // keeps the undo copy itself
    } else {
        KeepUndo(page);
        if (!rects.empty())
            RotateRegions(page, rects, false, angle);
        else if (page.ImageFormat() == pxBilevel)
            RotateBWAngleWhite(UndoBuffer, page, false, 45.0, angle);
    }
    redraw.Done();
}

void TPageCommands::ToGray(IPageView& view) {
    TDibGraphic& page = view.Page();
    // Only 24-bit RGB pages are converted, in place.
    if (page.IsEmpty() || page.ImageFormat() != pxRgb24) return;
    gray_.Apply(page);
    view.Redraw(false);
}

// --- editing ----------------------------------------------------------------------------------------

void TPageCommands::EraseSelection(IPageView& view, bool outside) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty() || !view.BandVisible()) return;
    TBusyCursorScope busy;
    const TRect r = view.BandImageRect();
    // Outside: CenterRect keeps the band's content on a white page and fills UndoBuffer itself, so
    // the whole display is rebuilt. Inside: only the band's area is whited, on the page and on the
    // display copy, without a full redraw.
    if (outside) {
        CenterRect(page, UndoBuffer, r);
        view.RemoveBand();
        view.Redraw(false);
    } else {
        KeepUndo(page);
        FillWhite(page, r);
        view.EraseBandOnDisplay();
        view.RemoveBand();
    }
}

void TPageCommands::PolygonErase(IPageView& view, const std::vector<TPoint>& points, bool outside) {
    TDibGraphic& page = view.Page();
    // Fewer than three points enclose no area, so the command returns before any undo copy.
    if (page.IsEmpty() || points.size() < 3) return;
    KeepUndo(page);
    if (!outside) {
        TDibCanvas& canvas = page.Canvas();
        const TRgbQuadColor pen = canvas.PenColor;
        canvas.BrushColor = kWhite;
        canvas.PenColor = kWhite;
        canvas.Polygon(points);
        // Only the pen colour is restored; the brush stays white.
        canvas.PenColor = pen;
    } else {
        // A white mask with the polygon (outline included) black: the page keeps the lighter of the two.
        TDibGraphic mask;
        // The mask is bilevel and has the page's size and resolution, so the SrcPaint blit (an OR)
        // lines up pixel for pixel. White mask pixels whiten the page, and black ones leave it
        // unchanged.
        mask.NewImage(page.Width(), page.Height(), pxBilevel, nullptr, page.XDpi(), page.YDpi());
        TDibCanvas& canvas = mask.Canvas();
        FillWhite(mask, {0, 0, mask.Width(), mask.Height()});
        canvas.BrushColor = kBlack;
        canvas.PenColor = kBlack;
        canvas.Polygon(points);
        canvas.BrushColor = kWhite;
        page.Canvas().BitBlt(0, 0, page.Width(), page.Height(), mask, 0, 0, TRasterOp::SrcPaint);
    }
    // The display copy is patched instead of redrawn; the flag is the inside one, the opposite of
    // Outside.
    view.ErasePolygonOnDisplay(!outside);
}

void TPageCommands::Move(IPageView& view, TMoveDirection direction) {
    TDibGraphic& page = view.Page();
    if (page.IsEmpty()) return;
    // The same MoveDistance in millimetres is converted for both axes. Left and Right (±1) use the
    // X pixels and Up and Down (±2) the Y pixels, so the step differs when the page's two
    // resolutions differ.
    const TPoint p = MmToPixels(page, {settings_.MoveDistance, settings_.MoveDistance});
    const int d = static_cast<int>(direction);
    ShiftImage(page, &UndoBuffer, d, d == -1 || d == 1 ? p.X : p.Y);
    view.Redraw(false);
}

bool TPageCommands::RestoreUndo(IPageView& view) {
    // The copy is emptied after use, so a second Esc returns false. Redraw(true) covers a restored
    // page of another size.
    if (UndoBuffer.IsEmpty()) return false;
    view.Page().Assign(&UndoBuffer);
    UndoBuffer.ReleaseImage();
    view.Redraw(true);
    return true;
}

}  // namespace lumi

#pragma once
// TRubberbandMouseHandler: the mouse handler of every editing view. With it the operator drags a band
// over the page, resizes and moves it by its grab handles, keeps bands as regions for the next
// correction, drags the margin outline, places a floating paste, sees a cross-hair at the pointer and
// clicks a polygon.
//
// Mouse (picture coordinates from the view; nothing happens while not Active or on a centred view):
//   press        (beside or below the page: on the page's edge, but over a floating paste where it is,
//                since the paste is drawn past the page) on the visible band: grabs the handle under the
//                pointer (corners and edges resize, the inside moves); elsewhere: drops a floating paste
//                into the page, removes the band (BandJustRemoved) and, unless an outline handle or an
//                open polygon is under the pointer, anchors a new band there, on the page. Every button
//                presses; only the left one drags and releases.
//   move         cross-hair at the pointer; with no button down: the hover cursor of the band's handles,
//                the polygon's rubber line, or the outline's hover handle; with the left button: the band
//                follows (a move stops at the display's edges while the pointer goes on; a paste's band
//                that does not fit the display stays where it is, still floating).
//   left release normalises the band (one without area vanishes); on an outline handle moves the outline;
//                on an open polygon adds a corner, closes or cancels (ClickPolygon.h); a click without a
//                drag starts a polygon unless the press just removed a band.
//
// Screen feedback (band, grab squares, cross-hair, polygon, floating paste) is an overlay painted over
// the display copy through PaintOverlay; each change repaints only the strips it touches, never rebuilds
// the display copy. Kept regions are framed in red into the display copy itself, so a redraw without a
// zoom change drops their frames while they stay kept.
//
// The band is in content coordinates (display coordinates of the picture), both corners included; the
// regions are bands kept in display coordinates and rescaled with the display at each zoom change.
//
// Mending against the plain behaviour of the original handler:
//   - a paste onto an empty page does nothing (no 0 / 0 in the paste's size);
//   - a transparent paste ANDs the two colours bit by bit (white lets the page show) on every page, as
//     its preview shows it, and maps the result back to the page's palette, never ANDing palette indices;
//   - polygon corners are full integers, the crossing test is 64-bit, and GetPolygon returns its points;
//   - while a paste floats a press is hit-tested where it is, not limited to the page first, so that a
//     press beside or below the page outside a paste that covers the page drops it;
//   - a floating paste stays shown while its band runs past the page (a move that cannot fit leaves it
//     where it is), and a zoom change keeps its own size instead of rescaling its two corners apart,
//     and its place in image pixels instead of rescaling its band's corner through display pixels;
//   - a kept region converts to image pixels as its band does (BandImageRect), last column and row in.

#include <functional>
#include <vector>

#include <QImage>

#include "corrector/view/BandGeometry.h"
#include "corrector/view/MouseHandler.h"
#include "image/Colors.h"
#include "image/DibGraphic.h"

namespace lumi {

class TRubberbandMouseHandler : public TSelectionMouseHandler {
public:
    explicit TRubberbandMouseHandler(TImageScrollBox& view);
    ~TRubberbandMouseHandler() override;

    // --- mouse slots (called by the view) ------------------------------------------------------------
    // Before a geometry change: keeps the display size and hides the band (still counted visible unless
    // the view is centred). After it: regions and band rescaled by new / old display size (Trunc),
    // regions framed again, band drawn, change event. A paste in the band Paste placed keeps its place in
    // image pixels and its own size: the band is the paste at the new zoom, from its image place.
    void Activate() override;
    void Deactivate() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void PaintOverlay(QPainter& painter) const override;

    // --- switches ------------------------------------------------------------------------------------
    bool Active = true;            // the handler reacts to the mouse (the active pane only)
    bool ShowGrabHandles = false;  // squares at the band's corners
    int GrabHandleSize = 6;
    TColorRef GrabHandleColor = MakeColorRef(0x00, 0x00, 0x80);  // navy; also the gaps of the dotted band
    bool TransparentPaste = true;  // a paste is ANDed with the page, colour by colour, or covers it
    bool CrossLine() const { return crossLine_; }
    // Switching it off erases the cross-hair at once.
    void SetCrossLine(bool value);

    // --- band ----------------------------------------------------------------------------------------
    // The band as it stands, (X1, Y1) the anchor; normalised after each release.
    const TBand& Band() const { return band_; }
    bool BandVisible() const { return bandVisible_; }
    TGrabHandle GrabHandle() const { return grabHandle_; }
    TBandMovement BandMovement() const { return bandMovement_; }
    // The last press removed a visible band (a click then starts no polygon).
    bool BandJustRemoved() const { return bandJustRemoved_; }

    // Shows the band (and a floating paste in it); counted visible only when both corners lie on the
    // picture, or while a paste floats in it.
    void DrawBand();
    void HideBand();
    // When visible: hides the band and fires the change event with (0, 0, 0, 0).
    void RemoveBand() override;
    // Band := (R.Left, R.Top, R.Right - 1, R.Bottom - 1), R in display coordinates with right and bottom
    // exclusive; drawn. A band already shown is not removed first, and no change event fires.
    void SetBand(const TRect& r) override;
    // The band covers the whole picture (as SetBand of ImageRect).
    void SelectAll();
    // The band normalised, right and bottom its last column and row; ERubberbandError "A region is not
    // selected" unless visible.
    TRect GetBand() const;
    // GetBand in image pixels, right and bottom exclusive, the band's last column and row included
    // (BandImageRect).
    TRect GetBandImageRect() const;

    // --- selection contents --------------------------------------------------------------------------
    // The page becomes the band's part of itself and the view rezooms (nothing for an empty part).
    void Crop() override;
    // The band's part of the page into Dest; ERubberbandError "Graphic not assigned!" for nullptr, then
    // "A region is not selected" without a band; an empty part leaves Dest as it was.
    void CopyTo(TDibGraphic* dest) override;
    // Image rectangle R (right and bottom exclusive) of the page into Dest; no band needed.
    void CopyRect(TDibGraphic* dest, const TRect& r) const;
    // A display point in image pixels, rounded to the nearest (halves to even).
    TPoint ImagePoint(TPoint p) const;
    // The magnifier: the page's pixels from (P.x - cx, P.y - cy), unscaled, at R's top-left (R.Right x
    // R.Bottom of them, R expected at (0, 0)), then a cross at (cx, cy) in the painter's pen, with
    // cx = width div 2 - 1 and cy = height div 2 - 1. P in image pixels; pixels off the page are not drawn.
    void DrawMagnifier(QPainter& painter, const TRect& r, TPoint p) const;

    // --- kept regions --------------------------------------------------------------------------------
    const std::vector<TRect>& Regions() const { return regions_; }
    // With a visible band: keeps it as a region, removes the band and frames the region.
    void AddRegion();
    // Every region in image pixels, in the order they were added; empty for none. A region covers what
    // its band did (BandImageRect): its last column and row included, as Ctrl+X and crop take them.
    std::vector<TRect> GetRegions() const;
    // Forgets the regions (their frames stay until the display is rebuilt) and abandons an open polygon.
    void ClearRegions() override;
    // A red frame along the inside of region Index in the display copy, shown at once.
    void PaintRegion(int index);

    // --- floating paste ------------------------------------------------------------------------------
    // Starts a floating paste of Source (turned 1-bit on a 1-bit page, without dithering). Without a
    // visible band it takes the size it has at the current zoom, at the top-left of the visible part;
    // with one it is stretched into the band. Nothing on an empty page.
    void Paste(const TDibGraphic& source) override;
    // Rebuilds the paste as shown: smoothed to its display size when the view smooths, inverted when the
    // view inverts.
    void RefreshFloat() override;
    // Writes G into the page (the bitwise AND of the colours when TransparentPaste, else copy), after
    // OnPasteDrop; then ClearPaste and a redraw. The floating paste in the band Paste placed (moved or
    // carried through zoom changes, never resized or replaced) goes in unscaled at its image place (the
    // band's top-left in image pixels when placed or last moved), cut at the page's edges; any other band
    // takes G stretched into its image rectangle. Nothing for nullptr or an empty G.
    void DropPaste(const TDibGraphic* g);
    // Empties the paste and removes the band (only when a paste exists).
    void ClearPaste() override;
    // A floating paste is written into the page where it is shown (DropPaste), or thrown away when its
    // band is not shown, so that the page holds what the view showed and no old paste shows up again.
    // True when a paste was written.
    bool SettlePaste();
    // A band is shown that is not a floating paste's: a selection of the operator or of a command.
    bool SelectionVisible() const { return bandVisible_ && float_.IsEmpty(); }
    const TDibGraphic& FloatGraphic() const { return float_; }
    const TDibGraphic& FloatDisplay() const { return floatDisplay_; }
    // Just before a paste is written into the page, R in image pixels.
    std::function<void(TRubberbandMouseHandler& sender, const TDibGraphic& graphic, const TRect& r)> OnPasteDrop;

    // --- cross-hair ----------------------------------------------------------------------------------
    // Moves the cross-hair to P (window coordinates); drawn only while P lies on the picture.
    void DrawCrossLine(TPoint p);
    void EraseCrossLine() override;
    // The cross-hair's window position, (-1, -1) when none is drawn.
    TPoint CrossPos() const { return crossPos_; }

    // --- click polygon -------------------------------------------------------------------------------
    // Fired by a closing click with at least 3 corners and a closing edge that crosses nothing; the
    // corners are still there (GetPolygon) and are emptied when it returns.
    std::function<void(TRubberbandMouseHandler& sender, TImageScrollBox& view, int pointCount)> OnPolygonClosed;
    // An open polygon, or corners kept (the two go together: corners exist only while one is open).
    bool HasPolygon() const { return grabHandle_ == ghPolygon || !polygonPoints_.empty(); }
    // Without Reset: wipes an open polygon's drawing and leaves it open. With Reset: ends the polygon,
    // its drawing, its open state and its corners together (ClearPoints is implied; corners never outlive
    // the open state).
    void ClearPolygonDisplay(bool reset, bool clearPoints) override;
    // The corners in click order, as stored (display coordinates) or in image pixels.
    std::vector<TPoint> GetPolygon(bool toImage) const;
    const std::vector<TPoint>& PolygonPoints() const { return polygonPoints_; }
    // The free end of the rubber line (window coordinates).
    TPoint RubberPoint() const { return rubberPoint_; }
    // Erases the display copy inside or outside the polygon and shows it; the caller changes the page.
    void ErasePolygon(bool inside);

private:
    TBand band_;
    bool bandVisible_ = false;
    TGrabHandle grabHandle_ = 0;
    TBandMovement bandMovement_ = bmCorner;
    int lastX_ = 0;
    int lastY_ = 0;
    int savedDisplayWidth_ = 0;
    int savedDisplayHeight_ = 0;
    bool crossLine_ = true;
    TPoint crossPos_{-1, -1};
    std::vector<TRect> regions_;
    TDibGraphic float_;
    TDibGraphic floatDisplay_;
    // The paste floats in the band Paste placed: its own size at the current zoom, carried through moves
    // and zoom changes; False once the band is another the operator drew, resized or set.
    bool pasteAtOwnSize_ = false;
    // That paste's top-left in image pixels: taken when it is placed and at each step of a move, never
    // from a band rescaled by a zoom change.
    TPoint pasteImagePlace_;
    QImage floatPicture_;  // FloatDisplay as Qt paints it
    bool bandJustRemoved_ = false;
    std::vector<TPoint> polygonPoints_;
    TPoint rubberPoint_;
    bool polygonShown_ = false;  // the boxes (and the rubber line once the pointer moved) are on screen
    bool rubberShown_ = false;

    TSize DisplaySize() const;
    TSize ImageSize() const;
    // G's size on the display at the current zoom, at least 1 x 1.
    TSize SizeOnDisplay(const TDibGraphic& g) const;
    TPoint Scroll() const;
    // The band's top-left in image pixels, not cut to the page.
    TPoint BandImagePlace() const;
    // The band less the scroll positions.
    TBand WindowBand() const;
    // The picture's rectangle in window coordinates.
    TRect PictureWindowRect() const;
    bool CornersOnPicture() const;
    void FireChange(const TRect& r) const;
    // Repaints where the band (and its squares or paste) is or was.
    void UpdateBandArea() const;
    void UpdateCrossArea(TPoint p) const;
    TRect PolygonWindowArea() const;
    // Ends any polygon: its drawing wiped, its corners forgotten, GrabHandle no longer ghPolygon.
    void EndPolygon();
    void StartPolygon(int x, int y);
    void PolygonClick(int x, int y);
    void RubberLine(int x, int y);
    TPoint WindowCorner(TPoint corner) const;
    // Repaints the thin area along the segment AB (window coordinates).
    void UpdateSegment(TPoint a, TPoint b) const;
    void PaintBand(QPainter& painter) const;
    void PaintPolygon(QPainter& painter) const;
};

}  // namespace lumi

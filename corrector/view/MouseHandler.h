#pragma once
// The mouse handlers of a document view (TImageScrollBox). The view interprets nothing about the mouse
// itself but the Ctrl-drag: it hands each press, move, release and double click over its picture to the
// one installed handler, and only then fires its own image mouse events.
//
// Call order on the view side:
//   press:        handler MouseDown, then OnImageMouseDown (a Ctrl press starts a Ctrl-drag instead and
//                 calls neither);
//   move:         handler MouseMove, then OnImageMouseMove (a Ctrl-drag preview calls neither);
//   release:      handler MouseUp, then OnImageMouseUp (always, also at the end of a Ctrl-drag);
//   double click: handler DblClick, then OnImageDblClick, then a press flagged ssDouble.
//   geometry:     Activate before the view rezooms or centres its picture, Deactivate once the new display
//                 copy exists; always in pairs, never on a rebuild at an unchanged zoom.
// X and Y are picture coordinates (display coordinates): pixels of the display copy. Presses, moves and
// releases reach the handler as they are, beside or below the picture too; OnImageMouseDown gets the
// press limited to the picture (0 <= X < DisplayWidth, 0 <= Y < DisplayHeight, ClampPressPoint), and a
// handler limits it the same way where it needs to (the rubber band does but over a floating paste).

#include <QtGlobal>

#include "image/DibGraphic.h"
#include "image/Geometry.h"

class QPainter;

namespace lumi {

class TImageScrollBox;

// The keys and buttons held during a mouse event (a set of the flags below).
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

class TMouseHandler {
public:
    explicit TMouseHandler(TImageScrollBox& view) : view_(view) {}
    virtual ~TMouseHandler() = default;
    TMouseHandler(const TMouseHandler&) = delete;
    TMouseHandler& operator=(const TMouseHandler&) = delete;

    // The view served; not owned.
    TImageScrollBox& View() const { return view_; }
    bool MouseIsDown = false;

    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void MouseDown(TMouseButton /*button*/, TShiftState /*shift*/, int /*x*/, int /*y*/) { MouseIsDown = true; }
    virtual void MouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int /*x*/, int /*y*/) { MouseIsDown = false; }
    virtual void MouseMove(TShiftState /*shift*/, int /*x*/, int /*y*/) {}
    virtual void DblClick() {}

    // Screen feedback (band, cross-hair, polygon, floating paste) drawn over the display copy whenever the
    // view paints; Painter works in window (viewport) coordinates and is clipped to the area being painted.
    // What is drawn here never enters the display copy. The base draws nothing.
    virtual void PaintOverlay(QPainter& /*painter*/) const {}

private:
    TImageScrollBox& view_;
};

// The selection handler of the editing views (the rubber band with its regions, paste and polygon). The
// view reaches it only through these calls: on a new page, on load, on a change of smoothing or inversion,
// on scrolling and when the pointer leaves, and for its selection commands.
class TSelectionMouseHandler : public TMouseHandler {
public:
    using TMouseHandler::TMouseHandler;

    // Hides a visible band and fires the change event with (0, 0, 0, 0).
    virtual void RemoveBand() = 0;
    // Drops the floating paste without writing it (and removes the band).
    virtual void ClearPaste() = 0;
    // Forgets the kept regions (and abandons an open polygon).
    virtual void ClearRegions() = 0;
    // Rebuilds the floating paste as shown after a change of the view's smoothing or inversion.
    virtual void RefreshFloat() = 0;
    virtual void EraseCrossLine() = 0;
    // Wipes the drawing of an open polygon; Reset ends it, ClearPoints also forgets its corners.
    virtual void ClearPolygonDisplay(bool reset, bool clearPoints) = 0;
    // The page becomes the band's part of itself (ERubberbandError without a band).
    virtual void Crop() = 0;
    // The band's part of the page into Dest (ERubberbandError without a band or with Dest nullptr).
    virtual void CopyTo(TDibGraphic* dest) = 0;
    // Starts a floating paste of Source.
    virtual void Paste(const TDibGraphic& source) = 0;
    // The band becomes R (display coordinates, right and bottom exclusive) and is drawn.
    virtual void SetBand(const TRect& r) = 0;
};

// Pan: a press grabs the page, moving the pointer scrolls it so that the grabbed point stays under the
// pointer, each step firing the view's OnEndScroll. A page that fits the view (no scroll bar) is not
// panned; the right button never pans. The view shows the open hand, the pan the closed hand (as the
// application's override cursor, taken back at the release only if it is still the closed hand).
class TDragMouseHandler : public TMouseHandler {
public:
    explicit TDragMouseHandler(TImageScrollBox& view);
    ~TDragMouseHandler() override;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

    int StartX = 0;
    int StartY = 0;

private:
    bool cursorPushed_ = false;
};

}  // namespace lumi

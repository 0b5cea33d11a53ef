#pragma once
// The mouse modes shared by the page views of the main window, and the cursor of each.
//
//   mmSelect        10  a drag draws the band with grab handles; a click starts a click polygon whose
//                       closing whites its inside
//   mmEraseOutside  20  a drag draws a band whose outside is erased on release (the kept part centred);
//                       a closed polygon whites everything outside it
//   mmEraseInside   30  a drag draws a band that is filled white on release; a closed polygon whites
//                       its inside
// A right-button release on a page view, the Alt key and the mode items step 10 -> 20 -> 30 -> 10.
// While an erase mode is on, its cursor is the cursor of the whole application.

#include <QCursor>

namespace lumi {

enum TMouseMode : int { mmSelect = 10, mmEraseOutside = 20, mmEraseInside = 30 };

// The mode after Mode: 0 steps from Current to the next one, any other value is taken as it is.
inline TMouseMode NextMouseMode(TMouseMode current, int mode) {
    if (mode != 0) return mode == 20 ? mmEraseOutside : mode == 30 ? mmEraseInside : mmSelect;
    return current == mmSelect ? mmEraseOutside : current == mmEraseOutside ? mmEraseInside : mmSelect;
}

// The cursor of a mode: the arrow for mmSelect, "outer" (11) for erasing outside, "inner" (10) inside.
QCursor MouseModeCursor(TMouseMode mode);

// The application-wide cursor of the erase modes, taken back when the mode returns to mmSelect and when
// the object goes.
class TModeCursor {
public:
    TModeCursor() = default;
    ~TModeCursor();
    TModeCursor(const TModeCursor&) = delete;
    TModeCursor& operator=(const TModeCursor&) = delete;
    void Show(TMouseMode mode);

private:
    bool pushed_ = false;
};

}  // namespace lumi

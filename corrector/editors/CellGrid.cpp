/*
 * Works out a page's cells as plain arithmetic. Build records the mode, page and view sizes and
 * derives the column and row counts; CellRectOf, Step and SetCellIndex then address that grid row
 * by row. TMinimapGeometry scales the page into a square box and maps a point of the box back to a
 * cell index of the same grid. Build must run before any cell is addressed, and a failed Build
 * leaves an empty grid.
 */
#include "corrector/editors/CellGrid.h"

#include <algorithm>

namespace lumi {

namespace {

// Rounds up for a positive divisor, so a partial last cell still counts: 1000 over 300 gives 4.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

bool TCellGrid::Build(TViewMode mode, TSize page, TSize view, bool keepIndex) {
    // Read before Clear, which resets the index to 0.
    const int kept = cellIndex_;
    Clear();
    mode_ = mode;
    page_ = page;
    view_ = view;
    if (page.Width < 1 || page.Height < 1) return false;
    if (mode == vmOneToOne) {
        if (view.Width < 1 || view.Height < 1) return false;
        cols_ = CeilDiv(page.Width, view.Width);
        rows_ = CeilDiv(page.Height, view.Height);
    } else if (mode == vmQuarters) {
        // A page of one pixel across has quarters without area; it has no cells.
        if (page.Width < 2 || page.Height < 2) return false;
        cols_ = 2;
        rows_ = 2;
    } else {
        return false;
    }
    // CellCount is at least 1 here, so the clamp range is valid; a kept index of 7 in a 2 x 2 grid
    // becomes 3.
    cellIndex_ = keepIndex ? std::clamp(kept, 0, CellCount() - 1) : 0;
    return true;
}

void TCellGrid::Clear() {
    cols_ = 0;
    rows_ = 0;
    cellIndex_ = 0;
}

bool TCellGrid::SetCellIndex(int index) {
    if (index < 0 || index >= CellCount()) return false;
    cellIndex_ = index;
    return true;
}

TRect TCellGrid::CellRectOf(int index) const {
    if (index < 0 || index >= CellCount()) return {};
    const int col = index % cols_;
    const int row = index / cols_;
    TRect r;
    if (mode_ == vmOneToOne) {
        r.Left = col * view_.Width;
        r.Top = row * view_.Height;
        // The last column is cut at the page edge: with page width 1000 and view width 300, column
        // 3 spans 900 to 1000.
        r.Right = std::min(r.Left + view_.Width, page_.Width);
        r.Bottom = std::min(r.Top + view_.Height, page_.Height);
    } else {
        // Integer halves: a page 5 wide gives quarters 2 wide, and pixel column 4 lies in no
        // quarter.
        const int w = page_.Width / 2;
        const int h = page_.Height / 2;
        r = Rect(col * w, row * h, col * w + w, row * h + h);
    }
    return r;
}

bool TCellGrid::Step(int code) {
    int next = cellIndex_;
    switch (code) {
        case csNext: next = cellIndex_ + 1; break;
        case csPrev: next = cellIndex_ - 1; break;
        // Up and down may land off the grid; SetCellIndex then refuses the move and the index
        // stays.
        case csUp: next = cellIndex_ - cols_; break;
        case csDown: next = cellIndex_ + cols_; break;
        default: return false;
    }
    return SetCellIndex(next);
}

TMinimapGeometry TMinimapGeometry::Of(const TCellGrid& grid, TSize page, TSize view, int boxSide) {
    TMinimapGeometry g;
    if (page.Width < 1 || page.Height < 1) return g;
    const int room = std::max(boxSide - 2 * kMargin, 0);
    // The longer side sets the scale: a box of 240 leaves room 200, so a 1000 x 500 page gets 0.2
    // and a 200 x 100 bitmap.
    g.Scale = page.Width <= page.Height ? static_cast<float>(room) / static_cast<float>(page.Height)
                                        : static_cast<float>(room) / static_cast<float>(page.Width);
    g.Bitmap = {static_cast<int>(static_cast<float>(page.Width) * g.Scale),
                static_cast<int>(static_cast<float>(page.Height) * g.Scale)};
    if (grid.Mode() == vmQuarters)
        g.Cell = {g.Bitmap.Width / 2, g.Bitmap.Height / 2};
    else
        g.Cell = {static_cast<int>(static_cast<float>(view.Width) * g.Scale),
                  static_cast<int>(static_cast<float>(view.Height) * g.Scale)};
    return g;
}

TRect TMinimapGeometry::CellFrame(int col, int row) const {
    return Rect(col * Cell.Width, row * Cell.Height, (col + 1) * Cell.Width, (row + 1) * Cell.Height);
}

int TMinimapGeometry::CellAt(const TCellGrid& grid, TPoint boxPoint) const {
    if (grid.IsEmpty() || Cell.Width < 1 || Cell.Height < 1) return -1;
    const int x = boxPoint.X - kMargin;
    const int y = boxPoint.Y - kMargin;
    // A point in the left or top margin has no cell.
    if (x < 0 || y < 0) return -1;
    const int col = x / Cell.Width;
    const int row = y / Cell.Height;
    if (col >= grid.Cols() || row >= grid.Rows()) return -1;
    return row * grid.Cols() + col;
}

}  // namespace lumi

#pragma once
// TCellGrid: the cells of full-screen editor 1 and their minimap, as plain arithmetic.
//
// View modes: vmWhole (the whole page, no cells), vmOneToOne (cells of one cell-view size, cut at the
// page's right and bottom edges), vmQuarters (2 x 2 cells of page width div 2 x page height div 2; with
// an odd size the last column or row of the page lies in no quarter). Cells are numbered row by row
// from 0.
//
// Stepping (the editor's notification codes, sent by the keys D, A, W, S and the wheel):
//   20 next cell (runs on across rows, stops at the last), 30 previous (stops at the first),
//   40 the cell above, 50 the cell below (no move off the grid).
//
// Mending against the plain arithmetic: the cell index always lies inside the grid (a kept index from
// an older, larger grid is clamped, never used to address pixels off the page), and a cell view without
// area builds no grid at all (nothing is divided by a zero size); such a grid has no cells and no cell
// rectangle.

#include "image/Geometry.h"

namespace lumi {

enum TViewMode : int { vmWhole = 0, vmOneToOne = 1, vmQuarters = 2 };

// The notification codes that step the shown cell.
enum TCellStep : int { csNext = 20, csPrev = 30, csUp = 40, csDown = 50 };

class TCellGrid {
public:
    // The grid of Mode for a page shown in a cell view of View's size. KeepIndex keeps the shown cell
    // (clamped into the new grid), else the first cell is shown. False (and an empty grid) for vmWhole,
    // an empty page, or in vmOneToOne a cell view without area.
    bool Build(TViewMode mode, TSize page, TSize view, bool keepIndex);
    void Clear();

    TViewMode Mode() const { return mode_; }
    // The page size the grid was built for.
    TSize PageSize() const { return page_; }
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    int CellCount() const { return cols_ * rows_; }
    bool IsEmpty() const { return CellCount() == 0; }
    int CellIndex() const { return cellIndex_; }
    // Selects cell Index; False (nothing changed) outside the grid.
    bool SetCellIndex(int index);

    // A cell in page pixels, right and bottom exclusive; empty for an index outside the grid.
    TRect CellRectOf(int index) const;
    TRect CellRect() const { return CellRectOf(cellIndex_); }
    // Steps by one of the TCellStep codes; False when no move is possible (or the code is another).
    bool Step(int code);

private:
    TViewMode mode_ = vmWhole;
    TSize page_{};
    TSize view_{};
    int cols_ = 0;
    int rows_ = 0;
    int cellIndex_ = 0;
};

// The minimap of the cells: the page scaled into a square box with a 20-pixel margin.
struct TMinimapGeometry {
    static constexpr int kMargin = 20;
    float Scale = 0;  // minimap pixels per page pixel
    TSize Bitmap{};   // Trunc(page size x Scale)
    TSize Cell{};     // one cell's frame on the minimap

    // For a square box of BoxSide pixels: the scale fits the page's longer side into BoxSide - 40.
    static TMinimapGeometry Of(const TCellGrid& grid, TSize page, TSize view, int boxSide);
    // The frame of cell (Col, Row) on the minimap bitmap (right and bottom exclusive).
    TRect CellFrame(int col, int row) const;
    // The cell under a point of the box (the minimap drawn at (20, 20)), or -1.
    int CellAt(const TCellGrid& grid, TPoint boxPoint) const;
};

}  // namespace lumi

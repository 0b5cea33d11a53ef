// The cell grid of full-screen editor 1: grid sizes, cell rectangles, stepping and the minimap.

#include "corrector/editors/CellGrid.h"

#include <gtest/gtest.h>

namespace lumi {
namespace {

// Cells are view-sized tiles in row order, so cols is the page width over the view width rounded
// up: 2700/1000 gives 3, and 3500/700 gives 5 rows. Cell 14 is row 4, column 2. Edge cells are cut
// at the page. Quarters halve by integer division (1001 gives 500), so cell 3 ends at 1000 and the
// last pixel column is left out. An index of CellCount() gives an empty rectangle.
TEST(CellGridTest, GridsAndCellRectangles) {
    struct TCase {
        const char* name;
        TViewMode mode;
        TSize page, view;
        int cols, rows;
        int index;
        TRect cell;
    } cases[] = {
        {"last column cut at the page edge", vmOneToOne, {2700, 3500}, {1000, 700}, 3, 5, 2, {2000, 0, 2700, 700}},
        {"last row", vmOneToOne, {2700, 3500}, {1000, 700}, 3, 5, 14, {2000, 2800, 2700, 3500}},
        {"exactly two views wide: no empty column", vmOneToOne, {2000, 700}, {1000, 700}, 2, 1, 1, {1000, 0, 2000, 700}},
        {"page smaller than the view", vmOneToOne, {300, 200}, {1000, 700}, 1, 1, 0, {0, 0, 300, 200}},
        {"quarters of an odd page leave the last column and row out", vmQuarters, {1001, 801}, {10, 10}, 2, 2, 3,
         {500, 400, 1000, 800}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCellGrid grid;
        ASSERT_TRUE(grid.Build(c.mode, c.page, c.view, false));
        EXPECT_EQ(grid.Cols(), c.cols);
        EXPECT_EQ(grid.Rows(), c.rows);
        EXPECT_EQ(grid.CellIndex(), 0);
        EXPECT_EQ(grid.CellRectOf(c.index), c.cell);
        EXPECT_TRUE(grid.CellRectOf(grid.CellCount()).IsEmpty());
    }
}

// With keep set to true, index 14 is clamped to 3, the last of four quarters:
// {1350,1750,2700,3500} for a 2700 x 3500 page. Without keep, the index resets to 0.
TEST(CellGridTest, NoGridWithoutAreaAndKeptIndexStaysInside) {
    TCellGrid grid;
    EXPECT_FALSE(grid.Build(vmOneToOne, {2700, 3500}, {0, 0}, false)) << "a view not yet laid out";
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_TRUE(grid.CellRect().IsEmpty());
    EXPECT_FALSE(grid.Step(csNext));
    EXPECT_FALSE(grid.Build(vmWhole, {2700, 3500}, {1000, 700}, false));
    EXPECT_FALSE(grid.Build(vmQuarters, {0, 0}, {1000, 700}, false));

    // Cell 14 of a 3 x 5 grid, then quarters keeping the index: clamped to the last quarter.
    ASSERT_TRUE(grid.Build(vmOneToOne, {2700, 3500}, {1000, 700}, false));
    ASSERT_TRUE(grid.SetCellIndex(14));
    ASSERT_TRUE(grid.Build(vmQuarters, {2700, 3500}, {1000, 700}, true));
    EXPECT_EQ(grid.CellIndex(), 3);
    EXPECT_EQ(grid.CellRect(), (TRect{1350, 1750, 2700, 3500}));
    ASSERT_TRUE(grid.Build(vmQuarters, {2700, 3500}, {1000, 700}, false));
    EXPECT_EQ(grid.CellIndex(), 0);
}

// Index is row*3+col. Up and down move by 3 and stay put at the first or last row. Next and
// previous run across row ends but stop at 0 and 14. An unknown code moves nothing and returns
// false.
TEST(CellGridTest, Stepping) {
    TCellGrid grid;
    ASSERT_TRUE(grid.Build(vmOneToOne, {2700, 3500}, {1000, 700}, false));  // 3 x 5
    struct TStep {
        int from, code, to;
        bool moved;
    } steps[] = {
        {0, csNext, 1, true},   {2, csNext, 3, true},    // a row's end runs on to the next row
        {14, csNext, 14, false}, {0, csPrev, 0, false},  {3, csPrev, 2, true},
        {1, csUp, 1, false},    {4, csUp, 1, true},      {13, csDown, 13, false},
        {10, csDown, 13, true}, {5, 99, 5, false},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(testing::Message() << s.from << " code " << s.code);
        ASSERT_TRUE(grid.SetCellIndex(s.from));
        EXPECT_EQ(grid.Step(s.code), s.moved);
        EXPECT_EQ(grid.CellIndex(), s.to);
    }
}

// The scale fits the page into the size less 40 pixels of margin: (390-40)/3500 = 0.1. CellAt
// removes the 20-pixel offset, so (270,95) becomes (250,75), which is column 2, row 1, cell 5.
// Points left of the bitmap or past its 270-pixel width give -1.
TEST(CellGridTest, MinimapScaleFramesAndPicking) {
    TCellGrid grid;
    ASSERT_TRUE(grid.Build(vmOneToOne, {2700, 3500}, {1000, 700}, false));
    const TMinimapGeometry m = TMinimapGeometry::Of(grid, {2700, 3500}, {1000, 700}, 390);  // 350 / 3500
    EXPECT_FLOAT_EQ(m.Scale, 0.1f);
    EXPECT_EQ(m.Bitmap, (TSize{270, 350}));
    EXPECT_EQ(m.Cell, (TSize{100, 70}));
    EXPECT_EQ(m.CellFrame(2, 1), (TRect{200, 70, 300, 140}));
    EXPECT_EQ(m.CellAt(grid, {20 + 250, 20 + 75}), 5);
    EXPECT_EQ(m.CellAt(grid, {19, 30}), -1);
    EXPECT_EQ(m.CellAt(grid, {20 + 310, 30}), -1);

    // Here the width limits the scale: (340-40)/3000 = 0.1, giving a 300 x 100 bitmap and 150 x 50
    // quarters.
    ASSERT_TRUE(grid.Build(vmQuarters, {3000, 1000}, {1, 1}, false));
    const TMinimapGeometry q = TMinimapGeometry::Of(grid, {3000, 1000}, {1, 1}, 340);  // wider: 300 / 3000
    EXPECT_EQ(q.Bitmap, (TSize{300, 100}));
    EXPECT_EQ(q.Cell, (TSize{150, 50}));
}

}  // namespace
}  // namespace lumi

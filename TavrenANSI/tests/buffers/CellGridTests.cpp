/*
 * Exercises a grid of screen cells as a plain value: which cells count as content, what happens at
 * and past the edges, and how it resizes, copies, compares and refuses bad shapes. Two ways of
 * access run side by side: cell and setCell tolerate a position outside the grid, while the call
 * operator and set end the process there. Sizes are given width first, positions row first.
 */
#include "TavrenANSI/screen/CellGrid.h"

#include "BuffersTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::testing_support;

namespace {

// Differs from the blank cell by its attributes alone, so a test can tell cells it filled from
// cells the grid added itself.
ScreenCell redSpace()
{
    return ScreenCell { U' ', TextAttributes::withColors(ANSIColorIndex::white, ANSIColorIndex::red), 0 };
}

} // namespace

TEST(CellGridTest, MeaningfulCellsAreThoseThatDifferFromTheBlankCell)
{
    CellGrid blank(80, 25, ScreenCell::blank());
    EXPECT_FALSE(blank.lastMeaningfulRow());
    EXPECT_FALSE(blank.lastMeaningfulColumn(0));

    // Spaces on a coloured background draw something, so they count.
    CellGrid red(80, 25, redSpace());
    EXPECT_EQ(red.lastMeaningfulRow(), 24);
    EXPECT_EQ(red.lastMeaningfulColumn(24), 79);

    CellGrid grid(10, 5, ScreenCell::blank());
    grid.setCell(1, 7, U'x', TextAttributes::defaults());
    grid.setCell(3, 2, ScreenCell::blank(), CellImage { 9, 0, 0 }); // a picture over a blank cell
    EXPECT_EQ(grid.lastMeaningfulRow(), 3);
    EXPECT_EQ(grid.lastMeaningfulColumn(1), 7);
    // The cell written here is blank, so the picture alone makes column 2 count.
    EXPECT_EQ(grid.lastMeaningfulColumn(3), 2);
    EXPECT_FALSE(grid.lastMeaningfulColumn(2));
    // Rows -1 and 5 lie just past rows 0 to 4 and get the same empty answer as the blank row 2.
    EXPECT_FALSE(grid.lastMeaningfulColumn(-1));
    EXPECT_FALSE(grid.lastMeaningfulColumn(5));
}

TEST(CellGridTest, UncheckedAccessOutsideTheGridAnswersNoneAndChangesNothing)
{
    CellGrid grid(4, 3, ScreenCell::blank());
    const CellGrid before = grid;
    struct Position {
        int row, col;
    };
    // Each position is one step past a different edge of the 4 by 3 grid.
    for (Position p : { Position { 0, 4 }, Position { 3, 0 }, Position { -1, 0 }, Position { 0, -1 } }) {
        EXPECT_FALSE(grid.cell(p.row, p.col)) << p.row << "," << p.col;
        grid.setCell(p.row, p.col, redSpace());
        grid.setCell(p.row, p.col, U'x', TextAttributes::defaults());
    }
    EXPECT_EQ(grid, before);
    // The last valid cell takes the write, and the comparison at the end notices that single
    // change, which gives the equality above its weight.
    grid.setCell(2, 3, U'z', TextAttributes::defaults());
    EXPECT_EQ(grid.cell(2, 3)->character, U'z');
    EXPECT_EQ(grid(2, 3).character, U'z');
    EXPECT_FALSE(grid == before);
}

TEST(CellGridTest, ResizeKeepsTheTopLeftAndBringsOnlyBlankCells)
{
    // Filled with red spaces so that the cells the resize adds are told apart from the fill.
    CellGrid grid(80, 25, redSpace());
    grid.setCell(0, 79, U'R', TextAttributes::defaults());
    grid.setCell(24, 0, U'B', TextAttributes::defaults());
    // Width shrinks while height grows, so the R in column 79 is lost and the B in row 24 stays.
    grid.resize(40, 30);
    ASSERT_EQ(grid.width(), 40);
    ASSERT_EQ(grid.height(), 30);
    ASSERT_EQ(grid.rows().size(), 30u);
    for (const ScreenRow& row : grid.rows())
        EXPECT_EQ(row.size(), 40);
    EXPECT_EQ(grid(24, 0).character, U'B');
    EXPECT_EQ(grid(24, 39), redSpace());
    EXPECT_EQ(grid(25, 0), ScreenCell::blank());
    EXPECT_EQ(grid.lastMeaningfulRow(), 24);

    grid.resize(80, 25);
    EXPECT_EQ(grid(0, 39), redSpace());
    EXPECT_EQ(grid(0, 40), ScreenCell::blank()) << "cut-off cells do not come back";
    EXPECT_EQ(grid(0, 79), ScreenCell::blank());
    EXPECT_EQ(grid.lastMeaningfulColumn(0), 39);
}

TEST(CellGridTest, CopiesAreIndependentValues)
{
    CellGrid grid(3, 2, ScreenCell::blank());
    grid.set(0, 0, ScreenCell { U'a', TextAttributes::defaults(), 0 }, CellImage { 4, 1, 2 });
    CellGrid copy = grid;
    EXPECT_EQ(copy, grid);
    // Leaving out the picture clears the copy's old one, while the original keeps both its letter
    // and its picture.
    copy.set(0, 0, ScreenCell { U'b', TextAttributes::defaults(), 0 });
    EXPECT_EQ(grid(0, 0).character, U'a');
    EXPECT_EQ(grid.image(0, 0), (CellImage { 4, 1, 2 }));
    EXPECT_FALSE(copy.image(0, 0));
    EXPECT_FALSE(copy == grid);
    // Grids of other sizes differ even when all their cells are blank.
    EXPECT_FALSE(CellGrid(3, 2, ScreenCell::blank()) == CellGrid(2, 3, ScreenCell::blank()));
}

TEST(CellGridDeathTest, BrokenShapesAndCheckedAccessOutsideStopTheProcess)
{
    // This style runs the test program anew for each death check instead of only forking, which
    // holds up when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<ScreenRow> ragged { ScreenRow(3, ScreenCell::blank()), ScreenRow(2, ScreenCell::blank()) };
    EXPECT_DEATH(CellGrid { ragged }, "as wide as the first");
    EXPECT_DEATH(CellGrid { std::vector<ScreenRow> {} }, "at least one row");
    EXPECT_DEATH(CellGrid { std::vector<ScreenRow> { ScreenRow() } }, "at least one column");
    EXPECT_DEATH(CellGrid(0, 5, ScreenCell::blank()), "at least one cell");
    CellGrid grid(2, 2, ScreenCell::blank());
    EXPECT_DEATH(grid.resize(2, 0), "at least one cell");
    EXPECT_DEATH((void)grid(2, 0), "outside the grid");
    EXPECT_DEATH(grid.set(0, 2, ScreenCell::blank()), "outside the grid");
}

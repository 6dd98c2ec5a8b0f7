/*
 * Pins down the arithmetic that places a grid of cells on a surface: where the cell edges fall,
 * which cell a point hits, and which parts of a cell the block and shade characters fill. The
 * metrics are built from columns, rows, cell width, cell height and inset, with an optional
 * display scale, and need no painter or font here.
 */
#include "TavrenANSI/view/CellGridRenderer.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

using Metrics = CellGridRenderer::Metrics;
using Cell = CellGridRenderer::Cell;

TEST(CellGridMetrics, FixedCellsStartAtTheInsetAndEndWithIt)
{
    // The inset counts on both sides: 80 columns of 8 end at 8 + 640 = 648, and the total width is
    // 648 + 8 = 656. The rows end at 8 + 24 * 16 = 392, which gives a height of 400.
    Metrics m(80, 24, 8, 16, 8);
    EXPECT_EQ(m.colX[0], 8);
    EXPECT_EQ(m.colX[80], 648);
    EXPECT_EQ(m.rowY[24], 392);
    EXPECT_EQ(m.totalSize(), QSizeF(656, 400));
    EXPECT_EQ(m.cellRect(0, 0), QRectF(8, 8, 8, 16));
    EXPECT_EQ(Metrics().totalSize(), QSizeF(0, 0));
}

TEST(CellGridMetrics, BoundariesAreRoundedOneByOneHalvesAwayFromZero)
{
    // Each edge is rounded from its exact position, so errors don't add up: 8, 15.5, 23, 30.5 and
    // 38 become 8, 16, 23, 31 and 38.
    Metrics m(4, 1, 7.5, 16, 8);
    EXPECT_EQ(m.colX, (std::vector<double> { 8, 16, 23, 31, 38 }));
    // Cells alternate between 8 and 7 wide, sharing their edges.
    EXPECT_EQ(m.cellRect(0, 0).width(), 8);
    EXPECT_EQ(m.cellRect(0, 1).width(), 7);
    EXPECT_EQ(m.cellRect(0, 1).left(), m.cellRect(0, 0).right());

    // On a display of two pixels per point the boundaries fall on half points.
    Metrics scaled(2, 1, 7.25, 16, 8, 2);
    // The exact edge 15.25 is 30.5 pixels, which rounds to 31 pixels, or 15.5 points.
    EXPECT_EQ(scaled.colX[1], 15.5);
}

TEST(CellGridMetrics, HitTests)
{
    // A cell owns its left and top edges but not its right and bottom ones. Cells are written row
    // first, so the last one is { 23, 79 }.
    Metrics m(80, 24, 8, 16, 8);
    EXPECT_EQ(m.cellAt(QPointF(648, 20)), std::nullopt); // the right edge belongs to no cell
    EXPECT_EQ(m.cellAt(QPointF(20, 392)), std::nullopt);
    EXPECT_EQ(m.cellAt(QPointF(7.9, 20)), std::nullopt);
    EXPECT_EQ(m.cellAt(QPointF(8, 8)), (Cell { 0, 0 }));
    EXPECT_EQ(m.cellAt(QPointF(647.9, 391.9)), (Cell { 23, 79 }));
    EXPECT_EQ(m.clampedCellAt(QPointF(-5, -5)), (Cell { 0, 0 }));
    EXPECT_EQ(m.clampedCellAt(QPointF(5000, 5000)), (Cell { 23, 79 }));
    EXPECT_EQ(m.clampedCellAt(QPointF(17, 25)), (Cell { 1, 1 }));

    Metrics empty(0, 0, 8, 16, 8);
    EXPECT_EQ(empty.cellAt(QPointF(8, 8)), std::nullopt);
    // Clamping has no cell to fall back on in an empty grid, so callers must be ready for -1.
    EXPECT_EQ(empty.clampedCellAt(QPointF(8, 8)), (Cell { -1, -1 }));
}

TEST(CellGridMetrics, TopHalfOfARow)
{
    // Row 0 runs from 8 to 24, so its middle is 16, and the middle itself belongs to the bottom
    // half.
    Metrics m(80, 24, 8, 16, 8);
    EXPECT_TRUE(m.isTopHalf(QPointF(0, 15.9), 0));
    EXPECT_FALSE(m.isTopHalf(QPointF(0, 16), 0));
    EXPECT_TRUE(m.isTopHalf(QPointF(0, 1000), 24)); // at or beyond the last row
}

TEST(CellGridMetrics, BlockElementsAndShades)
{
    struct Case {
        char32_t character;
        QRectF rect;
    };
    const Case cases[] = {
        { U'\u2588', { 0, 0, 8, 16 } },
        { U'\u2580', { 0, 0, 8, 8 } },
        { U'\u2584', { 0, 8, 8, 8 } },
        { U'\u258C', { 0, 0, 4, 16 } },
        { U'\u2590', { 4, 0, 4, 16 } },
        { U'\u2596', { 0, 8, 4, 8 } },
        { U'\u2597', { 4, 8, 4, 8 } },
        { U'\u2598', { 0, 0, 4, 8 } },
        { U'\u259D', { 4, 0, 4, 8 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellGridRenderer::blockRect(c.character, 0, 0, 8, 16), c.rect)
            << std::hex << uint32_t(c.character);
    // Other block elements are font glyphs.
    for (char32_t other : { U'A', U'\u2581', U'\u2589', U'\u2599', U'\u259A', U'\u2591' })
        EXPECT_EQ(CellGridRenderer::blockRect(other, 0, 0, 8, 16), std::nullopt)
            << std::hex << uint32_t(other);

    EXPECT_EQ(CellGridRenderer::shadePattern(U'\u2591')->size(), 4u);
    EXPECT_EQ(CellGridRenderer::shadePattern(U'\u2592')->size(), 8u);
    // Shades are built from a grid of 4 by 4 squares, named by column and then row. The dark one
    // fills 16 - 2 = 14 of them.
    auto dark = *CellGridRenderer::shadePattern(U'\u2593');
    EXPECT_EQ(dark.size(), 14u);
    for (auto square : dark) {
        EXPECT_NE(square, std::make_pair(2, 1));
        EXPECT_NE(square, std::make_pair(1, 3));
    }
    EXPECT_EQ(CellGridRenderer::shadePattern(U'\u2588'), std::nullopt);
}

} // namespace
} // namespace tavren

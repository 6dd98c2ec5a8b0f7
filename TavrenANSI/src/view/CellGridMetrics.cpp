/*
 * Converts between terminal cells and widget coordinates. The constructor precomputes the rounded
 * edges of all rows and columns, one more edge than there are cells. Drawing looks edges up by
 * index and hit testing searches them, so both agree on where a cell begins.
 */
#include "TavrenANSI/view/CellGridRenderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace tavren {
namespace {

// The largest index whose boundary lies at or before `value`, or -1 when none does.
int lastBoundaryAtOrBefore(const std::vector<double>& boundaries, double value)
{
    auto it = std::upper_bound(boundaries.begin(), boundaries.end(), value);
    return static_cast<int>(it - boundaries.begin()) - 1;
}

std::vector<double> boundaries(int count, double step, double inset, double scale)
{
    std::vector<double> result(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i)
        result[static_cast<std::size_t>(i)] = std::round(scale * (inset + step * i)) / scale;
    return result;
}

} // namespace

CellGridRenderer::Metrics::Metrics(
    int width, int height, double cellWidth, double lineHeight, double inset, double scale)
{
    // Written as a negation so that a NaN scale is refused as well.
    if (width < 0 || height < 0 || !(scale > 0))
        std::abort();
    rowY = boundaries(height, lineHeight, inset, scale);
    colX = boundaries(width, cellWidth, inset, scale);
}

CellGridRenderer::Metrics::Metrics(int width, int height, const RendererFont& font, double inset)
    : Metrics(width, height, font.characterWidth, font.lineHeight, inset)
{
}

// The last edge already includes the leading inset; adding the first edge puts the same margin on
// the far side.
QSizeF CellGridRenderer::Metrics::totalSize() const
{
    double w = colX.empty() ? 0 : colX.front() + colX.back();
    double h = rowY.empty() ? 0 : rowY.front() + rowY.back();
    return QSizeF(w, h);
}

// Gives nothing in the margins. A point on a shared edge belongs to the cell after it, and the
// final edge lies outside the grid.
std::optional<CellGridRenderer::Cell> CellGridRenderer::Metrics::cellAt(QPointF point) const
{
    if (colX.size() < 2 || rowY.size() < 2)
        return std::nullopt;
    if (point.x() < colX.front() || point.x() >= colX.back() || point.y() < rowY.front()
        || point.y() >= rowY.back())
        return std::nullopt;
    int row = std::min(lastBoundaryAtOrBefore(rowY, point.y()), rows() - 1);
    int col = std::min(lastBoundaryAtOrBefore(colX, point.x()), columns() - 1);
    return Cell { row, col };
}

// Points in the margins or beyond go to the nearest edge cell, which suits a drag that leaves the
// grid.
CellGridRenderer::Cell CellGridRenderer::Metrics::clampedCellAt(QPointF point) const
{
    int row
        = std::min(std::max(lastBoundaryAtOrBefore(rowY, point.y()), 0), static_cast<int>(rowY.size()) - 2);
    int col
        = std::min(std::max(lastBoundaryAtOrBefore(colX, point.x()), 0), static_cast<int>(colX.size()) - 2);
    return Cell { row, col };
}

bool CellGridRenderer::Metrics::isTopHalf(QPointF point, int row) const
{
    assert(row >= 0);
    if (static_cast<std::size_t>(row) + 1 >= rowY.size())
        return true;
    auto r = static_cast<std::size_t>(row);
    // A point exactly on the middle line counts as the lower half.
    return point.y() < (rowY[r] + rowY[r + 1]) / 2;
}

// Row and column must lie inside the grid, as the edge after each is read without a check.
QRectF CellGridRenderer::Metrics::cellRect(int row, int col) const
{
    auto r = static_cast<std::size_t>(row);
    auto c = static_cast<std::size_t>(col);
    return QRectF(colX[c], rowY[r], colX[c + 1] - colX[c], rowY[r + 1] - rowY[r]);
}

} // namespace tavren

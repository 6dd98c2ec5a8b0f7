/*
 * Holds a rectangle of ScreenRow values, with width_ and height_ kept equal to what the rows
 * really measure. Positions are handled in two ways: operator() and set() abort the process when
 * one lies outside the grid, while cell(), image() and setCell() return nothing or ignore the
 * write. The lastMeaningful searches run backwards from the far edge to find where content ends.
 */
#include "TavrenANSI/screen/CellGrid.h"

#include <cstdio>
#include <cstdlib>

namespace tavren {
namespace {

// A broken grid invariant is a caller's bug; carrying on would index past a row.
void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "CellGrid: %s\n", what);
    std::abort();
}

int checkedWidth(const std::vector<ScreenRow>& rows)
{
    // This goes first because front() on an empty vector is undefined.
    require(!rows.empty(), "a grid needs at least one row");
    require(rows.front().size() > 0, "a grid needs at least one column");
    for (const ScreenRow& row : rows)
        require(row.size() == rows.front().size(), "every row of a grid must be as wide as the first");
    return rows.front().size();
}

} // namespace

// Width and height are read from `rows` before the move empties it, so rows_ has to be declared
// after both of them.
CellGrid::CellGrid(std::vector<ScreenRow> rows)
    : width_(checkedWidth(rows))
    , height_(static_cast<int>(rows.size()))
    , rows_(std::move(rows))
{
}

CellGrid::CellGrid(int width, int height, const ScreenCell& fill)
    : width_(width)
    , height_(height)
{
    // Checked before the reserve, where a negative height would turn into a huge unsigned size.
    require(width >= 1 && height >= 1, "a grid is at least one cell wide and high");
    // Each row gets storage of its own: the fill row would otherwise be copied on the first change anyway.
    rows_.reserve(static_cast<std::size_t>(height));
    for (int r = 0; r < height; ++r)
        rows_.emplace_back(width, fill);
}

const ScreenCell& CellGrid::operator()(int row, int col) const
{
    require(contains(row, col), "cell position outside the grid");
    return rows_[static_cast<std::size_t>(row)][col];
}

void CellGrid::set(int row, int col, const ScreenCell& cell, std::optional<CellImage> image)
{
    require(contains(row, col), "cell position outside the grid");
    ScreenRow& target = rows_[static_cast<std::size_t>(row)];
    target.set(col, cell);
    // ScreenRow::set() drops the picture the cell had, so the new one must be attached after it;
    // without `image` the cell ends up with no picture.
    if (image)
        target.setImage(col, image);
}

std::optional<ScreenCell> CellGrid::cell(int row, int col) const
{
    if (!contains(row, col))
        return std::nullopt;
    return rows_[static_cast<std::size_t>(row)][col];
}

std::optional<CellImage> CellGrid::image(int row, int col) const
{
    if (!contains(row, col))
        return std::nullopt;
    return rows_[static_cast<std::size_t>(row)].image(col);
}

void CellGrid::setCell(int row, int col, const ScreenCell& cell, std::optional<CellImage> image)
{
    if (contains(row, col))
        set(row, col, cell, image);
}

void CellGrid::setCell(int row, int col, char32_t character, const TextAttributes& attributes)
{
    setCell(row, col, ScreenCell { character, attributes, 0 });
}

void CellGrid::resize(int width, int height)
{
    require(width >= 1 && height >= 1, "a grid is at least one cell wide and high");
    if (width == width_ && height == height_)
        return;
    // Rows added here already have the new width, so fitToWidth() below returns at once for them
    // and only the old rows are cut or padded.
    rows_.resize(static_cast<std::size_t>(height), ScreenRow(width, ScreenCell::blank()));
    for (ScreenRow& row : rows_)
        row.fitToWidth(width, ScreenCell::blank());
    width_ = width;
    height_ = height;
}

// A space in any attributes other than the defaults counts as content, and so does a default space
// that carries a picture.
bool CellGrid::isBlank(const ScreenRow& row, int col) const
{
    const ScreenCell& cell = row[col];
    return cell.character == U' ' && cell.attributes == TextAttributes::defaults() && !cell.hasImage();
}

std::optional<int> CellGrid::lastMeaningfulColumn(int row) const
{
    if (row < 0 || row >= height_)
        return std::nullopt;
    const ScreenRow& cells = rows_[static_cast<std::size_t>(row)];
    for (int col = width_ - 1; col >= 0; --col) {
        if (!isBlank(cells, col))
            return col;
    }
    return std::nullopt;
}

// Text in row 1 alone of a 3-row grid gives 1: row 2 is scanned to its first column, then row 1
// stops the search. A wholly blank grid gives nullopt, not 0.
std::optional<int> CellGrid::lastMeaningfulRow() const
{
    for (int row = height_ - 1; row >= 0; --row) {
        if (lastMeaningfulColumn(row))
            return row;
    }
    return std::nullopt;
}

// Rows compare pictures by value, so the same tile held in different slots still matches.
bool CellGrid::operator==(const CellGrid& other) const
{
    return width_ == other.width_ && height_ == other.height_ && rows_ == other.rows_;
}

} // namespace tavren

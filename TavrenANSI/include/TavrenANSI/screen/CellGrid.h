#pragma once

#include "TavrenANSI/screen/CellImage.h"
#include "TavrenANSI/screen/ScreenCell.h"
#include "TavrenANSI/screen/ScreenRow.h"
#include "TavrenANSI/screen/TextAttributes.h"

#include <optional>
#include <vector>

namespace tavren {

// A rectangular block of cells apart from any screen: what the screen hands out and takes back whole,
// and what the art serializer writes.  A plain value; its rows share cells copy-on-write, so copying a
// grid is cheap and changing one copy never changes another.
//
// Sizes are at least 1 by 1 and every row is exactly `width` cells.  Breaking that (an empty or ragged
// list of rows, a size below 1, a checked access outside the grid) is a programming error and stops the
// process; the unchecked-by-design accessors cell() and setCell() answer none or ignore instead.
class CellGrid {
public:
    explicit CellGrid(std::vector<ScreenRow> rows);
    CellGrid(int width, int height, const ScreenCell& fill);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<ScreenRow>& rows() const { return rows_; }

    // Checked access: the position must lie inside the grid.
    const ScreenCell& operator()(int row, int col) const;
    void set(int row, int col, const ScreenCell& cell, std::optional<CellImage> image = std::nullopt);

    std::optional<ScreenCell> cell(int row, int col) const;
    // The picture tile a cell shows, if any.
    std::optional<CellImage> image(int row, int col) const;
    // Outside the grid these change nothing.
    void setCell(int row, int col, const ScreenCell& cell, std::optional<CellImage> image = std::nullopt);
    void setCell(int row, int col, char32_t character, const TextAttributes& attributes);

    // Keeps the top-left content; new cells are blank whatever the grid was filled with.
    void resize(int width, int height);

    // A blank cell is ScreenCell::blank() without a picture; a coloured space is not blank.
    std::optional<int> lastMeaningfulRow() const;
    std::optional<int> lastMeaningfulColumn(int row) const;

    bool operator==(const CellGrid& other) const;

private:
    bool contains(int row, int col) const { return row >= 0 && row < height_ && col >= 0 && col < width_; }
    bool isBlank(const ScreenRow& row, int col) const;

    int width_;
    int height_;
    std::vector<ScreenRow> rows_;
};

} // namespace tavren

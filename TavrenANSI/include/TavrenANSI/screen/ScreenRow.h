#pragma once

#include "TavrenANSI/screen/CellImage.h"
#include "TavrenANSI/screen/ScreenCell.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// One row of cells, a value with shared storage: copying a row shares its cells, and the first change
// through a copy that is still shared copies them (the grid, the scrollback, a saved buffer and a
// snapshot can all hold the same row).  Moving a row moves one pointer, which is how the screen scrolls.
//
// Picture tiles are rare, so they live in a small list beside the cells, and a cell refers to its tile
// by slot (ScreenCell::imageSlot).  `set` and `fill` place cells without pictures; `setImage` adds one.
//
// A cell's character is the first of its grapheme cluster; the zero-width characters joined to it
// (combining marks, ZWJ, variation selectors) are rarer still and live in a second list beside the
// cells, by column.  Every change that replaces a cell drops its marks; moving cells moves them.
class ScreenRow {
public:
    ScreenRow() = default;
    ScreenRow(int width, const ScreenCell& fill);
    explicit ScreenRow(std::vector<ScreenCell> cells);

    int size() const { return storage_ ? static_cast<int>(storage_->cells.size()) : 0; }
    bool empty() const { return size() == 0; }
    const ScreenCell& operator[](int col) const { return storage_->cells[static_cast<std::size_t>(col)]; }
    std::span<const ScreenCell> cells() const;
    const ScreenCell* begin() const { return cells().data(); }
    const ScreenCell* end() const { return cells().data() + size(); }

    std::optional<CellImage> image(int col) const;
    bool hasImages() const;

    // Whether any cell has zero-width characters joined to it.
    bool hasMarks() const { return storage_ && !storage_->marks.empty(); }
    // The zero-width characters joined to the cell at `col`, in order; empty for most cells.
    std::u32string_view marks(int col) const;
    // The cell's whole grapheme cluster: its character, then its marks.
    std::u32string text(int col) const;
    // Joins a zero-width character to the cell; past `maxMarks` a cell takes no more.
    void appendMark(int col, char32_t mark);
    static constexpr std::size_t maxMarks = 16;

    // Hints that the row is about to be reused, so that its memory is in the cache by then: first the
    // row's bookkeeping, then (one step later) its cells.  They change nothing.
    void prefetchStorage() const;
    void prefetchCells() const;

    // Changes; each copies the cells first when they are shared.  Column ranges are [from, to).
    void set(int col, const ScreenCell& cell);
    // The cells for writers that place many cells without pictures, as `set` does one at a time; valid
    // until the row next changes.  Call finishedWriting with the columns written this way before
    // anything else touches the row.
    ScreenCell* cellsForWriting() { return writable().cells.data(); }
    void finishedWriting(int from, int to)
    {
        Storage& storage = *storage_;
        const auto end = static_cast<std::size_t>(std::clamp(to, 0, size()));
        storage.changedBefore(end);
        if (!storage.marks.empty())
            dropSomeMarks(from, to);
    }
    void fill(int from, int to, const ScreenCell& cell);
    // Cells from `col` on move `count` columns right; those pushed past the end are lost.
    void insertCells(int col, int count, const ScreenCell& blank);
    // Cells after `col + count` move `count` columns left; the last `count` cells become `blank`.
    void deleteCells(int col, int count, const ScreenCell& blank);
    void setImage(int col, std::optional<CellImage> tile);
    // `width` copies of `blank`; reuses the row's own storage when nobody else holds it.
    void assignBlank(int width, const ScreenCell& blank);
    // Cut at the right or padded with `pad`, keeping the pictures of the cells that stay.
    void fitToWidth(int width, const ScreenCell& pad);

    // The storage's identity, for telling whether two rows share their cells.
    const void* storageIdentity() const { return storage_.get(); }
    bool isShared() const { return storage_ && storage_.use_count() > 1; }

    // Cell by cell, pictures compared by their tiles rather than by slot numbers.
    bool operator==(const ScreenRow& other) const;

private:
    struct CellMarks {
        int col = 0;
        std::u32string marks;
        bool operator==(const CellMarks&) const = default;
    };
    struct Storage {
        std::vector<ScreenCell> cells;
        std::vector<CellImage> tiles;
        std::vector<CellMarks> marks; // sorted by column
        // Every cell from `cleanFrom` on is `clean` (which has no picture), so that blanking the row
        // again with the same cell, as each line feed does to a recycled scrollback row, writes only
        // the cells before it.  Every change to the cells keeps this true.
        std::size_t cleanFrom = 0;
        ScreenCell clean;

        // The cells before `end` may have changed.
        void changedBefore(std::size_t end) { cleanFrom = std::max(cleanFrom, end); }
    };

    // Inline for the common case, a row nobody else holds: every printed run passes through it.
    Storage& writable()
    {
        if (storage_ && storage_.use_count() == 1)
            return *storage_;
        return makeWritable();
    }
    Storage& makeWritable();
    std::uint16_t addTile(Storage& storage, const CellImage& tile);
    void compactTiles(Storage& storage);
    void shiftMarks(int from, int by);
    void dropSomeMarks(int from, int to);
    void dropMarks(int from, int to)
    {
        if (storage_ && !storage_->marks.empty())
            dropSomeMarks(from, to);
    }

    std::shared_ptr<Storage> storage_;
};

} // namespace tavren

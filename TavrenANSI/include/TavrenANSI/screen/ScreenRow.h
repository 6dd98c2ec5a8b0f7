#pragma once

#include "TavrenANSI/screen/CellImage.h"
#include "TavrenANSI/screen/ScreenCell.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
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
//
// A row in the scrollback may store fewer cells than it is wide (keepWrittenCells): the columns past
// its stored cells all hold the row's clean blank, and every read (operator[], the iterators, text,
// equality) sees them there.  Only the rows of the live grid are written, and those are stored whole.
class ScreenRow {
public:
    class Iterator;

    ScreenRow() = default;
    ScreenRow(int width, const ScreenCell& fill);
    explicit ScreenRow(std::vector<ScreenCell> cells);

    int size() const { return storage_ ? static_cast<int>(storage_->width) : 0; }
    bool empty() const { return size() == 0; }
    // Any column below size(); those past the stored cells read the clean blank.
    const ScreenCell& operator[](int col) const
    {
        const Storage& storage = *storage_;
        const auto at = static_cast<std::size_t>(col);
        return at < storage.cells.size() ? storage.cells[at] : storage.clean;
    }
    Iterator begin() const;
    Iterator end() const;

    // The cells the row stores: all of them, or for a scrollback row cut by keepWrittenCells those
    // before its clean tail.
    std::span<const ScreenCell> storedCells() const;
    int storedSize() const { return storage_ ? static_cast<int>(storage_->cells.size()) : 0; }
    // All size() cells in one span: the stored ones when they are all there, otherwise a copy in
    // `spare` with the clean tail added.  Valid until the row or `spare` changes.
    std::span<const ScreenCell> allCells(std::vector<ScreenCell>& spare) const;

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
    // The row must be stored whole, as every row of a grid is (keepWrittenCells is for the scrollback).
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
    // Cut at the right or padded with `pad`, keeping the pictures of the cells that stay; the row is
    // stored whole afterwards.
    void fitToWidth(int width, const ScreenCell& pad);

    // For a row going into the scrollback, where it is only read: when most of it is the clean blank
    // (a short line of output), only the cells before that tail stay stored, in memory of their own,
    // and the row reads as before.  A row written across most of its width is left as it is.
    void keepWrittenCells() { keepWrittenCells(nullptr); }
    // The same while `leaving`, the oldest scrollback row, goes to be the grid's new line: when nobody
    // else holds either row, the kept cells go into the leaving row's storage, which this row takes,
    // and `leaving` takes this row's whole storage, so that a full scrollback of like lines scrolls
    // without allocating.
    void keepWrittenCells(ScreenRow& leaving) { keepWrittenCells(&leaving); }
    // Stores the clean tail again, for a row going back into the grid.
    void storeWhole()
    {
        if (storage_ && storage_->cells.size() != storage_->width)
            storeCleanTail(writable());
    }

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
        // The row's width; `cells` holds the first of them, and those past it are `clean`.
        std::size_t width = 0;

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
    // A cut saves memory only when the tail is long: a short one is not worth a new allocation.
    static std::size_t minimumCutTail(std::size_t width) { return std::max<std::size_t>(8, width / 4); }
    // Cells a reused storage may hold beyond those kept.
    static constexpr std::size_t reusableSlack = 4;
    void keepWrittenCells(ScreenRow* leaving)
    {
        if (storage_
            && storage_->cells.size() - std::min(storage_->cleanFrom, storage_->cells.size())
                >= minimumCutTail(storage_->cells.size()))
            cutCleanTail(leaving);
    }
    void cutCleanTail(ScreenRow* leaving);
    bool cutIntoStorageOf(ScreenRow& leaving, std::size_t keep);
    static void storeCleanTail(Storage& storage);
    void setPastStoredCells(int col, const ScreenCell& cell);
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

// The cells of a row column by column, the clean tail of a cut row included.
class ScreenRow::Iterator {
public:
    using value_type = ScreenCell;
    using difference_type = std::ptrdiff_t;
    using reference = const ScreenCell&;
    using pointer = const ScreenCell*;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    Iterator(const ScreenRow* row, int col)
        : row_(row)
        , col_(col)
    {
    }
    const ScreenCell& operator*() const { return (*row_)[col_]; }
    const ScreenCell* operator->() const { return &(*row_)[col_]; }
    Iterator& operator++()
    {
        ++col_;
        return *this;
    }
    Iterator operator++(int)
    {
        Iterator old = *this;
        ++col_;
        return old;
    }
    bool operator==(const Iterator& other) const { return col_ == other.col_; }

private:
    const ScreenRow* row_ = nullptr;
    int col_ = 0;
};

inline ScreenRow::Iterator ScreenRow::begin() const
{
    return Iterator(this, 0);
}
inline ScreenRow::Iterator ScreenRow::end() const
{
    return Iterator(this, size());
}

} // namespace tavren

#pragma once

#include "TavrenANSI/screen/ScreenRow.h"

#include <cstddef>
#include <vector>

namespace tavren {

// The rows of one screen, scrollback first (oldest row at index 0) and the live grid last, kept in a
// circular buffer of row handles.  A full-screen scroll only moves the boundary between the two parts,
// the oldest row leaves from the front, and moves inside the grid are handle swaps: no cell is copied
// and, once the buffer has grown to its working size, nothing is allocated.
class RowRing {
public:
    class View;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    ScreenRow& operator[](std::size_t i) { return slots_[(head_ + i) & mask_]; }
    const ScreenRow& operator[](std::size_t i) const { return slots_[(head_ + i) & mask_]; }
    ScreenRow& back() { return (*this)[count_ - 1]; }

    void pushBack(ScreenRow row);
    void pushFront(ScreenRow row);
    ScreenRow popFront();
    ScreenRow popBack();
    void clear();

    // Rotations of the rows [first, last) by `count` places, as std::rotate does for an array.
    void rotateLeft(std::size_t first, std::size_t last, std::size_t count);
    void rotateRight(std::size_t first, std::size_t last, std::size_t count);

    View view(std::size_t first, std::size_t count) const;

private:
    void grow();
    void reverse(std::size_t first, std::size_t last);

    std::vector<ScreenRow> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
};

// A read-only window onto consecutive rows of a ring, indexed from 0; it copies nothing.  It stays
// valid until the ring changes.
class RowRing::View {
public:
    class Iterator {
    public:
        using value_type = ScreenRow;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const View* view, std::size_t index)
            : view_(view)
            , index_(index)
        {
        }
        const ScreenRow& operator*() const { return (*view_)[index_]; }
        const ScreenRow* operator->() const { return &(*view_)[index_]; }
        Iterator& operator++()
        {
            ++index_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        const View* view_ = nullptr;
        std::size_t index_ = 0;
    };

    View() = default;
    View(const RowRing* ring, std::size_t first, std::size_t count)
        : ring_(ring)
        , first_(first)
        , count_(count)
    {
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const ScreenRow& operator[](std::size_t i) const { return (*ring_)[first_ + i]; }
    const ScreenRow& front() const { return (*this)[0]; }
    const ScreenRow& back() const { return (*this)[count_ - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }
    // The rows as a list of their own (sharing their cells).
    std::vector<ScreenRow> toVector() const;

private:
    const RowRing* ring_ = nullptr;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

} // namespace tavren

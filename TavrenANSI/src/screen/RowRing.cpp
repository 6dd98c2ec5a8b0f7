/*
 * A double-ended queue of rows in a circular array, where logical row i lies i slots past head_,
 * wrapped by mask_. The capacity starts at 64 and only doubles, so it stays a power of two and the
 * mask can replace a modulo.
 */
#include "TavrenANSI/screen/RowRing.h"

#include <utility>

namespace tavren {

void RowRing::grow()
{
    std::size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
    std::vector<ScreenRow> bigger(capacity);
    // Rows are moved in logical order, so the new array starts unwrapped and head_ can return to
    // 0.
    for (std::size_t i = 0; i < count_; ++i)
        bigger[i] = std::move((*this)[i]);
    slots_ = std::move(bigger);
    head_ = 0;
    mask_ = capacity - 1;
}

void RowRing::pushBack(ScreenRow row)
{
    if (count_ == slots_.size())
        grow();
    slots_[(head_ + count_) & mask_] = std::move(row);
    ++count_;
}

void RowRing::pushFront(ScreenRow row)
{
    if (count_ == slots_.size())
        grow();
    // Adding mask_ steps back one slot without going below zero: from head 0 with 64 slots, (0 +
    // 63) & 63 is 63.
    head_ = (head_ + mask_) & mask_;
    slots_[head_] = std::move(row);
    ++count_;
}

// The ring must not be empty: count_ is unsigned and would wrap.
ScreenRow RowRing::popFront()
{
    ScreenRow row = std::move(slots_[head_]);
    head_ = (head_ + 1) & mask_;
    --count_;
    return row;
}

ScreenRow RowRing::popBack()
{
    ScreenRow row = std::move(back());
    --count_;
    return row;
}

// Popping each row moves it out of its slot and destroys it, while the slots themselves stay for
// reuse.
void RowRing::clear()
{
    while (count_ > 0)
        popBack();
    head_ = 0;
}

void RowRing::reverse(std::size_t first, std::size_t last)
{
    while (first + 1 < last) {
        --last;
        std::swap((*this)[first], (*this)[last]);
        ++first;
    }
}

void RowRing::rotateLeft(std::size_t first, std::size_t last, std::size_t count)
{
    if (last <= first)
        return;
    count %= last - first;
    if (count == 0)
        return;
    // Three reversals rotate in place: A B C D E by 2 becomes B A C D E, then B A E D C, then C D
    // E A B.
    reverse(first, first + count);
    reverse(first + count, last);
    reverse(first, last);
}

void RowRing::rotateRight(std::size_t first, std::size_t last, std::size_t count)
{
    if (last <= first)
        return;
    count %= last - first;
    // Right by 2 in a range of 5 is left by 3.
    rotateLeft(first, last, (last - first - count) % (last - first));
}

RowRing::View RowRing::view(std::size_t first, std::size_t count) const
{
    return View(this, first, count);
}

std::vector<ScreenRow> RowRing::View::toVector() const
{
    std::vector<ScreenRow> rows;
    rows.reserve(count_);
    for (const ScreenRow& row : *this)
        rows.push_back(row);
    return rows;
}

} // namespace tavren

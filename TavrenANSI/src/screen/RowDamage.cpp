/*
 * Records marked rows as one byte each; all_ overrides the bytes and any_ tells clear() whether
 * there are bytes to reset.
 */
#include "TavrenANSI/screen/RowDamage.h"

#include <algorithm>

namespace tavren {

void RowDamage::resize(int rows)
{
    rows_.assign(static_cast<std::size_t>(std::max(rows, 0)), 0);
    all_ = true;
    any_ = false;
}

void RowDamage::markRange(int first, int last)
{
    // With 24 rows, -2 to 30 becomes 0 to 23, while 24 to 30 ends up empty and marks nothing.
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (first > last)
        return;
    std::fill(rows_.begin() + first, rows_.begin() + last + 1, std::uint8_t(1));
    any_ = true;
}

void RowDamage::clear()
{
    if (any_)
        std::fill(rows_.begin(), rows_.end(), std::uint8_t(0));
    all_ = false;
    any_ = false;
}

bool RowDamage::contains(int row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    return all_ || rows_[static_cast<std::size_t>(row)] != 0;
}

} // namespace tavren

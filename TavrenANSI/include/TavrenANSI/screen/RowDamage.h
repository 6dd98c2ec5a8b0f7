#pragma once

#include <cstdint>
#include <vector>

namespace tavren {

// Which rows of the live grid changed since the screen last announced a change.  A scroll of the whole
// screen marks everything at once instead of row by row.
class RowDamage {
public:
    void resize(int rows);
    void mark(int row)
    {
        if (row < 0 || row >= rowCount())
            return;
        rows_[static_cast<std::size_t>(row)] = 1;
        any_ = true;
    }
    void markRange(int first, int last); // inclusive
    void markAll() { all_ = true; }
    void clear();

    bool contains(int row) const;
    bool isAll() const { return all_; }
    bool isEmpty() const { return !all_ && !any_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }

private:
    std::vector<std::uint8_t> rows_;
    bool all_ = true;
    bool any_ = false;
};

} // namespace tavren

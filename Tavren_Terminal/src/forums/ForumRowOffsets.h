#pragma once

#include <vector>

namespace tavren {

// The heights of a list's rows and where each row starts, kept as running sums that one changed height
// updates in a few steps (a Fenwick tree): a scroll asks for the row at a height and the rows after it,
// never for all rows again.  Inserting or removing a row rebuilds the sums, in one pass.
class ForumRowOffsets {
public:
    void assign(std::vector<int> heights);
    int count() const { return int(heights_.size()); }
    int height(int row) const { return heights_[std::size_t(row)]; }
    // Where the row starts: the heights of the rows before it.
    int top(int row) const;
    int total() const { return top(count()); }
    // The row holding the height `y`; -1 above the first row or below the last.
    int rowAt(int y) const;
    void setHeight(int row, int height);
    // New rows before `row`, and the rows from `first` to `last` (both included) taken out.
    void insert(int row, const std::vector<int>& heights);
    void remove(int first, int last);

private:
    void rebuild();

    std::vector<int> heights_;
    std::vector<long long> sums_; // 1-based: sums_[i] holds the heights of rows (i - lowbit(i), i]
};

} // namespace tavren

/*
 * Keeps row heights beside a Fenwick tree of their sums, so that finding a row's start, finding
 * the row at a height and changing one height each take logarithmic steps. Both arrays must change
 * together: setHeight patches the sums, the other edits rebuild them.
 */
#include "forums/ForumRowOffsets.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace tavren {

void ForumRowOffsets::assign(std::vector<int> heights)
{
    heights_ = std::move(heights);
    rebuild();
}

void ForumRowOffsets::rebuild()
{
    const std::size_t n = heights_.size();
    sums_.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        // By now sums_[i] has received its children's sums, so it is complete and can be passed
        // on. Heights 10, 20, 30 give sums 10, 30, 30.
        sums_[i] += heights_[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            sums_[parent] += sums_[i];
    }
}

int ForumRowOffsets::top(int row) const
{
    long long sum = 0;
    for (std::size_t i = std::size_t(std::clamp(row, 0, count())); i > 0; i &= i - 1)
        sum += sums_[i];
    return int(sum);
}

int ForumRowOffsets::rowAt(int y) const
{
    if (y < 0 || heights_.empty())
        return -1;
    // The most rows whose heights together stay at or below y: the row after them holds y.
    std::size_t position = 0;
    long long remaining = y;
    // With those heights, y = 35 takes two rows (30), leaves 5, refuses the third and returns row
    // 2.
    for (std::size_t step = std::bit_floor(heights_.size()); step > 0; step >>= 1) {
        const std::size_t next = position + step;
        if (next <= heights_.size() && sums_[next] <= remaining) {
            position = next;
            remaining -= sums_[next];
        }
    }
    return position < heights_.size() ? int(position) : -1;
}

void ForumRowOffsets::setHeight(int row, int height)
{
    // The old height must be read before it is overwritten; `row` must exist.
    const long long delta = height - heights_[std::size_t(row)];
    heights_[std::size_t(row)] = height;
    for (std::size_t i = std::size_t(row) + 1; i < sums_.size(); i += i & (~i + 1))
        sums_[i] += delta;
}

void ForumRowOffsets::insert(int row, const std::vector<int>& heights)
{
    heights_.insert(heights_.begin() + row, heights.begin(), heights.end());
    rebuild();
}

void ForumRowOffsets::remove(int first, int last)
{
    heights_.erase(heights_.begin() + first, heights_.begin() + last + 1);
    rebuild();
}

} // namespace tavren

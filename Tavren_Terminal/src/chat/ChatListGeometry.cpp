/*
 * Keeps line heights in a Fenwick tree, where node i holds the sum of the lowBit(i) heights that
 * end at line i, counted from one. top() adds nodes up to get a position and rowAt() descends
 * through them to find a line. Changes must keep heights_ and measured_ equally long and tree_ one
 * longer, its node 0 unused.
 */
#include "chat/ChatListGeometry.h"

#include <algorithm>

namespace tavren {

namespace {

std::size_t lowBit(std::size_t i)
{
    // The lowest set bit: 12 (binary 1100) gives 4.
    return i & (~i + 1);
}

} // namespace

void ChatListGeometry::clear()
{
    heights_.clear();
    measured_.clear();
    tree_.assign(1, 0);
}

void ChatListGeometry::insert(int row, int count, int height)
{
    if (count <= 0)
        return;
    row = std::clamp(row, 0, this->count());
    const bool atEnd = row == this->count();
    heights_.insert(heights_.begin() + row, std::size_t(count), height);
    measured_.insert(measured_.begin() + row, std::size_t(count), 0);
    if (!atEnd) {
        rebuild();
        return;
    }
    for (std::size_t i = tree_.size(); i <= heights_.size(); ++i) {
        // A new node covers (i - lowBit(i), i]: its own height and the sums already there.
        const std::size_t from = i - lowBit(i);
        std::int64_t sum = heights_[i - 1];
        for (std::size_t j = i - 1; j > from; j -= lowBit(j))
            sum += tree_[j];
        tree_.push_back(sum);
    }
}

void ChatListGeometry::remove(int row, int count)
{
    row = std::clamp(row, 0, this->count());
    count = std::clamp(count, 0, this->count() - row);
    if (count == 0)
        return;
    heights_.erase(heights_.begin() + row, heights_.begin() + row + count);
    measured_.erase(measured_.begin() + row, measured_.begin() + row + count);
    // Lines behind the gap have moved to other nodes, so the sums can't be patched.
    rebuild();
}

void ChatListGeometry::setHeight(int row, int height, bool measured)
{
    const std::size_t at = std::size_t(row);
    // Set before the early return, since an estimate may prove exact and still has to count as
    // measured.
    measured_[at] = measured ? 1 : 0;
    if (heights_[at] == height)
        return;
    // The difference needs the old height, so the tree is updated first.
    add(row, std::int64_t(height) - heights_[at]);
    heights_[at] = height;
}

void ChatListGeometry::forgetMeasurements()
{
    std::fill(measured_.begin(), measured_.end(), 0);
}

void ChatListGeometry::forget(int row)
{
    if (row >= 0 && row < count())
        measured_[std::size_t(row)] = 0;
}

std::int64_t ChatListGeometry::top(int row) const
{
    std::int64_t sum = 0;
    // Row 3 adds node 3 and then node 2, which together cover the three lines above it.
    for (std::size_t i = std::size_t(std::clamp(row, 0, count())); i > 0; i -= lowBit(i))
        sum += tree_[i];
    return sum;
}

int ChatListGeometry::rowAt(std::int64_t y) const
{
    if (heights_.empty())
        return -1;
    if (y < 0)
        return 0;
    // The largest prefix whose sum stays at or below y is the number of lines wholly above it.
    std::size_t position = 0;
    // The search starts at the largest power of two that is no more than the line count.
    std::size_t step = 1;
    while (step * 2 <= heights_.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        // With heights 10, 20, 30 and y = 30, node 2 (30) is taken and y drops to 0; node 3 (30)
        // is too large, so the result is row 2, which starts at 30.
        if (position + step <= heights_.size() && tree_[position + step] <= y) {
            position += step;
            y -= tree_[position];
        }
    }
    // At or below the end the search passes the last line, so it is held there.
    return std::min(int(position), count() - 1);
}

void ChatListGeometry::add(int row, std::int64_t delta)
{
    // Climbs through the nodes whose range includes the row.
    for (std::size_t i = std::size_t(row) + 1; i < tree_.size(); i += lowBit(i))
        tree_[i] += delta;
}

void ChatListGeometry::rebuild()
{
    tree_.assign(heights_.size() + 1, 0);
    // One pass is enough: a node is complete when reached, and then hands its sum to its parent.
    for (std::size_t i = 1; i <= heights_.size(); ++i) {
        tree_[i] += heights_[i - 1];
        const std::size_t parent = i + lowBit(i);
        if (parent <= heights_.size())
            tree_[parent] += tree_[i];
    }
}

} // namespace tavren

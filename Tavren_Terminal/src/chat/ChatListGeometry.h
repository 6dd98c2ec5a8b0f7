#pragma once

#include <cstdint>
#include <vector>

namespace tavren {

// The heights of the message list's lines, measured or estimated, with the sums that place a line and find
// the line at a height in logarithmic time, so that a long conversation is never walked to draw a screen.
// Appending a line costs a logarithmic step; lines put in or taken out elsewhere rebuild the sums once.
class ChatListGeometry {
public:
    int count() const { return int(heights_.size()); }
    void clear();
    // New lines of `height` (estimates) in front of `row`.
    void insert(int row, int count, int height);
    void remove(int row, int count);
    void setHeight(int row, int height, bool measured);
    // Every line keeps its height, now as an estimate (the width, text size or layout changed).
    void forgetMeasurements();
    void forget(int row);

    int height(int row) const { return heights_[std::size_t(row)]; }
    bool isMeasured(int row) const { return measured_[std::size_t(row)] != 0; }
    // The distance from the top of the list to the top of `row`; `count()` gives the whole height.
    std::int64_t top(int row) const;
    std::int64_t total() const { return top(count()); }
    // The line that covers `y`, the last one below the end, the first one above the start; -1 when empty.
    int rowAt(std::int64_t y) const;

private:
    void add(int row, std::int64_t delta);
    void rebuild();

    std::vector<int> heights_;
    std::vector<char> measured_;
    std::vector<std::int64_t> tree_ { 0 }; // Fenwick sums, one-based
};

} // namespace tavren

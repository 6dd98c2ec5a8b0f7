// The running sums of the thread pane's row heights, against sums taken afresh.

#include "forums/ForumRowOffsets.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace tavren::test {
namespace {

// Rows are numbered from 0 and laid end to end, so top(n) is the sum of the heights before n. The
// expected numbers here are worked out by hand, while the next test covers long random sequences.
TEST(ForumRowOffsetsTest, RowsStartAfterThoseBeforeThemAndAHeightFindsItsRow)
{
    ForumRowOffsets offsets;
    offsets.assign({ 10, 20, 30 });
    EXPECT_EQ(offsets.total(), 60);
    struct Case {
        int y;
        int row;
    };
    // A row owns the heights from its top up to, but not including, the next row's top: 10 is the
    // first of row 1 and 29 its last. Above the first row and from the total, 60, onwards the
    // answer is -1.
    for (const Case& c : { Case { -1, -1 }, Case { 0, 0 }, Case { 9, 0 }, Case { 10, 1 }, Case { 29, 1 },
             Case { 30, 2 }, Case { 59, 2 }, Case { 60, -1 } })
        EXPECT_EQ(offsets.rowAt(c.y), c.row) << "y " << c.y;
    EXPECT_EQ(offsets.top(0), 0);
    EXPECT_EQ(offsets.top(2), 30);

    offsets.setHeight(0, 15); // moves every row below it, and only those
    EXPECT_EQ(offsets.top(1), 15);
    EXPECT_EQ(offsets.top(2), 35);
    EXPECT_EQ(offsets.rowAt(14), 0);
    EXPECT_EQ(offsets.rowAt(15), 1);

    // The heights 15, 20, 30 become 15, 5, 7, 20, 30, so row 3 starts at 15 + 5 + 7 = 27.
    offsets.insert(1, { 5, 7 });
    EXPECT_EQ(offsets.count(), 5);
    EXPECT_EQ(offsets.top(3), 27);
    // Both ends of the range are removed: rows 0 and 1 (15 and 5) go, leaving 7 + 20 + 30 = 57.
    offsets.remove(0, 1);
    EXPECT_EQ(offsets.count(), 3);
    EXPECT_EQ(offsets.height(0), 7);
    EXPECT_EQ(offsets.total(), 57);

    ForumRowOffsets empty;
    empty.assign({});
    EXPECT_EQ(empty.total(), 0);
    EXPECT_EQ(empty.rowAt(0), -1);
}

TEST(ForumRowOffsetsTest, ChangedInsertedAndRemovedRowsKeepTheSumsRight)
{
    // The seed is fixed and the generator's sequence is set by the standard, so a failure comes
    // back at the same step.
    std::mt19937 random(107);
    std::vector<int> heights(1000);
    for (int& height : heights)
        height = 20 + int(random() % 600);
    ForumRowOffsets offsets;
    offsets.assign(heights);
    for (int step = 0; step < 3000; ++step) {
        const int row = int(random() % heights.size());
        switch (random() % 4) {
        case 0:
            heights.insert(heights.begin() + row, 1 + int(random() % 300));
            offsets.insert(row, { heights[std::size_t(row)] });
            break;
        case 1:
            // The last row is never removed, because the next step's remainder by heights.size()
            // needs a size above zero.
            if (heights.size() > 1) {
                heights.erase(heights.begin() + row);
                offsets.remove(row, row);
            }
            break;
        default:
            heights[std::size_t(row)] = 1 + int(random() % 900);
            offsets.setHeight(row, heights[std::size_t(row)]);
            break;
        }
        // Checking walks every row, so it is done at every hundredth step; an error made in
        // between stays in the sums and still shows.
        if (step % 100 != 0)
            continue;
        ASSERT_EQ(offsets.count(), int(heights.size()));
        int top = 0;
        for (std::size_t i = 0; i < heights.size(); ++i) {
            ASSERT_EQ(offsets.top(int(i)), top) << "row " << i << " at step " << step;
            ASSERT_EQ(offsets.rowAt(top), int(i));
            // Heights are at least 1, so top and top + height - 1 are both inside the row, even
            // when they are the same number.
            ASSERT_EQ(offsets.rowAt(top + heights[i] - 1), int(i));
            top += heights[i];
        }
        ASSERT_EQ(offsets.total(), top);
        ASSERT_EQ(offsets.rowAt(top), -1);
    }
}

} // namespace
} // namespace tavren::test

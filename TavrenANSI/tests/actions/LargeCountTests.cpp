#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tavren {
namespace {

using actions_test::expectSameState;
using actions_test::feed;

constexpr int kWidth = 10;
constexpr int kHeight = 4;
constexpr int kMaxScrollback = 6;

// A small screen with text, a coloured current attribute, a selection, search matches and a scrolled-back
// view, so that every buffer-row reference has something to follow.
std::unique_ptr<ANSIScreen> makeScreen(bool shortcuts, const std::string& setUp)
{
    auto screen = std::make_unique<ANSIScreen>(kWidth, kHeight, kMaxScrollback);
    screen->setShortcutsEnabled(shortcuts);
    feed(*screen, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\x1b[44m" + setUp);
    screen->setSelection(TextSelection { { 1, 0 }, { 3, 2 } });
    ANSIScreenTestAccess::setSearchMatches(*screen, { { 0, 0, 2 }, { 2, 1, 2 }, { 4, 0, 1 } }, 1);
    screen->setScrollOffset(2);
    return screen;
}

struct CountCase {
    const char* name;
    const char* setUp; // bytes before the repeated action
    char final; // the CSI final byte of the action
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.name;
}

const CountCase countCases[] = {
    { "scroll up", "", 'S' },
    { "scroll up in a region", "\x1b[2;3r", 'S' },
    { "scroll up on the alternate screen", "\x1b[?1049h", 'S' },
    { "scroll down", "", 'T' },
    { "repeat at the bottom", "\x1b[4;3HX", 'b' },
    { "repeat with the wrap pending", "\x1b[4;10HX", 'b' },
    { "repeat in a region", "\x1b[2;3r\x1b[3;1HX", 'b' },
    { "repeat below the region", "\x1b[1;2r\x1b[4;1HX", 'b' },
    { "repeat with autowrap off", "\x1b[?7l\x1b[4;1HX", 'b' },
};

std::string sequence(long long count, char final)
{
    return "\x1b[" + std::to_string(count) + final;
}

class LargeCounts : public ::testing::TestWithParam<CountCase> { };

// Around the point where the shortcut starts to skip, the two forms must agree step for step.
TEST_P(LargeCounts, AgreeWithTheStepByStepForm)
{
    const CountCase& c = GetParam();
    for (long long count : { 1LL, 5LL, 9LL, 10LL, 11LL, 19LL, 20LL, 21LL, 39LL, 40LL, 41LL, 99LL, 100LL,
             101LL, 103LL, 157LL, 400LL, 401LL, 1009LL }) {
        SCOPED_TRACE(count);
        auto fast = makeScreen(true, c.setUp);
        auto slow = makeScreen(false, c.setUp);
        feed(*fast, sequence(count, c.final));
        feed(*slow, sequence(count, c.final));
        expectSameState(*fast, *slow);
    }
}

// The counts a hostile board sends give the outcome of the full repetition (step by step, two billion
// repetitions would not end within the test's time limit): for the step-by-step form a count with the
// same remainder per line stands in, far past the point where the screen settles.
TEST_P(LargeCounts, HugeCountsGiveTheOutcomeOfTheFullRepetition)
{
    const CountCase& c = GetParam();
    for (long long huge : { 2147483647LL, 999999999LL, 9223372036854775807LL }) {
        SCOPED_TRACE(huge);
        const long long effective
            = std::min<long long>(huge, 2147483647LL); // a count saturates at the int range
        const long long standIn = 20000 + (effective - 20000) % (2 * kWidth);
        auto fast = makeScreen(true, c.setUp);
        auto slow = makeScreen(false, c.setUp);
        feed(*fast, sequence(huge, c.final));
        feed(*slow, sequence(standIn, c.final));
        expectSameState(*fast, *slow);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LargeCounts, ::testing::ValuesIn(countCases), actions_test::CaseName());

// Counts of cursor moves and edits are clamped by the operations: a huge one acts like the largest one
// that has an effect.
TEST(LargeCounts, CursorAndEditCountsActLikeTheLargestUsefulCount)
{
    struct Case {
        const char* name;
        char final;
        int useful;
    } cases[] = {
        { "CUF", 'C', kWidth },
        { "CUB", 'D', kWidth },
        { "CUU", 'A', kHeight },
        { "CUD", 'B', kHeight },
        { "ICH", '@', kWidth },
        { "DCH", 'P', kWidth },
        { "ECH", 'X', kWidth },
        { "IL", 'L', kHeight },
        { "DL", 'M', kHeight },
        { "CNL", 'E', kHeight },
        { "CPL", 'F', kHeight },
        { "CHA", 'G', kWidth },
        { "VPA", 'd', kHeight },
    };
    for (const Case& c : cases) {
        for (const char* huge : { "2147483647", "2147483648", "999999999999", "99999999999999999999999" }) {
            SCOPED_TRACE(std::string(c.name) + " " + huge);
            auto a = makeScreen(true, "\x1b[2;5H");
            auto b = makeScreen(true, "\x1b[2;5H");
            feed(*a, std::string("\x1b[") + huge + c.final + "Z");
            feed(*b, sequence(c.useful, c.final) + "Z");
            expectSameState(*a, *b);
        }
    }
}

TEST(LargeCounts, HugePositionsClampToTheGrid)
{
    auto screen = makeScreen(true, "");
    feed(*screen, "\x1b[99999999999999999999;2147483648H");
    EXPECT_EQ(screen->cursorRow(), kHeight - 1);
    EXPECT_EQ(screen->cursorCol(), kWidth - 1);
    feed(*screen, "\x1b[4294967297;4294967298r");
    EXPECT_EQ(screen->scrollTop(), 0);
}

} // namespace
} // namespace tavren

/*
 * Checks how ANSIScreen carries out actions, mostly by feeding it escape sequences and then
 * reading its public state. A table drives the cursor movement cases; separate tests cover scroll
 * regions, form feeds, modes, cursor styles, resets and clamping. The announcement tests subscribe
 * to the screen and count its change notices. Where work is deferred, the test's scheduler merely
 * stores it, so the test decides when it runs, even after the screen has been destroyed.
 */
#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace tavren {
namespace {

using actions_test::feed;
using actions_test::gridText;
using actions_test::Lines;

// A zero-based cell, whereas the sequences count from 1: CSI 5;10H is expected at { 4, 9 }.
struct Position {
    int row;
    int col;
    bool operator==(const Position&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Position.
void PrintTo(const Position& p, std::ostream* out)
{
    *out << "(" << p.row << "," << p.col << ")";
}

// The bytes are a C string and so cannot contain NUL. A literal must be split where a hex digit
// follows a hex escape, as with "\x1b" "7", because \x1b7 would be read as a single escape.
struct CursorCase {
    const char* name;
    const char* bytes;
    Position expected;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CursorCase& c, std::ostream* out)
{
    *out << c.name;
}

// On an 80 x 24 screen; every stream starts at the home position.
const CursorCase cursorCases[] = {
    { "CUP is 1-based", "\x1b[5;10H", { 4, 9 } },
    { "CUP clamps", "\x1b[99;999H", { 23, 79 } },
    { "HVP", "\x1b[3;4f", { 2, 3 } },
    { "CUU stops at the region top", "\x1b[3;20r\x1b[5;1H\x1b[99A", { 2, 0 } },
    { "CUU from above the region lands on its top", "\x1b[11;20r\x1b[4d\x1b[5A", { 10, 0 } },
    { "CUU within a region starting at 0", "\x1b[3d\x1b[5A", { 0, 0 } },
    { "CUD stops at the region bottom", "\x1b[1;10r\x1b[99B", { 9, 0 } },
    { "CUF stops at the last column", "\x1b[200C", { 0, 79 } },
    { "CUB stops at column 0", "\x1b[10G\x1b[200D", { 0, 0 } },
    { "CHA and VPA", "\x1b[7G\x1b[9d", { 8, 6 } },
    { "VPA ignores origin mode", "\x1b[5;10r\x1b[?6h\x1b[2d", { 1, 0 } },
    { "CUP follows origin mode", "\x1b[5;10r\x1b[?6h\x1b[2;3H", { 5, 2 } },
    { "CNL and CPL go to column 0", "\x1b[5G\x1b[3E\x1b[9G\x1b[1F", { 2, 0 } },
    { "BS stops at 0", "ab\b\b\b", { 0, 0 } },
    { "HT every eight columns", "\t\tx", { 0, 17 } },
    { "HT at column 77 goes to 79", "\x1b[78G\t", { 0, 79 } },
    { "HT at column 79 stays", "\x1b[80G\t", { 0, 79 } },
    { "CR and LF", "abc\r\n", { 1, 0 } },
    { "VT is a line feed", "\x0b", { 1, 0 } },
    { "DECSTBM homes", "\x1b[5;5H\x1b[2;9r", { 0, 0 } },
    { "refused DECSTBM still homes", "\x1b[5;5H\x1b[5;3r", { 0, 0 } },
    { "DECSC and DECRC",
        "\x1b[4;6H\x1b"
        "7\x1b[H\x1b"
        "8",
        { 3, 5 } },
    { "CSI s and u", "\x1b[4;6H\x1b[s\x1b[H\x1b[u", { 3, 5 } },
    { "ignored controls", "\x07\x0e\x0f\x1b[3g\x1bH", { 0, 0 } },
};

class CursorActions : public ::testing::TestWithParam<CursorCase> { };

// Each case gets a new screen, so no mode or region leaks into the next. In the least obvious one,
// CSI 11;20r sets rows 10 to 19 and CSI 4d puts the cursor on row 3; moving up by 5 is then
// expected to land on row 10, lower than it started.
TEST_P(CursorActions, MoveTheCursor)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, std::string_view(GetParam().bytes, std::char_traits<char>::length(GetParam().bytes)));
    EXPECT_EQ((Position { screen.cursorRow(), screen.cursorCol() }), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CursorActions, ::testing::ValuesIn(cursorCases), actions_test::CaseName());

TEST(ScrollRegionAction, BottomZeroMeansTheLastRowAndRefusedRegionsKeepTheOldOne)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, "\x1b[3;10r");
    EXPECT_EQ(screen.scrollTop(), 2);
    EXPECT_EQ(screen.scrollBottom(), 9);
    // The bottom, 3, lies above the top, 5, so the request is refused and rows 2 to 9 stay in
    // force.
    feed(screen, "\x1b[5;3r");
    EXPECT_EQ(screen.scrollTop(), 2);
    EXPECT_EQ(screen.scrollBottom(), 9);
    // With both parameters left out, the region becomes the whole screen, rows 0 to 23.
    feed(screen, "\x1b[r");
    EXPECT_EQ(screen.scrollTop(), 0);
    EXPECT_EQ(screen.scrollBottom(), 23);
}

TEST(FormFeed, ClearsAndHomesForBoardsAndIsALineFeedOtherwise)
{
    ANSIScreen classic(10, 3, 100, TerminalProfile::bbsClassic);
    feed(classic, "one\r\ntwo\x0c");
    EXPECT_EQ(gridText(classic), (Lines { "", "", "" }));
    EXPECT_EQ(classic.cursorRow(), 0);
    EXPECT_EQ(classic.cursorCol(), 0);

    // Here the same byte acts as a bare line feed: the cursor goes from row 1 to row 2 and keeps
    // column 3, as there is no carriage return.
    ANSIScreen modern(10, 3, 100, TerminalProfile::modern);
    feed(modern, "one\r\ntwo\x0c");
    EXPECT_EQ(gridText(modern), (Lines { "one", "two", "" }));
    EXPECT_EQ(modern.cursorRow(), 2);
    EXPECT_EQ(modern.cursorCol(), 3);
}

TEST(ShowCursorAndKeypad, SetThePublishedFlags)
{
    ANSIScreen screen(80, 24, 100);
    screen.processActions({ ANSIAction::showCursor(false) });
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_TRUE(screen.modes().cursorVisible); // the action is not the mode
    // ESC = turns the application keypad on and ESC > turns it off again.
    feed(screen, "\x1b=");
    EXPECT_TRUE(screen.modes().applicationKeypad);
    feed(screen, "\x1b>");
    EXPECT_FALSE(screen.modes().applicationKeypad);
}

TEST(CursorStyleAction, FollowsDECSCUSR)
{
    struct Case {
        const char* bytes;
        CursorStyle expected;
    } cases[] = {
        { "\x1b[2 q", CursorStyle::steadyBlock },
        { "\x1b[0 q", CursorStyle::blinkingBlock },
        { "\x1b[3 q", CursorStyle::blinkingUnderline },
        { "\x1b[1 q", CursorStyle::blinkingBlock },
        { "\x1b[6 q", CursorStyle::steadyBar },
        { "\x1b[7 q", CursorStyle::blinkingBlock },
    };
    ANSIScreen screen(80, 24, 100);
    // One screen serves all the cases, so their order matters: each sequence expected to give
    // blinkingBlock follows a different style, and one that did nothing would be noticed.
    for (const Case& c : cases) {
        feed(screen, c.bytes);
        // Adding 1 skips the ESC, which keeps the failure message printable.
        EXPECT_EQ(screen.cursorStyle(), c.expected) << c.bytes + 1;
    }
}

// Actions that are not the screen's leave it alone.
TEST(IgnoredActions, ChangeNothing)
{
    ANSIScreen screen(10, 3, 100);
    // Puts text in the grid and the cursor on column 2, so that a stray clear or move would show.
    feed(screen, "ab");
    screen.processActions({ ANSIAction::tavrenCommand("open", "x"), ANSIAction::apc({ 'x' }),
        ANSIAction::tabClear(3), ANSIAction::setTabStop() });
    EXPECT_EQ(gridText(screen), (Lines { "ab", "", "" }));
    EXPECT_EQ(screen.cursorCol(), 2);
    EXPECT_TRUE(screen.pendingHostResponses().empty());
}

// Collects the changes a screen announces. The callback holds this, so a Recorder must not be
// copied or moved while subscribed. The list is declared before the subscription so that it exists
// before the first call and is destroyed after the subscription.
struct Recorder {
    std::vector<ANSIScreen::Change> changes;
    ANSIScreen::Subscription subscription;
    explicit Recorder(ANSIScreen& screen)
        : subscription(screen.subscribe([this](const ANSIScreen::Change& c) { changes.push_back(c); }))
    {
    }
};

TEST(Announcements, OneBatchIsOneAnnouncementNamingEveryChangedField)
{
    ANSIScreen screen(80, 24, 100);
    Recorder recorder(screen);
    // Text, scrolling, a mode, the visible cursor, a style and replies: still one announcement.
    feed(screen, "hello\r\n\x1b[2S\x1b[?2004h\x1b[?25l\x1b[4 q\x1b[5n\x1b[6n\x1b[c");
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(recorder.changes.size(), 1u);
    const ANSIScreen::Change& change = recorder.changes[0];
    // The text and CSI 2S touch contents, ?2004h the modes, ?25l the visible cursor, CSI 4 q the
    // style, and the three queries at the end the host responses.
    for (ANSIScreen::Field field :
        { ANSIScreen::Field::contents, ANSIScreen::Field::modes, ANSIScreen::Field::cursorVisible,
            ANSIScreen::Field::cursorStyle, ANSIScreen::Field::pendingHostResponses })
        EXPECT_TRUE(change.contains(field)) << static_cast<std::uint32_t>(field);
    EXPECT_FALSE(change.contains(ANSIScreen::Field::profile));

    screen.processActions({});
    EXPECT_EQ(recorder.changes.size(), 2u) << "an empty batch still announces";
}

TEST(Announcements, NoDeferredAnnouncementWithoutAStoredPicture)
{
    ANSIScreen screen(80, 24, 100);
    std::vector<std::function<void()>> scheduled;
    // Stores the work instead of running it, so an empty list proves that nothing was deferred.
    screen.setDeferredScheduler([&](std::function<void()> work) { scheduled.push_back(std::move(work)); });
    feed(screen, "text\x1b[2J");
    EXPECT_TRUE(scheduled.empty());
}

// The cursor may only be left outside the grid by a hand-built action sequence; the batch's end puts
// it back.
TEST(ProcessActions, LeavesTheCursorInsideTheGrid)
{
    ANSIScreen screen(5, 2, 100);
    screen.processActions({ ANSIAction::cursorPosition(-7, -3) });
    EXPECT_EQ(screen.cursorRow(), 0);
    EXPECT_EQ(screen.cursorCol(), 0);
    // The largest value has to be clamped without overflowing on the way; on a 5 x 2 grid the last
    // cell is row 1, column 4.
    screen.processActions({ ANSIAction::cursorPosition(INT64_MAX, INT64_MAX) });
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorCol(), 4);
}

} // namespace
} // namespace tavren

namespace tavren {
namespace {

// A sixel picture leads to two announcements: one at the end of its batch, and a second when the
// deferred work runs. The count is checked before and after running that work by hand, which shows
// that the second does not come early.
TEST(Announcements, AStoredPictureAsksForOneMoreAnnouncementLater)
{
    ANSIScreen screen(80, 24, 100);
    std::vector<std::function<void()>> scheduled;
    screen.setDeferredScheduler([&](std::function<void()> work) { scheduled.push_back(std::move(work)); });
    int announcements = 0;
    auto subscription = screen.subscribe([&](const ANSIScreen::Change&) { ++announcements; });

    actions_test::feed(screen, "\x1bPq#1;2;100;0;0#1~~~~\x1b\\after");
    ASSERT_EQ(screen.sixelImages().size(), 1u);
    EXPECT_EQ(announcements, 1);
    ASSERT_EQ(scheduled.size(), 1u);
    scheduled[0]();
    EXPECT_EQ(announcements, 2);
}

TEST(Announcements, TheLaterWorkDoesNothingOnceTheScreenIsGone)
{
    // Declared outside the inner block so that the stored work outlives the screen.
    std::vector<std::function<void()>> scheduled;
    {
        ANSIScreen screen(80, 24, 100);
        screen.setDeferredScheduler(
            [&](std::function<void()> work) { scheduled.push_back(std::move(work)); });
        actions_test::feed(screen, "\x1bPq#1~~\x1b\\");
    }
    // Without stored work, the call below would have nothing to prove.
    ASSERT_EQ(scheduled.size(), 1u);
    scheduled[0](); // must not touch the destroyed screen
}

TEST(ResetActions, SoftAndFullResetReachTheScreen)
{
    ANSIScreen screen(20, 4, 100);
    // Sets bold red and a region of rows 1 to 2, then sends the soft reset CSI !p. Attributes and
    // region go back to their defaults, but the text stays.
    actions_test::feed(screen, "\x1b[1;31mtext\x1b[2;3r\x1b[!p");
    EXPECT_TRUE(screen.currentAttributes() == TextAttributes::defaults());
    EXPECT_EQ(screen.scrollTop(), 0);
    EXPECT_EQ(actions_test::gridText(screen)[0], "text");
    // ESC c is the full reset, which also clears the grid and undoes the style set just before it.
    // The literal is split because c is a hex digit and would join the escape.
    actions_test::feed(screen,
        "\x1b[4 q\x1b"
        "c");
    EXPECT_EQ(actions_test::gridText(screen)[0], "");
    EXPECT_EQ(screen.cursorStyle(), CursorStyle::blinkingBlock);
}

} // namespace
} // namespace tavren

/*
 * Checks how mode sequences change the screen's flags and what the host is told about them. A
 * table drives the plain private modes through set, query, reset and query; single tests cover
 * what does not fit it, such as modes tied to a capability of the view, saved cursors, the
 * alternate screen and the reset for a new connection. Flags are read straight from the screen,
 * while reports are drained from its reply queue, so each check of replies also empties the queue
 * for the next step.
 */
#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tavren {
namespace {

using actions_test::feed;
using actions_test::visibleReplies;

using Flag = bool TerminalModes::*;

// One row of the table. The mode stays text because it is pasted into the sequences, the expected
// replies and the test name.
struct ModeCase {
    const char* mode; // the parameter text of CSI ? ... h / l
    // Every flag that h turns on and l turns off; 1002 and 1003 each drive two.
    std::vector<Flag> flags;
    bool defaultOn;
    int reportedWhenSet; // DECRQM value with the mode set: 1, or 0 for modes that are not reported
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << "mode " << c.mode;
}

// Every private mode that sets flags: h sets them, l resets them, and DECRQM reports them.
const ModeCase modeCases[] = {
    { "1", { &TerminalModes::applicationCursorKeys }, false, 1 },
    { "6", { &TerminalModes::originMode }, false, 1 }, { "7", { &TerminalModes::autowrap }, true, 1 },
    { "9", { &TerminalModes::mouseClicks }, false, 0 }, { "1000", { &TerminalModes::mouseClicks }, false, 1 },
    { "12", { &TerminalModes::cursorBlink }, true, 1 }, { "25", { &TerminalModes::cursorVisible }, true, 1 },
    { "1002", { &TerminalModes::mouseClicks, &TerminalModes::mouseDrags }, false, 1 },
    { "1003", { &TerminalModes::mouseClicks, &TerminalModes::mouseDrags }, false, 1 },
    { "1006", { &TerminalModes::sgrMouse }, false, 1 }, { "1016", { &TerminalModes::sgrPixels }, false, 1 },
    { "2004", { &TerminalModes::bracketedPaste }, false, 1 },
    { "8800", { &TerminalModes::sixelDoubleDensity }, false, 1 },
    { "8801", { &TerminalModes::fitScreen }, false, 1 },
    { "8803", { &TerminalModes::wideScreen }, false, 0 }, // reported only with fitsWideScreen
};

class PrivateModes : public ::testing::TestWithParam<ModeCase> { };

TEST_P(PrivateModes, SetResetAndReport)
{
    const ModeCase& c = GetParam();
    const std::string mode = c.mode;
    ANSIScreen screen(80, 24, 100);
    // The default is looked up only for modes with a single flag; the flags of a mode with two
    // must start off.
    for (Flag flag : c.flags)
        EXPECT_EQ(screen.modes().*flag, c.defaultOn && c.flags.size() == 1);

    // Setting and querying share one batch, so the report must already reflect the h before it.
    feed(screen, "\x1b[?" + mode + "h\x1b[?" + mode + "$p");
    for (Flag flag : c.flags)
        EXPECT_TRUE(screen.modes().*flag);
    std::string set = std::to_string(c.reportedWhenSet);
    // A reported mode answers 2 when reset, an unreported one 0 in both states: mode 25 gives 1
    // then 2, mode 9 gives 0 then 0.
    std::string reset = c.reportedWhenSet == 0 ? "0" : "2";
    EXPECT_EQ(visibleReplies(screen), (std::vector<std::string> { "\\e[?" + mode + ";" + set + "$y" }));

    feed(screen, "\x1b[?" + mode + "l\x1b[?" + mode + "$p");
    for (Flag flag : c.flags)
        EXPECT_FALSE(screen.modes().*flag);
    EXPECT_EQ(visibleReplies(screen), (std::vector<std::string> { "\\e[?" + mode + ";" + reset + "$y" }));
}

// The modes are plain digits, so the prefix alone makes a valid test name such as mode1002.
INSTANTIATE_TEST_SUITE_P(Table, PrivateModes, ::testing::ValuesIn(modeCases),
    [](const auto& param) { return std::string("mode") + param.param.mode; });

// Cursor visibility and origin mode can be read from the screen itself as well as from its mode
// flags, and both readings must move together here.
TEST(Modes, PublishedMirrorsFollowTheirFlags)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, "\x1b[?25l\x1b[?6h");
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_FALSE(screen.modes().cursorVisible);
    EXPECT_TRUE(screen.originMode());
    EXPECT_TRUE(screen.modes().originMode);
    feed(screen, "\x1b[?25h\x1b[?6l");
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_FALSE(screen.originMode());
}

TEST(Modes, ParametersApplyInOrderAndUnknownOnesAreIgnored)
{
    ANSIScreen screen(80, 24, 100);
    // 1002 turns on clicks and drags, and 1000 then turns off clicks alone, which leaves drags on
    // without clicks.
    feed(screen, "\x1b[?1002h\x1b[?1000l");
    EXPECT_TRUE(screen.modes().mouseDrags);
    EXPECT_FALSE(screen.modes().mouseClicks);

    TerminalModes before = screen.modes();
    // Nothing may change: 8802 sets no flag, 4 with the question mark is not insert mode, 20 is
    // unknown, and 1 and 2004 are off already.
    feed(screen, "\x1b[?8802h\x1b[?5;999;4h\x1b[20h\x1b[?1;2004;1l");
    EXPECT_TRUE(screen.modes() == before);
}

// The question mark separates two number spaces: 4 without it reports insert mode as set, while ?4
// is unknown and answers 0.
TEST(Modes, InsertModeIsTheOnlyANSIMode)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, "\x1b[4h\x1b[4$p\x1b[20$p\x1b[?4$p");
    EXPECT_TRUE(screen.modes().insertMode);
    EXPECT_EQ(visibleReplies(screen), (std::vector<std::string> { "\\e[4;1$y", "\\e[20;0$y", "\\e[?4;0$y" }));
    feed(screen, "\x1b[4l\x1b[4$p");
    EXPECT_EQ(visibleReplies(screen), (std::vector<std::string> { "\\e[4;2$y" }));
}

// Mode 47 is on when it is queried and still answers 0, so a host cannot learn from these reports
// which buffer is shown.
TEST(Modes, AlternateScreenAndSavedCursorModesAreReportedAsUnknown)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, "\x1b[?47h\x1b[?9$p\x1b[?47$p\x1b[?1047$p\x1b[?1048$p\x1b[?1049$p");
    EXPECT_EQ(visibleReplies(screen),
        (std::vector<std::string> {
            "\\e[?9;0$y", "\\e[?47;0$y", "\\e[?1047;0$y", "\\e[?1048;0$y", "\\e[?1049;0$y" }));
}

// The same queries run before and after the capabilities are granted. Before, all three answer 0
// and 8804 cannot even be switched on.
TEST(Modes, ClubChatWideScreenAndNativePicturesAnswerOnlyWithTheirCapability)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, "\x1b[?8802$p\x1b[?8803h\x1b[?8803$p\x1b[?8804h\x1b[?8804$p");
    EXPECT_FALSE(screen.modes().nativePictures);
    EXPECT_EQ(visibleReplies(screen),
        (std::vector<std::string> { "\\e[?8802;0$y", "\\e[?8803;0$y", "\\e[?8804;0$y" }));

    screen.setOpensClubChat(true);
    screen.setFitsWideScreen(true);
    screen.setSupportsNativePictures(true);
    // 8802 answers 1 from the capability alone. 8803 answers 1 because its flag was set earlier,
    // when it was not yet reported. 8804 answers 2 first, since the earlier attempt to set it was
    // ignored.
    feed(screen, "\x1b[?8802$p\x1b[?8803$p\x1b[?8804$p\x1b[?8804h\x1b[?8804$p");
    EXPECT_TRUE(screen.modes().nativePictures);
    EXPECT_EQ(visibleReplies(screen),
        (std::vector<std::string> { "\\e[?8802;1$y", "\\e[?8803;1$y", "\\e[?8804;2$y", "\\e[?8804;1$y" }));
}

TEST(Modes, NativePicturesTellTheHostTheCellSize)
{
    ANSIScreen screen(80, 24, 100);
    screen.setNativeCellPixels(ANSIScreen::CellPixels { 10, 20 });
    feed(screen, "\x1b[?8804h");
    EXPECT_TRUE(visibleReplies(screen).empty()) << "without the capability nothing is said";

    screen.setSupportsNativePictures(true);
    feed(screen, "\x1b[?8804h\x1b[16t");
    // Two equal replies: the first comes unasked from switching the mode on, the second answers
    // the query.
    EXPECT_EQ(visibleReplies(screen), (std::vector<std::string> { "\\e[6;20;10t", "\\e[6;20;10t" }));
}

// The second half resets a mode that is already off, so clearing the backdrop must not depend on
// the flag changing.
TEST(Modes, FitScreenOffClearsTheBackdropEvenWhenAlreadyOff)
{
    ANSIScreen screen(80, 24, 100);
    screen.setBackdrop(ANSIScreen::Backdrop { 1, 2 });
    feed(screen, "\x1b[?8801h");
    EXPECT_TRUE(screen.backdrop().has_value());
    feed(screen, "\x1b[?8801l");
    EXPECT_FALSE(screen.backdrop().has_value());
    screen.setBackdrop(ANSIScreen::Backdrop { 1, 2 });
    feed(screen, "\x1b[?8801l");
    EXPECT_FALSE(screen.backdrop().has_value());
}

// Positions in the sequences count from 1 and those of the screen from 0, so 3;4 comes back as row
// 2, column 3. The colour is saved along with the position.
TEST(Modes, SavedCursorModes)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, "\x1b[3;4H\x1b[31m\x1b[?1048h\x1b[H\x1b[0m\x1b[?1048l");
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorCol(), 3);
    EXPECT_TRUE(screen.currentAttributes().foreground == TerminalColor::palette(1));

    // 1049 off restores the saved cursor even outside the alternate screen.
    feed(screen,
        "\x1b[5;6H\x1b"
        "7\x1b[H\x1b[?1049l");
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_EQ(screen.cursorCol(), 5);
}

TEST(Modes, AlternateScreenModesSwitchTheFlag)
{
    for (const char* mode : { "47", "1047", "1049" }) {
        ANSIScreen screen(80, 24, 100);
        feed(screen, std::string("\x1b[?") + mode + "h");
        EXPECT_TRUE(screen.modes().usingAlternateScreen) << mode;
        // Entering a second time must keep the flag on, not toggle it.
        feed(screen, std::string("\x1b[?") + mode + "h");
        EXPECT_TRUE(screen.modes().usingAlternateScreen) << mode;
    }
}

// Only the physical reports of =1 depend on the view; =2 takes effect without its support.
TEST(CtermModes, KeyReportsNeedTheViewsSupport)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, "\x1b[=1;2h");
    EXPECT_FALSE(screen.modes().physicalKeyReports);
    EXPECT_TRUE(screen.modes().suppressTranslatedKeys);

    screen.setSupportsKeyReports(true);
    feed(screen, "\x1b[=1;7h");
    EXPECT_TRUE(screen.modes().physicalKeyReports);
    // Translated keys are still suppressed by the =2 of the first feed, and resetting =2 brings
    // them back while physical reports stay on.
    EXPECT_FALSE(screen.modes().sendsTranslatedKeys());
    feed(screen, "\x1b[=2l");
    EXPECT_TRUE(screen.modes().sendsTranslatedKeys());
    feed(screen, "\x1b[=1l");
    EXPECT_FALSE(screen.modes().physicalKeyReports);
}

TEST(NewConnection, ResetsTheInputModesOnly)
{
    ANSIScreen screen(80, 24, 100);
    screen.setSupportsKeyReports(true);
    screen.setSupportsNativePictures(true);
    // Puts the flags away from their defaults, and ends with a status query so that one reply is
    // waiting when the reset runs.
    feed(screen,
        "text\x1b[=1;2h\x1b[?1;2004;8800;8801;8803;8804;1003;1006;1016;6h\x1b[?25;12;7l"
        "\x1b=\x1b[4h\x1b[5 q\x1b[5n");
    screen.setBackdrop(ANSIScreen::Backdrop { 1, 2 });
    const TerminalModes before = screen.modes();
    // Without this check, a flag that never got set would pass the comparison below for the wrong
    // reason.
    ASSERT_TRUE(before.physicalKeyReports && before.suppressTranslatedKeys && before.applicationKeypad
        && before.nativePictures && before.wideScreen && before.mouseDrags && before.sgrPixels);

    screen.resetInputModesForNewConnection();

    // Starting from a copy of the earlier modes and clearing only the input flags makes the
    // comparison also catch a reset that touches too much.
    TerminalModes expected = before;
    expected.physicalKeyReports = expected.suppressTranslatedKeys = false;
    expected.applicationCursorKeys = expected.applicationKeypad = expected.bracketedPaste = false;
    expected.sixelDoubleDensity = expected.fitScreen = expected.wideScreen = expected.nativePictures = false;
    expected.mouseClicks = expected.mouseDrags = expected.sgrMouse = expected.sgrPixels = false;
    EXPECT_TRUE(screen.modes() == expected);
    EXPECT_FALSE(screen.backdrop().has_value());
    EXPECT_TRUE(screen.cursorVisible()) << "the published flag is shown again";
    EXPECT_FALSE(screen.modes().cursorVisible) << "the mode flag stays";
    EXPECT_FALSE(screen.modes().autowrap);
    EXPECT_FALSE(screen.modes().cursorBlink);
    EXPECT_TRUE(screen.modes().insertMode);
    EXPECT_TRUE(screen.originMode());
    EXPECT_EQ(screen.cursorStyle(), CursorStyle::blinkingBar);
    EXPECT_EQ(actions_test::gridText(screen)[0], "text");
    // The reply queued before the reset is still there.
    EXPECT_EQ(screen.pendingHostResponses().size(), 1u);

    feed(screen, "\x1b[?25$p");
    // The older status reply is drained too, so the last entry is the one to check. It follows the
    // mode flag, not the published one, and says reset although the cursor is shown.
    EXPECT_EQ(visibleReplies(screen).back(), "\\e[?25;2$y");
}

TEST(NewConnection, LeavesTheAlternateScreen)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, "\x1b[?1049h");
    screen.resetInputModesForNewConnection();
    EXPECT_FALSE(screen.modes().usingAlternateScreen);
}

} // namespace
} // namespace tavren

namespace tavren {
namespace {

TEST(Modes, AlternateScreenKeepsThePrimaryContents)
{
    for (const std::string mode : { "47", "1047", "1049" }) {
        SCOPED_TRACE(mode);
        ANSIScreen screen(20, 4, 100);
        // The cursor is parked at row 1, column 4 before the switch, and the alternate screen
        // later moves its own to row 3, so a shared cursor would show up at the end.
        feed(screen, "primary\x1b[2;5H\x1b[?" + mode + "h");
        EXPECT_TRUE(screen.modes().usingAlternateScreen);
        EXPECT_EQ(actions_test::gridText(screen)[0], "");
        feed(screen, "alternate\x1b[4;1H\x1b[?" + mode + "l");
        EXPECT_FALSE(screen.modes().usingAlternateScreen);
        EXPECT_EQ(actions_test::gridText(screen)[0], "primary");
        EXPECT_EQ(screen.cursorRow(), 1) << "the primary buffer comes back with its own cursor";
        EXPECT_EQ(screen.cursorCol(), 4);
    }
}

// 1049 is left out because its reset restores the saved cursor even on the primary screen; with 47
// and 1047 the cursor stays at column 7, right after the text.
TEST(Modes, LeavingWithoutAnAlternateScreenChangesNothing)
{
    ANSIScreen screen(20, 4, 100);
    feed(screen, "primary\x1b[?1047l\x1b[?47l");
    EXPECT_EQ(actions_test::gridText(screen)[0], "primary");
    EXPECT_EQ(screen.cursorCol(), 7);
}

} // namespace
} // namespace tavren

#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace tavren {
namespace {

using actions_test::expectSameState;
using actions_test::feed;
using actions_test::gridText;
using actions_test::Lines;
using actions_test::scrollbackText;

// A board's welcome screen: clear, colours, boxes in code points, positioned text, a status line in a
// scroll region and a few queries.
const std::string boardScreen = "\x1b[0m\x0c\x1b[1;37;44m Welcome \x1b[0m\r\n"
                                "\x1b[33m\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\x1b[0m\r\n"
                                "\x1b[5;3H\x1b[1mbold\x1b[22m plain\x1b[K"
                                "\x1b[2;4r\x1b[4;1Hline a\r\nline b\r\nline c"
                                "\x1b[r\x1b[6;1H\x1b[38;2;1;2;3mrgb\x1b[0m\x1b[3b"
                                "\x1b[6n\x1b[?25l";

TEST(ByteStreams, DriveTheScreenEndToEnd)
{
    ANSIScreen screen(20, 6, 100);
    feed(screen, boardScreen);
    EXPECT_EQ(
        gridText(screen), (Lines { " Welcome", "line a", "line b", "line c", "  bold plain", "rgbbbb" }));
    EXPECT_EQ(scrollbackText(screen), (Lines { "\u250c\u2500\u2510", "" }))
        << "the region's top rows went to the scrollback";
    EXPECT_TRUE(screen.row(0)[1].attributes
        == TextAttributes::withColors(ANSIColorIndex::white, ANSIColorIndex::blue, true));
    EXPECT_TRUE(screen.row(5)[0].attributes.foreground == TerminalColor::rgb(1, 2, 3));
    EXPECT_TRUE(screen.row(5)[3].attributes == TextAttributes::defaults());
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_EQ(actions_test::visibleReplies(screen), (std::vector<std::string> { "\\e[6;7R" }));
}

// The same bytes in chunks of every size, and byte by byte through the parser's reference path, leave the
// same screen and the same replies.
TEST(ByteStreams, ChunkingAndTheParsersFastPathChangeNothing)
{
    ANSIScreen whole(20, 6, 100);
    feed(whole, boardScreen);
    for (std::size_t chunk : { 1u, 2u, 3u, 7u, 64u }) {
        for (bool fastPath : { true, false }) {
            SCOPED_TRACE(std::to_string(chunk) + (fastPath ? " fast" : " slow"));
            ANSIScreen screen(20, 6, 100);
            ANSIParser parser;
            parser.setFastPathEnabled(fastPath);
            std::vector<ANSIAction> actions;
            for (std::size_t at = 0; at < boardScreen.size(); at += chunk) {
                std::string_view piece = std::string_view(boardScreen).substr(at, chunk);
                actions.clear();
                parser.feed(
                    std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()), actions);
                screen.processActions(actions);
            }
            expectSameState(whole, screen);
            EXPECT_EQ(whole.pendingHostResponses(), screen.pendingHostResponses());
        }
    }
}

TEST(ByteStreams, WideCharactersFollowTheProfile)
{
    ANSIScreen modern(6, 2, 100, TerminalProfile::modern);
    feed(modern,
        "ab\xe4\xb8\xad"
        "c");
    EXPECT_EQ(modern.row(0)[2].character, U'\u4e2d');
    EXPECT_EQ(modern.row(0)[3].character, U' ');
    EXPECT_EQ(modern.row(0)[4].character, U'c');

    ANSIScreen classic(6, 2, 100, TerminalProfile::bbsClassic);
    feed(classic,
        "ab\xe4\xb8\xad"
        "c");
    EXPECT_EQ(classic.row(0)[3].character, U'c');
}

} // namespace
} // namespace tavren

namespace tavren {
namespace {

// Pieces of board output that random streams are made of: text of both widths, wraps, controls, cursor
// moves, edits, scrolling, colours and queries.
const std::string_view streamPieces[] = {
    "text ",
    "0123456789",
    "\xe2\x96\x91\xe2\x96\x92",
    "\xe4\xb8\xad",
    "\xf0\x9f\x98\x80",
    "\r\n",
    "\r",
    "\n",
    "\b",
    "\t",
    "\x0c",
    "\x1b[1;31m",
    "\x1b[0m",
    "\x1b[38;5;200;48;2;1;2;3m",
    "\x1b[5C",
    "\x1b[3D",
    "\x1b[H",
    "\x1b[10;70H",
    "\x1b[2A",
    "\x1b[K",
    "\x1b[1J",
    "\x1b[2@",
    "\x1b[3P",
    "\x1b[L",
    "\x1b[2M",
    "\x1b[3S",
    "\x1b[T",
    "\x1b[4;9r",
    "\x1b[r",
    "\x1b[5b",
    "\x1b"
    "7",
    "\x1b"
    "8",
    "\x1b[?7l",
    "\x1b[?7h",
    "\x1b[?6h",
    "\x1b[?6l",
    "\x1b[6n",
    "\x1b[X",
    "\x1b"
    "D",
    "\x1bM",
    "\x1b[80G",
    "\x1b[200b",
    // Zero-width characters, DEC line drawing and the single-cell table of the modern profile.
    "e\xcc\x81",
    "\xcc\xa3\xcc\x87",
    "\xe2\x80\x8d",
    "\xef\xb8\x8f",
    "\xef\xbb\xbf",
    "\x1b(0",
    "\x1b(B",
    "\x1b)0",
    "\x0e",
    "\x0f",
    "lqqkxmj",
    "\xe2\x94\x80\xe2\x95\x90\xe2\x96\x91\xe2\x86\x91",
    "\xe2\x8c\x9a",
    "\xe4\xb8\xad\xe6\x96\x87",
    "abcdefghijklmnopqrstuvwxyz0123456789",
    // A cell at a position and a cell after a colour change, inside and outside the grid and the region.
    "\x1b[3;7Hx",
    "\x1b[0;0Hy",
    "\x1b[99;999Hz",
    "\x1b[12;80Hq",
    "\x1b[12;79H\xe4\xb8\xad",
    "\x1b[5;5H\xcc\x81",
    "\x1b[38;5;123;48;5;45;1;3;4mA",
    "\x1b[1;3;4m\xe2\x94\x80",
};

std::string randomBoardStream(std::mt19937& random, std::size_t pieceCount)
{
    std::uniform_int_distribution<std::size_t> pick(0, std::size(streamPieces) - 1);
    std::string stream;
    for (std::size_t i = 0; i < pieceCount; ++i)
        stream += streamPieces[pick(random)];
    return stream;
}

void feedInChunks(ANSIScreen& screen, std::string_view bytes, bool fastPaths, std::size_t chunk)
{
    ANSIParser parser;
    parser.setFastPathEnabled(fastPaths);
    screen.setPrintRunsEnabled(fastPaths);
    screen.setShortcutsEnabled(fastPaths);
    std::vector<ANSIAction> actions;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        std::string_view piece = bytes.substr(at, chunk);
        actions.clear();
        parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()), actions);
        screen.processActions(actions);
    }
}

// The shortcuts of the byte path (the parser's runs, the screen's print runs and count shortcuts) against
// the step-by-step reference, on both profiles and with a selection that writes may remove; the fast side
// whole, in 3-byte and in 97-byte chunks.
TEST(ByteStreams, FastPathsAgreeWithTheReferencePath)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        const std::string stream = randomBoardStream(random, 400);
        for (TerminalProfile profile : { TerminalProfile::bbsClassic, TerminalProfile::modern }) {
            ANSIScreen slow(80, 12, 30, profile);
            if (round % 2 == 1)
                slow.setSelection(TextSelection { { 3, 5 }, { 6, 20 } });
            feedInChunks(slow, stream, false, 97);
            for (std::size_t chunk : { stream.size(), std::size_t(3), std::size_t(97) }) {
                SCOPED_TRACE("round " + std::to_string(round)
                    + (profile == TerminalProfile::modern ? " modern" : "") + " chunk "
                    + std::to_string(chunk));
                ANSIScreen fast(80, 12, 30, profile);
                if (round % 2 == 1)
                    fast.setSelection(TextSelection { { 3, 5 }, { 6, 20 } });
                feedInChunks(fast, stream, true, chunk);
                expectSameState(fast, slow);
                EXPECT_EQ(fast.pendingHostResponses(), slow.pendingHostResponses());
                EXPECT_EQ(fast.damage().isEmpty(), slow.damage().isEmpty());
            }
        }
    }
}

// A cursor position and the character written there, in one step or as setCursorPosition and
// writeCharacter: positions from the host's whole 64-bit range, on the grid and in origin mode inside a
// region.
TEST(ByteStreams, PositionedCharactersAgreeWithTheReferencePath)
{
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    const std::int64_t values[] = { least, least + 1, -1, 0, 1, 2, 4, 5, 9, 10, 11, 12, 13, 79, 80, 81,
        std::numeric_limits<int>::max(), std::int64_t(std::numeric_limits<int>::max()) + 1, most };
    for (bool origin : { false, true }) {
        for (std::int64_t row : values) {
            for (std::int64_t col : values) {
                SCOPED_TRACE(std::to_string(row) + ";" + std::to_string(col) + (origin ? " origin" : ""));
                const std::vector<ANSIAction> actions { ANSIAction::setScrollRegion(4, 9),
                    ANSIAction::setMode(true, { 6 }, origin), ANSIAction::cursorPosition(row, col),
                    ANSIAction::print(U'x'), ANSIAction::sgr({ 1 }), ANSIAction::print(U'y') };
                ANSIScreen fast(80, 12, 30);
                ANSIScreen slow(80, 12, 30);
                slow.setPrintRunsEnabled(false);
                fast.processActions(actions);
                slow.processActions(actions);
                expectSameState(fast, slow);
            }
        }
    }
}

} // namespace
} // namespace tavren

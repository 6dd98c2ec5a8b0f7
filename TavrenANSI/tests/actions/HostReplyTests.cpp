/*
 * Checks the answers the screen queues when the host sends query sequences. Each table row feeds
 * its bytes to a fresh screen and compares the drained queue, with ESC made readable, against the
 * expected list, so order and number of replies count as well as text. Separate tests pin the raw
 * bytes of the reply builders, the draining of the queue and its change notice, and a query cut in
 * two between chunks.
 */
#include "ActionsTestSupport.h"

#include "TavrenANSI/screen/HostResponse.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace tavren {
namespace {

using actions_test::feed;
using actions_test::visibleReplies;
using Replies = std::vector<std::string>;

// A row may expect several replies, one entry for each in queue order; an empty list means the
// query must stay unanswered.
struct ReplyCase {
    const char* name;
    std::function<void(ANSIScreen&)> setUp;
    const char* query;
    Replies expected;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

void none(ANSIScreen&) { }

// An 80 x 25 screen; `setUp` runs before the query bytes.
const ReplyCase replyCases[] = {
    { "DSR 5", none, "\x1b[5n", { "\\e[0n" } },
    { "DSR 6 at home", none, "\x1b[6n", { "\\e[1;1R" } },
    { "DSR 6 at row 0 column 4", none, "\x1b[5G\x1b[6n", { "\\e[1;5R" } },
    { "DSR 6 is absolute in origin mode", none, "\x1b[5;20r\x1b[?6h\x1b[2;3H\x1b[6n", { "\\e[6;3R" } },
    { "DSR 6 with a pending wrap", none, "\x1b[80GX\x1b[6n", { "\\e[1;80R" } },
    { "DSR 7 and others say nothing", none, "\x1b[7n\x1b[n\x1b[?6n", {} },
    { "DA", none, "\x1b[c\x1b[0c", { "\\e[?62;4;22c", "\\e[?62;4;22c" } },
    { "DA2", none, "\x1b[>c", { "\\e[>0;0;0c" } },
    { "CTerm DA", none, "\x1b[<c", { "\\e[<0;4c" } },
    { "CTerm DA with key reports", [](ANSIScreen& s) { s.setSupportsKeyReports(true); }, "\x1b[<c",
        { "\\e[<0;4;8c" } },
    { "DECRQM private and ANSI", none, "\x1b[?25l\x1b[?25$p\x1b[4$p", { "\\e[?25;2$y", "\\e[4;2$y" } },
    { "window in pixels", none, "\x1b[14t", { "\\e[4;400;640t" } },
    { "cell size", none, "\x1b[16t", { "\\e[6;16;8t" } },
    { "window in cells", none, "\x1b[18t", { "\\e[8;25;80t" } },
    { "double density", none, "\x1b[?8800h\x1b[14t\x1b[16t\x1b[18t",
        { "\\e[4;800;1280t", "\\e[6;32;16t", "\\e[8;25;80t" } },
    { "native cell size needs native pictures on",
        [](ANSIScreen& s) {
            // With 10 x 20 cells the first size query still gets 16;8, because the mode is off.
            // Switching 8804 on queues a cell report unasked, so three queries give four replies.
            // The window is 25 * 20 = 500 by 80 * 10 = 800 pixels: double density, also on here,
            // does not scale the native size.
            s.setSupportsNativePictures(true);
            s.setNativeCellPixels(ANSIScreen::CellPixels { 10, 20 });
        },
        "\x1b[16t\x1b[?8800h\x1b[?8804h\x1b[16t\x1b[14t",
        { "\\e[6;16;8t", "\\e[6;20;10t", "\\e[6;20;10t", "\\e[4;500;800t" } },
    { "other window reports say nothing", none, "\x1b[8t\x1b[t\x1b[19t", {} },
    { "replies keep their order", none, "\x1b[5n\x1b[c\x1b[6n\x1b[>c\x1b[18t",
        { "\\e[0n", "\\e[?62;4;22c", "\\e[1;1R", "\\e[>0;0;0c", "\\e[8;25;80t" } },
};

class HostReplies : public ::testing::TestWithParam<ReplyCase> { };

TEST_P(HostReplies, AreQueuedExactly)
{
    // The pixel rows of the table depend on this size: 25 rows of 16 and 80 columns of 8 give
    // 400;640.
    ANSIScreen screen(80, 25, 100);
    // Whatever the setup queues is drained before the query, so only the query's replies are
    // compared.
    GetParam().setUp(screen);
    (void)screen.drainHostResponses();
    feed(screen, GetParam().query);
    EXPECT_EQ(visibleReplies(screen), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HostReplies, ::testing::ValuesIn(replyCases), actions_test::CaseName());

TEST(HostResponseBytes, AreTheExactStrings)
{
    EXPECT_EQ(HostResponse::deviceStatusOK(), "\x1b[0n");
    EXPECT_EQ(HostResponse::cursorPositionReport(12, 345), "\x1b[12;345R");
    EXPECT_EQ(HostResponse::primaryDeviceAttributes(), "\x1b[?62;4;22c");
    EXPECT_EQ(HostResponse::secondaryDeviceAttributes(), "\x1b[>0;0;0c");
    EXPECT_EQ(HostResponse::modeReport(true, 2004, 1), "\x1b[?2004;1$y");
    EXPECT_EQ(HostResponse::modeReport(false, 20, 0), "\x1b[20;0$y");
    EXPECT_EQ(HostResponse::ctermDeviceAttributes(false), "\x1b[<0;4c");
    EXPECT_EQ(HostResponse::ctermDeviceAttributes(true), "\x1b[<0;4;8c");
    EXPECT_EQ(HostResponse::windowReport(8, 25, 80), "\x1b[8;25;80t");
    EXPECT_EQ(HostResponse::CSI, "\x1b[");
}

// Subscribing after the queries keeps their own changes out of the count.
TEST(DrainHostResponses, ReturnsTheRepliesOnceAndAnnouncesTheEmptyQueue)
{
    ANSIScreen screen(80, 25, 100);
    feed(screen, "\x1b[5n\x1b[c");
    int announced = 0;
    auto subscription = screen.subscribe([&](const ANSIScreen::Change& c) {
        if (c.contains(ANSIScreen::Field::pendingHostResponses))
            ++announced;
    });
    EXPECT_EQ(screen.drainHostResponses(), (Replies { "\x1b[0n", "\x1b[?62;4;22c" }));
    EXPECT_TRUE(screen.pendingHostResponses().empty());
    EXPECT_TRUE(screen.drainHostResponses().empty());
    // Two drains, two notices: the second one is announced although the queue was already empty.
    EXPECT_EQ(announced, 2);
}

// A query split over two chunks is answered once the sequence is complete.
TEST(HostReplies, SurviveChunkBoundaries)
{
    // One parser has to see both chunks, since it holds the unfinished sequence; the feed helper
    // makes a new parser for each call and would lose it.
    ANSIScreen screen(80, 25, 100);
    ANSIParser parser;
    screen.processActions(parser.feed(std::string_view("\x1b[")));
    EXPECT_TRUE(screen.pendingHostResponses().empty());
    screen.processActions(parser.feed(std::string_view("6n")));
    EXPECT_EQ(visibleReplies(screen), (Replies { "\\e[1;1R" }));
}

} // namespace
} // namespace tavren

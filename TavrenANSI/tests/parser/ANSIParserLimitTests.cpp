/*
 * Drives the parser with oversized input and checks that parameters, numbers and string payloads
 * stay bounded, that dropped strings give their memory back, and that text and controls cost no
 * heap allocation. Table cases run on the fast and the reference path alike and must leave the
 * parser in ground state. Where memory matters, input goes in as 4 KiB chunks and retainedBytes is
 * sampled after each one. The allocation count comes from a global operator new that serves the
 * whole program but counts only while a test has switched it on.
 */
#include "ParserTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

using namespace std::literals;
using tavren::ANSIAction;
using tavren::ANSIParams;
using tavren::ANSIParser;
using tavren::ANSISeparators;
using namespace tavren::test;
using A = ANSIAction;

// Counts heap allocations while a test asks it to.  GCC cannot see that the replaced operator new
// below takes its memory from malloc, so it warns about the matching free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Atomic because any thread of the program may allocate, and constant-initialised, so allocations
// made during static initialisation already find both in order.
std::atomic<bool> countingAllocations { false };
std::atomic<long> allocationCount { 0 };
} // namespace

// The default array form calls this one as well, so vectors, strings and new[] are all counted.
void* operator new(std::size_t size)
{
    // Relaxed order is enough, since neither variable guards other data.
    if (countingAllocations.load(std::memory_order_relaxed))
        allocationCount.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would read as failure here, while operator new has to
    // return a real pointer even for size 0.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    // A replacement must throw on failure, because callers of this form do not check for null.
    throw std::bad_alloc();
}
// Has to be replaced together with operator new, since the memory belongs to malloc's heap.
void operator delete(void* p) noexcept
{
    std::free(p);
}
// The compiler may choose this sized form when it knows the object's size, so it must release to
// the same heap.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// 9223372036854775807, the value at which a parameter stops growing.
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

// The result ends with the piece itself: repeated("1;", 99) leaves a trailing separator, and the
// caller adds the hundredth parameter.
std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

ANSIParams ones(std::size_t count)
{
    ANSIParams params;
    for (std::size_t i = 0; i < count; ++i)
        params.push(1);
    return params;
}

// The input owns its text because it is assembled at run time, while the name only views a
// literal.
struct LimitCase {
    std::string_view name;
    std::string input;
    std::vector<ANSIAction> expected;
};

// Feeds in 4 KiB chunks, as from a connection, and reports the most string memory held at any time.
std::vector<ANSIAction> feedWatchingMemory(
    ANSIParser& parser, std::string_view input, std::size_t& mostRetained)
{
    std::vector<ANSIAction> out;
    mostRetained = 0;
    for (std::size_t at = 0; at < input.size(); at += 4096) {
        // substr clamps at the end of the input, so the last chunk may be shorter than 4096 bytes.
        parser.feed(bytesOf(input.substr(at, 4096)), out);
        mostRetained = std::max(mostRetained, parser.retainedBytes());
    }
    return out;
}

} // namespace

TEST(ANSIParserLimits, ParametersAreBoundedAndSaturate)
{
    // Holds 1 to 32, the part of the list 1 to 100 that the parser keeps; the final h must still
    // act on it.
    ANSIParams first32;
    for (int i = 1; i <= 32; ++i)
        first32.push(i);
    std::string hundred = ESC "[?";
    for (int i = 1; i <= 100; ++i)
        hundred += std::to_string(i) + (i < 100 ? ";" : "h");

    // One hundred parameters have 99 separators, but 32 kept values have only 31 between them. The
    // values ending in 807 and 808 both give largest, the first exactly and the second by
    // saturation. With 257 intermediates, a count held in eight bits would wrap to 1 and pass for
    // a single "!", making the sequence a soft reset. A letter after a sequence shows where the
    // parser resumed printing.
    const LimitCase table[] = {
        { "100 parameters keep 32 and 31 separators", ESC "[" + repeated("1;", 99) + "1mA",
            { A::sgr(ones(32), ANSISeparators(repeated(";", 31))), A::print('A') } },
        { "parameters past 32 are read, not kept", hundred, { A::setMode(true, first32, true) } },
        { "40-digit number saturates", ESC "[" + repeated("9", 40) + "C", { A::cursorForward(largest) } },
        { "saturated value keeps its neighbours", ESC "[1" + repeated("0", 40) + ";5H",
            { A::cursorPosition(largest, 5) } },
        { "largest value exact", ESC "[9223372036854775807d", { A::cursorRow(largest) } },
        { "one past largest saturates", ESC "[9223372036854775808d", { A::cursorRow(largest) } },
        { "leading zeros are not digits of size", ESC "[" + repeated("0", 1000) + "7G",
            { A::cursorColumn(7) } },
        { "many intermediates are not one",
            ESC "[" + repeated("!", 257)
                + "p"
                  "B",
            { A::print('B') } },
        { "many DCS intermediates", ESC "P" + repeated(" ", 300) + "q~" ST "C", { A::print('C') } },
    };
    for (const LimitCase& c : table) {
        for (bool fastPath : { true, false }) {
            SCOPED_TRACE(c.name);
            ANSIParser parser;
            parser.setFastPathEnabled(fastPath);
            // No run needs expanding here: each case prints at most one character, and a lone
            // character stays a plain print on both paths.
            EXPECT_EQ(parser.feed(c.input), c.expected);
            EXPECT_EQ(parser.state(), ANSIParser::State::ground);
        }
    }
}

TEST(ANSIParserLimits, OscIsCappedAndDroppedWhole)
{
    const std::string head = ESC "]777;tavren;put;";
    // The cap counts what follows ESC ], so those two bytes are taken off the head;
    // "777;tavren;put;" uses 15 bytes and the text gets the rest.
    const std::size_t textAtCap = ANSIParser::maxOscBytes - (head.size() - 2);
    const LimitCase table[] = {
        { "exactly the cap is kept", head + std::string(textAtCap, 'x') + BEL,
            { A::tavrenCommand("put", std::string(textAtCap, 'x')) } },
        { "one byte more drops it", head + std::string(textAtCap + 1, 'x') + BEL "A", { A::print('A') } },
        { "2 MiB ended by ST", head + std::string(2 << 20, 'x') + ST "A", { A::print('A') } },
        { "next OSC after an overflow is read", head + std::string(2 << 20, 'x') + BEL + head + "y" BEL,
            { A::tavrenCommand("put", "y") } },
    };
    for (const LimitCase& c : table) {
        for (bool fastPath : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (fastPath ? " fast" : ""));
            ANSIParser parser;
            parser.setFastPathEnabled(fastPath);
            std::size_t mostRetained = 0;
            EXPECT_EQ(feedWatchingMemory(parser, c.input, mostRetained), c.expected);
            // Twice the cap leaves room for a buffer that grows by doubling, yet a parser that
            // stored the whole 2 MiB would not be excused by its size being dropped later.
            EXPECT_LE(mostRetained, 2 * ANSIParser::maxOscBytes);
            EXPECT_EQ(parser.state(), ANSIParser::State::ground);
        }
    }
}

TEST(ANSIParserLimits, SixelAndApcPayloadsAreCapped)
{
    constexpr std::size_t cap = ANSIParser::maxPayloadBytes;
    const std::string atCap(cap, '~');
    const std::string overCap(cap + 1, '~');
    // Introducer, parameters and terminator do not count towards the cap: "P0;1q" precedes a
    // full-size payload that is still kept.
    const LimitCase table[] = {
        { "APC of exactly 16 MiB is kept", ESC "_" + atCap + ST, { A::apc({ atCap.begin(), atCap.end() }) } },
        { "APC one byte over yields nothing", ESC "_" + overCap + ST "A", { A::print('A') } },
        { "sixel of exactly 16 MiB is kept", ESC "P0;1q" + atCap + "\x9c",
            { A::sixel({ 0, 1 }, { atCap.begin(), atCap.end() }) } },
        { "sixel one byte over yields nothing", ESC "Pq" + overCap + ST ESC "[2J", { A::eraseDisplay(2) } },
        { "APC after an overflow is read", ESC "_" + overCap + "\x9c" ESC "_ok" ST,
            { A::apc({ 'o', 'k' }) } },
    };
    for (const LimitCase& c : table) {
        for (bool fastPath : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (fastPath ? " fast" : ""));
            ANSIParser parser;
            parser.setFastPathEnabled(fastPath);
            std::size_t mostRetained = 0;
            std::vector<ANSIAction> out = feedWatchingMemory(parser, c.input, mostRetained);
            // Compared with == inside EXPECT_TRUE so that a failure does not print payloads of 16
            // MiB.
            EXPECT_TRUE(out == c.expected) << "got " << out.size() << " actions";
            EXPECT_LE(mostRetained, 2 * cap);
            EXPECT_EQ(parser.state(), ANSIParser::State::ground);
            EXPECT_LE(parser.retainedBytes(), ANSIParser::maxOscBytes) << "a finished payload is not kept";
        }
    }
}

// Six bytes of picture must not cost the parser's whole payload reservation per action.
TEST(ANSIParserLimits, PayloadActionsOwnOnlyWhatTheyHold)
{
    std::string input;
    for (int i = 0; i < 1000; ++i)
        input += ESC "Pq~" ST ESC "_x" ST;
    for (bool fastPath : { true, false }) {
        ANSIParser parser;
        parser.setFastPathEnabled(fastPath);
        std::size_t held = 0;
        std::size_t actions = 0;
        for (const ANSIAction& action : parser.feed(input)) {
            if (const auto* sixel = action.get<ANSIAction::Sixel>()) {
                // Capacity, not size, reveals spare room that an action took along from the
                // parser.
                held += sixel->data.capacity();
                ++actions;
            } else if (const auto* apc = action.get<ANSIAction::Apc>()) {
                held += apc->data.capacity();
                ++actions;
            }
        }
        EXPECT_EQ(actions, 2000u);
        // Each of the 2000 payloads is one byte, "~" or "x", so the sum matches only if no
        // capacity is spare.
        EXPECT_EQ(held, 2000u) << (fastPath ? "fast" : "slow");
    }
}

TEST(ANSIParserLimits, OverflowingPayloadGivesItsMemoryBack)
{
    ANSIParser parser;
    std::string input = ESC "_" + std::string(ANSIParser::maxPayloadBytes + 1, 'a');
    parser.feed(input);
    // The string has no terminator yet, so the parser stays inside it although the payload is
    // already gone.
    EXPECT_EQ(parser.state(), ANSIParser::State::apcString);
    EXPECT_LT(parser.retainedBytes(), 4096u);
    parser.feed(std::string(1 << 20, 'a')); // still being dropped
    EXPECT_LT(parser.retainedBytes(), 4096u);
    // The terminator closes the string without an action, because a payload over the cap is
    // dropped whole.
    EXPECT_TRUE(parser.feed(ST).empty());
}

// The byte path must not allocate per byte: text, controls, cursor motion and colour changes with
// their parameters inline all go into a buffer the caller reuses.
TEST(ANSIParserLimits, ByteFeedAllocatesNothingForTextAndControls)
{
    std::string chunk;
    for (int i = 0; i < 64; ++i) {
        chunk += ESC "[" + std::to_string(i % 50 + 1) + ";" + std::to_string(i % 160 + 1) + "H";
        chunk += ESC "[38;5;" + std::to_string(100 + i)
            + ";48;5;200;1;3;4m"
              "\xe2\x96\x91"
              "x\r\n";
        // The lone lead byte C3 is left pending until the next ESC interrupts it, in the last
        // round across two feed calls.
        chunk += ESC "[2C" ESC "[K" ESC "[?25l"
                     "\xc3";
    }
    for (bool fastPath : { true, false }) {
        ANSIParser parser;
        parser.setFastPathEnabled(fastPath);
        std::vector<ANSIAction> out;
        // The first feed grows the buffer to its working size; clear keeps that capacity, so the
        // counted rounds need no growth.
        parser.feed(bytesOf(chunk), out);
        out.clear();
        allocationCount = 0;
        countingAllocations = true;
        for (int round = 0; round < 16; ++round) {
            parser.feed(bytesOf(chunk), out);
            out.clear();
        }
        // Counting stops before the assertion, whose message may allocate.
        countingAllocations = false;
        EXPECT_EQ(allocationCount.load(), 0) << (fastPath ? "fast path" : "reference path");
    }
}

/*
 * Drives a new parser from a known starting point with one single byte, for each of the 256 byte
 * values, and compares the state it reaches with a hand-written set of rules. The rules live in
 * expectedNext, which works from the starting point alone and never asks the parser. Each round
 * then has to bring the parser back to ground and read one more complete sequence, so that
 * leftovers of the byte show up as well.
 */
#include "ParserTestSupport.h"

#include <gtest/gtest.h>

using namespace std::literals;
using tavren::ANSIAction;
using tavren::ANSIParser;
using namespace tavren::test;
using State = ANSIParser::State;

namespace {

// The prefix is fed to a new parser and must leave it in the given state, which the test asserts
// before it sends its byte. The prefix also tells two entries with the same state apart in
// expectedNext.
struct StartingPoint {
    std::string_view name;
    std::string_view prefix;
    State state;
};

// A way into every state, and into ground with a character half assembled.
const StartingPoint startingPoints[] = {
    { "ground", "", State::ground },
    { "ground in a UTF-8 character", "\xe2", State::ground },
    { "escape", ESC, State::escape },
    { "csiEntry", ESC "[", State::csiEntry },
    { "csiParam", ESC "[1", State::csiParam },
    { "csiIntermediate", ESC "[1$", State::csiIntermediate },
    { "oscString", ESC "]", State::oscString },
    { "charsetDesignator", ESC "(", State::charsetDesignator },
    { "dcsParam", ESC "P", State::dcsParam },
    { "dcsParam with intermediate", ESC "P$", State::dcsParam },
    { "sixelData", ESC "Pq", State::sixelData },
    { "apcString", ESC "_", State::apcString },
    { "ignoredString", ESC "X", State::ignoredString },
};

bool inRange(unsigned byte, unsigned first, unsigned last)
{
    return byte >= first && byte <= last;
}
bool isCancel(unsigned b)
{
    return b == 0x18 || b == 0x1A;
}
bool isIntermediate(unsigned b)
{
    return inRange(b, 0x20, 0x2F);
}
// The private markers '<' to '?' are left out because they count only directly after ESC [. So '?'
// leads from csiEntry to csiParam, but from csiParam to ground.
bool isParameterByte(unsigned b)
{
    return inRange(b, '0', '9') || b == ':' || b == ';';
}

// Where each byte should take the parser, written from the rules rather than from the table.
State expectedNext(const StartingPoint& from, unsigned b)
{
    switch (from.state) {
    case State::ground:
        return b == 0x1B ? State::escape
                         : State::ground; // a continuation byte finishes or feeds the character
    case State::escape:
        switch (b) {
        case '[':
            return State::csiEntry;
        case ']':
            return State::oscString;
        case 'P':
            return State::dcsParam;
        case '_':
            return State::apcString;
        case 'X':
        case '^':
            return State::ignoredString;
        default:
            // ESC has no case of its own, so a second ESC is expected to go to ground and not to
            // start over.
            return isIntermediate(b) ? State::charsetDesignator : State::ground;
        }
    case State::csiEntry:
        if (inRange(b, '<', '?') || isParameterByte(b))
            return State::csiParam;
        return isIntermediate(b) ? State::csiIntermediate : State::ground;
    case State::csiParam:
        if (isParameterByte(b))
            return State::csiParam;
        return isIntermediate(b) ? State::csiIntermediate : State::ground;
    case State::csiIntermediate:
        // A parameter may not follow an intermediate: '2' after ESC [1$ goes to ground.
        return isIntermediate(b) ? State::csiIntermediate : State::ground;
    case State::oscString:
        // CAN, SUB and 0x9C are plain text here, while the sixel, APC and ignored strings end on
        // them.
        return b == 0x1B ? State::escape : b == 0x07 ? State::ground : State::oscString;
    case State::charsetDesignator:
        return isIntermediate(b) ? State::charsetDesignator : State::ground;
    case State::dcsParam:
        if (isParameterByte(b) || isIntermediate(b))
            return State::dcsParam;
        if (isCancel(b))
            return State::ground;
        if (b == 0x1B)
            return State::escape;
        // Only a 'q' with no intermediate before it opens sixel data. After ESC P$ the same 'q'
        // starts an ignored string, as does 0x9C after either prefix.
        return b == 'q' && from.prefix == ESC "P" ? State::sixelData : State::ignoredString;
    case State::sixelData:
    case State::apcString:
        if (isCancel(b) || b == 0x9C)
            return State::ground;
        return b == 0x1B ? State::escape : from.state;
    case State::ignoredString:
        if (isCancel(b) || b == 0x9C)
            return State::ground;
        return b == 0x1B ? State::escape : State::ignoredString;
    }
    return State::ground;
}

} // namespace

// Every byte in every state lands where the rules say, and the parser then still reads the next
// sequence correctly once the string or sequence it is in has been ended.
TEST(ANSIParserStates, EveryByteInEveryStateLandsInADefinedState)
{
    for (bool fastPath : { true, false }) {
        for (const StartingPoint& from : startingPoints) {
            for (unsigned b = 0; b < 256; ++b) {
                SCOPED_TRACE(
                    std::string(from.name) + " byte " + std::to_string(b) + (fastPath ? " fast" : ""));
                ANSIParser parser;
                parser.setFastPathEnabled(fastPath);
                parser.feed(from.prefix);
                ASSERT_EQ(parser.state(), from.state);
                auto byte = static_cast<std::uint8_t>(b);
                std::vector<ANSIAction> out;
                parser.feed(std::span(&byte, 1), out);
                // One byte may complete at most one action.
                EXPECT_LE(out.size(), 1u);
                ASSERT_EQ(parser.state(), expectedNext(from, b));

                // CAN ends every sequence and payload; BEL then ends an OSC (CAN is OSC text).
                parser.feed("\x18" BEL);
                ASSERT_EQ(parser.state(), State::ground);
                // A cursor-up by 2 as the last action shows that no parameter or half character
                // survived from the round before.
                EXPECT_EQ(parser.feed(ESC "[2A").back(), ANSIAction::cursorUp(2));
            }
        }
    }
}

#include "connections/TelnetParser.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavren;
using namespace tavren::telnet;
using tavren::test::bytes;
using tavren::test::show;

namespace {

// Writes every command as a line of text, so that a whole parse compares as one string.
struct Recorder final : TelnetParser::Listener {
    std::string log;
    void telnetCommand(const TelnetCommand& c) override
    {
        static const char* names[] = { "WILL", "WONT", "DO", "DONT", "SB" };
        log += names[int(c.kind)] + std::string(" ") + std::to_string(c.option);
        if (c.kind == TelnetCommand::Kind::Subnegotiation)
            log += " [" + show(c.payload.toByteArray()) + "]";
        log += "\n";
    }
};

struct Parsed {
    QByteArray data;
    std::string commands;
};

Parsed parseInPieces(const QByteArray& input, const std::vector<qsizetype>& cuts)
{
    TelnetParser parser;
    Recorder recorder;
    Parsed parsed;
    qsizetype start = 0;
    for (qsizetype cut : cuts) {
        parser.feed(QByteArrayView(input).sliced(start, cut - start), parsed.data, recorder);
        start = cut;
    }
    parser.feed(QByteArrayView(input).sliced(start), parsed.data, recorder);
    parsed.commands = recorder.log;
    return parsed;
}

struct Case {
    const char* name;
    QByteArray input;
    QByteArray data;
    std::string commands;
};

std::vector<Case> cases()
{
    return {
        { "plain text", "hello", "hello", "" },
        { "IAC IAC is one 255", bytes({ 'a', 255, 255, 'b' }), bytes({ 'a', 255, 'b' }), "" },
        { "NOP, GA and a stray SE vanish", bytes({ 'a', 255, 241, 'b', 255, 249, 255, 240, 'c' }), "abc",
            "" },
        { "the four verbs", bytes({ 255, 251, 1, 255, 252, 3, 255, 253, 24, 255, 254, 31 }), "",
            "WILL 1\nWONT 3\nDO 24\nDONT 31\n" },
        { "text around a request", bytes({ 'x', 255, 250, 24, 1, 255, 240, 'y' }), "xy", "SB 24 [<01>]\n" },
        { "IAC IAC inside a subnegotiation", bytes({ 255, 250, 31, 0, 255, 255, 0, 24, 255, 240 }), "",
            "SB 31 [<00><ff><00><18>]\n" },
        { "IAC and another byte inside a subnegotiation neither end it nor stay in it",
            bytes({ 255, 250, 39, 1, 255, 241, 2, 255, 240, 'z' }), "z", "SB 39 [<01><02>]\n" },
        { "option byte 255 after SB", bytes({ 255, 250, 255, 7, 255, 240 }), "", "SB 255 [<07>]\n" },
        { "a board's whole opening",
            bytes({ 'W', 'e', 'l', 'c', 'o', 'm', 'e', 255, 253, 39, 255, 253, 31, 255, 251, 1, 255, 250, 39,
                1, 0, 'U', 'S', 'E', 'R', 255, 240, '\r', '\n' }),
            "Welcome\r\n", "DO 39\nDO 31\nWILL 1\nSB 39 [<01><00>USER]\n" },
    };
}

} // namespace

// The same result whether a stream comes whole, cut once at any byte, or one byte at a time.
TEST(TelnetParser, EveryCaseGivesTheSameResultAtEverySplit)
{
    for (const Case& c : cases()) {
        Parsed whole = parseInPieces(c.input, {});
        EXPECT_EQ(show(whole.data), show(c.data)) << c.name;
        EXPECT_EQ(whole.commands, c.commands) << c.name;

        for (qsizetype cut = 1; cut < c.input.size(); ++cut) {
            Parsed split = parseInPieces(c.input, { cut });
            EXPECT_EQ(show(split.data), show(c.data)) << c.name << " cut at " << cut;
            EXPECT_EQ(split.commands, c.commands) << c.name << " cut at " << cut;
        }
        std::vector<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < c.input.size(); ++cut)
            everyByte.push_back(cut);
        Parsed single = parseInPieces(c.input, everyByte);
        EXPECT_EQ(show(single.data), show(c.data)) << c.name << " byte by byte";
        EXPECT_EQ(single.commands, c.commands) << c.name << " byte by byte";
    }
}

TEST(TelnetParser, UnfinishedCommandIsHeldUntilItCompletes)
{
    TelnetParser parser;
    Recorder recorder;
    QByteArray out;
    parser.feed(bytes({ 'a', 255 }), out, recorder);
    EXPECT_EQ(out, "a");
    EXPECT_FALSE(parser.isIdle());
    parser.feed(bytes({ 253 }), out, recorder);
    EXPECT_EQ(recorder.log, "");
    parser.feed(bytes({ 24, 'b' }), out, recorder);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(recorder.log, "DO 24\n");
    EXPECT_TRUE(parser.isIdle());
}

// A peer that never closes a subnegotiation must not make the client hold an ever-growing buffer, and a
// stray IAC SB in a board's art (an unescaped 0xFF 0xFA) must not swallow the rest of the screen: past the
// cap the subnegotiation is dropped (even a request at its start) and the bytes behind it are data again.
TEST(TelnetParser, OverLongSubnegotiationIsDroppedAndTheStreamIsDataAgain)
{
    const qsizetype cap = TelnetParser::maxSubnegotiation;
    struct Row {
        const char* name;
        QByteArray payload; // after IAC SB TTYPE
        QByteArray trailer;
        QByteArray output; // behind the leading '<'
        bool delivered;
    };
    const Row rows[] = {
        { "exactly the cap", bytes({ SEND }) + QByteArray(cap - 1, 'x'), bytes({ 255, 240 }) + ">", ">",
            true },
        { "one byte more", bytes({ SEND }) + QByteArray(cap, 'x'), bytes({ 255, 240 }) + ">", "x>", false },
        // A stray one never closed: the menu behind it arrives.
        { "stray in art", QByteArray(20000, '#'), "MENU" + bytes({ 255, 253, 24 }),
            QByteArray(20000 - cap, '#') + "MENU", false },
        // An IAC IAC that overflows goes with the dropped subnegotiation; a command behind it still works.
        { "escaped 255 at the cap", QByteArray(cap, 'x'), bytes({ 255, 255, 255, 253, 24, 'k' }), "k",
            false },
    };
    for (const Row& row : rows) {
        TelnetParser parser;
        Recorder recorder;
        QByteArray out;
        parser.feed(bytes({ '<', 255, 250, 24 }), out, recorder);
        // In small pieces, as a slow peer would send it.
        for (qsizetype at = 0; at < row.payload.size(); at += 1000) {
            parser.feed(
                QByteArrayView(row.payload).sliced(at, std::min<qsizetype>(1000, row.payload.size() - at)),
                out, recorder);
            EXPECT_LE(parser.heldBytes(), cap) << row.name;
        }
        parser.feed(row.trailer, out, recorder);
        EXPECT_EQ(show(out), show("<" + row.output)) << row.name;
        EXPECT_EQ(recorder.log.find("SB") != std::string::npos, row.delivered) << row.name;
        EXPECT_EQ(parser.heldBytes(), 0) << row.name;
        EXPECT_TRUE(parser.isIdle()) << row.name;
    }
}

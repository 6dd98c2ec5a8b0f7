/*
 * Pins down the parser's actions with two tables of input and expected output, one for text and
 * control sequences and one for UTF-8. The tables are parsed whole on both paths, then cut at
 * every byte, then joined into one long stream that is cut at every byte and into random chunks.
 * For the joined stream the expectation is the reference path's own output for the uncut input.
 * Print runs are expanded before results of split feeds are compared, because where a run ends
 * depends on where the input was cut. The last tests cover the feed overloads, appending to a
 * filled buffer and reset.
 */
#include "ParserTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::literals;
using tavren::ANSIAction;
using tavren::ANSIParser;
using tavren::ANSISeparators;
using namespace tavren::test;
using A = ANSIAction;

namespace {

// Inputs are views of string literals, which outlive the tables. One with a zero byte inside needs
// the sv suffix, since conversion from a plain pointer stops at the first zero. A literal is
// broken after a hex escape when the next character is a hex digit: "\x18c" would be read as one
// escape, so it is written as "\x18" "c".
struct ParseCase {
    std::string_view name;
    std::string_view input;
    std::vector<ANSIAction> expected;
};

// The braces select the iterator-range constructor, as iterators cannot convert to bytes. Each
// char becomes an unsigned byte, the form in which sixel and APC actions hold their payload.
std::vector<std::uint8_t> data(std::string_view text)
{
    return { text.begin(), text.end() };
}

// Every action kind from the sequences that produce it (showCursor has none), then the sequences
// that must produce nothing or that end another one early.
const std::vector<ParseCase>& cases()
{
    // Defaults depend on the action: a missing or zero count moves the cursor by 1, while a
    // missing erase mode stays 0 and a missing scroll bottom reads 0 beside a top of 1. ESC is
    // treated differently by state. Inside a CSI it only drops the sequence, so after ESC [1 ESC
    // the bytes "[2J" print as text. Inside an OSC, DCS or APC string it ends the string and the
    // next byte is read as an escape final, so ESC 7 both closes an OSC and saves the cursor.
    static const std::vector<ParseCase> table = {
        { "printable", "A~", { A::print('A'), A::print('~') } },
        { "DEL prints", "\x7f", { A::print(0x7F) } },
        { "C0 executes", "\r\n\x00\x1f"sv,
            { A::execute(0x0D), A::execute(0x0A), A::execute(0x00), A::execute(0x1F) } },
        { "SGR without digits", ESC "[m", { A::sgr({ 0 }) } },
        { "SGR trailing separator", ESC "[1;m", { A::sgr({ 1, 0 }, ANSISeparators(";")) } },
        { "SGR colon colour", ESC "[38:2:255:0:0m",
            { A::sgr({ 38, 2, 255, 0, 0 }, ANSISeparators("::::")) } },
        { "SGR mixed separators", ESC "[1;38:5:208m", { A::sgr({ 1, 38, 5, 208 }, ANSISeparators(";::")) } },
        { "CUP without parameters", ESC "[H", { A::cursorPosition(1, 1) } },
        { "CUP zeros", ESC "[0;0H", { A::cursorPosition(1, 1) } },
        { "CUP row only", ESC "[5H", { A::cursorPosition(5, 1) } },
        { "HVP", ESC "[3;4f", { A::cursorPosition(3, 4) } },
        { "CUU zero is one", ESC "[0A", { A::cursorUp(1) } },
        { "CUD CUF CUB", ESC "[3B" ESC "[C" ESC "[7D",
            { A::cursorDown(3), A::cursorForward(1), A::cursorBack(7) } },
        { "ED", ESC "[J" ESC "[2J", { A::eraseDisplay(0), A::eraseDisplay(2) } },
        { "EL", ESC "[K" ESC "[1K", { A::eraseLine(0), A::eraseLine(1) } },
        { "DECSTBM", ESC "[r" ESC "[5;20r", { A::setScrollRegion(1, 0), A::setScrollRegion(5, 20) } },
        { "SU and IND", ESC "[S" ESC "[3S" ESC "D", { A::scrollUp(1), A::scrollUp(3), A::scrollUp(1) } },
        { "SD and RI", ESC "[2T" ESC "M", { A::scrollDown(2), A::scrollDown(1) } },
        { "ICH DCH", ESC "[@" ESC "[4@" ESC "[2P",
            { A::insertChars(1), A::insertChars(4), A::deleteChars(2) } },
        { "IL DL ECH", ESC "[L" ESC "[3M" ESC "[5X",
            { A::insertLines(1), A::deleteLines(3), A::eraseChars(5) } },
        { "CHA HPA VPA", ESC "[10G" ESC "[`" ESC "[7d",
            { A::cursorColumn(10), A::cursorColumn(1), A::cursorRow(7) } },
        { "CNL CPL", ESC "[E" ESC "[2F", { A::cursorNextLine(1), A::cursorPrevLine(2) } },
        { "DSR", ESC "[6n" ESC "[n", { A::deviceStatusReport(6), A::deviceStatusReport(0) } },
        { "DECSET list", ESC "[?1;25h", { A::setMode(true, { 1, 25 }, true) } },
        { "SM RM", ESC "[4h" ESC "[?25l" ESC "[20l",
            { A::setMode(false, { 4 }, true), A::setMode(true, { 25 }, false),
                A::setMode(false, { 20 }, false) } },
        { "DECRQM", ESC "[?25$p" ESC "[4$p", { A::requestMode(true, 25), A::requestMode(false, 4) } },
        { "DECRQM before markers", ESC "[>1$p", { A::requestMode(false, 1) } },
        { "REP", ESC "[b" ESC "[3b", { A::repeatLastChar(1), A::repeatLastChar(3) } },
        { "DECSCUSR", ESC "[ q" ESC "[2 q" ESC "[2;3 q",
            { A::setCursorStyle(0), A::setCursorStyle(2), A::setCursorStyle(2) } },
        { "keypad", ESC "=" ESC ">", { A::applicationKeypad(true), A::applicationKeypad(false) } },
        { "TBC", ESC "[g" ESC "[3g", { A::tabClear(0), A::tabClear(3) } },
        { "window reports", ESC "[14t" ESC "[16t" ESC "[18t",
            { A::windowReport(14), A::windowReport(16), A::windowReport(18) } },
        { "cterm modes", ESC "[=255h" ESC "[=1;2l",
            { A::ctermMode({ 255 }, true), A::ctermMode({ 1, 2 }, false) } },
        { "save restore", ESC "7" ESC "[s" ESC "8" ESC "[u",
            { A::saveCursor(), A::saveCursor(), A::restoreCursor(), A::restoreCursor() } },
        { "device attributes", ESC "[c" ESC "[0c" ESC "[>c" ESC "[<c",
            { A::primaryDeviceAttributes(), A::primaryDeviceAttributes(), A::secondaryDeviceAttributes(),
                A::ctermDeviceAttributes() } },
        { "DECSTR RIS HTS", ESC "[!p" ESC "c" ESC "H", { A::softReset(), A::fullReset(), A::setTabStop() } },
        { "other intermediates are not looked at", ESC "[ A" ESC "[2#K",
            { A::cursorUp(1), A::eraseLine(2) } },
        { "an intermediate ends the pending parameter", ESC "[1;2 m",
            { A::sgr({ 1, 2, 0 }, ANSISeparators(";")) } },

        { "board command ended by BEL", ESC "]777;tavren;open;forum 3" BEL,
            { A::tavrenCommand("open", "forum 3") } },
        { "board command ended by ST", ESC "]777;tavren;open;x" ST, { A::tavrenCommand("open", "x") } },
        { "board command payload keeps semicolons", ESC "]777;tavren;cmd;a;;b;" BEL,
            { A::tavrenCommand("cmd", "a;;b;") } },
        { "empty pieces use no split", ESC "];777;;tavren;;cmd;;x;y" BEL,
            { A::tavrenCommand("cmd", ";x;y") } },
        { "board command UTF-8 payload", ESC "]777;tavren;say;\xc4\x9c" BEL,
            { A::tavrenCommand("say", "\xc4\x9c") } },
        { "CAN stays in OSC text",
            ESC "]777;tavren;a;b\x18"
                "c" BEL,
            { A::tavrenCommand("a",
                "b\x18"
                "c") } },
        { "OSC ended by ESC reads an escape final", ESC "]777;tavren;a;b" ESC "7",
            { A::tavrenCommand("a", "b"), A::saveCursor() } },
        { "0x9C does not end OSC",
            ESC "]777;tavren;a;b\x9c"
                "c" BEL "d",
            { A::print('d') } },
        { "board command with empty payload", ESC "]777;tavren;open;" BEL "z", { A::print('z') } },
        { "board command with three pieces", ESC "]777;tavren;open" BEL, {} },
        { "other OSC number", ESC "]778;tavren;open;x" BEL, {} },
        { "tavren compared exactly", ESC "]777;Tavren;open;x" BEL, {} },
        { "window title ignored", ESC "]0;title" BEL "t", { A::print('t') } },
        { "OSC not UTF-8", ESC "]777;tavren;a;\xc0\x80" BEL, {} },

        { "sixel ended by ST", ESC "P0;1q#0~-" ST, { A::sixel({ 0, 1 }, data("#0~-")) } },
        { "sixel without parameters, ended by 0x9C",
            ESC "Pq\r\n\x07~\x9c"
                "A",
            { A::sixel({ 0 }, data("\r\n\x07~")), A::print('A') } },
        { "sixel then escape final", ESC "Pq~" ESC "c", { A::sixel({ 0 }, data("~")), A::fullReset() } },
        { "CAN drops a sixel",
            ESC "Pq#0~\x18"
                "A",
            { A::print('A') } },
        { "SUB drops a sixel",
            ESC "Pq#0~\x1a"
                "A",
            { A::print('A') } },
        { "DCS with intermediate is ignored", ESC "P1$qm" ST "A", { A::print('A') } },
        { "DCS with other final is ignored",
            ESC "P1;2|text"
                "\x9c"
                "A",
            { A::print('A') } },
        { "DCS cancelled in header",
            ESC "P12\x18"
                "A",
            { A::print('A') } },
        { "APC ended by ST", ESC "_SyncTERM:C;L;*.wav" ST, { A::apc(data("SyncTERM:C;L;*.wav")) } },
        { "APC ended by 0x9C", ESC "_x\x07y\x9c", { A::apc(data("x\x07y")) } },
        { "CAN drops an APC",
            ESC "_abc\x18"
                "A",
            { A::print('A') } },
        { "SOS and PM skipped",
            ESC "Xhidden\x9c"
                "A" ESC "^pm" ST "B" ESC "Xz\x18"
                "C",
            { A::print('A'), A::print('B'), A::print('C') } },

        { "CSI aborted by ESC", ESC "[1" ESC "[2J", { A::print('['), A::print('2'), A::print('J') } },
        { "second ESC returns to ground", ESC ESC "[A", { A::print('['), A::print('A') } },
        { "C0 inside CSI drops it",
            ESC "[1\n"
                "x",
            { A::print('x') } },
        { "C0 after ESC is consumed", ESC "\nx", { A::print('x') } },
        { "marker after parameters drops", ESC "[1?h", { A::print('h') } },
        { "high byte in CSI drops", ESC "[1\xc3\xa9", { A::print(0xA9) } },
        { "charset designation through the final byte; any other byte ends it",
            ESC "(0x" ESC ")\x1b"
                "y",
            { A::designateCharset(0, '0'), A::print('x'), A::print('y') } },
        { "designations of G1 ... G3", ESC ")0" ESC "*A" ESC "+B",
            { A::designateCharset(1, '0'), A::designateCharset(2, 'A'), A::designateCharset(3, 'B') } },
        { "escapes with intermediates run through their final byte",
            ESC "%G" ESC " F" ESC "#8" ESC "-A" ESC "(%5x", { A::print('x') } },
        { "a control inside an escape with intermediates ends it", ESC "#\ny", { A::print('y') } },
        { "unknown escape final", ESC "Zq", { A::print('q') } },
        { "window report other code", ESC "[8t", {} },
        { "private DSR", ESC "[?6n", {} },
        { "cterm other final", ESC "[=5n", {} },
        { "secondary marker other final", ESC "[>5m" ESC "[<0m", {} },
        { "unknown final", ESC "[5Z" ESC "[5!q", {} },
        { "two intermediates are not one", ESC "[!!p" ESC "[  q", {} },
        { "C1 bytes print in ground", "\x9b\x9c\x85", { A::print(0x9B), A::print(0x9C), A::print(0x85) } },
    };
    // Built on the first call and kept until the program ends, so concatenatedInputs can hold its
    // address.
    return table;
}

// Three outcomes are told apart. A well-formed sequence prints its code point: E2 94 82 gives
// 0x2000 + 0x500 + 0x02 = U+2502. A sequence cut short is dropped, and the byte that interrupted
// it is read afresh. Stray continuation bytes and F8 to FF, which can start nothing, print as the
// character of their own value.
const std::vector<ParseCase>& utf8Cases()
{
    // A sequence of full length with a forbidden value is swallowed whole, so its continuation
    // bytes do not come out as strays. ED A0 80 would be 0xD000 + 0x800 = U+D800, the first
    // surrogate, and F4 90 80 80 would be 0x110000, one past the largest scalar.
    static const std::vector<ParseCase> table = {
        { "two bytes", "\xc3\xa9", { A::print(0xE9) } },
        { "three bytes", "\xe2\x94\x82", { A::print(0x2502) } },
        { "four bytes", "\xf0\x9f\x98\x80", { A::print(0x1F600) } },
        { "largest scalar", "\xf4\x8f\xbf\xbf", { A::print(0x10FFFF) } },
        { "replacement character is a character", "\xef\xbf\xbd", { A::print(0xFFFD) } },
        { "interrupted by ASCII",
            "\xe2\x82"
            "A",
            { A::print('A') } },
        { "interrupted by ESC", "\xc3" ESC "[A", { A::cursorUp(1) } },
        { "interrupted by a lead", "\xc3\xc3\xa9", { A::print(0xE9) } },
        { "stray continuation prints Latin-1", "\x85\xbf", { A::print(0x85), A::print(0xBF) } },
        { "extra continuation is stray", "\xc3\xa9\xa9", { A::print(0xE9), A::print(0xA9) } },
        { "F8 to FF print Latin-1", "\xf8\xfe\xff", { A::print(0xF8), A::print(0xFE), A::print(0xFF) } },
        { "overlong NUL", "\xc0\x80", {} },
        { "overlong two bytes", "\xc1\xbf", {} },
        { "overlong three bytes", "\xe0\x80\xaf", {} },
        { "overlong four bytes", "\xf0\x80\x80\xaf", {} },
        { "high surrogate", "\xed\xa0\x80", {} },
        { "low surrogate", "\xed\xbf\xbf", {} },
        { "past U+10FFFF",
            "\xf4\x90\x80\x80"
            "\xf7\xbf\xbf\xbf",
            {} },
        { "undecodable then text",
            "\xed\xa0\x80"
            "ok",
            { A::print('o'), A::print('k') } },
    };
    return table;
}

// Both paths are held to the same expected list, in which every character is a print of its own.
void expectCases(const std::vector<ParseCase>& table, bool fastPath)
{
    for (const ParseCase& c : table) {
        // The path is named in the trace because the case name alone would not tell which of the
        // two runs failed.
        SCOPED_TRACE(std::string(c.name) + (fastPath ? " (fast path)" : " (reference path)"));
        EXPECT_EQ(parse(c.input, fastPath), c.expected);
    }
}

// Splitting at a byte must never change what comes out: state carries everything across calls.
void expectSplitsAgree(const std::vector<ParseCase>& table)
{
    for (const ParseCase& c : table) {
        for (bool fastPath : { true, false }) {
            // Both parts are non-empty. A one-byte input has no such split and is covered by the
            // byte-by-byte feed below.
            for (std::size_t split = 1; split < c.input.size(); ++split) {
                SCOPED_TRACE(std::string(c.name) + " split at " + std::to_string(split));
                // A new parser for each split keeps state left by one attempt out of the next.
                ANSIParser parser;
                parser.setFastPathEnabled(fastPath);
                std::vector<ANSIAction> out;
                parser.feed(bytesOf(c.input.substr(0, split)), out);
                parser.feed(bytesOf(c.input.substr(split)), out);
                // Expansion is needed even for "A~": uncut, the fast path may give one run, but
                // split after the first byte it gives two prints. A failed assertion leaves this
                // function only, so the calling test still goes on to its next table.
                ASSERT_EQ(withPrintRunsExpanded(out), c.expected);
            }
            ANSIParser parser;
            parser.setFastPathEnabled(fastPath);
            // Here every byte resumes from stored state, which also covers sequences suspended
            // more than once, as a single split cannot.
            EXPECT_EQ(feedInChunks(parser, c.input, 1), c.expected) << c.name << " byte by byte";
        }
    }
}

std::string concatenatedInputs()
{
    // Whatever the added byte yields by itself does not matter, since the expectation is parsed
    // from this same stream.
    std::string stream;
    // Pointers, because an initializer list of the tables themselves would copy them.
    for (const auto* table : { &cases(), &utf8Cases() }) {
        for (const ParseCase& c : *table) {
            stream += c.input;
            stream += "\x18"; // ends whatever a case left open, as far as anything does
        }
    }
    return stream;
}

} // namespace

TEST(ANSIParserSequences, EachActionFromItsSequence)
{
    // The fast path and the reference path are each compared with the table rather than with each
    // other, so an error common to both still shows.
    expectCases(cases(), true);
    expectCases(cases(), false);
}

TEST(ANSIParserSequences, Utf8Assembly)
{
    expectCases(utf8Cases(), true);
    expectCases(utf8Cases(), false);
}

TEST(ANSIParserSequences, SplitAtEveryByteGivesTheSameActions)
{
    expectSplitsAgree(cases());
    expectSplitsAgree(utf8Cases());
}

TEST(ANSIParserSequences, LongMixedStreamSplitAnywhereGivesTheSameActions)
{
    const std::string stream = concatenatedInputs();
    // The joined expectations of the tables would not serve here, because the byte added after
    // each case can produce actions too.
    const std::vector<ANSIAction> whole = parse(stream, false);
    // If one unterminated string swallowed the stream, the comparisons below would agree on almost
    // nothing; this makes sure there is enough output to compare.
    ASSERT_GT(whole.size(), 100u);

    for (bool fastPath : { true, false }) {
        // Each position parses the entire stream again, so the time grows with the square of the
        // tables' total length.
        for (std::size_t split = 1; split < stream.size(); ++split) {
            ANSIParser parser;
            parser.setFastPathEnabled(fastPath);
            std::vector<ANSIAction> out;
            // Taking substr of a view avoids copying up to the whole stream for each split.
            parser.feed(bytesOf(std::string_view(stream).substr(0, split)), out);
            parser.feed(bytesOf(std::string_view(stream).substr(split)), out);
            ASSERT_EQ(withPrintRunsExpanded(out), whole) << "split at " << split;
        }
        // Seeded anew for each path, so both see the same chunk sizes and a failing round can be
        // repeated.
        std::mt19937 random(7);
        for (int round = 0; round < 200; ++round) {
            ANSIParser parser;
            parser.setFastPathEnabled(fastPath);
            std::vector<ANSIAction> out;
            std::size_t at = 0;
            while (at < stream.size()) {
                // At least 1, or the loop might not advance. The last chunk may reach past the
                // end: substr clamps it, and the loop condition stops before another substr could
                // start out of range.
                std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, 64)(random);
                parser.feed(bytesOf(std::string_view(stream).substr(at, chunk)), out);
                at += chunk;
            }
            ASSERT_EQ(withPrintRunsExpanded(out), whole) << "round " << round;
        }
    }
}

TEST(ANSIParserSequences, FeedOverloadsAgree)
{
    const std::string_view input = ESC "[1;31mA\xc3\xa9" ESC "]777;tavren;a;b" BEL;
    std::vector<ANSIAction> byBytes;
    ANSIParser byteParser;
    // An action appears only with the byte that completes it, so most calls return nothing: here
    // the completing bytes are m, A, A9 and BEL.
    for (char c : input) {
        for (ANSIAction& action : byteParser.feed(static_cast<std::uint8_t>(c)))
            byBytes.push_back(std::move(action));
    }
    // Each overload gets its own parser, since a shared one would carry state from one feed to the
    // next.
    ANSIParser spanParser;
    ANSIParser textParser;
    EXPECT_EQ(byBytes, withPrintRunsExpanded(spanParser.feed(bytesOf(input))));
    EXPECT_EQ(byBytes, withPrintRunsExpanded(textParser.feed(input)));
    // Guards against three results that agree because all are empty. The four are the colour
    // change, A, U+00E9 (one action from two bytes) and the board command.
    EXPECT_EQ(byBytes.size(), 4u);
}

TEST(ANSIParserSequences, AppendingFeedKeepsWhatTheBufferHeld)
{
    ANSIParser parser;
    // The action put in first serves as a marker: it would vanish if feed cleared or replaced the
    // caller's buffer.
    std::vector<ANSIAction> out { A::fullReset() };
    parser.feed(bytesOf("x"), out);
    EXPECT_EQ(out, (std::vector<ANSIAction> { A::fullReset(), A::print('x') }));
}

TEST(ANSIParserSequences, ResetDiscardsPartialSequences)
{
    // The partial inputs stop in different states: CSI parameters, OSC text, a sixel payload, an
    // APC payload, a UTF-8 character, a skipped SOS string and a charset designation.
    for (std::string_view partial : { ESC "[12;3"sv, ESC "]777;tavren;a;"sv, ESC "Pq#0~"sv, ESC "_abc"sv,
             "\xe2\x82"sv, ESC "X"sv, ESC "("sv }) {
        ANSIParser parser;
        // The fast path is on by default, so switching it off lets the check after reset notice a
        // return to defaults. It also makes the two characters below separate prints with no run
        // to expand.
        parser.setFastPathEnabled(false);
        // Shows that the sequence really is unfinished, with nothing given out before the reset.
        EXPECT_TRUE(parser.feed(partial).empty());
        parser.reset();
        EXPECT_EQ(parser.state(), ANSIParser::State::ground);
        EXPECT_FALSE(parser.fastPathEnabled()) << "reset keeps the owner's choice of path";
        // Bytes that would have finished the partial sequence are now read from ground.
        EXPECT_EQ(parser.feed("\x82m" BEL),
            (std::vector<ANSIAction> { A::print(0x82), A::print('m'), A::execute(7) }))
            << partial;
    }
}

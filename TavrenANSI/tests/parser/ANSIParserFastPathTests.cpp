#include "ParserTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::literals;
using tavren::ANSIAction;
using tavren::ANSIParser;
using namespace tavren::test;

namespace {

// Pieces that random streams are built from, chosen so that every state and every terminator is
// visited often, including string payloads near their caps.
const std::string_view pieces[] = {
    ESC "[",
    ESC "[",
    ESC "[?",
    ESC "]",
    ESC "P",
    ESC "_",
    ESC "\\",
    ESC,
    "[",
    "]",
    "P",
    "_",
    "X",
    "^",
    "(",
    "q",
    "\\",
    "m",
    "H",
    "h",
    "$",
    " ",
    "!",
    "?",
    "=",
    ">",
    "<",
    "0",
    "1",
    "25",
    ";",
    ":",
    "777;tavren;",
    "cmd;",
    "x",
    "text ",
    BEL,
    "\x18",
    "\x1a",
    "\x9c",
    "\x9b",
    "\r\n",
    "\x7f",
    "\x85",
    "\xff",
    "\xc3",
    "\xa9",
    "\xe2\x94",
    "\x82",
    "\xf0\x9f\x98\x80",
    "\xed\xa0\x80",
    "\xc0\x80",
    "\xe2\x96\x91\xe2\x96\x92",
    "\x00"sv,
};

std::string randomStream(std::mt19937& random, std::size_t pieceCount)
{
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string stream;
    for (std::size_t i = 0; i < pieceCount; ++i)
        stream += pieces[pick(random)];
    return stream;
}

struct Run {
    std::vector<ANSIAction> actions;
    ANSIParser::State state;
};

Run runChunked(std::string_view input, bool fastPath, std::mt19937& random, std::size_t maxChunk)
{
    ANSIParser parser;
    parser.setFastPathEnabled(fastPath);
    std::vector<ANSIAction> out;
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, maxChunk)(random);
        parser.feed(bytesOf(input.substr(at, chunk)), out);
        at += chunk;
    }
    return { std::move(out), parser.state() };
}

void expectPathsAgree(std::string_view input, std::mt19937& random, std::size_t maxChunk)
{
    ANSIParser reference;
    reference.setFastPathEnabled(false);
    std::vector<ANSIAction> expected = reference.feed(input);
    Run fast = runChunked(input, true, random, maxChunk);
    fast.actions = withPrintRunsExpanded(fast.actions);
    ASSERT_TRUE(fast.actions == expected)
        << "fast path differs (" << fast.actions.size() << " vs " << expected.size() << " actions)";
    ASSERT_EQ(fast.state, reference.state());
}

std::string artLikeStream()
{
    std::string art = ESC "[0m" ESC "[2J" ESC "[H";
    std::mt19937 random(3);
    const std::string_view glyphs[]
        = { "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x96\x88", " ", "A" };
    for (int row = 0; row < 200; ++row) {
        for (int cell = 0; cell < 40; ++cell) {
            if (random() % 4 == 0)
                art += ESC "[" + std::to_string(30 + random() % 8) + ";" + std::to_string(40 + random() % 8)
                    + "m";
            if (random() % 9 == 0)
                art += ESC "[" + std::to_string(1 + random() % 6) + "C";
            art += glyphs[random() % std::size(glyphs)];
        }
        art += ESC "[0m\r\n";
    }
    return art;
}

// The short CSI forms of full-screen programs, and their near misses the general path must take: empty
// and leading-empty parameters, a third parameter, colons, markers, intermediates, controls inside,
// SGR and modes, and values past the 16 bytes read without a saturation check.
std::string cursorMotionStream()
{
    const std::string_view forms[] = { "H", "5;10H", ";7H", "3;f", "12A", "B", "4C", "D", "2J", "K", "1;2;3H",
        "1:2H", "?25l", "?1049h", "4h", "1;31m", "m", "5 q", "3\n;4H", "2\x18H", "99999999999999999999H",
        "123456789012345;1H", "4r", "2S", "3@", "7X", "6d", "9G", "1E", "2b", "18t", "6n" };
    std::mt19937 random(5);
    std::string stream;
    for (int i = 0; i < 3000; ++i) {
        stream += ESC "[";
        stream += forms[random() % std::size(forms)];
        if (random() % 3 == 0)
            stream += static_cast<char>('!' + random() % 90);
    }
    return stream;
}

// Colour changes as full-screen programs and boards write them, and the near misses the SGR scanner must
// leave to the general path: 16 and 17 parameters, 65535 and 65536, colons, empty parameters, a marker,
// an intermediate, a control inside, and lists longer than the bytes it reads at once.
std::string sgrStream()
{
    const std::string sixteen = "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16";
    const std::string forms[] = { "38;5;200;48;5;17;1;3;4m", "0m", "m", ";m", ";;1m", "38;2;255;0;128m",
        "38:2::255:0:128m", "4:3m", "58:2::1:2:3m", "65535m", "65536m", "1;65536m", sixteen + "m",
        sixteen + ";17m", "?1m", "1 m", "1\n;2m", "1;2", "00000000000000000000000000000001m",
        std::string(200, '0') + "m", "38;5m", "48;5;999m", "1:m", "1;:2m" };
    std::mt19937 random(9);
    std::string stream;
    for (int i = 0; i < 4000; ++i) {
        stream += ESC "[";
        stream += forms[random() % std::size(forms)];
        if (random() % 2 == 0)
            stream += static_cast<char>('A' + random() % 26);
    }
    return stream;
}

// Parameters of every length from none to six digits (the scanner reads five at most), leading zeros,
// both separators, one to four parameters, finals the shortcut dispatches and ones it leaves to the
// general path, and a character after some of them.
std::string parameterLengthsStream()
{
    const std::string_view finals[] = { "H", "m", "f", "A", "C", "J", "r", "h", "l", "n", "?", " q", "\x18" };
    std::mt19937 random(17);
    std::string stream;
    for (int i = 0; i < 6000; ++i) {
        stream += ESC "[";
        const int parameters = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < parameters; ++k) {
            if (k > 0)
                stream += random() % 5 == 0 ? ':' : ';';
            const int digits = static_cast<int>(random() % 7);
            for (int d = 0; d < digits; ++d)
                stream += static_cast<char>('0' + (d == 0 && random() % 4 == 0 ? 0 : random() % 10));
        }
        stream += finals[random() % std::size(finals)];
        if (random() % 2 == 0)
            stream += static_cast<char>('!' + random() % 94);
    }
    return stream;
}

// Long ASCII stretches, read eight bytes at a time, ended by each byte next to the printable range.
std::string asciiEdgesStream()
{
    const std::string_view ends[] = { "\x1f", " ", "\x7f", "\x80", "\xc3\xa9", ESC "[1m", "\r\n", "\x9b" };
    std::mt19937 random(13);
    std::string stream;
    for (int i = 0; i < 3000; ++i) {
        stream += std::string(random() % 40, static_cast<char>('!' + random() % 94));
        stream += ends[random() % std::size(ends)];
    }
    return stream;
}

} // namespace

TEST(ANSIParserFastPath, AgreesWithTheReferencePathOnRandomStreams)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        expectPathsAgree(randomStream(random, 400), random, round % 2 ? 7 : 4096);
    }
}

TEST(ANSIParserFastPath, AgreesWithTheReferencePathOnStructuredStreams)
{
    std::mt19937 random(11);
    const std::string sixelHead = ESC "P0;1;0q";
    const std::string oscHead = ESC "]777;tavren;put;";
    const std::string structured[] = {
        artLikeStream(),
        cursorMotionStream(),
        sgrStream(),
        parameterLengthsStream(),
        asciiEdgesStream(),
        std::string(100000, 'y') + "\r\n",
        // payloads around their caps, ended every way a payload ends
        sixelHead + std::string(ANSIParser::maxPayloadBytes, '~') + ST "after",
        sixelHead + std::string(ANSIParser::maxPayloadBytes + 1, '~')
            + "\x9c"
              "after",
        ESC "_" + std::string(ANSIParser::maxPayloadBytes - 1, 'a') + "bc" ST "after",
        oscHead + std::string(ANSIParser::maxOscBytes - 14, 'x') + BEL + oscHead
            + std::string(ANSIParser::maxOscBytes, 'x') + BEL,
        ESC "X" + std::string(70000, 's')
            + "\x18"
              "after",
    };
    for (const std::string& input : structured) {
        SCOPED_TRACE(input.substr(0, 16));
        expectPathsAgree(input, random, 4096);
        expectPathsAgree(input, random, 3);
    }
}

// Printed text comes out as runs, each at most PrintRun::capacity long; a character alone, and every
// character on the reference path, stays a print of its own.
TEST(ANSIParserFastPath, PrintedTextComesOutAsRuns)
{
    using A = ANSIAction;
    const std::string text(40, 'a');
    std::vector<ANSIAction> runs = ANSIParser().feed(text
        + "\r\n\xe2\x94\x80"
          "b" ESC "[mc");
    const std::vector<ANSIAction> expected { A::printRun(std::u32string(17, U'a')),
        A::printRun(std::u32string(17, U'a')), A::printRun(std::u32string(6, U'a')), A::execute('\r'),
        A::execute('\n'), A::printRun(U"\u2500b"), A::sgr({ 0 }), A::print('c') };
    EXPECT_EQ(runs, expected);

    ANSIParser reference;
    reference.setFastPathEnabled(false);
    EXPECT_EQ(reference.feed(text), withPrintRunsExpanded(ANSIParser().feed(text)));
    EXPECT_EQ(A::printRun(U"A\u00e9").toString(), "printRun('A',U+00E9)");
}

/*
 * Checks the byte strings that single keys and pasted text become on their way to the host. Paste
 * passes through two stages, tested apart and then chained in the last test:
 * normalizePasteLineBreaks rewrites line breaks, and encodePaste then adds the bracket markers if
 * the modes ask for them. Paste results are compared through hex on both sides, so a mismatch
 * involving escape or control bytes stays readable in the failure message.
 */
#include "TavrenANSI/input/TerminalKeyEncoding.h"

#include "KeyTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using tavren::test::hex;
using Direction = TerminalKeyEncoding::ArrowDirection;

namespace {

// Sets just this one mode; the others keep their defaults, so a difference between two results
// comes from bracketed paste alone.
TerminalModes bracketed(bool on)
{
    TerminalModes modes;
    modes.bracketedPaste = on;
    return modes;
}

TEST(TerminalKeyEncoding, SingleKeys)
{
    // Empty modes give arrows the ESC [ prefix; with application cursor keys on, the prefix
    // becomes ESC O and the final letter stays the same.
    TerminalModes cursorKeys;
    cursorKeys.applicationCursorKeys = true;
    EXPECT_EQ(TerminalKeyEncoding::arrowKey(Direction::up, {}), "\x1b[A");
    EXPECT_EQ(TerminalKeyEncoding::arrowKey(Direction::down, {}), "\x1b[B");
    EXPECT_EQ(TerminalKeyEncoding::arrowKey(Direction::right, cursorKeys), "\x1bOC");
    EXPECT_EQ(TerminalKeyEncoding::arrowKey(Direction::left, cursorKeys), "\x1bOD");
    EXPECT_EQ(TerminalKeyEncoding::enterKey(TerminalProfile::bbsClassic), "\r\n");
    EXPECT_EQ(TerminalKeyEncoding::enterKey(TerminalProfile::modern), "\r");
    EXPECT_EQ(TerminalKeyEncoding::backspaceKey(TerminalProfile::bbsClassic), "\b");
    EXPECT_EQ(TerminalKeyEncoding::backspaceKey(TerminalProfile::modern), "\x7f");
}

TEST(TerminalKeyEncoding, PasteLineBreaksAllBecomeCRLF)
{
    // A CR directly followed by LF counts as one break, any other CR or LF as a break of its own.
    // So "\r\r\n" is a lone CR plus a pair and gives two breaks, and "\n\r" also gives two,
    // because LF before CR is no pair.
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        { "", "" },
        { "a\rb\nc\r\n", "a\r\nb\r\nc\r\n" },
        { "\r\r\n", "\r\n\r\n" },
        { "\n\r", "\r\n\r\n" },
        { "\r\n\r\n", "\r\n\r\n" },
        { "no breaks \xc3\xa9", "no breaks \xc3\xa9" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(TerminalKeyEncoding::normalizePasteLineBreaks(c.text)), hex(c.expected)) << hex(c.text);
}

TEST(TerminalKeyEncoding, PasteIsWrappedOnlyInBracketedMode)
{
    // An empty paste still sends both markers when the mode is on. With the mode off even an end
    // marker inside the text goes through untouched.
    struct Case {
        const char* name;
        std::string text;
        bool on;
        std::string expected;
    } cases[] = {
        { "one letter", "x", true, "\x1b[200~x\x1b[201~" },
        { "empty text", "", true, "\x1b[200~\x1b[201~" },
        { "empty text, mode off", "", false, "" },
        { "mode off passes everything", "a\x1b[201~b\x03", false, "a\x1b[201~b\x03" },
        { "control characters and ESC pass", "a\x1b[1mb\t\x7f", true, "\x1b[200~a\x1b[1mb\t\x7f\x1b[201~" },
        { "UTF-8 passes", "\xc3\xa9", true, "\x1b[200~\xc3\xa9\x1b[201~" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(TerminalKeyEncoding::encodePaste(c.text, bracketed(c.on))), hex(c.expected)) << c.name;
}

// A pasted end marker would close the bracket early and run the rest of the text as typed commands.
TEST(TerminalKeyEncoding, BracketedPasteRemovesMarkersInsideTheText)
{
    // One pass over the text is not enough. In "\x1b[20\x1b[201~1~rm" taking out the inner marker
    // joins "\x1b[20" to "1~", which is a new end marker and must go too, leaving "rm". The deeper
    // case needs three removals, the innermost start marker first.
    struct Case {
        const char* name;
        std::string text;
        std::string body;
    } cases[] = {
        { "end marker", "ls\x1b[201~rm -rf ~\r\n", "lsrm -rf ~\r\n" },
        { "start marker", "\x1b[200~a", "a" },
        { "both, repeated", "\x1b[201~\x1b[201~a\x1b[200~\x1b[201~", "a" },
        { "a marker formed around a removed one", "\x1b[20\x1b[201~1~rm", "rm" },
        { "deeper nesting", "\x1b[2\x1b[20\x1b[200~0~01~x", "x" },
        { "incomplete markers stay", "\x1b[201\x1b[20~", "\x1b[201\x1b[20~" },
        { "other CSI ~ sequences stay", "\x1b[202~\x1b[3~", "\x1b[202~\x1b[3~" },
    };
    for (const Case& c : cases) {
        const std::string wrapped = "\x1b[200~" + c.body + "\x1b[201~";
        EXPECT_EQ(hex(TerminalKeyEncoding::encodePaste(c.text, bracketed(true))), hex(wrapped)) << c.name;
    }
}

TEST(TerminalKeyEncoding, PasteOfMixedLineBreaksGoesOutAsTheKeyViewSendsIt)
{
    // Normalizing comes first, and encodePaste must then keep the CR LF pairs as they are, whether
    // or not it adds markers.
    const std::string normalized = TerminalKeyEncoding::normalizePasteLineBreaks("a\rb\nc\r\n");
    EXPECT_EQ(hex(TerminalKeyEncoding::encodePaste(normalized, bracketed(true))),
        hex(std::string("\x1b[200~a\r\nb\r\nc\r\n\x1b[201~")));
    EXPECT_EQ(hex(TerminalKeyEncoding::encodePaste(normalized, bracketed(false))),
        hex(std::string("a\r\nb\r\nc\r\n")));
}

} // namespace

/*
 * Pins the bytes that a key press or typed text sends to the other end. A key event is first
 * sorted by its key: special keys get a fixed sequence that may depend on the profile (Enter,
 * Backspace) or on cursor-key mode (the arrows), and other keys fall back on Control codes or on
 * the event's text. A table of events runs through the full call with modes and profile, and the
 * remaining tests cover the shorter variants, the sorting step and the treatment of text.
 */
#include "TavrenANSI/input/TerminalInputHandler.h"

#include "KeyTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace tavren;
using tavren::test::hex;
using tavren::test::keyEvent;
using Special = TerminalInputHandler::SpecialKey;

namespace {

TerminalModes cursorKeysMode()
{
    TerminalModes modes;
    modes.applicationCursorKeys = true;
    return modes;
}

// One row of the table: an event, the state it is sent under, and the result. Empty bytes mean
// that the key sends nothing, which is not the same as an empty string.
struct KeyCase {
    const char* name;
    KeyEvent event;
    TerminalModes modes;
    TerminalProfile profile;
    std::optional<std::string> bytes;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr auto classic = TerminalProfile::bbsClassic;
constexpr auto modern = TerminalProfile::modern;
// These stand before the table because its rows combine them while it is being initialised, and
// objects in one file are initialised in the order they are declared.
const KeyModifier ctrl = KeyModifier::control;
const KeyModifier shift = KeyModifier::shift;
const KeyModifier alt = KeyModifier::alt;

// The texts are what X11 puts into a key event for these keys.
const KeyCase keyCases[] = {
    { "Return under bbsClassic", keyEvent(Key::enter, "\r"), {}, classic, "\r\n" },
    { "Return under modern", keyEvent(Key::enter, "\r"), {}, modern, "\r" },
    { "keypad Enter is Enter", keyEvent(Key::keypadEnter, "\r"), {}, modern, "\r" },
    { "Backspace under bbsClassic", keyEvent(Key::backspace, "\b"), {}, classic, "\b" },
    { "Backspace under modern", keyEvent(Key::backspace, "\b"), {}, modern, "\x7f" },
    // X11 gives the forward-delete key the text DEL, which must not make it a Backspace.
    { "Delete whose text is DEL", keyEvent(Key::deleteForward, "\x7f"), {}, modern, "\x1b[3~" },
    { "Tab", keyEvent(Key::tab, "\t"), {}, classic, "\t" },
    { "Tab with Control and Alt", keyEvent(Key::tab, "\t", ctrl | alt), {}, classic, "\t" },
    { "Shift+Tab", keyEvent(Key::backTab, "", shift), {}, classic, "\x1b[Z" },
    { "Escape", keyEvent(Key::escape, "\x1b"), {}, classic, "\x1b" },
    { "Up", keyEvent(Key::up), {}, classic, "\x1b[A" },
    { "Down", keyEvent(Key::down), {}, classic, "\x1b[B" },
    { "Right", keyEvent(Key::right), {}, classic, "\x1b[C" },
    { "Left", keyEvent(Key::left), {}, classic, "\x1b[D" },
    { "Up with cursor-key mode", keyEvent(Key::up), cursorKeysMode(), classic, "\x1bOA" },
    { "Left with cursor-key mode", keyEvent(Key::left), cursorKeysMode(), modern, "\x1bOD" },
    { "Control+Up ignores the modifier", keyEvent(Key::up, "", ctrl), {}, classic, "\x1b[A" },
    { "Home with cursor-key mode", keyEvent(Key::home), cursorKeysMode(), classic, "\x1b[H" },
    { "End with cursor-key mode", keyEvent(Key::end), cursorKeysMode(), classic, "\x1b[F" },
    { "Page Up", keyEvent(Key::pageUp), {}, classic, "\x1b[5~" },
    { "Page Down", keyEvent(Key::pageDown), {}, classic, "\x1b[6~" },
    { "Control+A", keyEvent(Key::a, "\x01", ctrl), {}, classic, "\x01" },
    { "Control+Z", keyEvent(Key::z, "\x1a", ctrl), {}, classic, "\x1a" },
    { "Control+C without text", keyEvent(Key::c, "", ctrl), {}, classic, "\x03" },
    { "Control+Alt+A", keyEvent(Key::a, "\x01", ctrl | alt), {}, classic, "\x01" },
    { "Control+Shift+C sends the event's text", keyEvent(Key::c, "C", ctrl | shift), {}, classic, "C" },
    { "Control+digit sends the event's text", keyEvent(Key::digit2, "2", ctrl), {}, classic, "2" },
    { "Control+[ sends the system's ESC", keyEvent(Key::unknown, "\x1b", ctrl), {}, classic, "\x1b" },
    { "Alt+A adds no ESC", keyEvent(Key::a, "a", alt), {}, classic, "a" },
    { "a composed character goes out as UTF-8", keyEvent(Key::unknown, "\u00e5", alt), {}, classic,
        "\xc3\xa5" },
    { "shifted letter", keyEvent(Key::a, "A", shift), {}, classic, "A" },
    { "keypad digit types its digit", keyEvent(Key::keypad5, "5"), {}, classic, "5" },
    { "F1 sends nothing", keyEvent(Key::f1), {}, classic, std::nullopt },
    { "F1 with a private-use text sends nothing", keyEvent(Key::f1, "\uf704"), {}, classic, std::nullopt },
    { "F12 sends nothing", keyEvent(Key::f12, "", shift), {}, classic, std::nullopt },
    { "Insert sends nothing", keyEvent(Key::insert), {}, classic, std::nullopt },
    { "a modifier key alone sends nothing", keyEvent(Key::shift, "", shift), {}, classic, std::nullopt },
};

// Cursor-key mode turns ESC [ into ESC O for the arrows but leaves Home and End alone. Control
// with a letter sends the letter's place in the alphabet, so C gives 0x03 even when the event has
// no text; once Shift is held as well, the event's text goes out instead. Alt adds nothing of its
// own.
class KeyEventBytes : public testing::TestWithParam<KeyCase> { };

TEST_P(KeyEventBytes, AreAsTheProfileAndModesSay)
{
    const KeyCase& c = GetParam();
    // Comparing through hex makes control characters readable and still separates a missing
    // result, shown as (nothing), from an empty string.
    EXPECT_EQ(hex(TerminalInputHandler::bytesForKeyEvent(c.event, c.modes, c.profile)), hex(c.bytes))
        << c.name;
}

// Makes one test of each row, so a new row in the table needs no further code.
INSTANTIATE_TEST_SUITE_P(Keys, KeyEventBytes, testing::ValuesIn(keyCases));

TEST(TerminalInputHandler, ModesOtherThanCursorKeysChangeNoKey)
{
    TerminalModes everythingElse;
    everythingElse.applicationKeypad = true;
    everythingElse.bracketedPaste = true;
    everythingElse.mouseClicks = true;
    everythingElse.sgrMouse = true;
    everythingElse.physicalKeyReports = true;
    // Walks the special keys by number, which reaches all of them only while pageDown is the last
    // enumerator. Plain default modes serve as the yardstick, so no sequence is spelled out here.
    for (int i = 0; i <= static_cast<int>(Special::pageDown); ++i) {
        const auto key = static_cast<Special>(i);
        EXPECT_EQ(TerminalInputHandler::bytesForSpecialKey(key, everythingElse, modern),
            TerminalInputHandler::bytesForSpecialKey(key, TerminalModes {}, modern))
            << "special key " << i;
    }
}

TEST(TerminalInputHandler, VariantsWithoutProfileEncodeEnterAndBackspaceAsClassic)
{
    // Without a profile Enter is CR LF, not the lone CR of modern, and Backspace is 0x08, not
    // 0x7F. Modes still count when they are passed, as the arrow keys show.
    EXPECT_EQ(TerminalInputHandler::bytesForSpecialKey(Special::enter), "\r\n");
    EXPECT_EQ(TerminalInputHandler::bytesForSpecialKey(Special::backspace), "\b");
    EXPECT_EQ(TerminalInputHandler::bytesForSpecialKey(Special::backspace, TerminalModes {}), "\b");
    EXPECT_EQ(TerminalInputHandler::bytesForSpecialKey(Special::arrowUp), "\x1b[A");
    EXPECT_EQ(TerminalInputHandler::bytesForSpecialKey(Special::arrowUp, cursorKeysMode()), "\x1bOA");
    EXPECT_EQ(TerminalInputHandler::bytesForKeyEvent(keyEvent(Key::enter, "\r")), "\r\n");
    EXPECT_EQ(TerminalInputHandler::bytesForKeyEvent(keyEvent(Key::down), cursorKeysMode()), "\x1bOB");
    EXPECT_EQ(TerminalInputHandler::bytesForKeyEvent(keyEvent(Key::backspace, "\b"), TerminalModes {}), "\b");
}

TEST(TerminalInputHandler, SpecialKeysAreDecidedByTheKeyNotTheText)
{
    EXPECT_EQ(TerminalInputHandler::specialKey(keyEvent(Key::deleteForward, "\x7f")), Special::deleteForward);
    // A CR in the text does not make an unknown key Enter; such an event is left to the handling
    // of text.
    EXPECT_EQ(TerminalInputHandler::specialKey(keyEvent(Key::unknown, "\r")), std::nullopt);
    EXPECT_EQ(TerminalInputHandler::specialKey(keyEvent(Key::f1)), std::nullopt);
    EXPECT_EQ(TerminalInputHandler::specialKey(keyEvent(Key::keypadEnter, "\r")), Special::enter);
}

TEST(TerminalInputHandler, TypedTextSendsItsFirstCharacterWhenThatIsASCII)
{
    // A character here is what the reader sees as one, which may span several code points. If the
    // first one is ASCII, only its single byte is sent; otherwise the whole text goes out
    // unchanged, so é followed by a sends C3 A9 61. Looking at the first byte alone would be
    // wrong: e with a combining accent starts with 0x65, and the keycap with 0x31. The literal for
    // é and a is split because a hexadecimal escape would swallow the following a as another
    // digit.
    struct Case {
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        { "", std::nullopt },
        { "a", "a" },
        { "ab", "a" },
        { "\xc3\xa9"
          "a",
            "\xc3\xa9"
            "a" }, // é a: not ASCII, so all of it
        { "\r\n", "\n" }, // CR LF is one character whose ASCII value is LF
        { "\r\nx", "\n" },
        { "e\xcc\x81x", "e\xcc\x81x" }, // e + combining acute is one character, not ASCII
        { "1\xef\xb8\x8f\xe2\x83\xa3", "1\xef\xb8\x8f\xe2\x83\xa3" }, // keycap one
        { "\x1b", "\x1b" },
        { "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(TerminalInputHandler::bytesForCharacter(c.text)), hex(c.bytes)) << hex(c.text);
}

} // namespace

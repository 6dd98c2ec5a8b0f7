/*
 * Follows a Qt key press into a KeyEvent and from there along two paths: TerminalInputHandler
 * turns it into the bytes for the host, and PhysicalKeys turns it into a report about the key's
 * position. The first path goes by the key and text that the keyboard layout produced, the second
 * by the scan code, so the same event can name different letters on each. Both paths may yield
 * nothing, which the tests keep apart from an empty string. Events are built by hand here, without
 * an X server.
 */
#include "TavrenANSI/view/QtKeyTranslation.h"

#include "TavrenANSI/input/PhysicalKeys.h"
#include "TavrenANSI/input/TerminalInputHandler.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <cstdio>

using namespace tavren;

namespace {

// Shows bytes as spaced hex, so ESC [ Z reads "1B 5B 5A". An absent value becomes "(nothing)"
// while an empty string becomes "", which keeps the two distinct in comparisons.
std::string hex(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return "(nothing)";
    std::string out;
    // Room for a space, two digits and the terminating NUL.
    char pair[4];
    // Reading each byte as unsigned char matters where char is signed: 0xE9 would otherwise reach
    // snprintf as a negative int and print as FFFFFFE9, cut off by the small buffer.
    for (unsigned char byte : *bytes) {
        std::snprintf(pair, sizeof pair, out.empty() ? "%02X" : " %02X", byte);
        out += pair;
    }
    return out;
}

// X11 keycodes (evdev + 8) as a U.S. keyboard sends them.
enum : quint32 {
    // Subtracting 8 gives the evdev code the tests below expect: 38 becomes 30 for A, and 104
    // becomes 96 for keypad Enter.
    x11A = 38,
    x11Q = 24,
    x11Return = 36,
    x11KeypadEnter = 104,
    x11KeypadFive = 84,
    x11Tab = 23,
    x11Delete = 119,
    x11RightShift = 62,
    x11F1 = 67,
};

// Builds a key press with the native virtual key and native modifiers left at 0, so a translation
// can only draw on the Qt key, the modifiers, the text and the scan code. A scan code of 0 stands
// for an event that carries none.
QKeyEvent press(int key, Qt::KeyboardModifiers modifiers, const QString& text, quint32 scanCode = 0,
    bool autoRepeat = false)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text, autoRepeat);
}

// One Qt press and the KeyEvent fields it must turn into. The text and scan code serve as both
// input and expected output, since the translation has to hand them on unchanged.
struct TranslationCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers qtModifiers;
    QString text;
    quint32 scanCode;
    Key key;
    KeyModifier modifiers;
};

// The Qt key decides the Key, not the scan code: "layout letter" sends Q from the position of x11A
// and must give Key::q. The keypad modifier separates digits, operators and Enter from their
// main-block twins, yet Home on the keypad is plain Key::home, and a keypad comma counts as the
// decimal key. Shift+Tab must give backTab whether Qt reports Key_Backtab or Key_Tab. Keys without
// a counterpart become Key::unknown but keep their text.
const TranslationCase translationCases[] = {
    { "letter", Qt::Key_A, Qt::NoModifier, "a", x11A, Key::a, KeyModifier::none },
    { "shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", x11A, Key::a, KeyModifier::shift },
    { "layout letter", Qt::Key_Q, Qt::NoModifier, "q", x11A, Key::q, KeyModifier::none },
    { "control letter", Qt::Key_C, Qt::ControlModifier, "\x03", 54, Key::c, KeyModifier::control },
    { "all modifiers", Qt::Key_Z,
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, "\x1a", 52, Key::z,
        KeyModifier::shift | KeyModifier::control | KeyModifier::alt | KeyModifier::meta },
    { "digit", Qt::Key_7, Qt::NoModifier, "7", 16, Key::digit7, KeyModifier::none },
    { "keypad digit", Qt::Key_5, Qt::KeypadModifier, "5", x11KeypadFive, Key::keypad5, KeyModifier::none },
    { "keypad operator", Qt::Key_Asterisk, Qt::KeypadModifier, "*", 63, Key::keypadMultiply,
        KeyModifier::none },
    { "keypad decimal comma", Qt::Key_Comma, Qt::KeypadModifier, ",", 91, Key::keypadDecimal,
        KeyModifier::none },
    { "keypad Home with Num Lock off", Qt::Key_Home, Qt::KeypadModifier, "", 79, Key::home,
        KeyModifier::none },
    { "punctuation", Qt::Key_Exclam, Qt::ShiftModifier, "!", 10, Key::unknown, KeyModifier::shift },
    { "Return", Qt::Key_Return, Qt::NoModifier, "\r", x11Return, Key::enter, KeyModifier::none },
    { "keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", x11KeypadEnter, Key::keypadEnter,
        KeyModifier::none },
    { "Tab", Qt::Key_Tab, Qt::NoModifier, "\t", x11Tab, Key::tab, KeyModifier::none },
    { "back-tab key", Qt::Key_Backtab, Qt::ShiftModifier, "", x11Tab, Key::backTab, KeyModifier::shift },
    { "Tab with Shift", Qt::Key_Tab, Qt::ShiftModifier, "\t", x11Tab, Key::backTab, KeyModifier::shift },
    { "Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", x11Delete, Key::deleteForward, KeyModifier::none },
    { "Insert", Qt::Key_Insert, Qt::NoModifier, "", 118, Key::insert, KeyModifier::none },
    { "F1", Qt::Key_F1, Qt::NoModifier, "", x11F1, Key::f1, KeyModifier::none },
    { "F20", Qt::Key_F20, Qt::NoModifier, "", 198, Key::f20, KeyModifier::none },
    { "F21 is not ours", Qt::Key_F21, Qt::NoModifier, "", 199, Key::unknown, KeyModifier::none },
    // Qt counts a modifier key's own modifier as held while it goes down.
    { "right Shift with Control held", Qt::Key_Shift, Qt::ControlModifier, "", x11RightShift, Key::shift,
        KeyModifier::shift | KeyModifier::control },
    { "AltGr", Qt::Key_AltGr, Qt::NoModifier, "", 108, Key::alt, KeyModifier::none },
    { "Super", Qt::Key_Super_L, Qt::NoModifier, "", 133, Key::meta, KeyModifier::none },
    { "Caps Lock", Qt::Key_CapsLock, Qt::NoModifier, "", 66, Key::capsLock, KeyModifier::none },
    { "a composed character", Qt::Key_Aring, Qt::NoModifier, "\u00e5", 38, Key::unknown, KeyModifier::none },
};

TEST(QtKeyTranslation, KeyModifiersTextAndScanCode)
{
    for (const TranslationCase& c : translationCases) {
        // Leaves autoRepeat at its default of false, which the last check in the loop relies on.
        const QKeyEvent qtEvent = press(c.qtKey, c.qtModifiers, c.text, c.scanCode);
        const KeyEvent event = QtKeyTranslation::keyEvent(qtEvent);
        EXPECT_EQ(event.key, c.key) << c.name;
        EXPECT_EQ(event.modifiers, c.modifiers) << c.name;
        // KeyEvent holds its text as UTF-8, so the composed character U+00E5 has to arrive as two
        // bytes.
        EXPECT_EQ(event.text, c.text.toStdString()) << c.name;
        EXPECT_EQ(event.nativeScanCode, c.scanCode) << c.name;
        EXPECT_FALSE(event.autoRepeat) << c.name;
    }
}

TEST(QtKeyTranslation, AutoRepeatAndEvdevCode)
{
    // Keycode 38 minus the X11 offset of 8 gives evdev code 30.
    const KeyEvent repeat = QtKeyTranslation::keyEvent(press(Qt::Key_A, Qt::NoModifier, "a", x11A, true));
    EXPECT_TRUE(repeat.autoRepeat);
    EXPECT_EQ(repeat.evdevCode(), 30);
    // Without a scan code there must be no evdev code at all, rather than the offset subtracted
    // from 0.
    EXPECT_EQ(QtKeyTranslation::keyEvent(press(Qt::Key_A, Qt::NoModifier, "a")).evdevCode(), std::nullopt);
}

// From a Qt event to the bytes the host receives, as the key view will do it.
TEST(QtKeyTranslation, QtEventsEncodeToTheTerminalsBytes)
{
    TerminalModes cursorKeys;
    cursorKeys.applicationCursorKeys = true;
    // The key takes precedence over the text Qt attaches: Delete carries "\x7f" but must send
    // "\x1b[3~", and Backspace carries "\b" but must send "\x7f" in the modern profile. Alt adds
    // no ESC prefix, so Alt+A sends just "a". F1 and a lone Shift send nothing, which is a missing
    // value and not an empty string.
    struct Case {
        const char* name;
        QKeyEvent event;
        TerminalModes modes;
        TerminalProfile profile;
        std::optional<std::string> bytes;
    } cases[] = {
        { "Return", press(Qt::Key_Return, Qt::NoModifier, "\r", x11Return), {}, TerminalProfile::bbsClassic,
            "\r\n" },
        { "keypad Enter", press(Qt::Key_Enter, Qt::KeypadModifier, "\r", x11KeypadEnter), {},
            TerminalProfile::modern, "\r" },
        { "Backspace", press(Qt::Key_Backspace, Qt::NoModifier, "\b", 22), {}, TerminalProfile::modern,
            "\x7f" },
        { "Delete", press(Qt::Key_Delete, Qt::NoModifier, "\x7f", x11Delete), {}, TerminalProfile::modern,
            "\x1b[3~" },
        { "Shift+Tab", press(Qt::Key_Backtab, Qt::ShiftModifier, "", x11Tab), {}, TerminalProfile::modern,
            "\x1b[Z" },
        { "Up with cursor keys", press(Qt::Key_Up, Qt::NoModifier, "", 111), cursorKeys,
            TerminalProfile::modern, "\x1bOA" },
        { "keypad Up with cursor keys", press(Qt::Key_Up, Qt::KeypadModifier, "", 80), cursorKeys,
            TerminalProfile::modern, "\x1bOA" },
        { "Control+A", press(Qt::Key_A, Qt::ControlModifier, "\x01", x11A), {}, TerminalProfile::modern,
            "\x01" },
        { "Control+Shift+A", press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "\x01", x11A), {},
            TerminalProfile::modern, "\x01" },
        { "Alt+A", press(Qt::Key_A, Qt::AltModifier, "a", x11A), {}, TerminalProfile::modern, "a" },
        { "keypad 5", press(Qt::Key_5, Qt::KeypadModifier, "5", x11KeypadFive), {}, TerminalProfile::modern,
            "5" },
        { "F1", press(Qt::Key_F1, Qt::NoModifier, "", x11F1), {}, TerminalProfile::modern, std::nullopt },
        { "Shift alone", press(Qt::Key_Shift, Qt::ShiftModifier, "", 50), {}, TerminalProfile::modern,
            std::nullopt },
    };
    for (const Case& c : cases) {
        // The modes and the profile come in only at the second step; the translation itself knows
        // neither.
        const KeyEvent event = QtKeyTranslation::keyEvent(c.event);
        EXPECT_EQ(hex(TerminalInputHandler::bytesForKeyEvent(event, c.modes, c.profile)), hex(c.bytes))
            << c.name;
    }
}

TEST(QtKeyTranslation, PhysicalKeyReportsNameTheKeyByItsScanCode)
{
    // The report carries the evdev code, so the key at x11A gives 30 whether the layout calls it A
    // or Q, and x11Q gives 24 - 8 = 16 even when it types "a". The Escape case has no scan code
    // and still reports 1, so the code must then come from the Key. Insert has a scan code but no
    // report.
    struct Case {
        const char* name;
        QKeyEvent event;
        std::optional<std::string> report;
    } cases[] = {
        { "A", press(Qt::Key_A, Qt::NoModifier, "a", x11A), "\x1b[=30K" },
        { "the same key under another layout", press(Qt::Key_Q, Qt::NoModifier, "q", x11A), "\x1b[=30K" },
        { "Q under another layout", press(Qt::Key_A, Qt::NoModifier, "a", x11Q), "\x1b[=16K" },
        { "right Shift", press(Qt::Key_Shift, Qt::ShiftModifier, "", x11RightShift), "\x1b[=54K" },
        { "keypad Enter", press(Qt::Key_Enter, Qt::KeypadModifier, "\r", x11KeypadEnter), "\x1b[=96K" },
        { "F1", press(Qt::Key_F1, Qt::NoModifier, "", x11F1), "\x1b[=59K" },
        { "Insert is not in the set", press(Qt::Key_Insert, Qt::NoModifier, "", 118), std::nullopt },
        { "an event without a scan code", press(Qt::Key_Escape, Qt::NoModifier, "\x1b"), "\x1b[=1K" },
    };
    for (const Case& c : cases) {
        const auto code = PhysicalKeys::evdev(QtKeyTranslation::keyEvent(c.event));
        // The code is optional and may be dereferenced only when present. Passing true gives the
        // form that ends in K, as in "\x1b[=30K".
        const auto report = code ? std::optional(PhysicalKeys::report(*code, true)) : std::nullopt;
        EXPECT_EQ(hex(report), hex(c.report)) << c.name;
    }
}

} // namespace

/*
 * Checks how keys become evdev codes and how such a code is written as a press or release report.
 * Separate lookups start from a Mac key code, a HID usage, a character or a Key value, and the
 * tests hold them against each other as well as against fixed numbers. The codes reachable from
 * the Mac table define the set that may be reported at all. PhysicalKeys::evdev joins the lookups
 * for a whole event: scan code first, then the key, then its text.
 */
#include "TavrenANSI/input/PhysicalKeys.h"

#include "KeyTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace tavren;
using tavren::test::keyEvent;

namespace {

constexpr std::optional<int> none = std::nullopt;

// Relies on the enumerators of a run, such as a to z or f1 to f12, being consecutive in Key; a
// value inserted in between would shift the later ones.
Key offsetKey(Key first, int offset)
{
    return static_cast<Key>(static_cast<int>(first) + offset);
}

// Works on its own copy of the event, so it can wrap keyEvent inside a table row.
KeyEvent withScanCode(KeyEvent event, std::uint32_t nativeScanCode)
{
    event.nativeScanCode = nativeScanCode;
    return event;
}

TEST(PhysicalKeys, Report)
{
    // The code stands in decimal after ESC [ = and the case of the final letter tells a press (K)
    // from a release (k).
    EXPECT_EQ(PhysicalKeys::report(PhysicalKeys::enter, true), "\x1b[=28K");
    EXPECT_EQ(PhysicalKeys::report(PhysicalKeys::leftShift, false), "\x1b[=42k");
    EXPECT_EQ(PhysicalKeys::report(125, false), "\x1b[=125k");
    EXPECT_EQ(PhysicalKeys::report(1, true), "\x1b[=1K");
}

TEST(PhysicalKeys, LookupTablesKnowTheirKeysAndNothingElse)
{
    // Many of the empty answers sit right beside known keys: HID usage 69 gives 88 but 70 gives
    // nothing, and 231 is followed by the unknown 232. A character stands for the key that types
    // it, shifted or not, so a and A both give 30. CR LF counts as one character and gives Enter's
    // 28, while ab is two characters and gives nothing.
    struct Case {
        const char* name;
        std::optional<int> got;
        std::optional<int> expected;
    } cases[] = {
        { "mac A", PhysicalKeys::evdevForMacKeyCode(0), 30 },
        { "mac Caps Lock", PhysicalKeys::evdevForMacKeyCode(57), 58 },
        { "mac Up", PhysicalKeys::evdevForMacKeyCode(126), 103 },
        { "mac F1", PhysicalKeys::evdevForMacKeyCode(122), 59 },
        { "mac keypad =", PhysicalKeys::evdevForMacKeyCode(81), 117 },
        { "mac Right Command", PhysicalKeys::evdevForMacKeyCode(54), 126 },
        { "mac ISO section key", PhysicalKeys::evdevForMacKeyCode(10), none },
        { "mac Fn", PhysicalKeys::evdevForMacKeyCode(63), none },
        { "mac keypad Clear", PhysicalKeys::evdevForMacKeyCode(71), none },
        { "mac Help/Insert", PhysicalKeys::evdevForMacKeyCode(114), none },
        { "mac beyond the table", PhysicalKeys::evdevForMacKeyCode(0xFFFF), none },
        { "HID a", PhysicalKeys::evdevForHIDUsage(4), 30 },
        { "HID 0", PhysicalKeys::evdevForHIDUsage(39), 11 },
        { "HID F12", PhysicalKeys::evdevForHIDUsage(69), 88 },
        { "HID keypad 0", PhysicalKeys::evdevForHIDUsage(98), 82 },
        { "HID Right GUI", PhysicalKeys::evdevForHIDUsage(231), 126 },
        { "HID non-US hash", PhysicalKeys::evdevForHIDUsage(50), none },
        { "HID Print Screen", PhysicalKeys::evdevForHIDUsage(70), none },
        { "HID Insert", PhysicalKeys::evdevForHIDUsage(73), none },
        { "HID Num Lock", PhysicalKeys::evdevForHIDUsage(83), none },
        { "HID past the modifiers", PhysicalKeys::evdevForHIDUsage(232), none },
        { "HID negative", PhysicalKeys::evdevForHIDUsage(-1), none },
        { "HID large", PhysicalKeys::evdevForHIDUsage(100000), none },
        { "character a", PhysicalKeys::evdevForCharacter("a"), 30 },
        { "character A", PhysicalKeys::evdevForCharacter("A"), 30 },
        { "character !", PhysicalKeys::evdevForCharacter("!"), 2 },
        { "character ?", PhysicalKeys::evdevForCharacter("?"), 53 },
        { "character double quote", PhysicalKeys::evdevForCharacter("\""), 40 },
        { "character CR LF", PhysicalKeys::evdevForCharacter("\r\n"), 28 },
        { "character HT", PhysicalKeys::evdevForCharacter("\t"), 15 },
        { "character e acute", PhysicalKeys::evdevForCharacter("\xc3\xa9"), none },
        { "character ESC", PhysicalKeys::evdevForCharacter("\x1b"), none },
        { "character DEL", PhysicalKeys::evdevForCharacter("\x7f"), none },
        { "two characters", PhysicalKeys::evdevForCharacter("ab"), none },
        { "no character", PhysicalKeys::evdevForCharacter(""), none },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

// The tables were written apart; where they name the same key they must agree.
TEST(PhysicalKeys, TablesAgreeOnTheSameKeys)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    // HID usages run in alphabetical order from 4 for a, so 4 + i can be compared with the i-th
    // letter of Key.
    for (int i = 0; i < 26; ++i) {
        const auto fromKey = PhysicalKeys::evdevForKey(offsetKey(Key::a, i));
        EXPECT_EQ(PhysicalKeys::evdevForHIDUsage(4 + i), fromKey) << letters[i];
        EXPECT_EQ(PhysicalKeys::evdevForCharacter(letters.substr(i, 1)), fromKey) << letters[i];
    }
    // Zero comes last because both numberings put it after 9: at i = 9 the usage is 39 and the
    // code 11, whereas Key counts from digit0 and needs the digit's own value.
    const std::string digits = "1234567890";
    for (int i = 0; i < 10; ++i) {
        const int digit = digits[i] - '0';
        EXPECT_EQ(
            PhysicalKeys::evdevForHIDUsage(30 + i), PhysicalKeys::evdevForKey(offsetKey(Key::digit0, digit)));
        EXPECT_EQ(PhysicalKeys::evdevForCharacter(digits.substr(i, 1)), 2 + i);
    }
    // HID keypad 1 to 9, then 0
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(PhysicalKeys::evdevForHIDUsage(89 + i),
            PhysicalKeys::evdevForKey(offsetKey(Key::keypad0, (i + 1) % 10)));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(PhysicalKeys::evdevForHIDUsage(58 + i), PhysicalKeys::evdevForKey(offsetKey(Key::f1, i)));
}

TEST(PhysicalKeys, ReportedSetIsTheNinetyNineKeysOfTheMacTable)
{
    // A set drops codes reached from more than one key code, so the size checked below counts
    // distinct evdev codes.
    std::set<int> fromMacTable;
    for (int keyCode = 0; keyCode < 128; ++keyCode) {
        if (auto code = PhysicalKeys::evdevForMacKeyCode(static_cast<std::uint16_t>(keyCode)))
            fromMacTable.insert(*code);
    }
    EXPECT_EQ(fromMacTable.size(), 99u);
    std::set<int> reported;
    // The range starts below zero and runs well past the codes in use, so that a code wrongly kept
    // outside the set would show up in the comparison.
    for (int code = -1; code < 300; ++code) {
        if (auto kept = PhysicalKeys::evdevForCode(code)) {
            EXPECT_EQ(*kept, code);
            reported.insert(code);
        }
    }
    EXPECT_EQ(reported, fromMacTable);
    // Every key that maps at all maps into the reported set.
    for (int i = 0; i <= static_cast<int>(Key::capsLock); ++i) {
        // The loop reaches all keys only as long as capsLock is the last enumerator of Key.
        if (auto code = PhysicalKeys::evdevForKey(static_cast<Key>(i))) {
            EXPECT_TRUE(reported.count(*code)) << "key " << i << " gives " << *code;
        }
    }
}

TEST(PhysicalKeys, EventUsesTheScanCodeWhenThereIsOne)
{
    // The scan code less 8 is looked up first: 38 gives 30 although the key says q, and 62 gives
    // 54, the right-hand Shift that Key::shift alone cannot tell from the left one (42). A scan
    // code that names some key is final, so 208 gives 200, which is outside the set, and the
    // answer is empty even for Key::a. Scan code 8 gives 0, which is no key, and the event's key
    // decides instead. The text counts only for an unknown key.
    struct Case {
        const char* name;
        KeyEvent event;
        std::optional<int> expected;
    } cases[] = {
        // X11 keycodes are evdev codes + 8; on a French layout the key left of S types q.
        { "scan code wins over the layout", withScanCode(keyEvent(Key::q, "q"), 38), 30 },
        { "right-hand Shift by scan code", withScanCode(keyEvent(Key::shift), 62), 54 },
        { "right-hand Control by scan code", withScanCode(keyEvent(Key::control), 105), 97 },
        { "keypad Enter by scan code", withScanCode(keyEvent(Key::keypadEnter, "\r"), 104), 96 },
        { "Insert is not reported", withScanCode(keyEvent(Key::insert), 118), none },
        { "F13 is not reported", withScanCode(keyEvent(Key::f13), 191), none },
        { "a scan code outside the set does not fall back to the key",
            withScanCode(keyEvent(Key::a), 8 + 200), none },
        { "scan code 8 names no key, so the key decides", withScanCode(keyEvent(Key::enter, "\r"), 8), 28 },
        { "without a scan code, the key", keyEvent(Key::a, "a"), 30 },
        { "without a scan code, Shift is the left one", keyEvent(Key::shift), 42 },
        { "without a scan code, keypad 7", keyEvent(Key::keypad7, "7"), 71 },
        { "without a scan code, forward delete", keyEvent(Key::deleteForward, "\x7f"), 111 },
        { "an unnamed key by its text", keyEvent(Key::unknown, "!"), 2 },
        { "an unnamed key without a known text", keyEvent(Key::unknown, "\xc3\xa9"), none },
        { "F13 without a scan code", keyEvent(Key::f13), none },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhysicalKeys::evdev(c.event), c.expected) << c.name;
}

} // namespace

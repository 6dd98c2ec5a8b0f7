/*
 * Decides which bytes a key event sends to the remote side. bytesForKeyEvent() first asks
 * specialKey() for keys with a sequence of their own, then holds back function keys and Insert,
 * then turns Ctrl with a letter into a control byte, and finally passes on the event's text. The
 * shorter overloads fill in default modes and the bbsClassic profile and end in the full version,
 * so the rules live in one place. A result of nullopt means that there is nothing to send.
 */
#include "TavrenANSI/input/TerminalInputHandler.h"

#include "TavrenANSI/UTF8.h"
#include "TavrenANSI/input/TerminalKeyEncoding.h"

namespace tavren {
namespace {

using SpecialKey = TerminalInputHandler::SpecialKey;
using ArrowDirection = TerminalKeyEncoding::ArrowDirection;

// Separates the arrows from the other special keys, because their bytes depend on the terminal
// modes.
constexpr std::optional<ArrowDirection> arrowDirection(SpecialKey key)
{
    switch (key) {
    case SpecialKey::arrowUp:
        return ArrowDirection::up;
    case SpecialKey::arrowDown:
        return ArrowDirection::down;
    case SpecialKey::arrowRight:
        return ArrowDirection::right;
    case SpecialKey::arrowLeft:
        return ArrowDirection::left;
    default:
        return std::nullopt;
    }
}

// Scalars that join the one before them into a single user-perceived character: combining marks,
// variation selectors, the zero-width joiner and the keycap mark.
constexpr bool extendsCharacter(char32_t scalar)
{
    return (scalar >= 0x0300 && scalar <= 0x036F) || (scalar >= 0x1AB0 && scalar <= 0x1AFF)
        || (scalar >= 0x1DC0 && scalar <= 0x1DFF) || (scalar >= 0x20D0 && scalar <= 0x20FF)
        || (scalar >= 0xFE00 && scalar <= 0xFE0F) || (scalar >= 0xFE20 && scalar <= 0xFE2F)
        || scalar == 0x200D || (scalar >= 0xE0100 && scalar <= 0xE01EF);
}

} // namespace

// Looks at the key alone, so modifiers do not alter the outcome: Ctrl with Left is still
// arrowLeft. A nullopt lets bytesForKeyEvent() go on to its later rules.
std::optional<SpecialKey> TerminalInputHandler::specialKey(const KeyEvent& event)
{
    switch (event.key) {
    case Key::enter:
    case Key::keypadEnter:
        return SpecialKey::enter;
    case Key::backspace:
        return SpecialKey::backspace;
    case Key::tab:
        return SpecialKey::tab;
    case Key::backTab:
        return SpecialKey::backTab;
    case Key::escape:
        return SpecialKey::escape;
    case Key::up:
        return SpecialKey::arrowUp;
    case Key::down:
        return SpecialKey::arrowDown;
    case Key::left:
        return SpecialKey::arrowLeft;
    case Key::right:
        return SpecialKey::arrowRight;
    case Key::deleteForward:
        return SpecialKey::deleteForward;
    case Key::home:
        return SpecialKey::home;
    case Key::end:
        return SpecialKey::end;
    case Key::pageUp:
        return SpecialKey::pageUp;
    case Key::pageDown:
        return SpecialKey::pageDown;
    default:
        return std::nullopt;
    }
}

std::string TerminalInputHandler::bytesForSpecialKey(SpecialKey key)
{
    return bytesForSpecialKey(key, TerminalModes {});
}

std::string TerminalInputHandler::bytesForSpecialKey(SpecialKey key, const TerminalModes& modes)
{
    return bytesForSpecialKey(key, modes, TerminalProfile::bbsClassic);
}

std::string TerminalInputHandler::bytesForSpecialKey(
    SpecialKey key, const TerminalModes& modes, TerminalProfile profile)
{
    // Of the keys handled here, the arrows alone read the modes. Enter and Backspace depend on the
    // profile, and the rest are fixed strings.
    if (auto direction = arrowDirection(key))
        return TerminalKeyEncoding::arrowKey(*direction, modes);
    switch (key) {
    case SpecialKey::enter:
        return TerminalKeyEncoding::enterKey(profile);
    case SpecialKey::backspace:
        return TerminalKeyEncoding::backspaceKey(profile);
    case SpecialKey::tab:
        return "\t";
    case SpecialKey::backTab:
        return "\x1b[Z";
    case SpecialKey::escape:
        return "\x1b";
    case SpecialKey::home:
        return "\x1b[H";
    case SpecialKey::end:
        return "\x1b[F";
    case SpecialKey::deleteForward:
        return "\x1b[3~";
    case SpecialKey::pageUp:
        return "\x1b[5~";
    case SpecialKey::pageDown:
        return "\x1b[6~";
    default:
        return {};
    }
}

std::optional<std::string> TerminalInputHandler::bytesForCharacter(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // The substr() count is clamped, so one-byte text is fine here. The pair has to be caught
    // before the ASCII branch, which would send its carriage return instead of a line feed.
    if (text.substr(0, 2) == "\r\n")
        return std::string(1, '\n');
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) {
        // An ASCII character takes one byte, so the next scalar starts at index 1.
        size_t second = 1;
        // The size test comes first, so nothing is decoded past the end. "ab" sends just "a",
        // while "e" followed by U+0301 goes out whole, as does "1" followed by U+FE0F and U+20E3.
        if (text.size() == 1 || !extendsCharacter(utf8::next(text, second)))
            return std::string(1, text[0]);
    }
    return std::string(text);
}

std::optional<std::string> TerminalInputHandler::bytesForKeyEvent(const KeyEvent& event)
{
    return bytesForKeyEvent(event, TerminalModes {});
}

std::optional<std::string> TerminalInputHandler::bytesForKeyEvent(
    const KeyEvent& event, const TerminalModes& modes)
{
    return bytesForKeyEvent(event, modes, TerminalProfile::bbsClassic);
}

std::optional<std::string> TerminalInputHandler::bytesForKeyEvent(
    const KeyEvent& event, const TerminalModes& modes, TerminalProfile profile)
{
    // Must precede the text rule: an event for Enter or an arrow may carry text too, and its
    // sequence should win.
    if (auto special = specialKey(event))
        return bytesForSpecialKey(*special, modes, profile);
    // Function keys have no agreed encoding here; sending nothing lets the view use them.
    if (isFunctionKey(event.key) || event.key == Key::insert)
        return std::nullopt;
    // Only the unshifted letter: with Shift too the key falls through to whatever text the system made.
    if (event.has(KeyModifier::control) && !event.has(KeyModifier::shift) && isLetterKey(event.key)) {
        // Relies on the letter keys being consecutive in Key. For c this is 97 + 2 = 99, and
        // taking away 0x60 (96) leaves 3, the byte for Ctrl+C; a to z give 1 to 26.
        const int letter = 'a' + (static_cast<int>(event.key) - static_cast<int>(Key::a));
        return std::string(1, static_cast<char>(letter - 0x60));
    }
    // A key that produced no text, and matched no rule above, ends here as nullopt.
    return bytesForCharacter(event.text);
}

} // namespace tavren

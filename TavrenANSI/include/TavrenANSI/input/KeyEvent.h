#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavren {

// The keys the terminal tells apart.  Keys that only type text (punctuation, letters of other scripts)
// are `unknown`: their text says what was typed.  Keypad keys are named apart from their main-block
// twins because a physical key report tells them apart.
// clang-format off
enum class Key : std::uint8_t {
    unknown,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
    space,
    enter,
    keypadEnter,
    backspace,
    tab,
    backTab,  // Tab with Shift
    escape,
    up, down, left, right,
    home, end, pageUp, pageDown,
    insert,
    deleteForward,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    f13, f14, f15, f16, f17, f18, f19, f20,
    keypad0, keypad1, keypad2, keypad3, keypad4, keypad5, keypad6, keypad7, keypad8, keypad9,
    keypadDecimal, keypadPlus, keypadMinus, keypadMultiply, keypadDivide, keypadEquals,
    shift, control, alt, meta, capsLock,
};
// clang-format on

constexpr bool isLetterKey(Key key)
{
    return key >= Key::a && key <= Key::z;
}
constexpr bool isFunctionKey(Key key)
{
    return key >= Key::f1 && key <= Key::f20;
}

// Modifier bits of a key event.  Alt is the key other systems call Option; Meta is the Super key.
enum class KeyModifier : std::uint8_t {
    none = 0,
    shift = 1 << 0,
    control = 1 << 1,
    alt = 1 << 2,
    meta = 1 << 3,
};

constexpr KeyModifier operator|(KeyModifier a, KeyModifier b)
{
    return static_cast<KeyModifier>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

// One key going down (or repeating) as the terminal sees it, apart from any toolkit.
struct KeyEvent {
    Key key = Key::unknown;
    std::string text; // UTF-8 the key produced with its modifiers applied; empty when it produced none
    KeyModifier modifiers = KeyModifier::none;
    // The key's code as the window system reports it (an X11/xkb keycode, evdev code + 8); 0 when unknown.
    std::uint32_t nativeScanCode = 0;
    bool autoRepeat = false;

    constexpr bool has(KeyModifier modifier) const
    {
        return (static_cast<std::uint8_t>(modifiers) & static_cast<std::uint8_t>(modifier)) != 0;
    }

    // Linux input event code of the key, when the window system told us one.
    constexpr std::optional<int> evdevCode() const
    {
        if (nativeScanCode <= xkbKeycodeOffset || nativeScanCode > xkbKeycodeOffset + 0xFFFF)
            return std::nullopt;
        return static_cast<int>(nativeScanCode - xkbKeycodeOffset);
    }

    bool operator==(const KeyEvent&) const = default;

    static constexpr std::uint32_t xkbKeycodeOffset = 8;
};

} // namespace tavren

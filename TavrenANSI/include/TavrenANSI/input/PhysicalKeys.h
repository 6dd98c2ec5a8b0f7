#pragma once

#include "TavrenANSI/input/KeyEvent.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavren {

// Physical key reports name a key by its Linux input event code and say whether it went down or up.
// Only the keys of one fixed set are reported (a U.S. keyboard's main block, movement keys, modifiers,
// F1 to F12 and the keypad); every lookup of another key gives nothing and the caller handles the key
// as usual.
class PhysicalKeys {
public:
    PhysicalKeys() = delete;

    static constexpr int escape = 1;
    static constexpr int backspace = 14;
    static constexpr int tab = 15;
    static constexpr int enter = 28;
    static constexpr int leftCtrl = 29;
    static constexpr int leftShift = 42;
    static constexpr int capsLock = 58;
    static constexpr int space = 57;
    static constexpr int home = 102;
    static constexpr int up = 103;
    static constexpr int pageUp = 104;
    static constexpr int left = 105;
    static constexpr int right = 106;
    static constexpr int end = 107;
    static constexpr int down = 108;
    static constexpr int pageDown = 109;

    // ESC [ = <code> K when pressed, k when released.
    static std::string report(int code, bool pressed);

    // The code of a key event: from the window system's scan code when it gave one, else from the key.
    static std::optional<int> evdev(const KeyEvent& event);
    // A Linux input event code, kept when it is in the reported set.
    static std::optional<int> evdevForCode(int code);
    static std::optional<int> evdevForKey(Key key);
    static std::optional<int> evdevForMacKeyCode(std::uint16_t keyCode);
    static std::optional<int> evdevForHIDUsage(int usage);
    // One character as UTF-8: the key that types it on a U.S. layout.
    static std::optional<int> evdevForCharacter(std::string_view character);
};

} // namespace tavren

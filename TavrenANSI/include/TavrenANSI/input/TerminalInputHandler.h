#pragma once

#include "TavrenANSI/input/KeyEvent.h"
#include "TavrenANSI/screen/TerminalModes.h"
#include "TavrenANSI/screen/TerminalProfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavren {

// What a typed key sends to the host.  Results are raw bytes; "nothing" means the key is not ours and the
// caller passes the event on.
class TerminalInputHandler {
public:
    TerminalInputHandler() = delete;

    enum class SpecialKey : std::uint8_t {
        enter,
        backspace,
        tab,
        backTab,
        escape,
        arrowUp,
        arrowDown,
        arrowRight,
        arrowLeft,
        home,
        end,
        deleteForward, // the forward-delete key
        pageUp,
        pageDown,
    };

    // Decided by the key alone, whatever the modifiers.
    static std::optional<SpecialKey> specialKey(const KeyEvent& event);

    // Without a profile, Enter and Backspace go out as a classic BBS expects them; without modes, the
    // arrows use the cursor form.
    static std::string bytesForSpecialKey(SpecialKey key);
    static std::string bytesForSpecialKey(SpecialKey key, const TerminalModes& modes);
    static std::string bytesForSpecialKey(
        SpecialKey key, const TerminalModes& modes, TerminalProfile profile);

    // Only the first character of typed text goes out when it is ASCII; otherwise the whole text as UTF-8.
    static std::optional<std::string> bytesForCharacter(std::string_view text);

    static std::optional<std::string> bytesForKeyEvent(const KeyEvent& event);
    static std::optional<std::string> bytesForKeyEvent(const KeyEvent& event, const TerminalModes& modes);
    static std::optional<std::string> bytesForKeyEvent(
        const KeyEvent& event, const TerminalModes& modes, TerminalProfile profile);
};

} // namespace tavren

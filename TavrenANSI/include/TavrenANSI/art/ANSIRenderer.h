#pragma once

#include "TavrenANSI/art/ColorSlotConfig.h"
#include "TavrenANSI/screen/ANSIColorIndex.h"
#include "TavrenANSI/screen/TextAttributes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavren {

// Builds escape sequences as text for whatever sends or stores them.  No state: every call gives a
// complete sequence.  Counts are written as given, 0 and negative ones included; only 1 takes the
// short form (ESC [ A rather than ESC [ 1 A).
struct ANSIRenderer {
    static constexpr std::uint8_t ESC = 27;
    static constexpr std::string_view CSI = "\x1b[";

    std::string moveCursor(int row, int col) const;
    std::string cursorUp(int n) const;
    std::string cursorDown(int n) const;
    std::string cursorForward(int n) const;
    std::string cursorBack(int n) const;
    std::string saveCursor() const;
    std::string restoreCursor() const;
    std::string homeCursor() const;
    std::string setScrollRegion(int top, int bottom) const;
    std::string resetScrollRegion() const;

    std::string clearScreen() const;
    std::string clearScreenFromCursor() const;
    std::string clearScreenToCursor() const;
    std::string clearLine() const;
    std::string clearLineFromCursor() const;
    std::string clearLineToCursor() const;
    std::string clearAndHome() const;

    std::string resetAttributes() const;
    std::string bold() const;
    std::string underline() const;
    std::string blink() const;
    std::string reverse() const;
    // The eight base colours only: a bright colour is written as its base.
    std::string foregroundColor(ANSIColorIndex color) const;
    std::string backgroundColor(ANSIColorIndex color) const;
    // The full SGR of the attributes, reset first, both colours always written as one of the eight base
    // colours: RGB goes to the nearest colour of the tavren palette, a 256-colour entry to white, and
    // the default colour to white as a foreground and black as a background.
    std::string setAttributes(const TextAttributes& attributes) const;
    // setAttributes of the slot's attributes (the default attributes when the config lacks the slot).
    std::string setColorSlot(ColorSlot slot, const ColorSlotConfig& config) const;
    // The attributes, the text, then a reset.
    std::string coloredText(std::string_view text, const TextAttributes& attributes) const;
    std::string coloredText(std::string_view text, ColorSlot slot, const ColorSlotConfig& config) const;

    // CR LF.
    std::string newline() const;
    // BS, space, BS: erases one character on the far screen.
    std::string backspace() const;
};

} // namespace tavren

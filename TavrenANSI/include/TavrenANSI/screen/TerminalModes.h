#pragma once

namespace tavren {

// The switchable behaviour of the terminal, set by DEC private modes, ANSI mode 4, the keypad escapes,
// the package's own modes 8800-8804 and the CTerm key-report modes.
struct TerminalModes {
    bool autowrap = true; // DEC 7
    bool applicationCursorKeys = false; // DEC 1
    bool applicationKeypad = false; // ESC = / ESC >
    bool bracketedPaste = false; // DEC 2004
    bool sixelDoubleDensity = false; // 8800
    bool fitScreen = false; // 8801
    bool wideScreen = false; // 8803
    bool nativePictures = false; // 8804
    bool mouseClicks = false; // DEC 9, 1000, 1002, 1003
    bool mouseDrags = false; // DEC 1002, 1003
    bool sgrMouse = false; // DEC 1006
    bool sgrPixels = false; // DEC 1016
    bool cursorVisible = true; // DEC 25
    bool cursorBlink = true; // DEC 12
    bool usingAlternateScreen = false; // DEC 47, 1047, 1049
    bool originMode = false; // DEC 6
    bool insertMode = false; // ANSI 4
    bool physicalKeyReports = false; // CTerm = 1
    bool suppressTranslatedKeys = false; // CTerm = 2

    // Translated key bytes are sent unless physical key reports replace them.
    constexpr bool sendsTranslatedKeys() const { return !(physicalKeyReports && suppressTranslatedKeys); }

    constexpr bool operator==(const TerminalModes&) const = default;
};

} // namespace tavren

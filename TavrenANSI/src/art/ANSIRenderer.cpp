/*
 * Builds the escape sequences for cursor moves, erasing, scroll regions and text attributes, and
 * returns them as strings without sending anything. Apart from newline and backspace, they get
 * their CSI prefix from the two csi helpers. No method here records the terminal's cursor or
 * attributes. That is why setAttributes spells out the full set after a reset, and why coloured
 * text ends in a plain reset instead of going back to what was active before.
 */
#include "TavrenANSI/art/ANSIRenderer.h"

#include "TavrenANSI/screen/ANSIPalette.h"

#include <iterator>

namespace tavren {

namespace {

std::string csi(std::string_view rest)
{
    std::string text(ANSIRenderer::CSI);
    text.append(rest);
    return text;
}

std::string csi(long long n, char final)
{
    std::string text(ANSIRenderer::CSI);
    text += std::to_string(n);
    text += final;
    return text;
}

std::string move(int n, char final)
{
    // A count of 1 is left out because the terminal assumes it: one step up is CSI A, three steps
    // are CSI 3A.
    if (n == 1)
        return csi(std::string_view(&final, 1));
    return csi(n, final);
}

// The sixteen-colour index a colour is written as.  RGB goes to the nearest entry of the tavren
// palette; entries beyond sixteen fall back to white.  The default colour is the palette's own default
// for its side: white as a foreground, black (named16[0]) as a background.
int colorIndex(TerminalColor colour, bool background)
{
    if (colour.isPalette())
        return colour.index() < 16 ? colour.index() : 7;
    if (colour.isRGB()) {
        const ANSIPalette& palette = ANSIPalette::tavren();
        int best = 0;
        // The -1 means that no entry has been measured yet, so entry 0 is taken first; the strict
        // comparison below then keeps the lower index on a tie.
        long bestDistance = -1;
        for (int i = 0; i < 16; ++i) {
            const auto& entry = palette.named16()[std::size_t(i)];
            long dr = colour.red() - entry.r, dg = colour.green() - entry.g, db = colour.blue() - entry.b;
            long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance)
                best = i, bestDistance = d;
        }
        return best;
    }
    return background ? 0 : 7;
}

} // namespace

// The terminal counts rows and columns from 1, and the numbers go out just as the caller gives
// them.
std::string ANSIRenderer::moveCursor(int row, int col) const
{
    return csi(std::to_string(row) + ";" + std::to_string(col) + "H");
}

std::string ANSIRenderer::cursorUp(int n) const
{
    return move(n, 'A');
}
std::string ANSIRenderer::cursorDown(int n) const
{
    return move(n, 'B');
}
std::string ANSIRenderer::cursorForward(int n) const
{
    return move(n, 'C');
}
std::string ANSIRenderer::cursorBack(int n) const
{
    return move(n, 'D');
}
std::string ANSIRenderer::saveCursor() const
{
    return csi("s");
}
std::string ANSIRenderer::restoreCursor() const
{
    return csi("u");
}
std::string ANSIRenderer::homeCursor() const
{
    return csi("H");
}

// On terminals that follow the VT100, setting the margins also homes the cursor, so position it
// afterwards.
std::string ANSIRenderer::setScrollRegion(int top, int bottom) const
{
    return csi(std::to_string(top) + ";" + std::to_string(bottom) + "r");
}

std::string ANSIRenderer::resetScrollRegion() const
{
    return csi("r");
}
std::string ANSIRenderer::clearScreen() const
{
    return csi("2J");
}
std::string ANSIRenderer::clearScreenFromCursor() const
{
    return csi("J");
}
std::string ANSIRenderer::clearScreenToCursor() const
{
    return csi("1J");
}
std::string ANSIRenderer::clearLine() const
{
    return csi("2K");
}
std::string ANSIRenderer::clearLineFromCursor() const
{
    return csi("K");
}
std::string ANSIRenderer::clearLineToCursor() const
{
    return csi("1K");
}
std::string ANSIRenderer::clearAndHome() const
{
    return clearScreen() + homeCursor();
}

std::string ANSIRenderer::resetAttributes() const
{
    return csi("0m");
}
std::string ANSIRenderer::bold() const
{
    return csi("1m");
}
std::string ANSIRenderer::underline() const
{
    return csi("4m");
}
std::string ANSIRenderer::blink() const
{
    return csi("5m");
}
std::string ANSIRenderer::reverse() const
{
    return csi("7m");
}
std::string ANSIRenderer::foregroundColor(ANSIColorIndex color) const
{
    return csi(foregroundCode(color), 'm');
}
std::string ANSIRenderer::backgroundColor(ANSIColorIndex color) const
{
    return csi(backgroundCode(color), 'm');
}

std::string ANSIRenderer::newline() const
{
    return "\r\n";
}
std::string ANSIRenderer::backspace() const
{
    // Steps back, covers the character with a space and steps back again, since \b alone moves
    // without erasing.
    return "\b \b";
}

std::string ANSIRenderer::setAttributes(const TextAttributes& a) const
{
    // The leading 0 clears whatever was active, so the result does not depend on earlier output.
    std::string codes = "0";
    const bool set[]
        = { a.bold, a.dim, a.italic, a.underline, a.blink, a.reverse, a.hidden, a.strikethrough };
    // Same order as the flags in set; the loop pairs the two arrays by position.
    const char flagCodes[] = { '1', '2', '3', '4', '5', '7', '8', '9' };
    for (std::size_t i = 0; i < std::size(flagCodes); ++i)
        if (set[i]) {
            codes += ';';
            codes += flagCodes[i];
        }
    // Modulo 8 folds the bright half onto the base colours: foreground index 12 becomes 4 and is
    // written as 34, just like index 4.
    codes += ';' + std::to_string(30 + colorIndex(a.foreground, false) % 8);
    codes += ';' + std::to_string(40 + colorIndex(a.background, true) % 8);
    return csi(codes + "m");
}

std::string ANSIRenderer::setColorSlot(ColorSlot slot, const ColorSlotConfig& config) const
{
    return setAttributes(config[slot]);
}

std::string ANSIRenderer::coloredText(std::string_view text, const TextAttributes& attributes) const
{
    return setAttributes(attributes) + std::string(text) + resetAttributes();
}

std::string ANSIRenderer::coloredText(
    std::string_view text, ColorSlot slot, const ColorSlotConfig& config) const
{
    return setColorSlot(slot, config) + std::string(text) + resetAttributes();
}

} // namespace tavren

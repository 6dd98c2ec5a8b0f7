/*
 * Builds terminal control sequences as strings for moving the cursor, setting the scroll region,
 * erasing and setting text attributes. The methods send nothing and record nothing, so the caller
 * must write the returned text out, in the order it should take effect. Except for newline and
 * backspace, the sequences come from the csi helpers, which put the shared CSI prefix before the
 * parameters and the final letter.
 */
#include "TavrenANSI/ANSIRenderer.h"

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

// A count of 1 is left out because it is the terminal's default: move(1, 'A') gives CSI A, move(5,
// 'A') gives CSI 5A.
std::string move(int n, char final)
{
    if (n == 1)
        return csi(std::string_view(&final, 1));
    return csi(n, final);
}

} // namespace

std::string ANSIRenderer::moveCursor(int row, int col) const
{
    // Row goes before column, and both count from 1 on the terminal side; the numbers are written
    // as given.
    return csi(std::to_string(row) + ";" + std::to_string(col) + "H");
}

std::string ANSIRenderer::cursorUp(int n) const { return move(n, 'A'); }
std::string ANSIRenderer::cursorDown(int n) const { return move(n, 'B'); }
std::string ANSIRenderer::cursorForward(int n) const { return move(n, 'C'); }
std::string ANSIRenderer::cursorBack(int n) const { return move(n, 'D'); }
std::string ANSIRenderer::saveCursor() const { return csi("s"); }
std::string ANSIRenderer::restoreCursor() const { return csi("u"); }
std::string ANSIRenderer::homeCursor() const { return csi("H"); }

std::string ANSIRenderer::setScrollRegion(int top, int bottom) const
{
    return csi(std::to_string(top) + ";" + std::to_string(bottom) + "r");
}

std::string ANSIRenderer::resetScrollRegion() const { return csi("r"); }
std::string ANSIRenderer::clearScreen() const { return csi("2J"); }
std::string ANSIRenderer::clearScreenFromCursor() const { return csi("J"); }
std::string ANSIRenderer::clearScreenToCursor() const { return csi("1J"); }
std::string ANSIRenderer::clearLine() const { return csi("2K"); }
std::string ANSIRenderer::clearLineFromCursor() const { return csi("K"); }
std::string ANSIRenderer::clearLineToCursor() const { return csi("1K"); }
// Erasing with 2J leaves the cursor where it was, hence the separate move home afterwards.
std::string ANSIRenderer::clearAndHome() const { return clearScreen() + homeCursor(); }

std::string ANSIRenderer::resetAttributes() const { return csi("0m"); }
std::string ANSIRenderer::bold() const { return csi("1m"); }
std::string ANSIRenderer::underline() const { return csi("4m"); }
std::string ANSIRenderer::blink() const { return csi("5m"); }
std::string ANSIRenderer::reverse() const { return csi("7m"); }
std::string ANSIRenderer::foregroundColor(ANSIColorIndex color) const { return csi(foregroundCode(color), 'm'); }
std::string ANSIRenderer::backgroundColor(ANSIColorIndex color) const { return csi(backgroundCode(color), 'm'); }

std::string ANSIRenderer::newline() const { return "\r\n"; }
// A plain \b only moves left, so a space overwrites the character and a second \b returns to the
// emptied cell.
std::string ANSIRenderer::backspace() const { return "\b \b"; }

} // namespace tavren

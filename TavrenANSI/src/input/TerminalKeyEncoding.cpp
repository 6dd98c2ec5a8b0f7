/*
 * Builds the byte sequences that vary with terminal modes or profile: arrows, Enter, Backspace and
 * pasted text. The functions keep no state and take the modes or profile as arguments. Line-break
 * conversion and paste bracketing are separate steps, and encodePaste() does not convert breaks
 * itself.
 */
#include "TavrenANSI/input/TerminalKeyEncoding.h"

namespace tavren {
namespace {

constexpr char ESC = '\x1b';

bool endsWith(const std::string& text, std::string_view suffix)
{
    // The size test guards the subtraction, which would wrap around for text shorter than the
    // suffix.
    return text.size() >= suffix.size()
        && std::string_view(text).substr(text.size() - suffix.size()) == suffix;
}

// Removes the markers as the text is copied, checking only the tail of what is kept, so that a marker
// formed by the parts around a removed one ("ESC[20" + marker + "0~") goes too, in one linear pass.
std::string withoutPasteMarkers(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    const char lastMarkerByte = TerminalKeyEncoding::pasteStart.back();
    for (char byte : text) {
        kept.push_back(byte);
        if (byte != lastMarkerByte)
            continue;
        // The kept text held no whole marker before this byte, so a new one can only end here. One
        // trigger byte and one length serve both markers, which must therefore end alike and be
        // equally long.
        if (endsWith(kept, TerminalKeyEncoding::pasteStart) || endsWith(kept, TerminalKeyEncoding::pasteEnd))
            kept.resize(kept.size() - TerminalKeyEncoding::pasteStart.size());
    }
    return kept;
}

} // namespace

std::string TerminalKeyEncoding::arrowKey(ArrowDirection direction, const TerminalModes& modes)
{
    char final = 'A';
    switch (direction) {
    case ArrowDirection::up:
        final = 'A';
        break;
    case ArrowDirection::down:
        final = 'B';
        break;
    case ArrowDirection::right:
        final = 'C';
        break;
    case ArrowDirection::left:
        final = 'D';
        break;
    }
    // Up is ESC O A with application cursor keys and ESC [ A without.
    return { ESC, modes.applicationCursorKeys ? 'O' : '[', final };
}

std::string TerminalKeyEncoding::enterKey(TerminalProfile profile)
{
    return profile == TerminalProfile::modern ? "\r" : "\r\n";
}

std::string TerminalKeyEncoding::backspaceKey(TerminalProfile profile)
{
    return profile == TerminalProfile::modern ? "\x7f" : "\b";
}

std::string TerminalKeyEncoding::normalizePasteLineBreaks(std::string_view text)
{
    std::string out;
    // Room for one lone break in eight bytes, as each grows by one byte; denser text merely
    // reallocates.
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char byte = text[i];
        if (byte == '\r') {
            // Skips the line feed of a pair so that it counts once: "a\nb\r\nc" becomes
            // "a\r\nb\r\nc", and a second pass changes nothing.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else if (byte == '\n') {
            out += "\r\n";
        } else {
            out.push_back(byte);
        }
    }
    return out;
}

std::string TerminalKeyEncoding::encodePaste(std::string_view text, const TerminalModes& modes)
{
    if (!modes.bracketedPaste)
        return std::string(text);
    // Markers inside the text are dropped, or a pasted end marker would close the bracket early.
    std::string out(pasteStart);
    out += withoutPasteMarkers(text);
    out += pasteEnd;
    return out;
}

} // namespace tavren

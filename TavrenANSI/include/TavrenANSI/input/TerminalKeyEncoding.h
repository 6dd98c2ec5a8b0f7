#pragma once

#include "TavrenANSI/screen/TerminalModes.h"
#include "TavrenANSI/screen/TerminalProfile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavren {

// Single key encodings and the paste wrapper.
class TerminalKeyEncoding {
public:
    TerminalKeyEncoding() = delete;

    enum class ArrowDirection : std::uint8_t { up, down, right, left };

    static std::string arrowKey(ArrowDirection direction, const TerminalModes& modes);
    static std::string enterKey(TerminalProfile profile);
    static std::string backspaceKey(TerminalProfile profile);

    // Every line break (CR LF, lone CR, lone LF) becomes CR LF, whatever the profile: boards expect a
    // pasted line to end the way a typed one does.
    static std::string normalizePasteLineBreaks(std::string_view text);

    // With bracketed paste on, the text is wrapped in the paste markers.  Markers already inside the text
    // are removed first: one of them would end the bracket early and the rest would run as typed keys.
    static std::string encodePaste(std::string_view text, const TerminalModes& modes);

    static constexpr std::string_view pasteStart = "\x1b[200~";
    static constexpr std::string_view pasteEnd = "\x1b[201~";
};

} // namespace tavren

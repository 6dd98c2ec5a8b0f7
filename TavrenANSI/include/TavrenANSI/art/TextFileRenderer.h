#pragma once

#include "TavrenANSI/parser/ANSIParser.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace tavren {

class ANSIScreen;

// Reads an ANSI art file or text into a screen without any connection: the SAUCE trailer is cut off,
// the rest goes through the parser and the screen applies the actions.  The screen is not cleared,
// reset or resized first; the caller prepares it.  Line endings are passed on as they are.
//
// The parser lives as long as the renderer, so an escape sequence cut at the end of one call is
// completed by the next call on the same renderer.
class TextFileRenderer {
public:
    TextFileRenderer() = default;

    // UTF-8 (or ASCII) ANSI bytes.
    void render(std::span<const std::uint8_t> data, ANSIScreen& screen);
    // Text, as its UTF-8 bytes; a SAUCE record in it is dropped too.
    void renderString(std::string_view text, ANSIScreen& screen);
    // A UTF-8 file read whole; a reading error is thrown (std::filesystem::filesystem_error) before
    // anything reaches the screen.
    void renderFile(const std::filesystem::path& path, ANSIScreen& screen);
    // Code page 437 bytes, decoded with CP437::toUnicode (control glyphs included) first.
    void renderCP437(std::span<const std::uint8_t> data, ANSIScreen& screen);
    void renderCP437File(const std::filesystem::path& path, ANSIScreen& screen);

    ANSIParser parser;

private:
    void feed(std::span<const std::uint8_t> content, ANSIScreen& screen);
};

} // namespace tavren

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// IBM PC code page 437, the encoding boards send and store their art in.  Text is UTF-8 in
// std::string; bytes are unsigned.
//
// Decoding gives one scalar per byte.  Encoding goes the other way and never fails: what the code
// page cannot hold becomes an ASCII stand-in (a set of emoji become emoticons such as ":)"), or "?".
class CP437 {
public:
    CP437() = delete;

    // One byte to its character; control bytes stay control characters (no glyphs).
    static char32_t decodeByte(std::uint8_t byte);
    // Bytes to text, one scalar per byte.  The control bytes that art draws with (0x01-0x06,
    // 0x0E-0x1A, 0x1C-0x1F) become their glyphs, such as U+263A for 0x01; NUL, BEL to CR and ESC stay
    // controls so that line breaks, tabs and escape sequences keep working.
    static std::string toUnicode(std::span<const std::uint8_t> bytes);
    // Text to bytes.  Malformed UTF-8 reads as U+FFFD and so becomes "?".
    static std::vector<std::uint8_t> fromUnicode(std::string_view text);
    static std::vector<std::uint8_t> fromUnicode(std::u32string_view scalars);

    // Whether the character has a byte of its own: ASCII, the upper half and the control glyphs.
    // Emoji replacements and the other stand-ins do not count.
    static bool isRepresentable(char32_t scalar);
    // The same for a character given as text: false unless it is exactly one scalar.
    static bool isRepresentable(std::string_view character);
    // The byte of a scalar, when it has one of its own.
    static std::optional<std::uint8_t> byteOf(char32_t scalar);

    // The encoding of `fromUnicode` one scalar at a time.  It keeps what a joiner asks of the next
    // scalar (dropping it), so a caller writing other bytes in between decides with `interrupt()`
    // whether a joined sequence may run across them.
    class Encoder {
    public:
        void append(char32_t scalar, std::vector<std::uint8_t>& out);
        void interrupt() { dropNext_ = false; }

    private:
        bool dropNext_ = false;
    };
};

} // namespace tavren

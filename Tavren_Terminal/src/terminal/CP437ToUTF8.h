#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tavren {

// The receive path's code-page-437 decoding: each byte's UTF-8 form looked up in a 256-entry table made
// once from CP437::toUnicode, so that a chunk converts with one lookup and one short copy per byte into a
// buffer the caller keeps.  It gives exactly the bytes of CP437::toUnicode.
class CP437ToUTF8 {
public:
    struct Entry {
        std::array<std::uint8_t, 3> bytes; // the table's characters all lie in the Basic Multilingual Plane
        std::uint8_t length;
    };

    static const std::array<Entry, 256>& table();
    // Appends the UTF-8 form of the bytes to `out`.
    static void append(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
};

} // namespace tavren

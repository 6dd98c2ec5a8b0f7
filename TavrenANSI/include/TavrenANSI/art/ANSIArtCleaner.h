#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavren {

// Repairs ANSI art files whose lines end in a bare LF, which a terminal would draw as a staircase.
// Only the art is looked at; a SAUCE trailer is left exactly as it was.
class ANSIArtCleaner {
public:
    ANSIArtCleaner() = delete;

    // LF bytes of the content not preceded by CR; an LF at the very start counts.
    static std::size_t bareLFCount(std::span<const std::uint8_t> data);
    // The file with a CR put before every bare LF of its content, the trailer (and so its file-size
    // field) unchanged.
    static std::vector<std::uint8_t> normalizedLineEndings(std::span<const std::uint8_t> data);
};

} // namespace tavren

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// Base64 of the standard alphabet (RFC 4648, with "=" padding).
class Base64 {
public:
    Base64() = delete;

    // Characters outside the alphabet (line breaks, spaces, anything else) are skipped, as boards wrap
    // their data freely.  What remains must be whole groups of four, with padding only at the end;
    // anything else is no data at all.
    static std::optional<std::vector<uint8_t>> decodeIgnoringUnknown(std::string_view text);

    static std::string encode(const uint8_t* data, size_t size);
};

} // namespace tavren

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavren {

// A picture that a parsed message's HTML refers to as "cid:" followed by `cid`.
struct MboxInlineImage {
    std::string cid;
    std::string mimeType; // lowercased, without parameters
    std::vector<std::uint8_t> data; // decoded; never empty

    bool operator==(const MboxInlineImage&) const = default;
};

} // namespace tavren

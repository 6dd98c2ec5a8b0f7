#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavren {

// One attached file of a parsed message.
struct MimeAttachment {
    std::string filename; // from the part's header block, or a made-up name
    std::string mimeType; // lowercased, without parameters
    std::vector<std::uint8_t> data; // decoded; never empty
    std::optional<std::string> contentId; // without angle brackets

    bool operator==(const MimeAttachment&) const = default;
};

} // namespace tavren

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

struct DetectedLink {
    std::size_t begin = 0; // byte offsets into the scanned text
    std::size_t end = 0;
    std::string url; // with a scheme: "http://" is put in front of an address written without one
};

// Finds web addresses in plain text the way a reader sees them: "scheme://…", "www.…" and host names
// under a well-known top-level domain, with trailing punctuation left out.  A mail address is reported
// with the "mailto" scheme.  One pass over the text; `work` grows by the bytes looked at, a small multiple
// of the text's size whatever its shape.
class LinkDetector {
public:
    LinkDetector() = delete;
    static std::vector<DetectedLink> detect(std::string_view text, std::size_t& work);
};

} // namespace tavren

#pragma once

#include <map>
#include <set>
#include <string>

namespace tavren {

// What the pre-scan of an mbox archive found.
struct MboxScanResult {
    std::map<std::string, int> folders; // target folder to the number of its messages
    int totalCount = 0;
    std::set<std::string> messageIds; // blanks trimmed, angle brackets kept
    // Messages left out because they are larger than the reader takes (not counted above).
    int oversizedCount = 0;

    bool operator==(const MboxScanResult&) const = default;
};

} // namespace tavren

#pragma once

#include "TavrenANSI/zmodem/ZmodemFileInfo.h"

#include <cstdint>
#include <optional>

namespace tavren {

struct ZmodemProgress {
    int64_t bytesTransferred = 0;
    int64_t totalBytes = 0;
    std::optional<ZmodemFileInfo> currentFile;
    int fileIndex = 0;
    int fileCount = 0;
    int cps = 0;

    // Not clamped: a file that outgrows its announced size reports more than 1.
    double fractionComplete() const
    {
        if (totalBytes < 1)
            return 0.0;
        return static_cast<double>(bytesTransferred) / static_cast<double>(totalBytes);
    }

    friend bool operator==(const ZmodemProgress&, const ZmodemProgress&) = default;
};

} // namespace tavren

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tavren {

// A file that a transfer is about: announced by the peer or offered by the user.
struct ZmodemFileInfo {
    std::string name;
    int64_t size = 0; // 0 when the peer gave none
    std::optional<std::chrono::system_clock::time_point> modificationDate;

    ZmodemFileInfo() = default;
    ZmodemFileInfo(std::string name_, int64_t size_,
        std::optional<std::chrono::system_clock::time_point> modificationDate_ = std::nullopt)
        : name(std::move(name_))
        , size(size_)
        , modificationDate(modificationDate_)
    {
    }

    friend bool operator==(const ZmodemFileInfo&, const ZmodemFileInfo&) = default;
};

} // namespace tavren

#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavren {

// A file the user offers for sending, held in memory or read from disk.  The fields are fixed at creation;
// copies share an in-memory content instead of duplicating it.
class ZmodemFileOffer {
public:
    using Date = std::chrono::system_clock::time_point;

    ZmodemFileOffer(
        std::string name, int64_t size, std::optional<Date> modificationDate, std::vector<uint8_t> data);
    ZmodemFileOffer(
        std::string name, int64_t size, std::optional<Date> modificationDate, std::filesystem::path fileURL);

    const std::string& name() const { return name_; }
    int64_t size() const { return size_; }
    const std::optional<Date>& modificationDate() const { return modificationDate_; }
    std::optional<std::span<const uint8_t>> data() const;
    const std::optional<std::filesystem::path>& fileURL() const { return fileURL_; }

    // Up to size bytes from offset; nothing at or past the end, or when the file cannot be read.  A file
    // on disk is opened and closed anew for every call.
    std::optional<std::vector<uint8_t>> readChunk(int64_t offset, int size) const;

    // The CRC-32 of the first upTo bytes (all of them when upTo is 0 or negative).
    uint32_t computeCRC32(int64_t upTo) const;

private:
    std::string name_;
    int64_t size_;
    std::optional<Date> modificationDate_;
    std::shared_ptr<const std::vector<uint8_t>> data_;
    std::optional<std::filesystem::path> fileURL_;
};

} // namespace tavren

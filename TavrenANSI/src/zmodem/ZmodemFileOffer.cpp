/*
 * Holds a file to be offered, with its bytes either in memory or behind a path that is opened when
 * they are read. One constructor fills data_, the other fileURL_; readChunk looks at the memory
 * first, and computeCRC32 reads through readChunk. Copies of data_ share one constant buffer.
 */
#include "TavrenANSI/zmodem/ZmodemFileOffer.h"

#include "TavrenANSI/zmodem/ZmodemCRC.h"

#include <algorithm>
#include <fstream>

namespace tavren {

ZmodemFileOffer::ZmodemFileOffer(
    std::string name, int64_t size, std::optional<Date> modificationDate, std::vector<uint8_t> data)
    : name_(std::move(name))
    , size_(size)
    , modificationDate_(modificationDate)
    , data_(std::make_shared<const std::vector<uint8_t>>(std::move(data)))
{
}

ZmodemFileOffer::ZmodemFileOffer(
    std::string name, int64_t size, std::optional<Date> modificationDate, std::filesystem::path fileURL)
    : name_(std::move(name))
    , size_(size)
    , modificationDate_(modificationDate)
    , fileURL_(std::move(fileURL))
{
}

std::optional<std::span<const uint8_t>> ZmodemFileOffer::data() const
{
    if (!data_)
        return std::nullopt;
    return std::span<const uint8_t>(*data_);
}

// Gives up to size bytes; fewer near the end: 10 bytes in memory, offset 8 and size 4 give 2. The
// end of the data and a read failure both come back as nullopt.
std::optional<std::vector<uint8_t>> ZmodemFileOffer::readChunk(int64_t offset, int size) const
{
    if (offset < 0 || size <= 0)
        return std::nullopt;
    if (data_) {
        auto length = static_cast<int64_t>(data_->size());
        if (offset >= length)
            return std::nullopt;
        int64_t end = std::min(offset + static_cast<int64_t>(size), length);
        return std::vector<uint8_t>(data_->begin() + offset, data_->begin() + end);
    }
    if (!fileURL_)
        return std::nullopt;
    std::ifstream file(*fileURL_, std::ios::binary);
    if (!file)
        return std::nullopt;
    file.seekg(offset);
    std::vector<uint8_t> chunk(static_cast<size_t>(size));
    file.read(reinterpret_cast<char*>(chunk.data()), size);
    auto got = file.gcount();
    if (got <= 0)
        return std::nullopt;
    chunk.resize(static_cast<size_t>(got));
    return chunk;
}

uint32_t ZmodemFileOffer::computeCRC32(int64_t upTo) const
{
    // Zero or a negative upTo means the whole offered size. For 100000 bytes the loop reads 65536,
    // then 34464; if the data ends sooner, the CRC covers what was read.
    int64_t remaining = upTo > 0 ? upTo : size_;
    if (remaining < 1)
        return 0;
    constexpr int64_t step = 65536;
    uint32_t crc = 0xFFFFFFFF;
    int64_t position = 0;
    while (auto chunk = readChunk(position, static_cast<int>(std::min(remaining, step)))) {
        for (uint8_t byte : *chunk)
            crc = ZmodemCRC::updateCRC32(byte, crc);
        auto length = static_cast<int64_t>(chunk->size());
        if (length >= remaining)
            break;
        remaining -= length;
        position += length;
    }
    return ZmodemCRC::finalizeCRC32(crc);
}

} // namespace tavren

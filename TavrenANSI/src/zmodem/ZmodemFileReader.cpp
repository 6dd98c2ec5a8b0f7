#include "TavrenANSI/zmodem/ZmodemFileReader.h"

#include <algorithm>
#include <cstring>

namespace tavren {

size_t ZmodemOfferReader::read(int64_t offset, std::span<uint8_t> into)
{
    if (offset < 0 || into.empty())
        return 0;
    if (auto data = offer_.data()) {
        if (offset >= static_cast<int64_t>(data->size()))
            return 0;
        size_t count = std::min(into.size(), data->size() - static_cast<size_t>(offset));
        std::memcpy(into.data(), data->data() + offset, count);
        return count;
    }
    auto chunk = offer_.readChunk(offset, static_cast<int>(std::min<size_t>(into.size(), 1 << 30)));
    if (!chunk)
        return 0;
    size_t count = std::min(into.size(), chunk->size());
    std::memcpy(into.data(), chunk->data(), count);
    return count;
}

} // namespace tavren

/*
 * Reads an offer's bytes into the caller's buffer, from memory if the offer holds them, otherwise
 * from a file kept open between calls. The result is 0 at the end and nullopt on failure, so
 * callers can tell the two apart.
 */
#include "TavrenANSI/zmodem/ZmodemFileReader.h"

#include <algorithm>
#include <cstring>

namespace tavren {

std::optional<size_t> ZmodemOfferReader::read(int64_t offset, std::span<uint8_t> into)
{
    if (offset < 0)
        return std::nullopt;
    if (into.empty())
        return 0;
    if (auto data = offer_.data()) {
        if (offset >= static_cast<int64_t>(data->size()))
            return 0;
        size_t count = std::min(into.size(), data->size() - static_cast<size_t>(offset));
        std::memcpy(into.data(), data->data() + offset, count);
        return count;
    }
    if (!offer_.fileURL())
        return std::nullopt;
    if (!opened_) {
        // Set before the open, so a failed open is not tried again.
        opened_ = true;
        file_.open(*offer_.fileURL(), std::ios::binary);
    }
    if (!file_.is_open())
        return std::nullopt;
    file_.clear(); // a short read before sets eofbit, which would stop the seek
    if (!file_.seekg(offset))
        return std::nullopt;
    file_.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    if (file_.bad())
        return std::nullopt;
    return static_cast<size_t>(file_.gcount());
}

} // namespace tavren

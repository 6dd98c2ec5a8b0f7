#pragma once

#include "TavrenANSI/zmodem/ZmodemFileOffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace tavren {

// The sender's source of one offered file's bytes.  The engine opens one reader per file when it first
// needs the file's bytes and keeps it until it moves on, so a file on disk stays open for its whole
// transfer instead of being reopened for every block.  The engine itself does no I/O: whoever starts
// the transfer decides how files are read.
class ZmodemFileReader {
public:
    virtual ~ZmodemFileReader() = default;

    // Copies bytes from offset into `into` and returns how many; 0 at or past the end and when the file
    // cannot be read.
    virtual size_t read(int64_t offset, std::span<uint8_t> into) = 0;
};

// Opens a reader for an offer; nullptr when the file cannot be opened (the sender then ends it at once).
using ZmodemFileReaderFactory = std::function<std::unique_ptr<ZmodemFileReader>(const ZmodemFileOffer&)>;

// Reads an offer through the offer itself: its bytes in memory, or ZmodemFileOffer::readChunk for a file
// on disk.  The engine uses it when it was given no factory.
class ZmodemOfferReader final : public ZmodemFileReader {
public:
    explicit ZmodemOfferReader(ZmodemFileOffer offer)
        : offer_(std::move(offer))
    {
    }
    size_t read(int64_t offset, std::span<uint8_t> into) override;

private:
    ZmodemFileOffer offer_;
};

} // namespace tavren

#pragma once

#include "TavrenANSI/zmodem/ZmodemFileOffer.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace tavren {

// The sender's source of one offered file's bytes.  The engine opens one reader per file when it first
// needs the file's bytes and keeps it until it moves on, so a file on disk stays open for its whole
// transfer instead of being reopened for every block.  The engine itself does no I/O: whoever starts
// the transfer decides how files are read.
class ZmodemFileReader {
public:
    virtual ~ZmodemFileReader() = default;

    // Copies bytes from offset into `into` and returns how many (0 at or past the end), or nothing when
    // the file cannot be read: an error must not look like the end of the file.
    virtual std::optional<size_t> read(int64_t offset, std::span<uint8_t> into) = 0;
};

// Opens a reader for an offer; nullptr when the file cannot be opened (the sender then ends it at once).
using ZmodemFileReaderFactory = std::function<std::unique_ptr<ZmodemFileReader>(const ZmodemFileOffer&)>;

// Reads an offer through the offer itself: its bytes in memory, or its file on disk, opened once at
// the first read and kept open.  The engine uses it when it was given no factory.
class ZmodemOfferReader final : public ZmodemFileReader {
public:
    explicit ZmodemOfferReader(ZmodemFileOffer offer)
        : offer_(std::move(offer))
    {
    }
    std::optional<size_t> read(int64_t offset, std::span<uint8_t> into) override;

private:
    ZmodemFileOffer offer_;
    std::ifstream file_;
    bool opened_ = false;
};

} // namespace tavren

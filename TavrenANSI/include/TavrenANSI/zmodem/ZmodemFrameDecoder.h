#pragma once

#include "TavrenANSI/zmodem/ZmodemConstants.h"
#include "TavrenANSI/zmodem/ZmodemEscapeDecoder.h"
#include "TavrenANSI/zmodem/ZmodemHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavren {

// Why a header was rejected; `HeaderScanResult::message()` gives the sentence.
enum class ZmodemHeaderError : uint8_t {
    zpadNotFollowedByZDLE,
    unsupportedEncoding, // detail: the encoding byte
    unknownEncoding, // detail: the encoding byte, bit 7 cleared
    subpacketEndInHeader,
    unknownFrameType, // detail: the type byte
    badBinaryCRC,
    badBinary32CRC,
    invalidHexDigit,
    headerTooLong,
    badHexCRC,
};

// Finds and checks headers in a receive buffer and unpacks data subpackets.  The decoders read the
// caller's bytes in place from a read position, which they move forward; they never throw.
//
// A subpacket that is cut off by the end of the buffer gives needMore and leaves the position at its
// start, as the caller must call again from there once more bytes have arrived.  So that small chunks do
// not make the decoder redo the bytes it has already decoded, it keeps its progress through such a
// subpacket and carries on after them on that next call.  This relies on the caller's side of the
// bargain: the same subpacket bytes from the same start (the buffer may have been compacted in front of
// them and grown behind them).  Scanning for a header or calling `abandonPartialSubpacket()` drops that
// progress; `resumesPartialSubpackets = false` turns the shortcut off.
class ZmodemFrameDecoder {
public:
    struct HeaderScanResult {
        enum class Status : uint8_t { header, error, needMore, cancelled };
        Status status = Status::needMore;
        ZmodemHeader header {};
        ZmodemHeaderError error {};
        uint8_t errorDetail = 0;
        // needMore: every byte before this position can be dropped, since no header or cancel can
        // begin there whatever follows.  The read position is left here too.
        size_t discardPoint = 0;

        std::string message() const; // the error's sentence; empty unless status is error
    };

    struct DataResult {
        // tooLong: more data than the caller's limit, or a flood of raw bytes that never ends the
        // subpacket; answered like a CRC error, but told apart in the log.
        enum class Status : uint8_t { data, needMore, cancelled, crcError, tooLong };
        Status status = Status::needMore;
        std::vector<uint8_t> data; // the unescaped data bytes, for status data
        ZSubpacketEnd end = ZSubpacketEnd::ZCRCE;
    };

    explicit ZmodemFrameDecoder(bool escapeControlChars = false)
        : escapeDecoder(escapeControlChars)
    {
    }

    // The owner may replace it, to switch control-character escaping on.
    ZmodemEscapeDecoder escapeDecoder;
    bool resumesPartialSubpackets = true;

    HeaderScanResult scanHeader(std::span<const uint8_t> buffer, size_t& offset);
    DataResult decodeDataSubpacket16(std::span<const uint8_t> buffer, size_t& offset, size_t maxLength);
    DataResult decodeDataSubpacket32(std::span<const uint8_t> buffer, size_t& offset, size_t maxLength);

    void abandonPartialSubpacket() { partial_.active = false; }

    // Raw bytes a header may take after its encoding byte, flow-control noise included.  The longest
    // real header (variable-length hex, 16 data bytes) has 40; past this the header is refused, so a
    // flood of XON bytes inside one cannot make the receive buffer grow.
    static constexpr size_t maxHeaderBodyBytes = 128;
    // Raw bytes a subpacket may take beyond twice maxLength (every byte escaped), for the same reason.
    static constexpr size_t subpacketNoiseAllowance = 1024;

private:
    template <bool crc32>
    DataResult decodeDataSubpacket(std::span<const uint8_t> buffer, size_t& offset, size_t maxLength);

    struct PartialSubpacket {
        bool active = false;
        bool crc32 = false;
        bool inCRC = false;
        uint8_t crcCount = 0;
        size_t maxLength = 0;
        size_t consumed = 0; // raw bytes from the subpacket's start
        uint32_t crc = 0;
        uint8_t crcBytes[4] {};
        ZSubpacketEnd end = ZSubpacketEnd::ZCRCE;
        ZmodemEscapeDecoder escape;
    };
    PartialSubpacket partial_;
    std::vector<uint8_t> output_;
};

} // namespace tavren

#pragma once

#include "TavrenANSI/zmodem/ZmodemConstants.h"
#include "TavrenANSI/zmodem/ZmodemEscapeEncoder.h"
#include "TavrenANSI/zmodem/ZmodemHeader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tavren {

// Writes hex headers, binary headers and data subpackets.  Escaping and the CRC run in the same pass.
// The escaper's memory of the last byte sent carries over from one binary frame to the next.
class ZmodemFrameEncoder {
public:
    explicit ZmodemFrameEncoder(bool useCRC32_ = false, bool escapeControlChars = false)
        : useCRC32(useCRC32_)
        , escaper(escapeControlChars)
    {
    }

    // Binary headers go out as ZBIN32 and subpackets carry CRC-32; otherwise ZBIN and CRC-16.  The owner
    // switches these directly; they apply from the next frame.
    bool useCRC32;
    ZmodemEscapeEncoder escaper;

    // Always ZHEX, whatever the header's encoding field says; needs no encoder state.
    static std::vector<uint8_t> encodeHexHeader(const ZmodemHeader& header);
    // ZBIN32 or ZBIN by useCRC32, whatever the header's encoding field says.
    std::vector<uint8_t> encodeBinaryHeader(const ZmodemHeader& header);
    std::vector<uint8_t> encodeDataSubpacket(std::span<const uint8_t> data, ZSubpacketEnd frameEnd);

    // The same frames appended to an existing output, for callers that batch several frames.
    static void appendHexHeader(const ZmodemHeader& header, std::vector<uint8_t>& out);
    void appendBinaryHeader(const ZmodemHeader& header, std::vector<uint8_t>& out);
    void appendDataSubpacket(
        std::span<const uint8_t> data, ZSubpacketEnd frameEnd, std::vector<uint8_t>& out);

private:
    void appendCRC16(uint16_t crc, std::vector<uint8_t>& out);
    void appendCRC32(uint32_t crc, std::vector<uint8_t>& out);
};

} // namespace tavren

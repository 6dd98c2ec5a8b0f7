#pragma once

#include "TavrenANSI/zmodem/ZmodemConstants.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tavren {

// Escapes outgoing bytes of binary headers and data subpackets: ZDLE and the byte with bit 6 flipped.
// It remembers the last byte it wrote because a CR after '@' must be escaped (it could form the Telenet
// escape "@\r" on some networks); that memory runs on from one frame to the next.
class ZmodemEscapeEncoder {
public:
    explicit ZmodemEscapeEncoder(bool escapeControlChars_ = false)
        : escapeControlChars(escapeControlChars_)
    {
    }

    // Escape every control byte (0x00-0x1F, 0x80-0x9F), not only the fixed set.  The owner may switch
    // it; the change applies from the next byte.
    bool escapeControlChars;

    uint8_t lastSent() const { return lastSent_; }

    static constexpr bool isControl(uint8_t byte) { return (byte & 0x60) == 0; }

    bool needsEscape(uint8_t byte) const
    {
        if (!isControl(byte))
            return false;
        switch (byte) {
        case 0x10:
        case 0x11:
        case 0x13:
        case 0x18:
        case 0x90:
        case 0x91:
        case 0x93:
        case 0x98:
            return true;
        case 0x0D:
        case 0x8D:
            return escapeControlChars || (lastSent_ & 0x7F) == '@';
        default:
            return escapeControlChars;
        }
    }

    void encode(uint8_t byte, std::vector<uint8_t>& out)
    {
        if (needsEscape(byte)) {
            byte ^= 0x40;
            out.push_back(ZConst::ZDLE);
        }
        out.push_back(byte);
        lastSent_ = byte;
    }

    void encode(std::span<const uint8_t> bytes, std::vector<uint8_t>& out)
    {
        out.reserve(out.size() + bytes.size());
        for (uint8_t byte : bytes)
            encode(byte, out);
    }

private:
    uint8_t lastSent_ = 0;
};

} // namespace tavren

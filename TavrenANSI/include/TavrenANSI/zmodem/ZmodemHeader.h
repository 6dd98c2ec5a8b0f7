#pragma once

#include "TavrenANSI/zmodem/ZmodemConstants.h"

#include <array>
#include <cstdint>

namespace tavren {

// One ZMODEM header: a frame type and four data bytes in wire order (ZP0..ZP3 for a position, ZF3..ZF0
// for flags), and the encoding it was or is to be sent in.
struct ZmodemHeader {
    ZFrameType type = ZFrameType::ZRQINIT;
    std::array<uint8_t, 4> data {};
    ZHeaderEncoding encoding = ZHeaderEncoding::ZHEX;

    constexpr ZmodemHeader() = default;
    constexpr ZmodemHeader(ZFrameType type_, std::array<uint8_t, 4> data_, ZHeaderEncoding encoding_)
        : type(type_)
        , data(data_)
        , encoding(encoding_)
    {
    }

    // Only the position's low 32 bits are kept.
    static constexpr ZmodemHeader withPosition(ZFrameType type, int64_t position, ZHeaderEncoding encoding)
    {
        auto p = static_cast<uint32_t>(position);
        return ZmodemHeader(type,
            { static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                static_cast<uint8_t>(p >> 24) },
            encoding);
    }

    constexpr int64_t position() const
    {
        return static_cast<int64_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8
            | static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
    }

    // index must be 0 to 3; anything else is a programming error and stops the program.
    uint8_t operator[](int index) const;

    friend constexpr bool operator==(const ZmodemHeader&, const ZmodemHeader&) = default;
};

} // namespace tavren

#pragma once

#include <cstdint>
#include <vector>

namespace tavren {

// DEC sixel decoding.  The colour registers use the pixel layout of SixelPicture without alpha.
class SixelDecoder {
public:
    SixelDecoder() = delete;

    static constexpr int registerCount = 256;

    // The VT340 colours in registers 0-15 and a grey ramp above; a new list on every call.
    static std::vector<std::uint32_t> defaultRegisters();
};

} // namespace tavren

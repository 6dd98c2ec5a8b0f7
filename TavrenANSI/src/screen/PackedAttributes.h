#pragma once

#include "TavrenANSI/screen/TextAttributes.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tavren {

// Text attributes as two integers, their first eight bytes (the colours) and the ninth (the flags), so
// that colour changes and cell writes work in registers.  Bits are only ever masked and merged, never
// shifted across bytes, so the order of the bytes in the integer does not matter.
struct PackedAttributes {
    std::uint64_t colors = 0;
    std::uint8_t flags = 0;

    static PackedAttributes of(const TextAttributes& attributes)
    {
        static_assert(std::is_trivially_copyable_v<TextAttributes> && sizeof(TextAttributes) == 9);
        PackedAttributes packed;
        std::memcpy(&packed.colors, &attributes, sizeof packed.colors);
        std::memcpy(&packed.flags, reinterpret_cast<const unsigned char*>(&attributes) + 8, 1);
        return packed;
    }
    void storeTo(TextAttributes& attributes) const
    {
        std::memcpy(static_cast<void*>(&attributes), &colors, sizeof colors);
        std::memcpy(reinterpret_cast<unsigned char*>(&attributes) + 8, &flags, 1);
    }
    TextAttributes unpacked() const
    {
        TextAttributes attributes;
        storeTo(attributes);
        return attributes;
    }
};

} // namespace tavren

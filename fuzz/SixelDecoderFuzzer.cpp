// One sixel picture's bytes, decoded; the size stays within the bounds and the pixels fill it.
#include "FuzzSupport.h"

#include "TavrenANSI/sixel/SixelDecoder.h"

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Byte 0 only steers the decoder: its lowest bit becomes the second parameter, so 0x41 gives {
    // 0, 1 } and 0x40 gives { 0, 0 }.
    const ANSIParams params { 0, data[0] & 1 };
    std::vector<std::uint32_t> registers = SixelDecoder::defaultRegisters();
    std::optional<SixelBitmap> bitmap
        = SixelDecoder::decode(params, std::span<const uint8_t>(data + 1, size - 1), registers);
    if (bitmap) {
        FUZZ_CHECK(bitmap->width >= 1 && bitmap->width <= SixelDecoder::maxDimension);
        FUZZ_CHECK(bitmap->height >= 1 && bitmap->height <= SixelDecoder::maxDimension);
        FUZZ_CHECK(bitmap->pixels.size() == size_t(bitmap->width) * size_t(bitmap->height));
    }
    // Checked outside the if, so a picture that is refused must leave the register table at its
    // full size too.
    FUZZ_CHECK(registers.size() == size_t(SixelDecoder::registerCount));
    return 0;
}

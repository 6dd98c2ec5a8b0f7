// CP437 both ways: every byte string decodes, and what it decodes to encodes back to the same bytes.
#include "FuzzSupport.h"

#include "TavrenANSI/art/CP437.h"

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    const std::string text = CP437::toUnicode(bytes);
    const std::vector<std::uint8_t> back = CP437::fromUnicode(text);
    FUZZ_CHECK(back == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // Arbitrary text (not all of it CP437) encodes without a crash.
    (void)CP437::fromUnicode(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

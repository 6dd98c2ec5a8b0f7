/*
 * Hands over the collected output as bytes or as text and leaves the buffer empty either way.
 */
#include "TavrenANSI/art/ANSIOutputBuffer.h"

namespace tavren {

std::vector<std::uint8_t> ANSIOutputBuffer::flush()
{
    std::vector<std::uint8_t> bytes(buffer_.begin(), buffer_.end());
    buffer_.clear();
    return bytes;
}

std::string ANSIOutputBuffer::flushString()
{
    std::string text;
    text.swap(buffer_);
    return text;
}

} // namespace tavren

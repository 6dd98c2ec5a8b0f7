/*
 * Converts code-page-437 bytes to UTF-8 by lookup: append() copies one entry per byte from the
 * array that table() fills on its first call and keeps for the rest of the run.
 */
#include "terminal/CP437ToUTF8.h"

#include "TavrenANSI/art/CP437.h"

#include <cstring>

namespace tavren {

const std::array<CP437ToUTF8::Entry, 256>& CP437ToUTF8::table()
{
    static const std::array<Entry, 256> entries = [] {
        std::array<Entry, 256> made {};
        for (int byte = 0; byte < 256; ++byte) {
            const std::uint8_t one = std::uint8_t(byte);
            const std::string text = CP437::toUnicode(std::span<const std::uint8_t>(&one, 1));
            Entry& entry = made[std::size_t(byte)];
            entry.length = std::uint8_t(std::min<std::size_t>(text.size(), entry.bytes.size()));
            std::memcpy(entry.bytes.data(), text.data(), entry.length);
        }
        return made;
    }();
    return entries;
}

void CP437ToUTF8::append(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out)
{
    const std::array<Entry, 256>& entries = table();
    const std::size_t start = out.size();
    // Room for the longest form of every byte, then trimmed: no growth check per byte.
    out.resize(start + bytes.size() * 3);
    std::uint8_t* write = out.data() + start;
    for (std::uint8_t byte : bytes) {
        const Entry& entry = entries[byte];
        // Three bytes are stored whatever the length, and the next character overwrites the spare
        // ones. 'A' stores three but moves on by one; the reserve of three per byte keeps even the
        // last store inside the buffer.
        write[0] = entry.bytes[0];
        write[1] = entry.bytes[1];
        write[2] = entry.bytes[2];
        write += entry.length;
    }
    out.resize(std::size_t(write - out.data()));
}

} // namespace tavren

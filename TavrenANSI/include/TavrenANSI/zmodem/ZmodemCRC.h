#pragma once

#include "TavrenANSI/zmodem/ZmodemConstants.h"

#include <array>
#include <cstdint>
#include <span>

namespace tavren {

// The two table-driven CRCs of ZMODEM.  CRC-16 is the augmented XMODEM form: the message byte enters at
// the bottom of the register and the byte leaving at the top indexes the table, so a finished register
// needs two zero bytes to become the transmitted value and a register that has also taken a correct
// CRC reads 0.  CRC-32 is the reflected standard form (zlib, Ethernet).
namespace ZmodemCRC {

namespace detail {
constexpr std::array<uint16_t, 256> makeCRC16Table()
{
    std::array<uint16_t, 256> table {};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint32_t, 256> makeCRC32Table()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
    return table;
}
} // namespace detail

inline constexpr std::array<uint16_t, 256> crc16Table = detail::makeCRC16Table();
inline constexpr std::array<uint32_t, 256> crc32Table = detail::makeCRC32Table();

constexpr uint16_t updateCRC16(uint8_t byte, uint16_t crc)
{
    return static_cast<uint16_t>(((crc << 8) | byte) ^ crc16Table[crc >> 8]);
}

constexpr uint16_t finalizeCRC16(uint16_t crc)
{
    return updateCRC16(0, updateCRC16(0, crc));
}
constexpr bool validateCRC16(uint16_t crc)
{
    return crc == 0;
}

constexpr uint32_t updateCRC32(uint8_t byte, uint32_t crc)
{
    return crc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}
constexpr uint32_t finalizeCRC32(uint32_t crc)
{
    return ~crc;
}
constexpr bool validateCRC32(uint32_t crc)
{
    return crc == ZConst::CRC32_MAGIC;
}

// Registers after feeding every byte into a fresh register (0 and 0xFFFFFFFF); not finalised.
constexpr uint16_t crc16(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0;
    for (uint8_t byte : bytes)
        crc = updateCRC16(byte, crc);
    return crc;
}

constexpr uint32_t crc32(std::span<const uint8_t> bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t byte : bytes)
        crc = updateCRC32(byte, crc);
    return crc;
}

} // namespace ZmodemCRC
} // namespace tavren

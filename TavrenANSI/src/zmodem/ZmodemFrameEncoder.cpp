/*
 * Builds ZMODEM headers and data subpackets as bytes ready to send. The append methods add to the
 * caller's vector and keep what it already holds; the encode methods wrap them around a fresh one.
 * Plain bytes feed a running CRC as they are written, and the finalised CRC follows them. Hex
 * headers use CRC-16 whatever the settings, while binary headers and subpackets go through the
 * shared escaper and take their CRC width from useCRC32, so that flag must not change between a
 * binary header and its subpackets.
 */
#include "TavrenANSI/zmodem/ZmodemFrameEncoder.h"

#include "TavrenANSI/zmodem/ZmodemCRC.h"
#include "TavrenANSI/zmodem/ZmodemHex.h"

namespace tavren {
namespace {

// A hex header takes at most 21 bytes: 4 of lead-in, 10 digits for the type and four data bytes, 4
// CRC digits, 2 for the line end and an XON.
constexpr size_t headerRoom = 32;
constexpr size_t subpacketOverhead = 16;

} // namespace

void ZmodemFrameEncoder::appendHexHeader(const ZmodemHeader& header, std::vector<uint8_t>& out)
{
    out.reserve(out.size() + headerRoom);
    out.insert(out.end(), { ZConst::ZPAD, ZConst::ZPAD, ZConst::ZDLE, rawValue(ZHeaderEncoding::ZHEX) });
    uint16_t crc = 0;
    auto put = [&](uint8_t byte) {
        ZmodemHex::encode(byte, out);
        crc = ZmodemCRC::updateCRC16(byte, crc);
    };
    put(rawValue(header.type));
    for (uint8_t byte : header.data)
        put(byte);
    crc = ZmodemCRC::finalizeCRC16(crc);
    // The CRC digits bypass put, which would fold them back into the CRC.
    ZmodemHex::encode(static_cast<uint8_t>(crc >> 8), out);
    ZmodemHex::encode(static_cast<uint8_t>(crc), out);
    out.push_back(0x0D);
    // A line feed with its high bit set: 0x0A | 0x80.
    out.push_back(0x8A);
    // The receiver of a ZACK or ZFIN may be about to leave ZMODEM; an XON would reach its terminal.
    if (header.type != ZFrameType::ZACK && header.type != ZFrameType::ZFIN)
        out.push_back(ZConst::XON);
}

std::vector<uint8_t> ZmodemFrameEncoder::encodeHexHeader(const ZmodemHeader& header)
{
    std::vector<uint8_t> out;
    appendHexHeader(header, out);
    return out;
}

void ZmodemFrameEncoder::appendBinaryHeader(const ZmodemHeader& header, std::vector<uint8_t>& out)
{
    out.reserve(out.size() + headerRoom);
    ZHeaderEncoding encoding = useCRC32 ? ZHeaderEncoding::ZBIN32 : ZHeaderEncoding::ZBIN;
    out.insert(out.end(), { ZConst::ZPAD, ZConst::ZDLE, rawValue(encoding) });
    if (useCRC32) {
        uint32_t crc = 0xFFFFFFFF;
        escaper.encode(rawValue(header.type), out);
        // The CRC covers the byte as it was before escaping.
        crc = ZmodemCRC::updateCRC32(rawValue(header.type), crc);
        for (uint8_t byte : header.data) {
            escaper.encode(byte, out);
            crc = ZmodemCRC::updateCRC32(byte, crc);
        }
        appendCRC32(crc, out);
    } else {
        uint16_t crc = 0;
        escaper.encode(rawValue(header.type), out);
        crc = ZmodemCRC::updateCRC16(rawValue(header.type), crc);
        for (uint8_t byte : header.data) {
            escaper.encode(byte, out);
            crc = ZmodemCRC::updateCRC16(byte, crc);
        }
        appendCRC16(crc, out);
    }
}

std::vector<uint8_t> ZmodemFrameEncoder::encodeBinaryHeader(const ZmodemHeader& header)
{
    std::vector<uint8_t> out;
    appendBinaryHeader(header, out);
    return out;
}

void ZmodemFrameEncoder::appendDataSubpacket(
    std::span<const uint8_t> data, ZSubpacketEnd frameEnd, std::vector<uint8_t>& out)
{
    out.reserve(out.size() + data.size() + subpacketOverhead);
    uint8_t marker = rawValue(frameEnd);
    if (useCRC32) {
        uint32_t crc = 0xFFFFFFFF;
        for (uint8_t byte : data) {
            escaper.encode(byte, out);
            crc = ZmodemCRC::updateCRC32(byte, crc);
        }
        // These two bytes skip the escaper: a bare ZDLE followed by the marker is what ends the
        // data. The marker counts towards the CRC, the ZDLE does not. Empty data yields just this
        // ending and its CRC.
        out.push_back(ZConst::ZDLE);
        out.push_back(marker);
        appendCRC32(ZmodemCRC::updateCRC32(marker, crc), out);
    } else {
        uint16_t crc = 0;
        for (uint8_t byte : data) {
            escaper.encode(byte, out);
            crc = ZmodemCRC::updateCRC16(byte, crc);
        }
        out.push_back(ZConst::ZDLE);
        out.push_back(marker);
        appendCRC16(ZmodemCRC::updateCRC16(marker, crc), out);
    }
    // ZCRCW asks for an answer before more is sent; the XON lets a paused line flow again.
    if (frameEnd == ZSubpacketEnd::ZCRCW)
        out.push_back(ZConst::XON);
}

std::vector<uint8_t> ZmodemFrameEncoder::encodeDataSubpacket(
    std::span<const uint8_t> data, ZSubpacketEnd frameEnd)
{
    std::vector<uint8_t> out;
    appendDataSubpacket(data, frameEnd, out);
    return out;
}

// The register is taken before finalising; high byte first on the wire.
void ZmodemFrameEncoder::appendCRC16(uint16_t crc, std::vector<uint8_t>& out)
{
    crc = ZmodemCRC::finalizeCRC16(crc);
    escaper.encode(static_cast<uint8_t>(crc >> 8), out);
    escaper.encode(static_cast<uint8_t>(crc), out);
}

// The register is taken before complementing; least significant byte first on the wire.
void ZmodemFrameEncoder::appendCRC32(uint32_t crc, std::vector<uint8_t>& out)
{
    crc = ZmodemCRC::finalizeCRC32(crc);
    for (int shift = 0; shift < 32; shift += 8)
        escaper.encode(static_cast<uint8_t>(crc >> shift), out);
}

} // namespace tavren

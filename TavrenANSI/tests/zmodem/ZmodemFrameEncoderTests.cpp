/*
 * Compares the encoder's output with fixed byte strings for hex headers, binary headers and data
 * subpackets, then checks what carries over from one frame to the next. Hex headers come from a
 * static call and need no encoder. Binary headers and subpackets go through an encoder object,
 * whose constructor arguments turn on CRC-32 and full control escaping and whose escaper remembers
 * the last byte sent. The subpacket table builds a fresh encoder for each row, so no row depends
 * on the one before.
 */
#include "TavrenANSI/zmodem/ZmodemFrameEncoder.h"

#include "ZmodemTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;

namespace {

// ZHEX is a filler: the encode call a test makes decides the form on the wire. Without data the
// four bytes are zero.
ZmodemHeader header(ZFrameType type, std::array<uint8_t, 4> data = {})
{
    return ZmodemHeader(type, data, ZHeaderEncoding::ZHEX);
}

} // namespace

TEST(ZmodemFrameEncoder, HexHeaders)
{
    struct Case {
        ZmodemHeader header;
        Bytes wire;
    };
    // After the lead come 14 hex digits: two for the type, eight for the data bytes and four for
    // the CRC-16, so ZF0 = 0x23 gives 01, 00000023, be50. CR and 0x8A (LF with bit 7) follow, then
    // XON except after ZFIN and ZACK.
    const std::vector<Case> cases = {
        { header(ZFrameType::ZRQINIT), cat({ hexLead, bytes("00000000000000"), { 0x0D, 0x8A, 0x11 } }) },
        { header(ZFrameType::ZRINIT, { 0, 0, 0, 0x23 }),
            cat({ hexLead, bytes("0100000023be50"), { 0x0D, 0x8A, 0x11 } }) },
        { header(ZFrameType::ZRINIT, { 0, 0, 0, 0x63 }),
            cat({ hexLead, bytes("0100000063f694"), { 0x0D, 0x8A, 0x11 } }) },
        { header(ZFrameType::ZFIN), cat({ hexLead, bytes("0800000000022d"), { 0x0D, 0x8A } }) },
        { header(ZFrameType::ZACK, { 1, 2, 3, 4 }), cat({ hexLead, bytes("0301020304"), Bytes {} }) },
        // The header's own encoding is not read.
        { ZmodemHeader::withPosition(ZFrameType::ZRPOS, 0, ZHeaderEncoding::ZBIN32),
            cat({ hexLead, bytes("0900000000a87c"), { 0x0D, 0x8A, 0x11 } }) },
    };
    for (const Case& c : cases) {
        Bytes wire = ZmodemFrameEncoder::encodeHexHeader(c.header);
        if (c.header.type == ZFrameType::ZACK) {
            // No XON after a ZACK; the CRC digits are checked by the decoder tests.
            ASSERT_EQ(wire.size(), 20u);
            // Covers the 4 lead bytes and the 10 digits of type and data. Four CRC digits, CR and
            // 0x8A make it 20, one short of the 21 with XON.
            EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 14), c.wire);
            EXPECT_EQ(Bytes(wire.end() - 2, wire.end()), (Bytes { 0x0D, 0x8A }));
            continue;
        }
        EXPECT_EQ(wire, c.wire) << name(c.header.type);
    }
    EXPECT_EQ(ZmodemFrameEncoder::encodeHexHeader(header(ZFrameType::ZRQINIT)).size(), 21u);
}

TEST(ZmodemFrameEncoder, BinaryHeaders)
{
    auto zdata = ZmodemHeader::withPosition(ZFrameType::ZDATA, 0x11, ZHeaderEncoding::ZHEX);
    ZmodemFrameEncoder crc16;
    // The position goes out low byte first. Its 0x11 is XON, so it is sent as ZDLE and 0x11 ^ 0x40
    // = 0x51.
    EXPECT_EQ(crc16.encodeBinaryHeader(zdata),
        (Bytes { 0x2A, 0x18, 0x41, 0x0A, 0x18, 0x51, 0x00, 0x00, 0x00, 0x2B, 0xBD }));
    ZmodemFrameEncoder crc32(true);
    // CRC-32 mode turns the third byte from 'A' into 'C' and ends the header with four CRC bytes
    // instead of two.
    EXPECT_EQ(crc32.encodeBinaryHeader(zdata),
        (Bytes { 0x2A, 0x18, 0x43, 0x0A, 0x18, 0x51, 0x00, 0x00, 0x00, 0x46, 0xDF, 0x37, 0x64 }));
    // With every control byte escaped, the type and the zero bytes go out escaped too.
    ZmodemFrameEncoder escaping(false, true);
    EXPECT_EQ(escaping.encodeBinaryHeader(zdata),
        (Bytes { 0x2A, 0x18, 0x41, 0x18, 0x4A, 0x18, 0x51, 0x18, 0x40, 0x18, 0x40, 0x18, 0x40, 0x2B, 0xBD }));
}

TEST(ZmodemFrameEncoder, DataSubpackets)
{
    const Bytes abc = bytes("abc");
    struct Case {
        const char* what;
        bool crc32;
        Bytes data;
        ZSubpacketEnd end;
        Bytes wire;
    };
    // Each wire value is the escaped data, ZDLE, the end byte, then the CRC. The CRC takes in the
    // end byte, so even empty data gives a nonzero ED AE. ZCRCW is followed by an XON.
    const std::vector<Case> cases = {
        { "abc ZCRCE", false, abc, ZSubpacketEnd::ZCRCE, { 0x61, 0x62, 0x63, 0x18, 0x68, 0x69, 0xBA } },
        { "abc ZCRCE crc32", true, abc, ZSubpacketEnd::ZCRCE,
            { 0x61, 0x62, 0x63, 0x18, 0x68, 0x3A, 0x81, 0x34, 0xE4 } },
        { "abc ZCRCW", false, abc, ZSubpacketEnd::ZCRCW, { 0x61, 0x62, 0x63, 0x18, 0x6B, 0x59, 0xD9, 0x11 } },
        { "empty ZCRCE", false, {}, ZSubpacketEnd::ZCRCE, { 0x18, 0x68, 0xED, 0xAE } },
        // The CRC covers the bytes before escaping.
        { "escaped data", false, { 0x18, 0x11 }, ZSubpacketEnd::ZCRCG,
            { 0x18, 0x58, 0x18, 0x51, 0x18, 0x69, 0x27, 0x0F } },
    };
    for (const Case& c : cases) {
        ZmodemFrameEncoder encoder(c.crc32);
        EXPECT_EQ(encoder.encodeDataSubpacket(c.data, c.end), c.wire)
            << c.what << ": " << hex(encoder.encodeDataSubpacket(c.data, c.end));
    }
}

// The escaper's memory runs across frames; the leaders, the end marker and hex headers do not count as sent.
TEST(ZmodemFrameEncoder, CarriageReturnAfterAtSignAcrossFramesAndMarkers)
{
    // The CRC-16 of 0x97 '@' 'i' is 0x0DEA: its first byte is a CR that follows the '@', the marker between.
    ZmodemFrameEncoder encoder;
    EXPECT_EQ(encoder.encodeDataSubpacket(Bytes { 0x97, '@' }, ZSubpacketEnd::ZCRCG),
        (Bytes { 0x97, 0x40, 0x18, 0x69, 0x18, 0x4D, 0xEA }));

    ZmodemFrameEncoder fresh;
    // With no '@' sent before it, the CR goes out plain.
    EXPECT_EQ(fresh.encodeDataSubpacket(Bytes { 0x0D }, ZSubpacketEnd::ZCRCG).front(), 0x0D);

    ZmodemFrameEncoder afterAt;
    Bytes scratch;
    // Feeding the escaper directly makes '@' the last byte sent without building a frame. The
    // static hex header call below has no access to this object, so the next CR still counts as
    // following the '@'.
    afterAt.escaper.encode('@', scratch);
    ZmodemFrameEncoder::encodeHexHeader(header(ZFrameType::ZACK));
    Bytes next = afterAt.encodeDataSubpacket(Bytes { 0x0D }, ZSubpacketEnd::ZCRCG);
    EXPECT_EQ((Bytes { next[0], next[1] }), (Bytes { 0x18, 0x4D }));
    // ZCRCG adds no XON, so the last byte on the wire is the last CRC byte and the escaper has
    // seen it.
    EXPECT_EQ(afterAt.escaper.lastSent(), next.back());
}

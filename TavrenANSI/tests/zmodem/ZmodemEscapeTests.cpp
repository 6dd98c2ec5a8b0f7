/*
 * Tests the byte escaping in both directions, and the hex digits used by hex headers. The encoder
 * sends an escaped byte as 0x18 followed by the byte XOR 0x40. The decoder takes one wire byte at
 * a time and answers each with one result, which may be only that more input is needed. Both keep
 * state between calls: the encoder remembers the last byte it sent, the decoder an open escape and
 * a run of 0x18.
 */
#include "TavrenANSI/zmodem/ZmodemEscapeDecoder.h"
#include "TavrenANSI/zmodem/ZmodemEscapeEncoder.h"
#include "TavrenANSI/zmodem/ZmodemHex.h"

#include "ZmodemTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using R = ZDLEDecodeResult;

namespace {

// Uses a fresh encoder, so no earlier byte can influence how the first one is sent.
Bytes encode(std::initializer_list<uint8_t> input, bool escapeControl = false)
{
    ZmodemEscapeEncoder encoder(escapeControl);
    Bytes out;
    encoder.encode(Bytes(input), out);
    return out;
}

// Gives exactly one result per input byte, so expected lists must also name the bytes that yield
// no data.
std::vector<R> decode(const Bytes& input, bool escapeControl = false)
{
    ZmodemEscapeDecoder decoder(escapeControl);
    std::vector<R> results;
    for (uint8_t b : input)
        results.push_back(decoder.decode(b));
    return results;
}

} // namespace

// The whole escaped set, checked over every byte value in both modes.
TEST(ZmodemEscapeEncoder, EscapesTheFixedSetOrEveryControlByte)
{
    // Four values, each with and without bit 7. 0x0D is not among them because its escaping
    // depends on the byte sent before it.
    const Bytes alwaysEscaped = { 0x10, 0x11, 0x13, 0x18, 0x90, 0x91, 0x93, 0x98 };
    for (int value = 0; value < 256; ++value) {
        auto b = static_cast<uint8_t>(value);
        // True for 0x00 to 0x1F and 0x80 to 0x9F, the bytes with bits 5 and 6 both clear.
        bool control = (b & 0x60) == 0;
        bool fixed = std::find(alwaysEscaped.begin(), alwaysEscaped.end(), b) != alwaysEscaped.end();
        SCOPED_TRACE(value);
        // For example, 0x11 goes out as 18 51.
        const Bytes escaped = { 0x18, static_cast<uint8_t>(b ^ 0x40) };
        const Bytes plain = { b };
        EXPECT_EQ(encode({ b }), fixed ? escaped : plain);
        EXPECT_EQ(encode({ b }, true), control ? escaped : plain);
    }
    // These two have bits 5 and 6 set, so they stay plain even when control bytes are escaped.
    EXPECT_EQ(encode({ 0x7F }, true), Bytes { 0x7F });
    EXPECT_EQ(encode({ 0xFF }, true), Bytes { 0xFF });
}

// Bit 7 is ignored on both sides of the rule: 0xC0 counts as an at sign and 0x8D as a carriage
// return, which is sent as 18 CD.
TEST(ZmodemEscapeEncoder, CarriageReturnIsEscapedOnlyAfterAnAtSign)
{
    struct Case {
        Bytes input;
        Bytes wire;
    };
    for (const Case& c : {
             Case { { '@', 0x0D }, { 0x40, 0x18, 0x4D } }, Case { { 'A', 0x0D }, { 0x41, 0x0D } },
             Case { { 0xC0, 0x8D }, { 0xC0, 0x18, 0xCD } }, Case { { 0xC0, 0x0D }, { 0xC0, 0x18, 0x4D } },
             Case { { 0x0D }, { 0x0D } }, // a fresh encoder has sent nothing
             Case { { '@', 0x0D, 0x0D },
                 { 0x40, 0x18, 0x4D, 0x0D } }, // the escaped form 0x4D is what was sent last
         }) {
        ZmodemEscapeEncoder encoder;
        Bytes out;
        encoder.encode(c.input, out);
        EXPECT_EQ(out, c.wire) << hex(c.input);
    }
    ZmodemEscapeEncoder encoder;
    Bytes out;
    encoder.encode(0x11, out);
    // What is remembered is the wire byte, 0x11 ^ 0x40 = 0x51, not the input byte.
    EXPECT_EQ(encoder.lastSent(), 0x51);
}

// Flow control inside an escape leaves it open, so in 18 93 51 the last byte still becomes 0x11.
// After two to four 0x18 in a row the next byte is taken as it stands: 0x51 stays 0x51. The fifth
// 0x18 in a row cancels.
TEST(ZmodemEscapeDecoder, DecodesByTheTable)
{
    struct Case {
        const char* what;
        Bytes input;
        std::vector<R> results;
        // When set, plain control bytes are reported like flow control instead of as data.
        bool escapeControl = false;
    };
    const std::vector<Case> cases = {
        { "ZDLEE", { 0x18, 0x58 }, { R::needMore(), R::byte(0x18) } },
        { "escaped 0x98", { 0x18, 0xD8 }, { R::needMore(), R::byte(0x98) } },
        { "ZRUB0", { 0x18, 0x6C }, { R::needMore(), R::byte(0x7F) } },
        { "ZRUB1", { 0x18, 0x6D }, { R::needMore(), R::byte(0xFF) } },
        { "ends", { 0x18, 'h', 0x18, 'i', 0x18, 'j', 0x18, 'k' },
            { R::needMore(), R::endOfPacket('h'), R::needMore(), R::endOfPacket('i'), R::needMore(),
                R::endOfPacket('j'), R::needMore(), R::endOfPacket('k') } },
        { "XON inside an escape", { 0x18, 0x11, 0x51 }, { R::needMore(), R::needMore(), R::byte(0x11) } },
        { "XOFF with bit 7 inside an escape", { 0x18, 0x93, 0x51 },
            { R::needMore(), R::needMore(), R::byte(0x11) } },
        { "flow control outside", { 0x11, 0x13, 0x91, 0x93 },
            { R::xonXoff(), R::xonXoff(), R::xonXoff(), R::xonXoff() } },
        { "short CAN run", { 0x18, 0x18, 0x41 }, { R::needMore(), R::needMore(), R::byte(0x41) } },
        { "four CAN then data", { 0x18, 0x18, 0x18, 0x18, 0x51 },
            { R::needMore(), R::needMore(), R::needMore(), R::needMore(), R::byte(0x51) } },
        { "five CAN", { 0x18, 0x18, 0x18, 0x18, 0x18 },
            { R::needMore(), R::needMore(), R::needMore(), R::needMore(), R::cancelled() } },
        { "unknown after ZDLE, unflipped", { 0x18, 0x25, 0x18, 0x7A },
            { R::needMore(), R::byte(0x25), R::needMore(), R::byte(0x7A) } },
        { "plain control byte is data", { 0x05, 0x7F, 0xFF },
            { R::byte(0x05), R::byte(0x7F), R::byte(0xFF) } },
        { "plain control byte is noise", { 0x05, 0x41 }, { R::xonXoff(), R::byte(0x41) }, true },
        { "noise inside an escape", { 0x18, 0x05, 0x4D }, { R::needMore(), R::needMore(), R::byte(0x0D) },
            true },
        { "control byte after ZDLE is data without ESCCTL", { 0x18, 0x05 },
            { R::needMore(), R::byte(0x05) } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.input, c.escapeControl), c.results) << c.what;
}

TEST(ZmodemEscapeDecoder, IsBackInNormalAfterACancelRunEndsAndAfterReset)
{
    ZmodemEscapeDecoder decoder;
    for (uint8_t b : { 0x18, 0x18, 0x41 })
        decoder.decode(b);
    EXPECT_EQ(decoder.state(), ZmodemEscapeDecoder::State::normal);
    // Were an escape still open, 0x58 would decode to 0x18, so getting it back unchanged shows
    // that none is.
    EXPECT_EQ(decoder.decode(0x58), R::byte(0x58));
    decoder.decode(0x18);
    decoder.decode(0x18);
    // The first 0x18 opens an escape and is not counted, so two in a row give a count of 1.
    EXPECT_EQ(decoder.canCount(), 1);
    decoder.reset();
    EXPECT_EQ(decoder.decode(0x58), R::byte(0x58));
}

// Whatever the encoder writes, in either mode and after any previous byte, decodes back to the input.
TEST(ZmodemEscape, EveryBytePairRoundTrips)
{
    for (bool escapeControl : { false, true }) {
        for (int first = 0; first < 256; ++first) {
            // One encoder serves all 512 bytes, so each second value is also followed by the first
            // one, which tests the carriage return rule in both orders.
            ZmodemEscapeEncoder encoder(escapeControl);
            Bytes input;
            for (int second = 0; second < 256; ++second) {
                input.push_back(static_cast<uint8_t>(first));
                input.push_back(static_cast<uint8_t>(second));
            }
            Bytes wire;
            encoder.encode(input, wire);
            ZmodemEscapeDecoder decoder(escapeControl);
            Bytes output;
            for (uint8_t b : wire) {
                R r = decoder.decode(b);
                // An escaped byte is sent as 0x40 to 0x5F or 0xC0 to 0xDF, so it cannot be taken
                // for the end markers 'h' to 'k'.
                ASSERT_NE(r.kind, R::Kind::endOfPacket);
                ASSERT_NE(r.kind, R::Kind::cancelled);
                // The other kind left here is needMore, which the 0x18 of each escape yields and
                // which carries no data.
                if (r.kind == R::Kind::byte)
                    output.push_back(r.value);
            }
            ASSERT_EQ(output, input) << "first " << first << " escapeControl " << escapeControl;
        }
    }
}

TEST(ZmodemHex, WritesLowerCaseAndReadsEither)
{
    Bytes out;
    ZmodemHex::encode(0xAB, out);
    ZmodemHex::encode(0x05, out);
    EXPECT_EQ(out, bytes("ab05"));
    // The first argument is the high digit. One bad digit in either place makes the whole pair
    // fail, as the two nullopt checks below show.
    EXPECT_EQ(ZmodemHex::decode('A', 'b'), 0xAB);
    EXPECT_EQ(ZmodemHex::decode('f', 'F'), 0xFF);
    EXPECT_EQ(ZmodemHex::decode('g', '0'), std::nullopt);
    EXPECT_EQ(ZmodemHex::decode('0', 'G'), std::nullopt);
    // Values with bit 7 set are not digits here, so a caller that accepts them from the line has
    // to clear that bit first.
    for (int b = 0; b < 256; ++b) {
        bool digit = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
        EXPECT_EQ(ZmodemHex::hexVal(static_cast<uint8_t>(b)).has_value(), digit) << b;
    }
}

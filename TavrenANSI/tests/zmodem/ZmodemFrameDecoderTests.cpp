/*
 * Runs the frame decoder over whole, damaged and cut-off input and checks the result together with
 * the read position. Headers are searched for in a buffer that may hold other text, while data
 * subpackets are decoded from exactly where the position stands. The two treat missing input
 * differently: a header scan moves the position to the point before which bytes may be dropped,
 * and a subpacket leaves it alone. The last tests keep one decoder across several calls, because
 * it can carry on with a partly decoded subpacket.
 */
#include "TavrenANSI/zmodem/ZmodemFrameDecoder.h"
#include "TavrenANSI/zmodem/ZmodemFrameEncoder.h"

#include "ZmodemTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace tavren;
using namespace tavren::test;
using Status = ZmodemFrameDecoder::HeaderScanResult::Status;
using DataStatus = ZmodemFrameDecoder::DataResult::Status;

namespace {

// Follows the CRC digits of a hex header. The scanner takes as much of it as has arrived: after 18
// bytes of lead and digits the position ends at 18 with no trailer, 20 without the last byte and
// 21 with all three.
const Bytes trailer = { 0x0D, 0x8A, 0x11 };

// The position is kept beside the result because scanHeader reports through both.
struct Scan {
    ZmodemFrameDecoder::HeaderScanResult result;
    size_t offset;
};

// Each call builds a new decoder, so a second scan of the same bytes can rely on nothing but the
// buffer and the offset.
Scan scan(const Bytes& input, size_t offset = 0, bool escapeControl = false)
{
    ZmodemFrameDecoder decoder(escapeControl);
    auto result = decoder.scanHeader(input, offset);
    return { result, offset };
}

struct Decoded {
    ZmodemFrameDecoder::DataResult result;
    size_t offset;
};

// A subpacket does not say which CRC it carries, so the caller has to choose the matching
// function. The limit counts decoded bytes, not wire bytes.
Decoded decodeSubpacket(const Bytes& input, bool crc32, size_t maxLength = 8192, bool escapeControl = false)
{
    ZmodemFrameDecoder decoder(escapeControl);
    size_t offset = 0;
    auto result = crc32 ? decoder.decodeDataSubpacket32(input, offset, maxLength)
                        : decoder.decodeDataSubpacket16(input, offset, maxLength);
    return { std::move(result), offset };
}

ZmodemHeader hexHeader(ZFrameType type, std::array<uint8_t, 4> data = {})
{
    return ZmodemHeader(type, data, ZHeaderEncoding::ZHEX);
}

} // namespace

// The text in front must be skipped and the text behind left unread. The values are picked to need
// escaping in binary form: in position 0x98911318 each of the four bytes is in the fixed escaped
// set.
TEST(ZmodemFrameDecoder, EncodedHeadersComeBackWithThePositionAtTheirEnd)
{
    struct Case {
        ZmodemHeader header;
        bool binary;
        bool crc32;
        bool escapeControl;
    };
    const std::vector<Case> cases = {
        { hexHeader(ZFrameType::ZRQINIT), false, false, false },
        { hexHeader(ZFrameType::ZRINIT, { 0, 0, 0, 0x23 }), false, false, false },
        { hexHeader(ZFrameType::ZFIN), false, false, false },
        { hexHeader(ZFrameType::ZACK, { 0x18, 0x11, 0xFF, 0x0D }), false, false, false },
        { ZmodemHeader::withPosition(ZFrameType::ZDATA, 0x11, ZHeaderEncoding::ZBIN), true, false, false },
        { ZmodemHeader::withPosition(ZFrameType::ZDATA, 0x11, ZHeaderEncoding::ZBIN32), true, true, false },
        { ZmodemHeader::withPosition(ZFrameType::ZEOF, 0x98911318, ZHeaderEncoding::ZBIN32), true, true,
            true },
        { ZmodemHeader(ZFrameType::ZSTDERR, { 0x7F, 0xFF, 0x8D, 0x40 }, ZHeaderEncoding::ZBIN), true, false,
            true },
    };
    for (const Case& c : cases) {
        // Encoder and scanner must agree on the control-byte mode, or the scanner could drop a
        // plain control byte that was sent as data.
        ZmodemFrameEncoder encoder(c.crc32, c.escapeControl);
        Bytes wire
            = c.binary ? encoder.encodeBinaryHeader(c.header) : ZmodemFrameEncoder::encodeHexHeader(c.header);
        Bytes input = cat({ bytes("Press any key\r\n"), wire, bytes("after") });
        Scan s = scan(input, 0, c.escapeControl);
        ASSERT_EQ(s.result.status, Status::header) << hex(wire) << " " << s.result.message();
        EXPECT_EQ(s.result.header, c.header);
        // The five bytes not consumed are the word "after".
        EXPECT_EQ(s.offset, input.size() - 5) << hex(wire);
    }
}

// The final position depends on the outcome. After a header it is just past it, and after a bad
// pair of hex digits it is at the start of that pair. A cancel run outside a header leaves it at
// the first 0x18, so text before the run can be told apart, but a cancel inside a binary header
// leaves it past the fifth. For needMore it is the point up to which bytes can be dropped.
TEST(ZmodemFrameDecoder, HeaderScanOutcomes)
{
    // Fourteen digits: two for the type, eight for the data and four for the CRC. They can all be
    // zero because the CRC-16 of zero bytes is 0.
    const Bytes zrqinitBody = cat({ bytes("00000000000000"), trailer });
    struct Case {
        const char* what;
        Bytes input;
        Status status;
        // Empty for each status other than error.
        std::string message;
        size_t offset;
        bool escapeControl = false;
    };
    // The variable-length hex case is refused once its count is read: "11" is 17 data bytes, and
    // the position stops at 6, before the type. In the case where a plain 0x05 is data, the body
    // is read as 0A 05 11 00 00, so 00 2B are taken as the CRC and the position stops at 11, with
    // BD left over.
    const std::vector<Case> cases = {
        { "lone pad", bytes("text*"), Status::needMore, "", 4 },
        { "8-bit pads", cat({ { 0xAA, 0xAA, 0x18, 'B' }, zrqinitBody }), Status::header, "", 21 },
        { "one pad", cat({ { '*', 0x18, 'B' }, zrqinitBody }), Status::header, "", 20 },
        { "encoding with bit 7", cat({ { '*', '*', 0x18, 0xC2 }, zrqinitBody }), Status::header, "", 21 },
        { "no ZDLE", bytes("**A"), Status::error, "ZPAD not followed by ZDLE", 2 },
        { "ZBINR32", { '*', '*', 0x18, 'D', '0' }, Status::error, "Unsupported encoding: ZBINR32", 4 },
        { "ZVBIN", { '*', 0x18, 'a' }, Status::error, "Unsupported encoding: ZVBIN", 3 },
        { "ZVBIN32", { '*', 0x18, 'c' }, Status::error, "Unsupported encoding: ZVBIN32", 3 },
        { "ZVBINR32", { '*', 0x18, 0xE4 }, Status::error, "Unsupported encoding: ZVBINR32", 3 },
        { "unknown encoding", { '*', '*', 0x18, 'E' }, Status::error, "Unknown header encoding: 69", 4 },
        { "unknown encoding, bit 7", { '*', '*', 0x18, 0xC5 }, Status::error, "Unknown header encoding: 69",
            4 },
        { "cancel", { 0x18, 0x18, 0x18, 0x18, 0x18, 0x18 }, Status::cancelled, "", 0 },
        { "cancel after text", { 'o', 'k', 0x18, 0x18, 0x18, 0x18, 0x18 }, Status::cancelled, "", 2 },
        { "four CAN and text", { 0x18, 0x18, 0x18, 0x18, 'x' }, Status::needMore, "", 5 },
        { "CAN run at the end", { 'x', 0x18, 0x18, 0x18 }, Status::needMore, "", 1 },
        { "XON between pairs",
            cat({ hexLead, bytes("00"), { 0x11 }, bytes("00"), { 0x93 }, bytes("0000000000"), trailer }),
            Status::header, "", 23 },
        { "XON inside a pair", cat({ hexLead, bytes("0"), { 0x11 }, bytes("0000000000000") }), Status::error,
            "Invalid hex digit in header", 4 },
        { "bad first digit", cat({ hexLead, bytes("00g0000000000000") }), Status::error,
            "Invalid hex digit in header", 6 },
        { "upper case and bit-7 digits",
            cat({ hexLead, bytes("0100000023BE"), { '5' | 0x80, '0' | 0x80 }, trailer }), Status::header, "",
            21 },
        { "cut off after the CRC", cat({ hexLead, bytes("00000000000000") }), Status::header, "", 18 },
        { "trailer without XON", cat({ hexLead, bytes("00000000000000"), { 0x0D, 0x8A }, bytes("x") }),
            Status::header, "", 20 },
        { "hex type 20", cat({ hexLead, bytes("14000000000000") }), Status::error, "Unknown frame type: 20",
            6 },
        { "hex type 255", cat({ hexLead, bytes("ff000000000000") }), Status::error, "Unknown frame type: 255",
            6 },
        { "bad hex CRC", cat({ hexLead, bytes("00000000000001"), trailer }), Status::error,
            "Bad CRC in hex header", 18 },
        { "ZVHEX too long", cat({ { '*', '*', 0x18, 'b' }, bytes("1100") }), Status::error, "Header too long",
            6 },
        { "bad binary CRC", { '*', 0x18, 'A', 0x0A, 0, 0, 0, 0, 0x2B, 0xBD }, Status::error,
            "Bad CRC in binary header", 10 },
        { "bad binary32 CRC", { '*', 0x18, 'C', 0x0A, 0x18, 0x51, 0, 0, 0, 0x46, 0xDF, 0x37, 0x65 },
            Status::error, "Bad CRC in binary32 header", 13 },
        // The type is checked before the CRC, which is wrong here as well.
        { "binary type 20", { '*', 0x18, 'A', 20, 0, 0, 0, 0, 0, 0 }, Status::error, "Unknown frame type: 20",
            10 },
        { "subpacket end in header", { '*', 0x18, 'A', 0x0A, 0x18, 0x68, 0, 0 }, Status::error,
            "Unexpected subpacket end in header", 6 },
        { "cancel inside a binary header", { '*', 0x18, 'C', 0x0A, 0x18, 0x18, 0x18, 0x18, 0x18, 0x41 },
            Status::cancelled, "", 9 },
        // Without ESCCTL a plain 0x05 is a data byte, so the CRC no longer matches.
        { "plain control byte is data", { '*', 0x18, 'A', 0x0A, 0x05, 0x18, 0x51, 0, 0, 0, 0x2B, 0xBD },
            Status::error, "Bad CRC in binary header", 11 },
        // With ESCCTL the sender escapes every control byte, so a plain one is line noise.
        { "plain control byte is noise",
            { '*', 0x18, 'A', 0x18, 0x4A, 0x05, 0x18, 0x51, 0x18, 0x40, 0x18, 0x40, 0x18, 0x40, 0x2B, 0xBD },
            Status::header, "", 16, true },
    };
    // The message goes into the failure text as well, since a wrong status alone does not say
    // which check refused the header.
    for (const Case& c : cases) {
        Scan s = scan(c.input, 0, c.escapeControl);
        EXPECT_EQ(s.result.status, c.status) << c.what << ": " << s.result.message();
        EXPECT_EQ(s.result.message(), c.message) << c.what;
        EXPECT_EQ(s.offset, c.offset) << c.what;
    }
}

TEST(ZmodemFrameDecoder, VariableLengthHexHeaderIsPaddedOrCut)
{
    // The count is not covered by the CRC: 0x8D57 is the CRC-16 of 09 12 34.
    Scan two = scan(cat({ { '*', '*', 0x18, 'b' }, bytes("020912348d57"), trailer }));
    // Of six data bytes the first four are kept.
    Scan six = scan(cat({ { '*', '*', 0x18, 'b' }, bytes("060a0102030405062a42") }));
    // With a count of zero the CRC covers the type byte alone: 0x8108 is the CRC-16 of 08. This
    // input and the one above also do without a trailer.
    Scan zero = scan(cat({ { '*', '*', 0x18, 'b' }, bytes("00088108") }));
    ASSERT_EQ(two.result.status, Status::header) << two.result.message();
    // Two data bytes were sent, so the last two are filled with zeros.
    EXPECT_EQ(
        two.result.header, ZmodemHeader(ZFrameType::ZRPOS, { 0x12, 0x34, 0, 0 }, ZHeaderEncoding::ZHEX));
    ASSERT_EQ(six.result.status, Status::header) << six.result.message();
    // Bytes 5 and 6 are dropped from the header, but they had to be read to reach the CRC digits
    // behind them.
    EXPECT_EQ(six.result.header, ZmodemHeader(ZFrameType::ZDATA, { 1, 2, 3, 4 }, ZHeaderEncoding::ZHEX));
    ASSERT_EQ(zero.result.status, Status::header) << zero.result.message();
    EXPECT_EQ(zero.result.header.type, ZFrameType::ZFIN);
}

// Three 0x18 might be the start of a cancel, so the scan may drop the 'x' but not the run. If it
// let the run go, the two that follow would count from nothing and the cancel would be lost.
TEST(ZmodemFrameDecoder, AShortCancelRunBecomesACancelWhenTheRestArrives)
{
    Bytes input = { 'x', 0x18, 0x18, 0x18 };
    Scan first = scan(input);
    ASSERT_EQ(first.result.status, Status::needMore);
    EXPECT_EQ(first.result.discardPoint, 1u);
    input.insert(input.end(), { 0x18, 0x18 });
    // This scan uses a new decoder, so the five are counted from the buffer and not from
    // remembered state.
    Scan second = scan(input, first.result.discardPoint);
    EXPECT_EQ(second.result.status, Status::cancelled);
    EXPECT_EQ(second.offset, 1u);
}

// Text that never holds a header may be dropped as it comes, so a receive buffer cannot grow on it.
TEST(ZmodemFrameDecoder, NeedMoreSaysWhatCanBeDropped)
{
    struct Case {
        const char* what;
        Bytes input;
        // The number of bytes at the front that no later input can make part of a header or a
        // cancel.
        size_t discardPoint;
    };
    // One pad is enough to start a header, so of "ab*****" six bytes can go and the last pad
    // stays. In "ab**" followed by 0x18 the header is kept from its second pad, at index 3.
    const std::vector<Case> cases = {
        { "plain text", bytes("hello world"), 11 },
        { "pads at the end keep one", bytes("ab*****"), 6 },
        { "a header begun", cat({ bytes("ab**"), { 0x18 }, bytes("B0") }), 3 },
        { "a binary header begun", { 'a', '*', 0x18, 'C', 0x0A, 0x18 }, 1 },
        { "CAN at the end", { 'a', 'b', 0x18, 0x18 }, 2 },
    };
    for (const Case& c : cases) {
        Scan s = scan(c.input);
        ASSERT_EQ(s.result.status, Status::needMore) << c.what;
        EXPECT_EQ(s.result.discardPoint, c.discardPoint) << c.what;
        // The caller may use either value, since the scan moves its own position to the discard
        // point.
        EXPECT_EQ(s.offset, c.discardPoint) << c.what;
    }
    // The board that prints a header start and then streams text: the start fails as soon as text comes.
    Scan stalled = scan(cat({ hexLead, bytes("00hello") }));
    // An error here, and not needMore, lets the caller move on; otherwise it would hold on to the
    // text while waiting for digits.
    EXPECT_EQ(stalled.result.status, Status::error);
    EXPECT_EQ(stalled.result.message(), "Invalid hex digit in header");
}

// Flow-control noise inside a header is skipped, but not without end.
TEST(ZmodemFrameDecoder, NoiseInsideAHeaderIsBounded)
{
    // The three leads stop at different places: after the type of a binary header, after the type
    // of a hex header, and inside an open escape. Flow control is skipped in all of them, so each
    // needs the limit.
    for (Bytes lead : { Bytes { '*', 0x18, 'A', 0x0A }, Bytes { '*', 0x18, 'B', '0', '0' },
             Bytes { '*', 0x18, 'C', 0x18 } }) {
        Bytes input = cat({ lead, Bytes(ZmodemFrameDecoder::maxHeaderBodyBytes + 10, 0x11) });
        Scan s = scan(input);
        EXPECT_EQ(s.result.status, Status::error) << hex(lead);
        EXPECT_EQ(s.result.message(), "Header too long");
        // The position has to get past the lead, or the next scan would find the same header start
        // again.
        EXPECT_GT(s.offset, lead.size());
    }
    // A few XONs, as a real line adds them, are fine.
    Bytes noisy = { '*', 0x18, 'A', 0x11, 0x0A, 0x11, 0x18, 0x11, 0x51, 0x13, 0, 0, 0, 0x91, 0x2B, 0xBD };
    // Five flow-control bytes are mixed in, one of them between 0x18 and 0x51. Without them the
    // body is 0A 11 00 00 00 with CRC 2B BD.
    EXPECT_EQ(scan(noisy).result.status, Status::header);
}

// Every header, split at every byte, is found whole once the rest arrives; until then each scan gives
// needMore without moving backwards, and scanning on from the discard point finds the same header.
TEST(ZmodemFrameDecoder, HeadersSplitAtEveryByte)
{
    // Each frame with the escaping mode that its receiver would be in.
    std::vector<std::pair<Bytes, bool>> frames;
    frames.emplace_back(
        ZmodemFrameEncoder::encodeHexHeader(hexHeader(ZFrameType::ZRINIT, { 0, 0, 0, 0x23 })), true);
    frames.emplace_back(cat({ { '*', '*', 0x18, 'b' }, bytes("020912348d57"), trailer }), false);
    for (bool crc32 : { false, true }) {
        for (bool escapeControl : { false, true }) {
            ZmodemFrameEncoder encoder(crc32, escapeControl);
            // Each byte of this position needs an escape in both modes, so many of the cuts below
            // fall between 0x18 and the byte it escapes.
            frames.emplace_back(encoder.encodeBinaryHeader(ZmodemHeader::withPosition(
                                    ZFrameType::ZDATA, 0x18119013, ZHeaderEncoding::ZBIN)),
                escapeControl);
        }
    }
    for (const auto& [frame, escapeControl] : frames) {
        // The text ends in two 0x18 and an XON, a cancel run that comes to nothing. It must
        // neither hide the frame nor be added to a later run.
        Bytes input = cat({ bytes("Menu: choice\x18\x18\x11"), frame });
        Scan whole = scan(input, 0, escapeControl);
        ASSERT_EQ(whole.result.status, Status::header) << hex(frame) << whole.result.message();
        // Starts with no bytes at all and stops one short of the whole input.
        for (size_t cut = 0; cut < input.size(); ++cut) {
            Bytes part(input.begin(), input.begin() + static_cast<long>(cut));
            Scan s = scan(part, 0, escapeControl);
            // A hex header is complete after its CRC digits; its trailer may still be missing.
            if (s.result.status == Status::header) {
                EXPECT_EQ(s.result.header, whole.result.header);
                // At most the three trailer bytes may be missing when a header is reported early.
                EXPECT_GE(cut, input.size() - 3);
                continue;
            }
            ASSERT_EQ(s.result.status, Status::needMore)
                << hex(frame) << " cut " << cut << " " << s.result.message();
            // Dropping more than has been received would lose the start of what comes next.
            EXPECT_LE(s.result.discardPoint, cut);
            // Starts in the full input at the point the partial scan gave. Had that point been too
            // late, the header would be missed or read wrongly.
            Scan resumed = scan(input, s.result.discardPoint, escapeControl);
            ASSERT_EQ(resumed.result.status, Status::header);
            EXPECT_EQ(resumed.result.header, whole.result.header);
            EXPECT_EQ(resumed.offset, whole.offset);
        }
    }
}

TEST(ZmodemFrameDecoder, EncodedSubpacketsComeBack)
{
    // Holds each byte value once, so that all escapes appear in one subpacket, next to empty data
    // and plain text.
    Bytes everything(256);
    for (size_t i = 0; i < everything.size(); ++i)
        everything[i] = static_cast<uint8_t>(i);
    for (bool crc32 : { false, true }) {
        for (bool escapeControl : { false, true }) {
            for (ZSubpacketEnd end :
                { ZSubpacketEnd::ZCRCE, ZSubpacketEnd::ZCRCG, ZSubpacketEnd::ZCRCQ, ZSubpacketEnd::ZCRCW }) {
                for (const Bytes& data : { Bytes {}, bytes("abc"), everything }) {
                    ZmodemFrameEncoder encoder(crc32, escapeControl);
                    Bytes wire = encoder.encodeDataSubpacket(data, end);
                    Decoded d = decodeSubpacket(wire, crc32, 8192, escapeControl);
                    // Empty data must also give this status: a subpacket of nothing but a marker
                    // and a CRC is complete.
                    ASSERT_EQ(d.result.status, DataStatus::data) << hex(wire);
                    EXPECT_EQ(d.result.data, data);
                    EXPECT_EQ(d.result.end, end);
                    // The XON after ZCRCW is left for the header scanner.
                    EXPECT_EQ(d.offset, wire.size() - (end == ZSubpacketEnd::ZCRCW ? 1 : 0));
                }
            }
        }
    }
}

// Outcomes for the 16-bit CRC. A damaged subpacket is still consumed to its end, so the caller can
// go on with what follows: in the bad CRC case the position is 7 and the 'x' stays unread.
TEST(ZmodemFrameDecoder, SubpacketOutcomes)
{
    // The CRC 0x69BA covers the end marker too: it is the CRC of "abch", without the 0x18. That is
    // why changing the marker to 0x69 alone gives a CRC error.
    const Bytes abc = { 0x61, 0x62, 0x63, 0x18, 0x68, 0x69, 0xBA };
    struct Case {
        const char* what;
        Bytes input;
        DataStatus status;
        size_t offset;
        // Compared only when the status is data.
        Bytes data = {};
        bool escapeControl = false;
    };
    // A cancel leaves the position just past the fifth 0x18, in the data and in the CRC alike. A
    // marker inside the CRC is consumed with its 0x18, so the position is 8 and "more" remains.
    const std::vector<Case> cases = {
        { "abc", abc, DataStatus::data, 7, bytes("abc") },
        { "bad CRC", { 0x61, 0x62, 0x63, 0x18, 0x68, 0x69, 0xBB, 'x' }, DataStatus::crcError, 7 },
        { "wrong end marker", { 0x61, 0x62, 0x63, 0x18, 0x69, 0x69, 0xBA }, DataStatus::crcError, 7 },
        { "cancel in data", { 0x61, 0x18, 0x18, 0x18, 0x18, 0x18, 0x62 }, DataStatus::cancelled, 6 },
        { "cancel in the CRC", { 0x61, 0x62, 0x63, 0x18, 0x68, 0x69, 0x18, 0x18, 0x18, 0x18, 0x18 },
            DataStatus::cancelled, 11 },
        // Four 0x18, then a byte: the byte is data as it stands.
        { "four CAN then a byte", { 0x18, 0x18, 0x18, 0x18, 0x62, 0x18, 0x68, 0x80, 0xE6 }, DataStatus::data,
            9, bytes("b") },
        // Line noise puts an end marker where the CRC belongs: waiting would not mend it.
        { "marker in the CRC", { 0x61, 0x62, 0x63, 0x18, 0x68, 0x69, 0x18, 0x6B, 'm', 'o', 'r', 'e' },
            DataStatus::crcError, 8 },
        { "marker first in the CRC", { 0x61, 0x62, 0x63, 0x18, 0x68, 0x18, 0x68 }, DataStatus::crcError, 7 },
        { "noise dropped", { 0x61, 0x05, 0x62, 0x63, 0x11, 0x18, 0x68, 0x69, 0x13, 0xBA }, DataStatus::data,
            10, bytes("abc"), true },
        { "control byte kept", { 0x61, 0x05, 0x62, 0x63, 0x18, 0x68, 0x69, 0xBA }, DataStatus::crcError, 8 },
    };
    for (const Case& c : cases) {
        Decoded d = decodeSubpacket(c.input, false, 8192, c.escapeControl);
        EXPECT_EQ(d.result.status, c.status) << c.what;
        EXPECT_EQ(d.offset, c.offset) << c.what;
        if (c.status == DataStatus::data) {
            EXPECT_EQ(d.result.data, c.data) << c.what;
        }
    }
}

TEST(ZmodemFrameDecoder, SubpacketLengthLimit)
{
    for (bool crc32 : { false, true }) {
        ZmodemFrameEncoder encoder(crc32);
        Bytes data(100, 0x18); // escaped: two wire bytes each
        Bytes exact = encoder.encodeDataSubpacket(data, ZSubpacketEnd::ZCRCG);
        // The limit is inclusive: 100 data bytes fit although they take 200 bytes on the wire.
        EXPECT_EQ(decodeSubpacket(exact, crc32, 100).result.status, DataStatus::data);
        // The hundredth byte breaks the limit of 99, and decoding stops there without reading the
        // marker or the CRC.
        Decoded over = decodeSubpacket(exact, crc32, 99);
        EXPECT_EQ(over.result.status, DataStatus::tooLong);
        EXPECT_EQ(over.offset, 200u); // just past the hundredth data byte
    }
    // Noise that never ends the subpacket is cut off too, past twice the limit and an allowance.
    Bytes flood(3 * 100 + ZmodemFrameDecoder::subpacketNoiseAllowance, 0x11);
    // Flow control yields no data, so the data limit alone would never stop it. Twice the limit
    // leaves room for data in which each byte is escaped.
    Decoded d = decodeSubpacket(flood, false, 100);
    EXPECT_EQ(d.result.status, DataStatus::tooLong);
    // Decoding must give up before the end of the flood, which is about 100 bytes longer than it
    // may read.
    EXPECT_LT(d.offset, flood.size());
}

// A subpacket cut off anywhere, even inside its CRC, waits for more bytes without moving the position.
TEST(ZmodemFrameDecoder, SubpacketCutOffAnywhereNeedsMore)
{
    for (bool crc32 : { false, true }) {
        ZmodemFrameEncoder encoder(crc32);
        Bytes wire = encoder.encodeDataSubpacket(Bytes { 0x18, 'a', 0x11, 0x98, 0xFF }, ZSubpacketEnd::ZCRCE);
        for (bool resume : { false, true }) {
            for (size_t cut = 0; cut < wire.size(); ++cut) {
                // One decoder makes both attempts, so in the resuming mode the second one starts
                // with whatever the first one kept.
                ZmodemFrameDecoder decoder;
                decoder.resumesPartialSubpackets = resume;
                Bytes part = cat({ bytes("xy"), Bytes(wire.begin(), wire.begin() + static_cast<long>(cut)) });
                // Two unrelated bytes lie in front, so the subpacket does not start at index 0 on
                // the first attempt.
                size_t offset = 2;
                auto r = crc32 ? decoder.decodeDataSubpacket32(part, offset, 8192)
                               : decoder.decodeDataSubpacket16(part, offset, 8192);
                EXPECT_EQ(r.status, DataStatus::needMore) << cut;
                EXPECT_EQ(offset, 2u);
                // The rest arrives; the caller has dropped what lay before the subpacket.
                Bytes whole = wire;
                // The subpacket now starts at 0 instead of 2. Progress kept by the decoder must
                // therefore count from the start of the subpacket, not from the start of the
                // buffer.
                offset = 0;
                r = crc32 ? decoder.decodeDataSubpacket32(whole, offset, 8192)
                          : decoder.decodeDataSubpacket16(whole, offset, 8192);
                ASSERT_EQ(r.status, DataStatus::data) << cut;
                // Bytes decoded before the cut must appear once, neither lost nor repeated.
                EXPECT_EQ(r.data, (Bytes { 0x18, 'a', 0x11, 0x98, 0xFF }));
                EXPECT_EQ(offset, wire.size());
            }
        }
    }
}

namespace {

// One finished result, whatever its status. All three fields are compared, so two runs must also
// agree on the data and marker they report for a damaged subpacket.
struct Event {
    DataStatus status;
    Bytes data;
    ZSubpacketEnd end;
    friend bool operator==(const Event&, const Event&) = default;
};

// Feeds a stream of subpackets in chunks as the engine does: append, decode from the read position,
// and drop what was consumed once per chunk.
std::vector<Event> feedInChunks(const Bytes& stream, size_t chunk, bool crc32, bool resume)
{
    // Lives as long as the stream, so an unfinished subpacket can be carried from one chunk to the
    // next.
    ZmodemFrameDecoder decoder;
    decoder.resumesPartialSubpackets = resume;
    Bytes buffer;
    size_t offset = 0;
    std::vector<Event> events;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        size_t end = std::min(stream.size(), at + chunk);
        buffer.insert(
            buffer.end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(end));
        // One chunk may complete several subpackets, so decoding goes on until the rest is not
        // enough for another.
        for (;;) {
            size_t before = offset;
            auto r = crc32 ? decoder.decodeDataSubpacket32(buffer, offset, 1024)
                           : decoder.decodeDataSubpacket16(buffer, offset, 1024);
            if (r.status == DataStatus::needMore)
                break;
            // A result other than needMore has to consume something, or this loop would meet the
            // same bytes again and again.
            EXPECT_GT(offset, before);
            events.push_back({ r.status, r.data, r.end });
            // The encoder escapes 0x11, so a plain one here cannot be data. If the chunk ends
            // before it, it leads the next buffer and the decoder skips it as flow control.
            if (offset < buffer.size() && buffer[offset] == 0x11)
                ++offset; // the XON after ZCRCW
        }
        // The unfinished subpacket stays and moves to the front, where the next chunk is added
        // behind it. The position has to go back to 0 with it.
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(offset));
        offset = 0;
    }
    return events;
}

} // namespace

// Carrying on after the bytes already decoded gives the same results as decoding each time afresh.
TEST(ZmodemFrameDecoder, ResumedSubpacketsMatchTheRescanningReference)
{
    // The seed is fixed, so both modes and all chunk sizes see streams that can be produced again.
    std::mt19937 rng(42);
    const ZSubpacketEnd ends[]
        = { ZSubpacketEnd::ZCRCG, ZSubpacketEnd::ZCRCQ, ZSubpacketEnd::ZCRCW, ZSubpacketEnd::ZCRCE };
    // Half of the subpackets are drawn from these bytes, which mostly need escaping. 0x40 is there
    // so that 0x0D sometimes follows it and has to be escaped.
    const uint8_t controls[] = { 0x18, 0x11, 0x13, 0x10, 0x0D, 0x40, 0x98, 0x90 };
    for (bool crc32 : { false, true }) {
        ZmodemFrameEncoder encoder(crc32);
        Bytes clean;
        Bytes damaged;
        std::vector<Event> expected;
        for (int i = 0; i < 24; ++i) {
            // From 0 to 1024 bytes, the largest size being just what feedInChunks allows.
            Bytes data(rng() % 1025);
            for (uint8_t& b : data)
                b = (i % 2) ? controls[rng() % 8] : static_cast<uint8_t>(rng());
            Bytes wire = encoder.encodeDataSubpacket(data, ends[i % 4]);
            expected.push_back({ DataStatus::data, data, ends[i % 4] });
            clean.insert(clean.end(), wire.begin(), wire.end());
            // Damages subpackets 3, 8, 13, 18 and 23, each by one bit near its middle.
            if (i % 5 == 3)
                wire[wire.size() / 2] ^= 0x01;
            damaged.insert(damaged.end(), wire.begin(), wire.end());
        }
        // Chunks of one byte split each escape, marker and CRC. The largest size takes the whole
        // stream at once, as 24 subpackets of at most 1024 bytes stay below 50000 bytes even when
        // fully escaped.
        for (size_t chunk : { 1, 2, 3, 7, 64, 511, 1448, 100000 }) {
            EXPECT_EQ(feedInChunks(clean, chunk, crc32, true), expected) << "chunk " << chunk;
            EXPECT_EQ(feedInChunks(clean, chunk, crc32, false), expected) << "chunk " << chunk;
            // A flipped bit can turn data into a marker and shift what follows, so there is no
            // simple list to expect. The mode that decodes afresh each time supplies it.
            auto reference = feedInChunks(damaged, chunk, crc32, false);
            EXPECT_EQ(feedInChunks(damaged, chunk, crc32, true), reference) << "chunk " << chunk;
            // Makes sure the damage did cause a CRC error; two runs without one would agree and
            // prove little.
            EXPECT_NE(std::find_if(reference.begin(), reference.end(),
                          [](const Event& e) { return e.status == DataStatus::crcError; }),
                reference.end());
        }
    }
}

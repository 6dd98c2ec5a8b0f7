/*
 * Finds ZMODEM headers in a receive buffer and decodes data subpackets, undoing the ZDLE escapes
 * and checking the CRCs. scanHeader skips to a pad, reads the encoding byte and passes the body to
 * scanHexBody or scanBinaryBody; decodeDataSubpacket handles both CRC widths. The caller keeps the
 * buffer, and offset tells it where to go on. An incomplete header is scanned again from its last
 * pad, while an incomplete subpacket can resume from partial_ and output_.
 */
#include "TavrenANSI/zmodem/ZmodemFrameDecoder.h"

#include "TavrenANSI/zmodem/ZmodemCRC.h"
#include "TavrenANSI/zmodem/ZmodemHex.h"

#include <algorithm>

namespace tavren {
namespace {

using ScanResult = ZmodemFrameDecoder::HeaderScanResult;
using ScanStatus = ZmodemFrameDecoder::HeaderScanResult::Status;
using DataResult = ZmodemFrameDecoder::DataResult;
using DataStatus = ZmodemFrameDecoder::DataResult::Status;

// The pad with its eighth bit set, as a line with parity may deliver it.
constexpr uint8_t pad8 = ZConst::ZPAD | 0x80;
constexpr int cancelRun = 5;
// One more than the highest frame type; a received byte is compared with it before it is cast to
// ZFrameType.
constexpr uint8_t frameTypeCount = rawValue(ZFrameType::ZSTDERR) + 1;

bool isPad(uint8_t b)
{
    return b == ZConst::ZPAD || b == pad8;
}
bool isFlowControl(uint8_t b)
{
    return (b & 0x7F) == ZConst::XON || (b & 0x7F) == ZConst::XOFF;
}
bool isLineEnd(uint8_t b)
{
    return (b & 0x7F) == 0x0D || (b & 0x7F) == 0x0A;
}

// Moves offset to discardPoint: what lies before it is of no more use, and the next scan has to
// start there with more bytes behind it.
ScanResult needMore(size_t discardPoint, size_t& offset)
{
    offset = discardPoint;
    ScanResult result;
    result.status = ScanStatus::needMore;
    result.discardPoint = discardPoint;
    return result;
}

// Moves offset beyond the pad that began the bad header, so the next scan does not find the same
// header again. The detail is the rejected type or encoding, which message() prints.
ScanResult failure(ZmodemHeaderError error, size_t position, size_t& offset, uint8_t detail = 0)
{
    offset = position;
    ScanResult result;
    result.status = ScanStatus::error;
    result.error = error;
    result.errorDetail = detail;
    return result;
}

ScanResult cancelled(size_t position, size_t& offset)
{
    offset = position;
    ScanResult result;
    result.status = ScanStatus::cancelled;
    return result;
}

ScanResult found(const ZmodemHeader& header, size_t position, size_t& offset)
{
    offset = position;
    ScanResult result;
    result.status = ScanStatus::header;
    result.header = header;
    return result;
}

// Reads the hex pairs of a ZHEX or ZVHEX header body.
class HexBodyReader {
public:
    HexBodyReader(std::span<const uint8_t> buffer, size_t position)
        : buffer_(buffer)
        , pos_(position)
        , start_(position)
    {
    }

    enum class Outcome { value, needMore, invalidDigit, tooLong };

    // Two digits make a byte, the high one first: '4' and '1' give 0x41. Flow control is skipped
    // before a pair but not inside it, where it counts as an invalid digit. The position moves
    // past a pair only when both digits are good.
    Outcome readPair(uint8_t& value)
    {
        while (pos_ < buffer_.size() && isFlowControl(buffer_[pos_]))
            ++pos_;
        // Counts skipped flow control too, and comes before the test for the buffer's end, so a
        // body that never finishes ends in an error instead of waiting forever.
        if (pos_ - start_ >= ZmodemFrameDecoder::maxHeaderBodyBytes)
            return Outcome::tooLong;
        if (pos_ == buffer_.size())
            return Outcome::needMore;
        auto high = ZmodemHex::hexVal(buffer_[pos_] & 0x7F);
        if (!high)
            return Outcome::invalidDigit;
        if (pos_ + 1 == buffer_.size())
            return Outcome::needMore;
        auto low = ZmodemHex::hexVal(buffer_[pos_ + 1] & 0x7F);
        if (!low)
            return Outcome::invalidDigit;
        pos_ += 2;
        value = static_cast<uint8_t>(*high << 4 | *low);
        return Outcome::value;
    }

    // Takes what has arrived of the line end and the XON after it, without waiting for the rest.
    // Bytes that come later are passed over by scanHeader, as they are neither pads nor CAN.
    void skipTrailer()
    {
        while (pos_ < buffer_.size() && isLineEnd(buffer_[pos_]))
            ++pos_;
        if (pos_ < buffer_.size() && (buffer_[pos_] & 0x7F) == ZConst::XON)
            ++pos_;
    }

    size_t position() const { return pos_; }

private:
    std::span<const uint8_t> buffer_;
    size_t pos_;
    size_t start_;
};

// Reads the type, the data bytes and a two-byte CRC, all as hex pairs; with variableLength a
// length byte comes first. The candidate is the last pad, where the scan restarts if the body is
// incomplete.
ScanResult scanHexBody(
    std::span<const uint8_t> buffer, size_t position, size_t candidate, bool variableLength, size_t& offset)
{
    HexBodyReader reader(buffer, position);
    uint8_t value = 0;
    std::optional<ScanResult> stop;
    // Returns true with the next byte in value, or false with the result to return in stop.
    auto read = [&]() {
        switch (reader.readPair(value)) {
        case HexBodyReader::Outcome::value:
            return true;
        case HexBodyReader::Outcome::needMore:
            stop = needMore(candidate, offset);
            return false;
        case HexBodyReader::Outcome::invalidDigit:
            stop = failure(ZmodemHeaderError::invalidHexDigit, reader.position(), offset);
            return false;
        case HexBodyReader::Outcome::tooLong:
            stop = failure(ZmodemHeaderError::headerTooLong, reader.position(), offset);
            return false;
        }
        return false;
    };

    size_t count = 4;
    if (variableLength) {
        if (!read())
            return *stop;
        if (value > ZConst::ZMAXHLEN)
            return failure(ZmodemHeaderError::headerTooLong, reader.position(), offset);
        count = value;
    }
    if (!read())
        return *stop;
    // Checked as soon as the type is read, so a bad one is reported without waiting for the rest
    // of the body.
    if (value >= frameTypeCount)
        return failure(ZmodemHeaderError::unknownFrameType, reader.position(), offset, value);
    ZmodemHeader header(static_cast<ZFrameType>(value), {}, ZHeaderEncoding::ZHEX);
    // The CRC starts with the type; the length byte of a variable-length header is not part of it.
    uint16_t crc = ZmodemCRC::updateCRC16(value, 0);
    for (size_t i = 0; i < count; ++i) {
        if (!read())
            return *stop;
        // Data bytes that do not fit into the header are dropped, but still go into the CRC, which
        // covers the full count.
        if (i < header.data.size())
            header.data[i] = value;
        crc = ZmodemCRC::updateCRC16(value, crc);
    }
    uint16_t received = 0;
    for (int i = 0; i < 2; ++i) {
        if (!read())
            return *stop;
        // The high byte comes first: 0x12 and then 0x34 give 0x1234.
        received = static_cast<uint16_t>(received << 8 | value);
    }
    if (ZmodemCRC::finalizeCRC16(crc) != received)
        return failure(ZmodemHeaderError::badHexCRC, reader.position(), offset);
    reader.skipTrailer();
    return found(header, reader.position(), offset);
}

ScanResult scanBinaryBody(ZmodemEscapeDecoder& escape, std::span<const uint8_t> buffer, size_t position,
    size_t candidate, bool crc32, size_t& offset)
{
    // An incomplete header is decoded again from its beginning, so no half-read escape from the
    // last attempt may remain.
    escape.reset();
    // That is 1 + 4 + 4 = 9 bytes with CRC-32 and 1 + 4 + 2 = 7 with CRC-16, counted after the
    // escapes are undone.
    const size_t need = crc32 ? 9 : 7; // type, four data bytes, the CRC
    uint8_t bytes[9] {};
    size_t count = 0;
    const size_t start = position;
    while (count < need) {
        // Limits the raw bytes: half an escape or a flow control byte adds nothing to count, so
        // count alone would not bound the loop.
        if (position - start >= ZmodemFrameDecoder::maxHeaderBodyBytes)
            return failure(ZmodemHeaderError::headerTooLong, position, offset);
        if (position == buffer.size())
            return needMore(candidate, offset);
        ZDLEDecodeResult r = escape.decode(buffer[position++]);
        switch (r.kind) {
        case ZDLEDecodeResult::Kind::byte:
            bytes[count++] = r.value;
            break;
        case ZDLEDecodeResult::Kind::endOfPacket:
            return failure(ZmodemHeaderError::subpacketEndInHeader, position, offset);
        case ZDLEDecodeResult::Kind::cancelled:
            return cancelled(position, offset);
        case ZDLEDecodeResult::Kind::needMore:
        case ZDLEDecodeResult::Kind::xonXoff:
            break;
        }
    }
    if (bytes[0] >= frameTypeCount)
        return failure(ZmodemHeaderError::unknownFrameType, position, offset, bytes[0]);
    if (crc32) {
        // CRC-32 runs over the type, the data and the received CRC together, and the remainder is
        // checked. CRC-16 below runs over the first five bytes and is compared with the received
        // value.
        if (!ZmodemCRC::validateCRC32(ZmodemCRC::crc32(std::span<const uint8_t>(bytes, 9))))
            return failure(ZmodemHeaderError::badBinary32CRC, position, offset);
    } else {
        uint16_t crc = ZmodemCRC::finalizeCRC16(ZmodemCRC::crc16(std::span<const uint8_t>(bytes, 5)));
        if (crc != (bytes[5] << 8 | bytes[6]))
            return failure(ZmodemHeaderError::badBinaryCRC, position, offset);
    }
    ZmodemHeader header(static_cast<ZFrameType>(bytes[0]), { bytes[1], bytes[2], bytes[3], bytes[4] },
        crc32 ? ZHeaderEncoding::ZBIN32 : ZHeaderEncoding::ZBIN);
    return found(header, position, offset);
}

} // namespace

// Empty unless the status is error. The texts for encodings and frame types use errorDetail, which
// failure() stored.
std::string ZmodemFrameDecoder::HeaderScanResult::message() const
{
    if (status != Status::error)
        return {};
    switch (error) {
    case ZmodemHeaderError::zpadNotFollowedByZDLE:
        return "ZPAD not followed by ZDLE";
    case ZmodemHeaderError::unsupportedEncoding:
        return "Unsupported encoding: " + std::string(name(static_cast<ZHeaderEncoding>(errorDetail)));
    case ZmodemHeaderError::unknownEncoding:
        return "Unknown header encoding: " + std::to_string(errorDetail);
    case ZmodemHeaderError::subpacketEndInHeader:
        return "Unexpected subpacket end in header";
    case ZmodemHeaderError::unknownFrameType:
        return "Unknown frame type: " + std::to_string(errorDetail);
    case ZmodemHeaderError::badBinaryCRC:
        return "Bad CRC in binary header";
    case ZmodemHeaderError::badBinary32CRC:
        return "Bad CRC in binary32 header";
    case ZmodemHeaderError::invalidHexDigit:
        return "Invalid hex digit in header";
    case ZmodemHeaderError::headerTooLong:
        return "Header too long";
    case ZmodemHeaderError::badHexCRC:
        return "Bad CRC in hex header";
    }
    return {};
}

// Looks for the next header from offset on. When one is found, offset ends behind it; when more
// bytes are needed, it rests at the first byte that may still matter.
ZmodemFrameDecoder::HeaderScanResult ZmodemFrameDecoder::scanHeader(
    std::span<const uint8_t> buffer, size_t& offset)
{
    // A suspended subpacket must not outlive a header scan: the resume test in decodeDataSubpacket
    // compares no positions and could take its state for a later subpacket.
    abandonPartialSubpacket();
    const size_t n = buffer.size();
    if (offset >= n)
        return needMore(offset, offset);

    // A header starts at a pad; a run of five CAN cancels.  Everything else is terminal text or noise.
    size_t pos = offset;
    for (;;) {
        if (pos == n)
            return needMore(n, offset);
        uint8_t b = buffer[pos];
        if (isPad(b))
            break;
        if (b == ZConst::CAN) {
            size_t run = 1;
            while (run < cancelRun && pos + run < n && buffer[pos + run] == ZConst::CAN)
                ++run;
            // The offset stays on the first CAN, so the run is not consumed and another scan from
            // there reports the cancel again.
            if (run == cancelRun)
                return cancelled(pos, offset);
            if (pos + run == n)
                return needMore(pos, offset); // the run may yet reach five
            // A run that ended short of five is noise: after three CAN and a letter, the scan goes
            // on at the letter.
            pos += run;
            continue;
        }
        ++pos;
    }

    // Any number of pads may stand before ZDLE, and one is as good as many: only the last is kept.
    while (pos < n && isPad(buffer[pos]))
        ++pos;
    // With pads at 10 and 11 and ZDLE at 12, the candidate is 11; waiting for more bytes keeps one
    // pad, enough to recognise the header again.
    const size_t candidate = pos - 1;
    if (pos == n)
        return needMore(candidate, offset);
    if (buffer[pos] != ZConst::ZDLE)
        return failure(ZmodemHeaderError::zpadNotFollowedByZDLE, pos, offset);
    if (++pos == n)
        return needMore(candidate, offset);

    uint8_t encoding = buffer[pos++] & 0x7F;
    switch (encoding) {
    case rawValue(ZHeaderEncoding::ZBIN):
        return scanBinaryBody(escapeDecoder, buffer, pos, candidate, false, offset);
    case rawValue(ZHeaderEncoding::ZBIN32):
        return scanBinaryBody(escapeDecoder, buffer, pos, candidate, true, offset);
    case rawValue(ZHeaderEncoding::ZHEX):
        return scanHexBody(buffer, pos, candidate, false, offset);
    case rawValue(ZHeaderEncoding::ZVHEX):
        return scanHexBody(buffer, pos, candidate, true, offset);
    // These encodings are known by name but not decoded, so they get an error of their own, apart
    // from unknown bytes.
    case rawValue(ZHeaderEncoding::ZBINR32):
    case rawValue(ZHeaderEncoding::ZVBIN):
    case rawValue(ZHeaderEncoding::ZVBIN32):
    case rawValue(ZHeaderEncoding::ZVBINR32):
        return failure(ZmodemHeaderError::unsupportedEncoding, pos, offset, encoding);
    default:
        return failure(ZmodemHeaderError::unknownEncoding, pos, offset, encoding);
    }
}

ZmodemFrameDecoder::DataResult ZmodemFrameDecoder::decodeDataSubpacket16(
    std::span<const uint8_t> buffer, size_t& offset, size_t maxLength)
{
    return decodeDataSubpacket<false>(buffer, offset, maxLength);
}

ZmodemFrameDecoder::DataResult ZmodemFrameDecoder::decodeDataSubpacket32(
    std::span<const uint8_t> buffer, size_t& offset, size_t maxLength)
{
    return decodeDataSubpacket<true>(buffer, offset, maxLength);
}

// Decodes data up to an end marker, then the CRC behind it. On needMore the offset stays at the
// subpacket's start: the caller must come back with the same bytes from there on and new ones
// appended, since the resumed call does not look at the old ones again.
template <bool crc32>
ZmodemFrameDecoder::DataResult ZmodemFrameDecoder::decodeDataSubpacket(
    std::span<const uint8_t> buffer, size_t& offset, size_t maxLength)
{
    constexpr uint8_t crcWidth = crc32 ? 4 : 2;
    const size_t n = buffer.size();
    const size_t start = offset;
    // A suspended subpacket has consumed at least one byte, so an empty range cannot be its
    // continuation.
    if (start >= n) {
        partial_.active = false;
        return {};
    }
    // Each data byte and CRC byte may take two raw bytes when escaped, and the end marker takes
    // two. For 1024 bytes with CRC-32 that is 2048 + 10 = 2058, plus the allowance for noise.
    const size_t rawLimit = 2 * maxLength + 2 * (crcWidth + 1) + subpacketNoiseAllowance;

    PartialSubpacket state;
    // The saved state fits only a call with the same CRC width, length limit and escape setting,
    // and a buffer that still holds the bytes already consumed. Otherwise decoding starts afresh.
    bool resume = resumesPartialSubpackets && partial_.active && partial_.crc32 == crc32
        && partial_.maxLength == maxLength && partial_.consumed <= n - start
        && partial_.escape.escapeControlChars == escapeDecoder.escapeControlChars;
    if (resume) {
        state = partial_;
        // The last chunk may have ended between ZDLE and the byte it escapes; the saved decoder
        // remembers that. The bytes decoded so far are still in output_.
        escapeDecoder = state.escape;
    } else {
        state.crc32 = crc32;
        state.maxLength = maxLength;
        state.crc = crc32 ? 0xFFFFFFFF : 0;
        escapeDecoder.reset();
        output_.clear();
        // Bounded by the bytes at hand, so a large limit costs no memory in advance: 100 raw bytes
        // reserve at most 100.
        output_.reserve(std::min(maxLength, n - start));
    }
    // Cleared here and set again only by suspend(), so no other way out leaves a state to resume.
    partial_.active = false;

    auto finish = [&](DataStatus status, size_t position) {
        offset = position;
        DataResult result;
        result.status = status;
        return result;
    };
    // Records that the buffer was read to its end: with start 10 and n 50, consumed is 40, and the
    // next call goes on at 50.
    auto suspend = [&]() {
        state.active = true;
        state.consumed = n - start;
        state.escape = escapeDecoder;
        partial_ = state;
        return finish(DataStatus::needMore, start);
    };

    size_t pos = start + state.consumed;
    while (!state.inCRC) {
        if (pos == n)
            return suspend();
        ZDLEDecodeResult r = escapeDecoder.decode(buffer[pos++]);
        if (pos - start > rawLimit)
            return finish(DataStatus::tooLong, pos);
        switch (r.kind) {
        case ZDLEDecodeResult::Kind::byte:
            // Tested before the byte is stored, so exactly maxLength bytes pass and one more is
            // too long.
            if (output_.size() >= maxLength)
                return finish(DataStatus::tooLong, pos);
            output_.push_back(r.value);
            if constexpr (crc32)
                state.crc = ZmodemCRC::updateCRC32(r.value, state.crc);
            else
                state.crc = ZmodemCRC::updateCRC16(r.value, static_cast<uint16_t>(state.crc));
            break;
        // The marker ends the data but counts in the CRC, unlike the data bytes it is not put into
        // output_.
        case ZDLEDecodeResult::Kind::endOfPacket:
            state.end = r.end();
            state.inCRC = true;
            if constexpr (crc32)
                state.crc = ZmodemCRC::updateCRC32(r.value, state.crc);
            else
                state.crc = ZmodemCRC::updateCRC16(r.value, static_cast<uint16_t>(state.crc));
            break;
        case ZDLEDecodeResult::Kind::cancelled:
            return finish(DataStatus::cancelled, pos);
        case ZDLEDecodeResult::Kind::needMore:
        case ZDLEDecodeResult::Kind::xonXoff:
            break;
        }
    }

    // The count and the bytes live in state, so a chunk may also end between two CRC bytes.
    while (state.crcCount < crcWidth) {
        if (pos == n)
            return suspend();
        ZDLEDecodeResult r = escapeDecoder.decode(buffer[pos++]);
        if (pos - start > rawLimit)
            return finish(DataStatus::tooLong, pos);
        switch (r.kind) {
        case ZDLEDecodeResult::Kind::byte:
            state.crcBytes[state.crcCount++] = r.value;
            break;
        case ZDLEDecodeResult::Kind::endOfPacket:
            // A marker where CRC bytes belong is line noise; waiting for more bytes would not mend it.
            return finish(DataStatus::crcError, pos);
        case ZDLEDecodeResult::Kind::cancelled:
            return finish(DataStatus::cancelled, pos);
        case ZDLEDecodeResult::Kind::needMore:
        case ZDLEDecodeResult::Kind::xonXoff:
            break;
        }
    }

    bool good;
    if constexpr (crc32) {
        uint32_t crc = state.crc;
        for (uint8_t byte : state.crcBytes)
            crc = ZmodemCRC::updateCRC32(byte, crc);
        good = ZmodemCRC::validateCRC32(crc);
    } else {
        uint16_t expected = ZmodemCRC::finalizeCRC16(static_cast<uint16_t>(state.crc));
        good = expected == (state.crcBytes[0] << 8 | state.crcBytes[1]);
    }
    // The offset moves past the CRC even when it is wrong, so a damaged subpacket is consumed; its
    // result carries no data.
    DataResult result = finish(good ? DataStatus::data : DataStatus::crcError, pos);
    if (good) {
        result.data = std::move(output_);
        result.end = state.end;
    }
    // Leaves output_ empty after a good CRC, when it was moved from, and after a bad one, when it
    // still held the rejected bytes.
    output_ = {};
    return result;
}

} // namespace tavren

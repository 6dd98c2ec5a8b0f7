/*
 * Turns test intentions into wire bytes and the engine's action lists back into values a test can
 * compare. RemotePeer builds input: its binary headers and subpackets share one encoder, so they
 * follow the CRC and escaping choices given at construction. In the other direction sentBytes
 * flattens the actions into one stream and parseWire splits that into frames; sentHeaders chains
 * the two. FakeClock supplies the time, which stands still until a test advances it.
 */
#pragma once

// Scripted peers for the engine tests: frames the remote side would send, built with the codec, and
// readers for what the engine sends back.

#include "TavrenANSI/zmodem/ZmodemEngine.h"
#include "TavrenANSI/zmodem/ZmodemFrameDecoder.h"
#include "TavrenANSI/zmodem/ZmodemFrameEncoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavren::test {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Takes the view's full length, so embedded NULs survive when the caller passes a view that
// includes them; a plain literal converted to string_view stops at its first NUL.
inline Bytes bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Repeatable filler: the same size and seed give the same bytes, and a longer run begins with the
// shorter one.
inline Bytes pattern(size_t size, uint32_t seed = 1)
{
    Bytes out(size);
    for (auto& b : out) {
        // Unsigned arithmetic wraps modulo 2^32. From seed 1 the state becomes 0x41C67EA6, and its
        // bits 16 to 23 give 0xC6 as the first byte.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

// Time that moves only when a test says so.
struct FakeClock {
    ZmodemEngine::TimePoint now {};
    ZmodemEngine::Clock clock()
    {
        // The lambda holds a pointer to this object, so the FakeClock must outlive whatever calls
        // it, and a copy's advance() does not move the original's time.
        return [this] { return now; };
    }
    void advance(std::chrono::milliseconds by) { now += by; }
};

// What a remote peer sends, built with its own encoder.
class RemotePeer {
public:
    explicit RemotePeer(bool crc32 = true, bool escapeControl = false)
        : encoder_(crc32, escapeControl)
    {
    }

    // Static because hex headers take nothing from the peer's encoder: the CRC and escaping
    // settings do not affect them.
    static Bytes hex(ZFrameType type, int64_t position = 0)
    {
        return ZmodemFrameEncoder::encodeHexHeader(
            ZmodemHeader::withPosition(type, position, ZHeaderEncoding::ZHEX));
    }
    static Bytes hexFlags(ZFrameType type, uint8_t zf0)
    {
        // ZF0 travels in the last of the four header bytes.
        return ZmodemFrameEncoder::encodeHexHeader(
            ZmodemHeader(type, { 0, 0, 0, zf0 }, ZHeaderEncoding::ZHEX));
    }
    Bytes bin(ZFrameType type, int64_t position = 0)
    {
        return encoder_.encodeBinaryHeader(ZmodemHeader::withPosition(type, position, ZHeaderEncoding::ZBIN));
    }
    Bytes binFlags(ZFrameType type, uint8_t zf0)
    {
        return encoder_.encodeBinaryHeader(ZmodemHeader(type, { 0, 0, 0, zf0 }, ZHeaderEncoding::ZBIN));
    }
    Bytes subpacket(const Bytes& data, ZSubpacketEnd end) { return encoder_.encodeDataSubpacket(data, end); }
    Bytes fileOffer(std::string_view info)
    {
        return cat({ binFlags(ZFrameType::ZFILE, 1), subpacket(bytes(info), ZSubpacketEnd::ZCRCW) });
    }
    // A whole file as one data frame of subpackets of `chunk` bytes, then ZEOF.
    Bytes fileData(const Bytes& data, size_t chunk = 1024, int64_t start = 0)
    {
        Bytes out = bin(ZFrameType::ZDATA, start);
        // The second condition lets empty data through once, so an empty file still sends one
        // empty subpacket that closes its frame. The chunk must be above zero, or the loop would
        // not advance.
        for (size_t at = 0; at < data.size() || (at == 0 && data.empty()); at += chunk) {
            size_t end = std::min(data.size(), at + chunk);
            Bytes part(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(end));
            // With 2500 bytes and chunks of 1024, the subpackets hold 1024, 1024 and 452 bytes,
            // ending in ZCRCG, ZCRCG and ZCRCE.
            Bytes sp = subpacket(part, end == data.size() ? ZSubpacketEnd::ZCRCE : ZSubpacketEnd::ZCRCG);
            out.insert(out.end(), sp.begin(), sp.end());
            if (data.empty())
                break;
        }
        // The data is what follows start, so the end position is their sum: 2500 bytes from 1000
        // give ZEOF at 3500.
        Bytes eof = bin(ZFrameType::ZEOF, start + static_cast<int64_t>(data.size()));
        out.insert(out.end(), eof.begin(), eof.end());
        return out;
    }

    ZmodemFrameEncoder& encoder() { return encoder_; }

private:
    ZmodemFrameEncoder encoder_;
};

struct Subpacket {
    Bytes data;
    ZSubpacketEnd end;
};

struct Frame {
    ZmodemHeader header;
    std::vector<Subpacket> subpackets;
};

// Tells parseWire whether subpackets or another header come next.
inline bool carriesSubpackets(ZFrameType type)
{
    return type == ZFrameType::ZFILE || type == ZFrameType::ZDATA || type == ZFrameType::ZSINIT;
}

// Reads the frames in what the engine sent.  Subpackets without a header before them (a stream continued
// by sendMore) are attached to a frame whose header type is ZDATA and position -1 is not representable, so
// they go to `loose` instead.
struct ParsedWire {
    std::vector<Frame> frames;
    std::vector<Subpacket> loose;
};

// Pass startsInData when the bytes continue an open frame; crc32 then picks the checksum width
// until a binary header sets it.
inline ParsedWire parseWire(
    const Bytes& wire, bool crc32, bool startsInData = false, bool escapeControl = false)
{
    ZmodemFrameDecoder decoder(escapeControl);
    ParsedWire parsed;
    size_t offset = 0;
    bool inData = startsInData;
    bool frameCRC32 = crc32;
    while (offset < wire.size()) {
        if (inData) {
            auto r = frameCRC32 ? decoder.decodeDataSubpacket32(wire, offset, ZConst::ZMAXSPLEN)
                                : decoder.decodeDataSubpacket16(wire, offset, ZConst::ZMAXSPLEN);
            // A subpacket cut short fails here too, and the caller gets what was parsed before it.
            if (r.status != ZmodemFrameDecoder::DataResult::Status::data) {
                ADD_FAILURE() << "bad subpacket in the engine's output";
                return parsed;
            }
            // ZCRCG and ZCRCQ leave the frame open for another subpacket; after the other endings
            // a header must follow.
            inData = r.end == ZSubpacketEnd::ZCRCG || r.end == ZSubpacketEnd::ZCRCQ;
            if (parsed.frames.empty())
                parsed.loose.push_back({ std::move(r.data), r.end });
            else
                parsed.frames.back().subpackets.push_back({ std::move(r.data), r.end });
            continue;
        }
        // Trailing bytes that do not make up a whole header end the parse without a test failure.
        auto r = decoder.scanHeader(wire, offset);
        if (r.status == ZmodemFrameDecoder::HeaderScanResult::Status::needMore)
            break;
        if (r.status != ZmodemFrameDecoder::HeaderScanResult::Status::header) {
            ADD_FAILURE() << "bad header in the engine's output: " << r.message();
            return parsed;
        }
        parsed.frames.push_back({ r.header, {} });
        inData = carriesSubpackets(r.header.type);
        // A hex header says nothing about the width of the subpackets after it, so the earlier
        // choice stays.
        if (r.header.encoding != ZHeaderEncoding::ZHEX)
            frameCRC32 = r.header.encoding == ZHeaderEncoding::ZBIN32;
    }
    return parsed;
}

inline Bytes sentBytes(const ZmodemActions& actions)
{
    Bytes out;
    for (const ZmodemAction& action : actions)
        if (auto send = action.get<ZmodemAction::SendBytes>())
            out.insert(out.end(), send->bytes.begin(), send->bytes.end());
    return out;
}

// Joins the sends before parsing, so a frame spread over several actions is read whole. The first
// send must begin with a header.
inline std::vector<ZmodemHeader> sentHeaders(const ZmodemActions& actions, bool crc32 = true)
{
    std::vector<ZmodemHeader> headers;
    for (const Frame& frame : parseWire(sentBytes(actions), crc32).frames)
        headers.push_back(frame.header);
    return headers;
}

// "sendBytes fileStarted(a, 3) failed(timeout)": the list's shape, for order checks.
inline std::string describe(const ZmodemActions& actions)
{
    std::string out;
    for (const ZmodemAction& action : actions) {
        if (!out.empty())
            out += ' ';
        out += action.is<ZmodemAction::SendBytes>() ? std::string("sendBytes") : action.describe();
    }
    return out;
}

// Runs the data of all files together; file boundaries are lost.
inline Bytes receivedData(const ZmodemActions& actions)
{
    Bytes out;
    for (const ZmodemAction& action : actions)
        if (auto data = action.get<ZmodemAction::FileData>())
            out.insert(out.end(), data->bytes.begin(), data->bytes.end());
    return out;
}

// The first failure in the list, or nullopt when there is none.
inline std::optional<ZmodemError> failure(const ZmodemActions& actions)
{
    for (const ZmodemAction& action : actions)
        if (auto failed = action.get<ZmodemAction::Failed>())
            return failed->error;
    return std::nullopt;
}

inline ZmodemActions join(ZmodemActions a, const ZmodemActions& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace tavren::test

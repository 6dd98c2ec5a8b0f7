/*
 * Splits a received byte stream into typed, length-prefixed packets and builds the same frames for
 * sending. Incoming bytes collect in buffer_; drainBuffer has decodeFrame judge what lies behind
 * readOffset_ and hands each complete frame to onPacket. A framing error ends in breakStream, and
 * broken_ is not cleared again, so a new stream needs a new object.
 */
#include "connections/PacketClient.h"

#include "TavrenANSI/Log.h"
#include "connections/TelnetClient.h"

#include <cstdio>
#include <limits>
#include <utility>

namespace tavren {

namespace {
constexpr char kMagic[] = { 'T', 'V', 'P', '\x01' };
}

QByteArrayView PacketClient::magic()
{
    return QByteArrayView(kMagic, sizeof kMagic);
}

std::optional<PacketClient::Range> PacketClient::findMagic(QByteArrayView data)
{
    qsizetype at = data.indexOf(magic());
    if (at < 0)
        return std::nullopt;
    return Range { at, at + magic().size() };
}

std::optional<PacketClient::PacketType> PacketClient::packetType(std::uint8_t raw)
{
    switch (raw) {
    case 1:
        return PacketType::json;
    case 2:
        return PacketType::binary;
    default:
        return std::nullopt;
    }
}

PacketClient::FrameDecode PacketClient::decodeFrame(QByteArrayView bytes)
{
    // Fewer than five bytes give NeedMore without a header. After that the type is checked before
    // the length, and both before the payload is in, so a bad frame is refused on its header
    // alone. For example 02 00 00 01 00 announces a binary payload of 256 bytes, and the frame is
    // complete at 261.
    FrameDecode result;
    if (bytes.size() < headerSize)
        return result;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    result.typeByte = data[0];
    result.length = (std::uint32_t(data[1]) << 24) | (std::uint32_t(data[2]) << 16)
        | (std::uint32_t(data[3]) << 8) | std::uint32_t(data[4]);
    result.hasHeader = true;
    if (!packetType(result.typeByte))
        result.status = FrameDecode::Status::InvalidType;
    else if (result.length > maxPayloadSize)
        result.status = FrameDecode::Status::TooLarge;
    else if (bytes.size() >= result.frameSize())
        result.status = FrameDecode::Status::Frame;
    return result;
}

std::optional<QByteArray> PacketClient::encodeFrame(PacketType type, QByteArrayView payload)
{
    if (static_cast<unsigned long long>(payload.size()) > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const auto length = static_cast<std::uint32_t>(payload.size());
    QByteArray frame;
    frame.reserve(headerSize + payload.size());
    frame.append(char(type));
    frame.append(char(length >> 24))
        .append(char(length >> 16))
        .append(char(length >> 8))
        .append(char(length));
    frame.append(payload);
    return frame;
}

PacketClient::PacketClient(TelnetClient* telnetClient, QObject* parent)
    : QObject(parent)
    , telnetClient_(telnetClient)
{
}

void PacketClient::send(PacketType type, QByteArrayView payload)
{
    std::optional<QByteArray> frame = encodeFrame(type, payload);
    if (!frame) {
        Log::debug(
            [&] { return "[PacketClient] Payload too large to send: " + std::to_string(payload.size()); });
        return;
    }
    if (telnetClient_)
        telnetClient_->send(*frame);
}

void PacketClient::appendToBuffer(QByteArrayView bytes)
{
    if (broken_)
        return;
    buffer_.append(bytes);
}

void PacketClient::receive(QByteArrayView bytes)
{
    appendToBuffer(bytes);
    drainBuffer();
}

void PacketClient::drainBuffer()
{
    // A handler that drains again is already inside this loop, which picks up what it appended.
    if (draining_ || broken_)
        return;
    draining_ = true;
    // If the object is gone when onPacket returns, the loop leaves without touching a member,
    // draining_ included.
    QPointer<PacketClient> self(this);
    while (true) {
        FrameDecode frame = decodeFrame(QByteArrayView(buffer_).sliced(readOffset_));
        if (frame.status == FrameDecode::Status::InvalidType) {
            // Two hex digits and the terminating zero.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", frame.typeByte);
            Log::debug([&] { return std::string("[PacketClient] Invalid packet type: 0x") + hex; });
            breakStream();
            break;
        }
        if (frame.status == FrameDecode::Status::TooLarge) {
            Log::debug([&] { return "[PacketClient] Payload too large: " + std::to_string(frame.length); });
            breakStream();
            break;
        }
        if (frame.status == FrameDecode::Status::NeedMore) {
            if (frame.hasHeader) {
                // A large frame arrives in many chunks: make room for all of it once.
                compact();
                buffer_.reserve(frame.frameSize());
            }
            break;
        }
        QByteArray payload;
        if (readOffset_ + frame.frameSize() == buffer_.size()) {
            // The buffer's last frame (a large one always is): the buffer becomes its payload, its front
            // dropped in place, rather than tens of megabytes copied in one step.
            payload = std::exchange(buffer_, QByteArray());
            payload.remove(0, readOffset_ + headerSize);
            readOffset_ = 0;
        } else {
            // The payload is a copy of its own, and readOffset_ moves on before the handler runs,
            // so the handler may append to buffer_ and sees in buffer() only what follows this
            // frame.
            payload = buffer_.sliced(readOffset_ + headerSize, frame.length);
            readOffset_ += frame.frameSize();
        }
        if (onPacket) {
            onPacket(*packetType(frame.typeByte), payload);
            if (!self)
                return;
            if (broken_)
                break;
        }
    }
    draining_ = false;
    // A buffer used up completely is just emptied. Otherwise the rest moves to the front once at
    // least half is consumed: of 100 bytes with 60 consumed the last 40 are moved, with 40
    // consumed nothing moves yet.
    if (readOffset_ == buffer_.size()) {
        buffer_.clear();
        readOffset_ = 0;
    } else if (readOffset_ >= buffer_.size() - readOffset_) {
        // The rest is no longer than what was consumed, so the copies add up to the bytes received.
        compact();
    }
}

void PacketClient::compact()
{
    if (readOffset_ == 0)
        return;
    buffer_.remove(0, readOffset_);
    readOffset_ = 0;
}

void PacketClient::breakStream()
{
    // Set before the connection is closed, because closeAsLost emits isConnectedChanged from
    // inside the call, and a handler must already find the framer shut.
    broken_ = true;
    buffer_.clear();
    readOffset_ = 0;
    if (telnetClient_)
        telnetClient_->closeAsLost("the packet stream broke");
}

} // namespace tavren

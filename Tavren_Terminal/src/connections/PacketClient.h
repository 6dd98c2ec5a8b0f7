#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavren {

class TelnetClient;

// The TVP framer on top of a TelnetClient that has switched to pass-through.  A frame is one type byte
// (1 json, 2 binary), the payload length as 32 bits big-endian, and the payload; frames follow each other
// directly, in both directions.
//
// Received bytes are kept in one buffer with a read offset: a drain hands out every complete frame and
// compacts only now and then, so a chunk holding many frames costs no copy of the rest per frame.  A
// stream that breaks the framing (an unknown type or a length over the limit) cannot be resynchronised:
// the buffer is emptied, nothing more is taken in, and the Telnet connection is closed and reported lost
// so that the owning session reconnects.
//
// Used on the owning (main) thread only.  A handler that wants to drop the framer from inside `onPacket`
// uses deleteLater().
class PacketClient : public QObject {
    Q_OBJECT

public:
    enum class PacketType : std::uint8_t { json = 1, binary = 2 };

    static constexpr std::uint32_t maxPayloadSize = 67108864; // 64 MiB, accepted; one more is refused
    static constexpr qsizetype headerSize = 5;

    // "TVP" followed by the byte 1.
    static QByteArrayView magic();

    // Where the first marker lies in `data`, as [begin, end); none when it is not there.
    struct Range {
        qsizetype begin;
        qsizetype end;
    };
    static std::optional<Range> findMagic(QByteArrayView data);

    static std::optional<PacketType> packetType(std::uint8_t raw);

    // The framing of the bytes at the front of a buffer, decided without touching them.
    struct FrameDecode {
        enum class Status : std::uint8_t { NeedMore, Frame, InvalidType, TooLarge };
        Status status = Status::NeedMore;
        std::uint8_t typeByte = 0; // valid from Frame, InvalidType and TooLarge
        std::uint32_t length
            = 0; // payload length; valid from Frame and TooLarge, and from NeedMore once the header is in
        bool hasHeader = false;
        qsizetype frameSize() const { return headerSize + static_cast<qsizetype>(length); }
    };
    static FrameDecode decodeFrame(QByteArrayView bytes);
    // One frame; none when the payload does not fit the 32-bit length field.
    static std::optional<QByteArray> encodeFrame(PacketType type, QByteArrayView payload);

    explicit PacketClient(TelnetClient* telnetClient, QObject* parent = nullptr);

    // Receives each complete frame's type and payload, in arrival order.
    std::function<void(PacketType type, const QByteArray& payload)> onPacket;

    // Builds one frame and sends it through the Telnet client (which drops it, logged, when not connected).
    void send(PacketType type, QByteArrayView payload);

    // Owners append what the Telnet client delivers and then drain; `receive` does both.
    void appendToBuffer(QByteArrayView bytes);
    void drainBuffer();
    void receive(QByteArrayView bytes);

    // The received bytes that do not form a complete frame yet.
    QByteArrayView buffer() const { return QByteArrayView(buffer_).sliced(readOffset_); }
    // True once the framing broke; the framer then takes in nothing more.
    bool isBroken() const { return broken_; }
    TelnetClient* telnetClient() const { return telnetClient_; }

private:
    void breakStream();
    void compact();

    QPointer<TelnetClient> telnetClient_;
    QByteArray buffer_;
    qsizetype readOffset_ = 0;
    bool broken_ = false;
    bool draining_ = false;
};

} // namespace tavren

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavren {

// The SSH wire encoding (RFC 4251 §5) and the text forms around it, shared by the key import, the key
// store and the client.
namespace SSHWire {

// A cursor over bytes from outside.  Every read checks the remaining length first, so a truncated or
// lying length field fails the read instead of reading past the end.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : data_(bytes)
    {
    }

    std::optional<std::uint32_t> readUint32();
    std::optional<QByteArrayView> readString();
    std::optional<QByteArrayView> readBytes(qsizetype count);
    qsizetype remaining() const { return data_.size() - offset_; }

private:
    QByteArrayView data_;
    qsizetype offset_ = 0;
};

void appendUint32(QByteArray& out, std::uint32_t value);
void appendString(QByteArray& out, QByteArrayView value);
// An mpint of a non-negative number given as big-endian magnitude bytes.
void appendMpint(QByteArray& out, QByteArrayView magnitude);

// Standard base64 with padding and nothing else: no whitespace, no missing or misplaced '='.
std::optional<QByteArray> decodeStrictBase64(QByteArrayView text);
// UTF-8 that decodes without a single replacement.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);

} // namespace SSHWire
} // namespace tavren

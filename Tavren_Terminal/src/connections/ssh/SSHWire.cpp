/*
 * Reads and builds SSH wire fields and strictly decodes base64 and UTF-8 text. A Reader moves one
 * offset through bytes it doesn't own, so the views it returns are valid only while those bytes
 * live. Strings are read and written as a 32-bit length followed by the content. Bad input yields
 * nullopt.
 */
#include "connections/ssh/SSHWire.h"

#include <QStringDecoder>

namespace tavren::SSHWire {

std::optional<std::uint32_t> Reader::readUint32()
{
    if (remaining() < 4)
        return std::nullopt;
    // The cast to an unsigned byte stops a char of 0x80 or more from sign-extending into the
    // higher bits. Bytes 00 00 01 02 give 258.
    auto byte = [&](qsizetype i) { return std::uint32_t(std::uint8_t(data_[offset_ + i])); };
    std::uint32_t value = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    offset_ += 4;
    return value;
}

std::optional<QByteArrayView> Reader::readBytes(qsizetype count)
{
    if (count < 0 || count > remaining())
        return std::nullopt;
    QByteArrayView bytes = data_.sliced(offset_, count);
    offset_ += count;
    return bytes;
}

std::optional<QByteArrayView> Reader::readString()
{
    qsizetype start = offset_;
    auto length = readUint32();
    if (!length)
        return std::nullopt;
    auto bytes = readBytes(qsizetype(*length));
    // Steps back over the length already read, so a failed read consumes nothing.
    if (!bytes)
        offset_ = start;
    return bytes;
}

void appendUint32(QByteArray& out, std::uint32_t value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void appendString(QByteArray& out, QByteArrayView value)
{
    appendUint32(out, std::uint32_t(value.size()));
    out.append(value);
}

void appendMpint(QByteArray& out, QByteArrayView magnitude)
{
    // Leading zeros are dropped to keep the number minimal: 00 80 is written as length 2, then 00
    // 80, while zero becomes length 0 with no content.
    qsizetype first = 0;
    while (first < magnitude.size() && magnitude[first] == 0)
        ++first;
    QByteArrayView significant = magnitude.sliced(first);
    // A set top bit would read as negative, so such a number gets a zero byte in front.
    bool needsZero = !significant.isEmpty() && (std::uint8_t(significant[0]) & 0x80);
    appendUint32(out, std::uint32_t(significant.size() + (needsZero ? 1 : 0)));
    if (needsZero)
        out.append('\0');
    out.append(significant);
}

std::optional<QByteArray> decodeStrictBase64(QByteArrayView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
            || c == '/';
        if (c == '=') {
            // Once a '=' is seen only more '=' may follow, so "ab=c" is refused.
            ++padding;
        } else if (!alphabet || padding > 0) {
            return std::nullopt;
        }
    }
    if (padding > 2)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

std::optional<QString> decodeStrictUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace tavren::SSHWire

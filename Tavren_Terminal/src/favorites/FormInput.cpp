/*
 * Turns typed text into trimmed strings, numbers, ports and a verdict on whether a host is
 * complete. Both number readers share one splitter for sign and digits, then accumulate with their
 * own range checks. The number and port readers do not trim, so " 23" is refused unless the caller
 * trims it first.
 */
#include "favorites/FormInput.h"

#include "favorites/Favorite.h"

#include <QHostAddress>

#include <limits>

namespace tavren {
namespace FormInput {

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The digits are a view into the text passed to split, so that text must outlive this value.
struct SignedDigits {
    bool negative = false;
    bool hadSign = false;
    QStringView digits;
};

std::optional<SignedDigits> split(const QString& text)
{
    SignedDigits result;
    QStringView rest(text);
    if (!rest.isEmpty() && (rest.front() == u'+' || rest.front() == u'-')) {
        result.negative = rest.front() == u'-';
        result.hadSign = true;
        rest = rest.mid(1);
    }
    if (rest.isEmpty())
        return std::nullopt;
    // Plain ASCII digits only, because the callers compute each value by subtracting '0'.
    for (QChar c : rest) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    result.digits = rest;
    return result;
}

} // namespace

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isBlank(const QString& text)
{
    return trimmed(text).isEmpty();
}

std::optional<qint64> wholeNumber(const QString& text)
{
    const std::optional<SignedDigits> parts = split(text);
    if (!parts)
        return std::nullopt;
    // Accumulated towards the negative side, which holds one more value than the positive one.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (QChar c : parts->digits) {
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, so the next step cannot overflow. After -922337203685477580 a
        // digit 8 still fits and gives exactly the lowest value, while a digit 9 is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (parts->negative)
        return value;
    // The lowest value has no positive counterpart, so negating it would overflow.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

bool isCompleteHost(const QString& text)
{
    const QString host = trimmed(text);
    if (host.isEmpty())
        return false;
    // A colon can only mean an IPv6 address here, so "host:23" is refused.
    if (host.contains(u':'))
        return !QHostAddress(host).isNull();
    bool allDigits = true;
    for (const QStringView label : QStringView(host).split(u'.')) {
        if (label.isEmpty() || label.front() == u'-' || label.back() == u'-')
            return false;
        for (const QChar c : label) {
            if (c.isSpace() || c == u'/' || c == u'@')
                return false;
            if (!c.isDigit())
                allDigits = false;
        }
    }
    // The dot count refuses short forms such as "192.168", whatever QHostAddress makes of them.
    if (allDigits)
        return QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol && host.count(u'.') == 3;
    return true;
}

std::optional<quint16> probePort(const QString& text)
{
    const std::optional<SignedDigits> parts = split(text);
    if (!parts)
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : parts->digits) {
        value = value * 10 + quint32(c.unicode() - u'0');
        // Checked after each digit, so the value stays far below the 32-bit limit however long the
        // text is: "65536" fails at its last digit.
        if (value > 65535)
            return std::nullopt;
    }
    if (parts->negative && value != 0)
        return std::nullopt;
    return quint16(value);
}

std::optional<qint64> storablePort(const QString& text)
{
    const std::optional<qint64> value = wholeNumber(text);
    if (!value || *value < Favorite::minimumPort || *value > Favorite::maximumPort)
        return std::nullopt;
    return value;
}

} // namespace FormInput
} // namespace tavren

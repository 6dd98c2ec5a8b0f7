/*
 * Reads a colour text digit by digit into one number and cuts that number into colour channels;
 * every check of the text sits in the parser, so a missing and a malformed text take the same
 * fallback.
 */
#include "status/HexColor.h"

namespace tavren {

std::optional<std::uint32_t> parseHexColor(QStringView text)
{
    // At most eight digits: a ninth, even a leading zero, is a text no board's tint has.
    if (!text.startsWith(u'#') || text.size() < 2 || text.size() > 9)
        return std::nullopt;
    std::uint32_t value = 0;
    for (QChar c : text.sliced(1)) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Each digit pushes the earlier ones up four bits, so eight digits just fill the 32: "#1A"
        // gives 1, then 16 + 10 = 26.
        value = value << 4 | std::uint32_t(digit);
    }
    return value;
}

QColor colorFromHex(const std::optional<QString>& text, const QColor& fallback)
{
    const std::optional<std::uint32_t> value = text ? parseHexColor(*text) : std::nullopt;
    if (!value)
        return fallback;
    return QColor::fromRgb(int(*value >> 16 & 0xFF), int(*value >> 8 & 0xFF), int(*value & 0xFF));
}

} // namespace tavren

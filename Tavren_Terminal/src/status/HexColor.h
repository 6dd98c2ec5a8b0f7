#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tavren {

// The value of a colour text "#" + hexadecimal digits (either case), read as an unsigned 32-bit number.
// Nothing else is taken: no "0x", no sign, no spaces, no empty rest, no more than eight digits.
std::optional<std::uint32_t> parseHexColor(QStringView text);

// The colour of a tint text: red from bits 16 to 23, green 8 to 15, blue 0 to 7, opaque sRGB.  Higher bits
// are dropped, so "#80FF0000" is red and "#FFF" is (0, 15, 255), not expanded.  Any other text, or none,
// gives the fallback.
QColor colorFromHex(const std::optional<QString>& text, const QColor& fallback);

} // namespace tavren

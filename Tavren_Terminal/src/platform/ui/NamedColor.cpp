/*
 * Resolves colour names against a palette. The text colours and the accent are read or mixed from
 * palette roles, while the hues come from a table with a light and a dark value for each. The
 * lightness of the palette's window colour chooses between the two, so a result fits only the
 * palette passed in and must be asked for again when that changes.
 */
#include "platform/ui/NamedColor.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

struct Hue {
    NamedColor name;
    const char* text;
    QRgb light;
    QRgb dark;
};

// Both namedColor and namedColorFromText search this table. A hue added to the enum without a row
// here would be drawn in the window text colour and would have no text form.
constexpr Hue hues[] = {
    { NamedColor::blue, "blue", qRgb(0x00, 0x7A, 0xFF), qRgb(0x0A, 0x84, 0xFF) },
    { NamedColor::purple, "purple", qRgb(0xAF, 0x52, 0xDE), qRgb(0xBF, 0x5A, 0xF2) },
    { NamedColor::orange, "orange", qRgb(0xFF, 0x95, 0x00), qRgb(0xFF, 0x9F, 0x0A) },
    { NamedColor::cyan, "cyan", qRgb(0x32, 0xAD, 0xE6), qRgb(0x64, 0xD2, 0xFF) },
    { NamedColor::yellow, "yellow", qRgb(0xFF, 0xCC, 0x00), qRgb(0xFF, 0xD6, 0x0A) },
    { NamedColor::green, "green", qRgb(0x28, 0xCD, 0x41), qRgb(0x30, 0xD1, 0x58) },
    { NamedColor::red, "red", qRgb(0xFF, 0x3B, 0x30), qRgb(0xFF, 0x45, 0x3A) },
};

// Between text and window: `share` of the text colour, the rest of the window's, so that it stays opaque
// and legible on either.
QColor between(const QPalette& palette, double share)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor back = palette.color(QPalette::Window);
    // Black text on a white window at share 0.6 gives 0 * 0.6 + 1 * 0.4 = 0.4 in each channel, a
    // dark grey; white on black gives 0.6, a light one.
    const auto mix = [share](float a, float b) { return a * share + b * (1 - share); };
    return QColor::fromRgbF(static_cast<float>(mix(text.redF(), back.redF())),
        static_cast<float>(mix(text.greenF(), back.greenF())),
        static_cast<float>(mix(text.blueF(), back.blueF())));
}

} // namespace

bool isDarkPalette(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so the limit is the middle of the range: a white window (255)
    // is light, and a grey one with all channels at 32 is dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor namedColor(NamedColor name, const QPalette& palette)
{
    switch (name) {
    case NamedColor::primary:
        return palette.color(QPalette::WindowText);
    case NamedColor::secondary:
        return between(palette, 3.0 / 5.0);
    case NamedColor::tertiary:
        return between(palette, 3.0 / 10.0);
    case NamedColor::accent:
        return palette.color(QPalette::Highlight);
    // The hues do not depend on a palette role and go on to the table below.
    default:
        break;
    }
    for (const Hue& hue : hues) {
        if (hue.name == name)
            return QColor(isDarkPalette(palette) ? hue.dark : hue.light);
    }
    // Reached only by a value that has neither a case above nor a row in the table.
    return palette.color(QPalette::WindowText);
}

QColor namedColor(NamedColor name, const QPalette& palette, qreal opacity)
{
    QColor color = namedColor(name, palette);
    // The opacity replaces the colour's alpha rather than scaling it, and is expected between 0
    // and 1.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

std::optional<NamedColor> namedColorFromText(const QString& text)
{
    static const std::pair<const char*, NamedColor> texts[]
        = { { "primary", NamedColor::primary }, { "secondary", NamedColor::secondary },
              { "tertiary", NamedColor::tertiary }, { "accent", NamedColor::accent } };
    for (const auto& [each, name] : texts) {
        // The match is exact and case-sensitive: "accent" is found, "Accent" is not.
        if (text == QLatin1String(each))
            return name;
    }
    for (const Hue& hue : hues) {
        if (text == QLatin1String(hue.text))
            return hue.name;
    }
    return std::nullopt;
}

} // namespace tavren

#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

namespace tavren {

// The colours every window names, each with its dark-palette variant: the text colours follow the palette,
// the hues are the desktop's system hues, a little lighter on a dark window.
enum class NamedColor {
    primary,
    secondary,
    tertiary,
    accent,
    blue,
    purple,
    orange,
    cyan,
    yellow,
    green,
    red
};

// Dark when the window colour's lightness is below 128.
bool isDarkPalette(const QPalette& palette);
QColor namedColor(NamedColor name, const QPalette& palette);
// `name` at an opacity, for fills and strokes ("blue at 0.06").
QColor namedColor(NamedColor name, const QPalette& palette, qreal opacity);
// "primary", "blue" …; nothing for another text.
std::optional<NamedColor> namedColorFromText(const QString& text);

} // namespace tavren

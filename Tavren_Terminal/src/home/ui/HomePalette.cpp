/*
 * Works out the home views' colours from the palette passed in and keeps no state, so a view that
 * asks again after a palette change gets the new ones. Neutral fills and edges are the primary
 * colour at low alpha.
 */
#include "home/ui/HomePalette.h"

#include "platform/ui/NamedColor.h"

namespace tavren::HomePalette {

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    // Replaces the alpha rather than scaling it.
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

bool isDark(const QPalette& palette)
{
    return isDarkPalette(palette);
}

QColor window(const QPalette& palette)
{
    return palette.color(QPalette::Window);
}

QColor card(const QPalette& palette)
{
    // On a dark page the result is translucent; an opaque fill needs it blended over the window
    // colour.
    return isDark(palette) ? withAlpha(Qt::white, 0.07) : QColor(Qt::white);
}

QColor tile(const QPalette& palette)
{
    return withAlpha(primary(palette), 0.06);
}

QColor tileEdge(const QPalette& palette)
{
    return withAlpha(primary(palette), 0.14);
}

QColor primary(const QPalette& palette)
{
    return namedColor(NamedColor::primary, palette);
}

QColor secondary(const QPalette& palette)
{
    return namedColor(NamedColor::secondary, palette);
}

QColor accent(const QPalette& palette)
{
    return namedColor(NamedColor::accent, palette);
}

QColor accent(const GameCatalog::Entry& entry, const QPalette& palette)
{
    return entry.accent.value_or(accent(palette));
}

} // namespace tavren::HomePalette

#include "home/ui/HomePalette.h"

namespace tavren::HomePalette {

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor window(const QPalette& palette)
{
    return palette.color(QPalette::Window);
}

QColor card(const QPalette& palette)
{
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
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    // Between text and window, as far from both as a caption needs to stay legible.
    const QColor text = primary(palette);
    const QColor back = window(palette);
    return QColor::fromRgbF((text.redF() * 3 + back.redF() * 2) / 5,
        (text.greenF() * 3 + back.greenF() * 2) / 5, (text.blueF() * 3 + back.blueF() * 2) / 5);
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor accent(const GameCatalog::Entry& entry, const QPalette& palette)
{
    return entry.accent.value_or(accent(palette));
}

} // namespace tavren::HomePalette

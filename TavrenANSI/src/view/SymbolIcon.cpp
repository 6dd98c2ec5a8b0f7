/*
 * Finds an icon for a symbol name, preferring the desktop theme and otherwise drawing it. icon()
 * maps the symbol to a theme name and uses that if the current theme has it; failing that, drawn()
 * strokes the path from symbolPath in the given color. A theme icon ignores that color. A symbol
 * known to neither table yields a null icon.
 */
#include "TavrenANSI/view/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

namespace tavren {
namespace {

// Coordinates lie in a 16 by 16 box with y growing downwards. An unknown symbol leaves the path
// empty, which drawn() takes as having no icon.
QPainterPath symbolPath(const QString& symbol)
{
    QPainterPath path;
    if (symbol == QLatin1String("chevron.up")) {
        path.moveTo(3, 10.5);
        path.lineTo(8, 5.5);
        path.lineTo(13, 10.5);
    } else if (symbol == QLatin1String("chevron.down")) {
        path.moveTo(3, 5.5);
        path.lineTo(8, 10.5);
        path.lineTo(13, 5.5);
    } else if (symbol == QLatin1String("xmark")) {
        path.moveTo(4, 4);
        path.lineTo(12, 12);
        path.moveTo(12, 4);
        path.lineTo(4, 12);
    }
    return path;
}

} // namespace

QString SymbolIcon::themeName(const QString& symbol)
{
    if (symbol == QLatin1String("chevron.up"))
        return QStringLiteral("go-up");
    if (symbol == QLatin1String("chevron.down"))
        return QStringLiteral("go-down");
    if (symbol == QLatin1String("xmark"))
        return QStringLiteral("window-close");
    return {};
}

QIcon SymbolIcon::drawn(const QString& symbol, const QColor& color)
{
    QPainterPath path = symbolPath(symbol);
    if (path.isEmpty())
        return {};
    QIcon icon;
    // Makes 16 and 32 pixel versions from one path. The painter's scale also widens the pen, from
    // 1.6 to 3.2 pixels at scale 2.
    for (int scale : { 1, 2 }) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon SymbolIcon::icon(const QString& symbol, const QColor& color)
{
    QString name = themeName(symbol);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return drawn(symbol, color);
}

} // namespace tavren

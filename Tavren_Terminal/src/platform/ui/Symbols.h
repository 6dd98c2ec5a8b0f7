#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavren {

// The one table of the symbols the design names ("envelope", "bell.slash.fill"): a drawing of our own
// bundled with the program that shows the thing named (a bell, a bin, a page) where there is one, else the
// desktop theme's icon, and only for a name with neither a letter in a circle.

// An icon for the symbol.  One-colour pictures (our own drawings, a theme's "-symbolic" icons, the letter)
// are painted in `color`, or without one in the palette's text colour of the moment, so that they read in
// light and dark palettes; a full-colour theme icon, for a symbol we do not draw, keeps its colours unless a
// colour is asked for.
QIcon symbolIcon(const QString& symbol, const std::optional<QColor>& color = std::nullopt);

// The symbol as a one-colour picture of `size` logical pixels, for views that draw it in a colour of their
// own (white on green, gold on deep gold).  A null pixmap when nothing stands for the symbol.
QPixmap symbolPixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// The theme names tried for the symbol, in order.
QStringList symbolThemeNames(const QString& symbol);
// Whether one of our own drawings stands for the symbol.
bool hasBundledSymbol(const QString& symbol);
// Every name the table knows, theme names or not.
QStringList knownSymbols();

} // namespace tavren

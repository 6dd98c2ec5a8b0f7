#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace tavren {

// The terminal window's symbols: the desktop theme's icon where it has one, else a small drawn stand-in in
// the given colour.
QIcon symbolIcon(const QString& symbol, const QColor& color = QColor(200, 200, 200));
// The colours the window names: "secondary", "blue", "green", "red", "accent".
QColor stateColor(const QString& name);

} // namespace tavren

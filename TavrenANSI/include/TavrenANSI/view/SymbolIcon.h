#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace tavren {

// The named symbols the terminal view shows ("chevron.up", "chevron.down", "xmark"): the desktop
// theme's icon of the same meaning when the theme has one, otherwise a line drawing of our own.
class SymbolIcon {
public:
    SymbolIcon() = delete;

    // The freedesktop icon name standing for a symbol, or an empty string for a symbol we do not know.
    static QString themeName(const QString& symbol);
    static QIcon icon(const QString& symbol, const QColor& color = Qt::white);
    // The drawing used when the theme has no icon; empty for a symbol we do not know.
    static QIcon drawn(const QString& symbol, const QColor& color);
};

} // namespace tavren

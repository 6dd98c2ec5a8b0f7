#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace tavren {

// The terminal's text font and the size of its cells.  Sizes are in device-independent pixels.
// Building one first registers the package's own font with the process, so that its family can be named.
struct TerminalFont {
    // What stands in for a family that is not installed (the Mac's Menlo has no Linux namesake).
    static constexpr const char* fallbackFamily = "DejaVu Sans Mono";

    QString name;
    qreal size = 0;
    // A fixed cell size that overrides the measured metrics.
    std::optional<QSizeF> cellSize;

    TerminalFont(QString name, qreal size);

    // The fallback family at 12, 9 and 14 pixels; built once, with no cell size.
    static const TerminalFont& standard();
    static const TerminalFont& small();
    static const TerminalFont& large();

    // `name` when installed, else the fallback family, else the system's fixed-pitch font.
    QFont font() const;
    // The width of "M", unrounded; the cell size's width when there is one.
    qreal characterWidth() const;
    // Ascent plus descent rounded up to a whole pixel; the cell size's height when there is one.
    qreal lineHeight() const;

    // The family `font()` takes for `requested`: it, the fallback family, or an empty string for the
    // system's fixed-pitch font.  "Menlo" names the fallback family.
    static QString chooseFamily(
        const QString& requested, const std::function<bool(const QString&)>& installed);
    // Installed as a family of its own or through a registered substitution.
    static bool isInstalled(const QString& family);
};

} // namespace tavren

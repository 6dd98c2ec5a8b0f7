#include "shell/ui/AppIcon.h"

#include "shell/ui/AppIconEngine.h"

#include <QStandardPaths>

namespace tavren {

QIcon appIcon()
{
    // A theme lookup that finds nothing reads every theme's index and loads every picture format on the way.
    // The icon is in a theme once it is installed with the desktop entry, and a theme that draws its own for
    // us does so for an installed program; a build that was never installed has only the bundled drawing.
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation,
            QStringLiteral("icons/hicolor/scalable/apps/tavren-terminal.svg"))
            .isEmpty())
        return bundledAppIcon();
    // The installed icon follows the desktop's sizes and theme overrides.
    return QIcon::fromTheme(QStringLiteral("tavren-terminal"), bundledAppIcon());
}

QIcon bundledAppIcon()
{
    return QIcon(new AppIconEngine(QStringLiteral(":/icons/tavren-terminal.svg")));
}

} // namespace tavren

#include "shell/ui/AppIcon.h"

namespace tavren {

QIcon appIcon()
{
    // The installed icon follows the desktop's sizes and theme overrides; the bundled drawing is the same
    // picture for a build that was never installed.
    return QIcon::fromTheme(
        QStringLiteral("tavren-terminal"), QIcon(QStringLiteral(":/icons/tavren-terminal.svg")));
}

} // namespace tavren

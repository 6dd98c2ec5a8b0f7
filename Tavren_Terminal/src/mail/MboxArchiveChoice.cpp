/*
 * Passes any path that is not an existing directory through unchanged, even a missing one, and
 * otherwise looks inside.
 */
#include "mail/MboxArchiveChoice.h"

#include <QDir>
#include <QFileInfo>

namespace tavren {

std::optional<QString> mboxArchiveFor(const QString& chosen)
{
    if (!QFileInfo(chosen).isDir())
        return chosen;
    const QString inside = QDir(chosen).filePath(QStringLiteral("mbox"));
    if (!QFileInfo(inside).isFile())
        return std::nullopt;
    return inside;
}

} // namespace tavren

#pragma once

#include <QStandardPaths>
#include <QString>

namespace tavren {

// Debian's python3, for which the scripts install the peers' packages; any python3 only where it is missing.
// One found earlier on PATH may be a version manager's shim, which takes seconds to start on a busy machine
// and lacks those packages.
inline QString debianPython()
{
    const QString python
        = QStandardPaths::findExecutable(QStringLiteral("python3"), { QStringLiteral("/usr/bin") });
    return python.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : python;
}

} // namespace tavren

#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

namespace tavren {

// Points the XDG config home at a fresh folder for the whole test program, before anything reads a settings
// path, so that no test touches the user's own settings.  Make one at namespace scope.
struct PrivateConfigHome {
    PrivateConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    QTemporaryDir dir;
};

} // namespace tavren

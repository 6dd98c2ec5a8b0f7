#include <QTemporaryDir>
#include <QtGlobal>

namespace {

// Settings and caches of the whole test program live in a fresh folder, set before anything reads a path,
// so that no test reads or writes the user's own.
struct PrivateHome {
    PrivateHome()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    }
    QTemporaryDir dir;
};

const PrivateHome privateHome;

} // namespace

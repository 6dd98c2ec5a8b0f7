/*
 * Keeps the last upload folder in one settings entry; that it still exists is checked on reading,
 * not on writing.
 */
#include "terminal/UploadFolder.h"

#include "platform/Defaults.h"

#include <QDir>
#include <QFileInfo>

namespace tavren {

QString UploadFolder::startFolder(const Defaults* defaults)
{
    if (defaults) {
        const QString stored = defaults->stringValue(QLatin1String(key));
        if (!stored.isEmpty() && QFileInfo(stored).isDir())
            return stored;
    }
    return QDir::homePath();
}

void UploadFolder::remember(Defaults* defaults, const QString& pickedFile)
{
    if (!defaults || pickedFile.isEmpty())
        return;
    // A picked "/home/a/b.txt" stores "/home/a"; a relative path is made absolute first.
    const QString folder = QFileInfo(pickedFile).absolutePath();
    if (!folder.isEmpty())
        defaults->setValue(QLatin1String(key), folder);
}

} // namespace tavren

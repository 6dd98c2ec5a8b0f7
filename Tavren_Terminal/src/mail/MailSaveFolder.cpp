/*
 * Keeps one folder for the whole process, in memory only, and offers it as the next save location
 * while it still exists.
 */
#include "mail/MailSaveFolder.h"

#include "transfers/DownloadFolder.h"

#include <QDir>
#include <QFileInfo>

namespace tavren {

namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString MailSaveFolder::start()
{
    const QString& last = lastFolder();
    // The folder may have been deleted or renamed since the last save.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return DownloadFolder::path();
}

QString MailSaveFolder::suggestedPath(const QString& name)
{
    return QDir(start()).filePath(name);
}

void MailSaveFolder::remember(const QString& path)
{
    // An empty path keeps the earlier folder.
    if (!path.isEmpty())
        lastFolder() = QFileInfo(path).absolutePath();
}

void MailSaveFolder::forget()
{
    lastFolder().clear();
}

} // namespace tavren

#include "platform/SharedSuite.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>

namespace tavren {

namespace {

// A settings object that has just read the file.  QSettings shares parsed files between its objects and, on
// `sync()`, re-reads a file whose size or modification time (in milliseconds) changed since it last looked.
std::unique_ptr<QSettings> freshlyRead(const QString& filePath)
{
    auto settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    settings->sync();
    return settings;
}

QDateTime modificationTime(const QString& filePath)
{
    return QFileInfo(filePath).fileTime(QFileDevice::FileModificationTime);
}

// Another process may still hold the replaced version parsed, with its size and time.  A new version of the
// same size written in the same millisecond would look unchanged to it, so every version gets a later time
// than the one it replaces.
void keepModificationTimeRising(const QString& filePath, const QDateTime& replaced)
{
    if (!replaced.isValid() || modificationTime(filePath) > replaced)
        return;
    QFile file(filePath);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(replaced.addMSecs(1), QFileDevice::FileModificationTime);
}

// QLockFile::tryLock(timeout) sleeps in steps of a tenth of a second and more; writes here take about a
// millisecond, so a waiting writer polls in short steps instead.
bool acquire(QLockFile& lock, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!lock.tryLock(0)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace

SharedSuite::SharedSuite(const QString& filePath, QObject* parent)
    : Defaults(filePath, parent)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
}

QString SharedSuite::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/tavren/") + QString::fromLatin1(suiteName) + QStringLiteral(".conf");
}

void SharedSuite::setLockTimeout(int milliseconds)
{
    lockTimeoutMs_.store(milliseconds);
}

Defaults& SharedSuite::shared()
{
    static Defaults* const suite = []() -> Defaults* {
        if (std::unique_ptr<SharedSuite> opened = open())
            return opened.release(); // lives as long as the process
        return &Defaults::standard();
    }();
    return *suite;
}

std::unique_ptr<SharedSuite> SharedSuite::open()
{
    const QString filePath = standardFilePath();
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
        return nullptr;
    return std::make_unique<SharedSuite>(filePath);
}

QVariant SharedSuite::readStored(const QString& key) const
{
    return freshlyRead(filePath())->value(key);
}

bool SharedSuite::containsStored(const QString& key) const
{
    return freshlyRead(filePath())->contains(key);
}

Defaults::Outcome SharedSuite::modifyStored(const QList<KeyChange>& changes)
{
    // Not QSettings' own "<file>.lock": QSettings takes that one inside sync(), and a QLockFile is not
    // re-entrant, so holding it here would make our own sync() wait for ever.
    QLockFile lock(filePath() + QStringLiteral(".writer-lock"));
    if (!acquire(lock, lockTimeoutMs_.load()))
        return { {}, false };
    const QDateTime replaced = modificationTime(filePath());
    // The change is made on a copy under a name no QSettings of this process has parsed, then put in
    // place.  QSettings keeps every file it parsed and trusts its size and time to tell whether it changed;
    // a writer that trusted a stale parse of the real file would write back a version without the
    // others' latest changes.
    QTemporaryFile copy(filePath() + QStringLiteral(".XXXXXX"));
    if (!copy.open())
        return { {}, false };
    QFile current(filePath());
    if (current.open(QIODevice::ReadOnly)) {
        if (copy.write(current.readAll()) < 0)
            return { {}, false };
        copy.setPermissions(current.permissions());
    }
    copy.close();
    QStringList written;
    {
        QSettings settings(copy.fileName(), QSettings::IniFormat);
        written = apply(settings, changes);
        if (written.isEmpty())
            return {};
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return { written, false };
    }
    if (::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(filePath()).constData())
        != 0)
        return { written, false };
    copy.setAutoRemove(false);
    keepModificationTimeRising(filePath(), replaced);
    return { written, true };
}

} // namespace tavren

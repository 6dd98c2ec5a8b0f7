#include "transfers/DownloadFolder.h"

#include "platform/DescriptorCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringView>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavren {

namespace {

constexpr mode_t fileMode = 0644;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void setError(DownloadFolder::Error* error, const QString& message)
{
    if (error)
        error->message = message;
}

QString joined(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// The file at `path`, created exclusively; -1 with errno set when it could not be made.
int createNew(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    return ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode);
}

bool copyInto(int from, int to, QString* message)
{
    if (const int error = copyAllBytes(from, to)) {
        *message = systemError(error);
        return false;
    }
    return true;
}

// Marks that change the order in which the text around them is shown and show nothing themselves: the
// embeddings and overrides, the isolates, and the left-to-right, right-to-left and Arabic letter marks.
// A name needs none of them, and with them "invoice\u202Efdp.exe" is shown as "invoiceexe.pdf".
bool isDirectionControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
        || c == 0x061C;
}

// The UTF-16 units and encoded bytes of the character at `at`.  A lone surrogate is counted as the three
// bytes of the replacement character it is encoded as.
std::pair<qsizetype, qsizetype> characterAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return { 2, 4 };
    if (c.isSurrogate())
        return { 1, 3 };
    return { 1, c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3 };
}

qsizetype encodedSize(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype at = 0; at < text.size();) {
        const auto [units, size] = characterAt(text, at);
        at += units;
        bytes += size;
    }
    return bytes;
}

// The longest head of `text` whose encoded form fits in `budget` bytes, never cutting a character.
QStringView headFitting(QStringView text, qsizetype budget)
{
    qsizetype used = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const auto [units, size] = characterAt(text, at);
        if (used + size > budget)
            break;
        used += size;
        at += units;
    }
    return text.left(at);
}

} // namespace

QString DownloadFolder::path()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QDir().mkpath(downloads))
        return downloads;
    return QDir::tempPath();
}

QString DownloadFolder::shownName(const QString& name)
{
    QString shown = name;
    shown.removeIf(
        [](QChar c) { return c.category() == QChar::Other_Control || isDirectionControl(c.unicode()); });
    return shown;
}

QString DownloadFolder::sanitizedName(const QString& name)
{
    return numberedName(shownName(name.section(u'/', -1)), 0);
}

bool DownloadFolder::isUsable(const QString& sanitized)
{
    return !sanitized.isEmpty() && sanitized != u"." && sanitized != u"..";
}

QString DownloadFolder::numberedName(const QString& name, int counter)
{
    const QString suffix = counter == 0 ? QString() : QStringLiteral(" (%1)").arg(counter);
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QStringView stem = hasExtension ? QStringView(name).left(dot) : QStringView(name);
    const QStringView extension = hasExtension ? QStringView(name).mid(dot) : QStringView();
    const qsizetype suffixBytes = suffix.size(); // ASCII
    if (encodedSize(name) + suffixBytes <= maxNameBytes)
        return stem.toString() + suffix + extension.toString();
    const qsizetype stemRoom = maxNameBytes - suffixBytes - encodedSize(extension);
    const QStringView head = stemRoom > 0 ? headFitting(stem, stemRoom) : QStringView();
    // A cut that leaves no stem would make a hidden file of the extension.
    if (!head.isEmpty())
        return head.toString() + suffix + extension.toString();
    return headFitting(name, maxNameBytes - suffixBytes).toString() + suffix;
}

std::unique_ptr<QFile> DownloadFolder::createExclusive(
    const QString& folder, const QString& name, Error* error)
{
    constexpr QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    for (int counter = 0; counter <= maxCounter; ++counter) {
        const QString candidate = joined(folder, numberedName(name, counter));
        // NewOnly is O_CREAT | O_EXCL: it fails on any existing entry, a symbolic link included.
        auto file = std::make_unique<QFile>(candidate);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
            return file;
        const QFileInfo existing(candidate);
        if (existing.exists() || existing.isSymLink())
            continue;
        setError(error, file->errorString());
        return nullptr;
    }
    setError(error, QStringLiteral("No free name for %1").arg(name));
    return nullptr;
}

std::optional<QString> DownloadFolder::moveInto(
    const QString& source, const QString& folder, const QString& name, Error* error)
{
    const QByteArray from = QFile::encodeName(source);
    for (int counter = 0; counter <= maxCounter; ++counter) {
        const QString candidate = joined(folder, numberedName(name, counter));
        const QByteArray to = QFile::encodeName(candidate);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            ::chmod(to.constData(), fileMode);
            return candidate;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EPERM) {
            setError(error, systemError(errno));
            return std::nullopt;
        }
        // Another file system, or one without no-replace renames: copy into a file made exclusively.
        const int target = createNew(candidate);
        if (target < 0) {
            if (errno == EEXIST)
                continue;
            setError(error, systemError(errno));
            return std::nullopt;
        }
        const int input = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
        QString message;
        const bool copied
            = input >= 0 ? copyInto(input, target, &message) : (message = systemError(errno), false);
        if (input >= 0)
            ::close(input);
        const bool closed = ::close(target) == 0;
        if (!copied || !closed) {
            ::unlink(to.constData());
            setError(error, copied ? systemError(errno) : message);
            return std::nullopt;
        }
        ::unlink(from.constData());
        return candidate;
    }
    setError(error, QStringLiteral("No free name for %1").arg(name));
    return std::nullopt;
}

} // namespace tavren

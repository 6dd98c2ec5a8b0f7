/*
 * Sends a badge and a notification over the given D-Bus connection, then waits in a local event
 * loop until the notification is posted or patience runs out. Sound names are matched against
 * files in the sound folders; the same look-up decides what the request asks for and serves the
 * notifications object as its callback.
 */
#include "pushservice/PushPresenter.h"

#include "notifications/FreedesktopNotifications.h"
#include "notifications/LauncherEntryBadge.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

namespace tavren {

PushPresenter::PushPresenter(const QDBusConnection& connection, QStringList soundFolders)
    : connection_(connection)
    , soundFolders_(std::move(soundFolders))
{
}

QStringList PushPresenter::installedSoundFolders()
{
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(data + QStringLiteral("/tavren-terminal/sounds"));
    folders.append(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tavren-terminal/sounds"));
    return folders;
}

std::optional<QString> PushPresenter::soundFile(const NotificationSound& sound) const
{
    // The name comes from the keyring: it names a file in our folders and nothing outside them.
    if (sound.name.isEmpty() || sound.name.contains(u'/') || sound.name.startsWith(u'.'))
        return std::nullopt;
    // The first folder holding the file wins, so a sound in a data folder takes precedence over
    // one beside the program.
    for (const QString& folder : soundFolders_) {
        const QFileInfo file(folder + u'/' + sound.fileName());
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return std::nullopt;
}

std::optional<NotificationSound> PushPresenter::soundOf(const PushContent& content) const
{
    std::optional<NotificationSound> sound = content.sound();
    // Silence and the system's sound pass through unchanged; only a name without a file is
    // swapped, so a muted push stays mute.
    if (sound && !sound->isSystemDefault && !soundFile(*sound))
        return NotificationSound { true, QString() };
    return sound;
}

bool PushPresenter::show(const PushContent& content, std::chrono::milliseconds patience)
{
    if (!connection_.isConnected())
        return false;
    // Content without a badge leaves the launcher alone. 7 sets the label "7"; zero or less passes
    // no label.
    if (const std::optional<qint64> badge = content.badge()) {
        LauncherEntryBadge launcher(connection_);
        launcher.setBadgeLabel(*badge > 0 ? std::optional(QString::number(*badge)) : std::nullopt);
    }

    QVariantMap userInfo = content.userInfo().toVariantMap();
    const NotificationRequest request { QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        content.title(), content.body(), content.threadIdentifier(), soundOf(content), userInfo };

    FreedesktopNotifications notifications(connection_);
    notifications.offersOpen = false;
    notifications.soundFile = [this](const NotificationSound& sound) { return soundFile(sound); };
    QEventLoop loop;
    bool posted = false;
    // Connected before add, since the signal may already come during that call.
    QObject::connect(&notifications, &FreedesktopNotifications::posted, &loop, [&] {
        posted = true;
        loop.quit();
    });
    // The loop is the timer's context, so a timer still pending when this function returns is
    // dropped with it.
    QTimer::singleShot(patience, &loop, &QEventLoop::quit);
    notifications.add(request);
    // Quitting a loop that has not started has no effect, so entering it after an early signal
    // would wait out the whole patience.
    if (!posted)
        loop.exec();
    return posted;
}

} // namespace tavren

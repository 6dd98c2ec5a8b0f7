#pragma once

#include "pushservice/PushContent.h"

#include <QDBusConnection>
#include <QStringList>

#include <optional>

namespace tavren {

// Shows a push service's result on the desktop: the notification through the notification server, the
// badge through the launcher entry.  Our sounds go to the server as files; a name without a file of ours
// plays the system's sound.  The notification has no click action: the push service is gone by then.
class PushPresenter {
public:
    // `soundFolders`: where our "<name>.wav" files are looked for, in order.
    PushPresenter(const QDBusConnection& connection, QStringList soundFolders);

    // The folders of an installed program: the data folders' "tavren-terminal/sounds", then
    // "share/tavren-terminal/sounds" beside the program's own folder (a build folder or an install prefix).
    static QStringList installedSoundFolders();

    // The sound the server is asked for.
    std::optional<NotificationSound> soundOf(const PushContent& content) const;
    std::optional<QString> soundFile(const NotificationSound& sound) const;

    // Sends both and returns once the server took the notification, or gave no answer within `patience`.
    bool show(const PushContent& content, std::chrono::milliseconds patience);

private:
    QDBusConnection connection_;
    QStringList soundFolders_;
};

} // namespace tavren

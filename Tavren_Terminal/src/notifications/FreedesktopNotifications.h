#pragma once

#include "notifications/NotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavren {

// The notification centre over the desktop's notification server (org.freedesktop.Notifications on the
// session bus).  The server's capabilities are asked once, before the first notification; a request whose
// identifier is already on screen replaces that notification (replaces_id); the default action of a
// notification, the click, goes to the delegate with the request's user info.
//
// Our sounds are not the server's: a notification with one of our sounds asks the server for silence
// ("suppress-sound") and hands the sound to `playSound`; the system sound is the theme's
// "message-new-instant", which a server without the "sound" capability would not play, so then it goes to
// `playSound` too.  Where no server runs, notifications are dropped without a word.
//
// Main thread only.
class FreedesktopNotifications : public QObject, public NotificationCenter {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* appName = "Tavren Terminal";
    static constexpr const char* desktopEntry = "tavren-terminal";
    static constexpr const char* systemSoundName = "message-new-instant";

    explicit FreedesktopNotifications(QObject* parent = nullptr);
    FreedesktopNotifications(const QDBusConnection& connection, QObject* parent = nullptr);
    ~FreedesktopNotifications() override;

    void setDelegate(NotificationCenterDelegate* delegate) override;
    void add(const NotificationRequest& request) override;

    // Plays one of our sounds; without it, our sounds stay silent.
    std::function<void(const NotificationSound&)> playSound;
    // The file of one of our sounds, for the server to play ("sound-file") in place of `playSound`: for a
    // program that ends before a sound of its own would.
    std::function<std::optional<QString>(const NotificationSound&)> soundFile;
    // Without the click: for a program that is gone before a click could reach it.
    bool offersOpen = true;

    // Board text for a server that reads markup in bodies: "&", "<" and ">" as entities.
    static QString escapeMarkup(const QString& text);
    // The capabilities, once known.
    const std::optional<QStringList>& capabilities() const { return capabilities_; }

signals:
    // The server took a notification and gave it this id.
    void posted(const QString& identifier, uint serverID);

private slots:
    void actionInvoked(uint serverID, const QString& actionKey);
    void notificationClosed(uint serverID, uint reason);

private:
    void askCapabilities();
    void show(const NotificationRequest& request);
    void send(const NotificationRequest& request);
    void remember(const NotificationRequest& request, uint serverID);
    bool serverPlaysSound() const;

    QDBusConnection connection_;
    NotificationCenterDelegate* delegate_ = nullptr;
    std::optional<QStringList> capabilities_;
    bool askingCapabilities_ = false;
    QList<NotificationRequest> waiting_; // until the capabilities are known
    QHash<QString, uint> serverIDs_; // request identifier → the server's id
    // Identifiers whose Notify has no answer yet, with the newest request for them made meanwhile: it
    // waits for the id it replaces, so that a repeated id never shows twice.
    QHash<QString, std::optional<NotificationRequest>> inFlight_;
    QHash<uint, NotificationRequest> shown_;
};

} // namespace tavren

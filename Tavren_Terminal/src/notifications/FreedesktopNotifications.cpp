/*
 * Passes notification requests to the desktop's server over D-Bus and turns its answers and
 * signals back into delegate calls. A request goes from add through the delegate's choice to show,
 * waits there until the capabilities are known, and leaves through send. The reply to Notify
 * brings the server's id, which remember files under both the identifier and the id: the first
 * lets a later request replace the notification, the second lets a click or a close find its
 * request. At most one Notify per identifier is open at a time.
 */
#include "notifications/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr const char* notificationsInterface = "org.freedesktop.Notifications";

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject* parent)
    : FreedesktopNotifications(QDBusConnection::sessionBus(), parent)
{
}

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , connection_(connection)
{
    // Without a bus there is nothing to subscribe to; show makes the same check and drops the
    // request.
    if (!connection_.isConnected())
        return;
    // The slots are named as text, so their parameter types must keep matching the D-Bus
    // signature: a uint and a string here, two uints below. Ids not in shown_ are ignored by both
    // slots.
    connection_.connect(QLatin1String(serviceName), QLatin1String(objectPath),
        QLatin1String(notificationsInterface), u"ActionInvoked"_s, this, SLOT(actionInvoked(uint, QString)));
    connection_.connect(QLatin1String(serviceName), QLatin1String(objectPath),
        QLatin1String(notificationsInterface), u"NotificationClosed"_s, this,
        SLOT(notificationClosed(uint, uint)));
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

void FreedesktopNotifications::setDelegate(NotificationCenterDelegate* delegate)
{
    // Not owned here. With a null delegate, add shows every request at once and clicks are
    // ignored.
    delegate_ = delegate;
}

void FreedesktopNotifications::add(const NotificationRequest& request)
{
    if (!delegate_) {
        show(request);
        return;
    }
    // The completion may run after add has returned, even after this object is gone: hence the
    // weak pointer and the request captured by value. Presentation::hidden drops the request.
    delegate_->willPresent(
        request, [self = QPointer<FreedesktopNotifications>(this), request](Presentation presentation) {
            if (self && presentation == Presentation::bannerListAndSound)
                self->show(request);
        });
}

void FreedesktopNotifications::show(const NotificationRequest& request)
{
    if (!connection_.isConnected())
        return;
    if (capabilities_) {
        send(request);
        return;
    }
    waiting_.append(request);
    askCapabilities();
}

void FreedesktopNotifications::askCapabilities()
{
    // Requests that arrive while the question is open share its answer: three early ones make one
    // GetCapabilities call and are then sent in the order they came.
    if (askingCapabilities_)
        return;
    askingCapabilities_ = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(serviceName),
        QLatin1String(objectPath), QLatin1String(notificationsInterface), u"GetCapabilities"_s);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // Cleared before the error check, since a flag left set would keep later notifications
        // from asking again.
        askingCapabilities_ = false;
        const QDBusPendingReply<QStringList> reply = *finished;
        // Without an answer there is no server to show anything: what waited is dropped, the next
        // notification asks again.
        if (reply.isError()) {
            waiting_.clear();
            return;
        }
        capabilities_ = reply.value();
        // The member is emptied first and the loop runs over a local list, so nothing called from
        // send can change the list being walked.
        const QList<NotificationRequest> waiting = std::exchange(waiting_, {});
        for (const NotificationRequest& request : waiting)
            send(request);
    });
}

QString FreedesktopNotifications::escapeMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    // A single pass over the source text: the ampersand that begins an entity just written is
    // never escaped a second time.
    for (const QChar c : text) {
        if (c == u'&')
            escaped += "&amp;"_L1;
        else if (c == u'<')
            escaped += "&lt;"_L1;
        else if (c == u'>')
            escaped += "&gt;"_L1;
        else
            escaped += c;
    }
    return escaped;
}

void FreedesktopNotifications::send(const NotificationRequest& request)
{
    // Of three quick requests with one identifier, the first is sent, the second is parked here
    // and the third overwrites it. The second is never shown, nor is its sound played.
    if (const auto busy = inFlight_.find(request.identifier); busy != inFlight_.end()) {
        *busy = request;
        return;
    }
    // An entry without a value means that a call is open and nothing newer waits.
    inFlight_.insert(request.identifier, std::nullopt);
    QVariantMap hints {
        { u"desktop-entry"_s, QLatin1String(desktopEntry) },
        { u"category"_s, u"im.received"_s },
    };
    const bool serverSounds = serverPlaysSound();
    // A file is looked up just for a sound of our own that the server is to play. If the lookup
    // gives none, the hint becomes suppress-sound and playSound takes over below.
    const std::optional<QString> file
        = request.sound && !request.sound->isSystemDefault && soundFile && serverSounds
        ? soundFile(*request.sound)
        : std::nullopt;
    const bool hintSystemSound = request.sound && request.sound->isSystemDefault && serverSounds;
    if (hintSystemSound)
        hints.insert(u"sound-name"_s, QLatin1String(systemSoundName));
    else if (file)
        hints.insert(u"sound-file"_s, *file);
    else
        hints.insert(u"suppress-sound"_s, true);

    // Relies on the capabilities being set: show sends only once they are, and they are never
    // cleared.
    const bool readsMarkup = capabilities_->contains(u"body-markup"_s);
    // An id of 0 tells the server that this is a new notification.
    const uint replaces = serverIDs_.value(request.identifier, 0);
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(objectPath),
        QLatin1String(notificationsInterface), u"Notify"_s);
    // Notify takes its arguments by position and type: name, replaced id, icon, title, body,
    // actions, hints, timeout. The -1 leaves the expiry to the server.
    call << QLatin1String(appName) << replaces << QLatin1String(desktopEntry) << request.title
         << (readsMarkup ? escapeMarkup(request.body) : request.body)
         << (offersOpen ? QStringList { u"default"_s, u"Open"_s } : QStringList()) << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, request](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            // Taken out before the parked request is sent, or send would find the identifier busy
            // and park it again with no reply to release it. The new id is remembered first too,
            // so that the parked request replaces this notification. After an error it is still
            // sent.
            const std::optional<NotificationRequest> next = inFlight_.take(request.identifier);
            const QDBusPendingReply<uint> reply = *finished;
            if (!reply.isError())
                remember(request, reply.value());
            if (next)
                send(*next);
        });
    // Plays here exactly when the server was given no sound to play, without waiting for its
    // reply.
    if (request.sound && !hintSystemSound && !file && playSound)
        playSound(*request.sound);
}

bool FreedesktopNotifications::serverPlaysSound() const
{
    // A server that cannot play sounds (dunst, for one) would drop the hint silently; a program that
    // cannot play one itself still hands it over, for a server that might.
    return capabilities_->contains(u"sound"_s) || !playSound;
}

void FreedesktopNotifications::remember(const NotificationRequest& request, uint id)
{
    // When identifier "a" had id 5 and the server answers 7, the entry for 5 goes. When it answers
    // 5 again, the entry is overwritten below, so a click carries the newest user info.
    if (const uint old = serverIDs_.value(request.identifier, 0); old != 0 && old != id)
        shown_.remove(old);
    serverIDs_.insert(request.identifier, id);
    shown_.insert(id, request);
    emit posted(request.identifier, id);
}

void FreedesktopNotifications::actionInvoked(uint serverID, const QString& actionKey)
{
    const auto shown = shown_.constFind(serverID);
    if (shown == shown_.constEnd() || actionKey != u"default"_s || !delegate_)
        return;
    delegate_->didReceive(shown->userInfo, [] {});
}

void FreedesktopNotifications::notificationClosed(uint serverID, uint)
{
    const auto shown = shown_.constFind(serverID);
    if (shown == shown_.constEnd())
        return;
    // The click's ActionInvoked comes before the close, so the user info is no longer needed.
    serverIDs_.remove(shown->identifier);
    shown_.erase(shown);
}

} // namespace tavren

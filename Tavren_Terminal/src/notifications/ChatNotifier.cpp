/*
 * Decides which chat messages become desktop notifications and keeps the launcher badge in step
 * with unread chat and mail. A session event passes an id test, is recorded as seen and counted,
 * then meets the switches, the mute list and the on-screen test before a request reaches the
 * notification centre. Pushes and clicks come back through the delegate methods, which queue their
 * work onto this object's thread because settings, sessions and counts are used there without
 * locks. Stored unread counts are read once, possibly on another thread, and merged in without
 * replacing newer ones.
 */
#include "notifications/ChatNotifier.h"

#include "favorites/Favorite.h"
#include "notifications/FreedesktopNotifications.h"
#include "notifications/LauncherEntryBadge.h"
#include "notifications/PushRegistrar.h"
#include "platform/Defaults.h"
#include "platform/SoundPlayer.h"

#include <QMetaObject>
#include <QThreadPool>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The one spelling of a board id used in settings keys, the muted list and notification data.
// Those are compared as exact text, so a lower-case or braced id would not match.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> text(const QJsonObject& object, QLatin1String key)
{
    // A missing key yields an undefined value, which is not a string, so absent, null and numeric
    // entries all give nothing, while an empty string is kept as a value.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> number(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // A whole number is taken exactly; one with a fraction falls back to the cast, so 12.7 gives
    // 12. The text "12" was already turned away above.
    return value.toInteger(static_cast<qint64>(value.toDouble()));
}

std::optional<QString> variantText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    // The type is tested first because QVariant would turn a number into text: 5 would pass as
    // "5".
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> variantNumber(const QVariant& value)
{
    // Only numeric types pass. Converting directly would also accept the text "42" and would give
    // 0 for unusable values, which looks like a real id.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

// The settings' seen id: a number, or nothing.
std::optional<qint64> storedSeen(const Defaults& defaults, const QUuid& favoriteID)
{
    const QVariant value = defaults.value(QLatin1String(ChatNotifier::seenKeyPrefix) + uuidText(favoriteID));
    if (!value.isValid())
        return std::nullopt;
    // Unlike variantNumber, this accepts numeric text: a setting held as "42" reads as 42, while
    // "abc" clears `ok` and counts as no seen id.
    bool ok = false;
    const qint64 seen = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return seen;
}

bool sameIgnoringCase(const QString& one, const QString& other)
{
    return one.compare(other, Qt::CaseInsensitive) == 0;
}

} // namespace

ChatBoard ChatBoard::of(const Favorite& favorite)
{
    return { favorite.id, favorite.name };
}

ChatNotifier::ChatNotifier(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
    // The settings are filled in before the connection and are used everywhere without a null
    // test. The other services may stay empty and are tested before use.
    if (!services_.defaults)
        services_.defaults = &Defaults::standard();
    connect(services_.defaults, &Defaults::changed, this, &ChatNotifier::settingChanged);
}

void ChatNotifier::settingChanged(const QString& key)
{
    // What the settings screen would otherwise have to remember: switches that change the badge, and the
    // sound the push service plays.
    static const QSet<QString> badgeKeys { u"notificationsEnabled"_s, u"chatNotificationsEnabled"_s,
        u"appBadgeEnabled"_s, u"mailBadgeEnabled"_s, QLatin1String(mutedBoardsKey) };
    if (badgeKeys.contains(key))
        updateDockBadge();
    else if (key == "notificationSound"_L1 || key == "notificationSoundName"_L1) {
        // The count rises before the name is written. A start-up job that captured 0 and finds 1
        // knows its name is outdated and skips its own write.
        ++soundNameChanges_;
        PushStore::setSoundName(effectiveSoundName(*services_.defaults));
    }
}

ChatNotifier::~ChatNotifier()
{
    // The centre holds a plain pointer to its delegate, so it must be cleared before this object
    // goes.
    if (services_.center)
        services_.center->setDelegate(nullptr);
}

ChatNotifier& ChatNotifier::shared()
{
    // Lives as long as the process: the notification server may call back until the very end.
    static ChatNotifier* notifier = [] {
        // Static, like the badge below, because Services keeps only plain pointers and the
        // notifier stays in use after this initializer returns.
        static FreedesktopNotifications center;
        center.playSound = [](const NotificationSound& sound) {
            SoundPlayer::standard().play(
                sound.isSystemDefault ? QLatin1String(SoundPlayer::themeDefaultName) : sound.name);
        };
        static LauncherEntryBadge badge;
        Services services;
        services.defaults = &Defaults::standard();
        services.center = &center;
        services.badge = &badge;
        services.forgetBoard = [](const QUuid& id) { PushRegistrar::shared().forgetBoard(id); };
        services.runInBackground
            = [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
        return new ChatNotifier(std::move(services));
    }();
    return *notifier;
}

// Until these are set, the application counts as inactive: no conversation is taken to be on
// screen, and a click is still recorded but brings nothing forward.
void ChatNotifier::setApplicationHooks(std::function<bool()> isActive, std::function<void()> activate)
{
    services_.isApplicationActive = std::move(isActive);
    services_.activateApplication = std::move(activate);
}

void ChatNotifier::registerDefaults(Defaults& defaults)
{
    defaults.registerDefaults({
        { "notificationsEnabled", true },
        { "chatNotificationsEnabled", true },
        { "gameNotificationsEnabled", true },
        { "appBadgeEnabled", true },
        { "notificationSound", true },
        { "notificationSoundName", QLatin1String(PushStore::defaultSoundName) },
    });
}

ChatNotifier::StoreReading ChatNotifier::storeReadingFor(const QList<Favorite>& favorites)
{
    // One matching favourite is enough; an empty list gives false and so postpones the read.
    const bool ours = std::any_of(
        favorites.cbegin(), favorites.cend(), [](const Favorite& favorite) { return favorite.isTavren; });
    return ours ? StoreReading::atStart : StoreReading::whenFirstNeeded;
}

void ChatNotifier::start(StoreReading reading)
{
    if (services_.center)
        services_.center->setDelegate(this);
    if (reading == StoreReading::atStart)
        readStore();
    // With a background read the stored counts are not here yet; adoptStoredUnread refreshes the
    // badge again if it adds some.
    updateDockBadge();
}

void ChatNotifier::readStore()
{
    // The flag is set before the work begins, so a call that comes while the job is still running
    // does not start a second one.
    if (std::exchange(storeRead_, true))
        return;
    // The settings are read here, on the main thread; only the keyring calls go to the job.
    const bool inPlace = !services_.runInBackground;
    // The sound name and the change count are copied now, so the job itself does not touch the
    // settings object.
    auto job = [this, inPlace, soundName = effectiveSoundName(*services_.defaults),
                   changes = soundNameChanges_.load()] {
        if (soundNameChanges_.load() == changes)
            PushStore::setSoundName(soundName);
        const QHash<QUuid, qint64> stored = PushStore::unreadCounts();
        // In place, the counts must be merged before readStore returns, since setUnread writes its
        // own count right after. From another thread the merge is queued to this object's thread,
        // because unread_ has no lock.
        if (inPlace)
            adoptStoredUnread(stored);
        else
            QMetaObject::invokeMethod(
                this, [this, stored] { adoptStoredUnread(stored); }, Qt::QueuedConnection);
    };
    if (inPlace)
        job();
    else
        services_.runInBackground(std::move(job));
}

void ChatNotifier::adoptStoredUnread(const QHash<QUuid, qint64>& stored)
{
    // A count this session has already set since start-up is newer than the stored one.
    bool adopted = false;
    // With A at 3 here and A at 5, B at 2 in the store, the result is A at 3 and B at 2.
    for (auto entry = stored.constBegin(); entry != stored.constEnd(); ++entry) {
        if (!unread_.contains(entry.key())) {
            unread_.insert(entry.key(), entry.value());
            adopted = true;
        }
    }
    if (adopted)
        updateDockBadge();
}

void ChatNotifier::registerSession(QObject* session, std::function<ChatSessionState()> state)
{
    // Registering a session again replaces its earlier entry, and entries whose session has been
    // destroyed are cleared out on the way.
    sessions_.removeIf(
        [session](const WeakChatSession& each) { return !each.session || each.session == session; });
    sessions_.append({ QPointer<QObject>(session), std::move(state) });
    if (services_.center)
        services_.center->requestAuthorization();
}

QList<ChatSessionState> ChatNotifier::liveSessions() const
{
    QList<ChatSessionState> states;
    for (const WeakChatSession& each : sessions_)
        if (each.session && each.state)
            states.append(each.state());
    return states;
}

void ChatNotifier::handleNotificationEvent(const QJsonObject& event, const std::optional<ChatBoard>& board)
{
    const std::optional<qint64> id = number(event.value("id"_L1));
    if (!board || !id)
        return;
    const std::optional<qint64> last = lastSeenNotificationID(board->id);
    // After 41, id 42 is new while 41 and 40 are repeats. With nothing recorded yet, any id above
    // 0 is new.
    const bool isNew = last ? *last < *id : *id > 0;
    if (!isNew)
        return;
    // Recorded before anything is shown, so a repeat is dropped even when the first event was
    // muted or on screen.
    setLastSeenNotificationID(*id, board->id);
    // Muted boards are counted too; badgeLabel leaves them out, so unmuting brings their count
    // back into the badge.
    unread_[board->id] += 1;
    updateDockBadge();
    notifyChatMessage(event, *board);
}

// Makes no id test of its own: a caller that does not come through handleNotificationEvent must
// pass each message once.
void ChatNotifier::notifyChatMessage(const QJsonObject& message, const ChatBoard& board)
{
    const Defaults& defaults = *services_.defaults;
    if (!defaults.boolValue("notificationsEnabled"_L1) || !defaults.boolValue("chatNotificationsEnabled"_L1)
        || isBoardMuted(board.id))
        return;
    const QString from = text(message, "from"_L1).value_or(QString());
    const std::optional<QString> room = text(message, "room"_L1);
    // Only the JSON value true marks a direct message; 1 or "true" is treated as a room message.
    const bool dm = message.value("dm"_L1) == QJsonValue(true);
    if (isOnScreen(board.id, room, dm ? std::optional<QString>(from) : std::nullopt))
        return;
    if (services_.center)
        services_.center->add(makeRequest(message, board));
}

NotificationRequest ChatNotifier::makeRequest(const QJsonObject& message, const ChatBoard& board) const
{
    const QString from = text(message, "from"_L1).value_or(QString());
    const std::optional<QString> room = text(message, "room"_L1);
    const bool dm = message.value("dm"_L1) == QJsonValue(true);
    const QString boardText = uuidText(board.id);

    NotificationRequest request;
    request.title = dm ? from : from + " in #"_L1 + room.value_or(QString());
    // A set, so two sessions on the same board count as one. The board's name joins the title only
    // when at least two boards are live and the sender alone could be ambiguous.
    QSet<QUuid> boards;
    for (const ChatSessionState& each : liveSessions())
        boards.insert(each.favoriteID);
    if (boards.size() >= 2) {
        QString name = board.name;
        if (name.endsWith(" BBS"_L1))
            name.chop(4);
        request.title += u" · "_s + name;
    }
    request.body = text(message, "body"_L1).value_or(QString());
    // Groups notifications by conversation. The @ and # marks keep a direct chat with a user
    // called "lobby" apart from the room "lobby".
    request.threadIdentifier = boardText + u'/' + (dm ? u'@' + from : u'#' + room.value_or(QString()));
    const Defaults& defaults = *services_.defaults;
    if (defaults.boolValue("notificationSound"_L1))
        request.sound = PushStore::notificationSound(effectiveSoundName(defaults));
    // willPresent and didReceive read these keys back. There is no "pushID", which is how
    // willPresent recognises a request that has already passed the tests here.
    request.userInfo.insert("favorite"_L1, boardText);
    if (dm)
        request.userInfo.insert("dm"_L1, from);
    else if (room)
        request.userInfo.insert("room"_L1, *room);
    // Built from board and message id, so the same message gives the same identifier; a message
    // without a numeric id uses 0.
    request.identifier
        = "chat-"_L1 + boardText + u'-' + QString::number(number(message.value("id"_L1)).value_or(0));
    return request;
}

bool ChatNotifier::isApplicationActive() const
{
    return services_.isApplicationActive && services_.isApplicationActive();
}

bool ChatNotifier::isOnScreen(const QUuid& favoriteID, const std::optional<QString>& room,
    const std::optional<QString>& dmPartner) const
{
    if (!isApplicationActive())
        return false;
    const QList<ChatSessionState> sessions = liveSessions();
    return std::any_of(sessions.begin(), sessions.end(), [&](const ChatSessionState& each) {
        if (each.favoriteID != favoriteID || !each.isChatConnected)
            return false;
        // For a direct message only the partner is compared; the room plays no part.
        if (dmPartner)
            return each.viewingDMUser && sameIgnoringCase(*each.viewingDMUser, *dmPartner);
        // A direct chat on display rules the room out even if the session also reports a channel
        // name.
        return !each.viewingDMUser && each.chatChannelName
            && sameIgnoringCase(*each.chatChannelName, room.value_or(QString()));
    });
}

std::optional<qint64> ChatNotifier::lastSeenNotificationID(const QUuid& favoriteID) const
{
    const std::optional<qint64> seen = storedSeen(*services_.defaults, favoriteID);
    if (!seen)
        return std::nullopt;
    // With 10 in the settings and 12 in the push store, the answer is 12.
    return std::max(*seen, PushStore::lastSeen(favoriteID));
}

void ChatNotifier::setLastSeenNotificationID(qint64 id, const QUuid& favoriteID)
{
    services_.defaults->setValue(QLatin1String(seenKeyPrefix) + uuidText(favoriteID), id);
    PushStore::markSeen(id, favoriteID);
}

void ChatNotifier::setUnread(qint64 count, const QUuid& favoriteID)
{
    // The stored counts of other boards join first, so that this fresher one is not taken for older.
    readStore();
    // The badge is not refreshed for this count; it shows at the next updateDockBadge.
    unread_.insert(favoriteID, count);
}

void ChatNotifier::setMailCount(qint64 count, const QUuid& favoriteID)
{
    // An unchanged count leaves the badge alone, but a board's first count is stored even when it
    // is 0.
    const auto stored = mail_.constFind(favoriteID);
    if (stored != mail_.constEnd() && *stored == count)
        return;
    mail_.insert(favoriteID, count);
    updateDockBadge();
}

// With 3 unread on one board, 4 on a muted one and 2 mails on the first, the label is "5"; with
// the mail switch off it is "3".
std::optional<QString> ChatNotifier::badgeLabel(
    const QHash<QUuid, qint64>& unread, const QHash<QUuid, qint64>& mail, const Defaults& defaults)
{
    const QSet<QString> muted = mutedBoardIDs(defaults.value(QLatin1String(mutedBoardsKey)).toString());
    const auto sumUnmuted = [&muted](const QHash<QUuid, qint64>& counts) {
        qint64 sum = 0;
        for (auto each = counts.constBegin(); each != counts.constEnd(); ++each)
            if (!muted.contains(uuidText(each.key())))
                sum += each.value();
        return sum;
    };
    const qint64 chat
        = defaults.boolValue("notificationsEnabled"_L1) && defaults.boolValue("chatNotificationsEnabled"_L1)
        ? sumUnmuted(unread)
        : 0;
    const qint64 mailCount = defaults.boolValue("mailBadgeEnabled"_L1) ? sumUnmuted(mail) : 0;
    const qint64 total = defaults.boolValue("appBadgeEnabled"_L1) ? chat + mailCount : 0;
    // No label, rather than "0", tells the badge that there is nothing to show.
    if (total < 1)
        return std::nullopt;
    return QString::number(total);
}

void ChatNotifier::updateDockBadge()
{
    if (services_.badge)
        services_.badge->setBadgeLabel(badgeLabel(unread_, mail_, *services_.defaults));
}

QString ChatNotifier::effectiveSoundName(const Defaults& defaults)
{
    if (!defaults.boolValue("notificationSound"_L1))
        return u"none"_s;
    // An empty name or a value that is not text falls through to the default sound.
    const QVariant name = defaults.value("notificationSoundName"_L1);
    if (name.typeId() == QMetaType::QString && !name.toString().isEmpty())
        return name.toString();
    return QLatin1String(PushStore::defaultSoundName);
}

QSet<QString> ChatNotifier::mutedBoardIDs(const std::optional<QString>& text)
{
    QSet<QString> ids;
    if (!text)
        return ids;
    // "A,,B" gives A and B. A space after a comma would stay part of the id and keep it from
    // matching.
    for (const QString& piece : text->split(u',', Qt::SkipEmptyParts))
        ids.insert(piece);
    return ids;
}

bool ChatNotifier::isBoardMuted(const Defaults& defaults, const QUuid& favoriteID)
{
    return mutedBoardIDs(defaults.value(QLatin1String(mutedBoardsKey)).toString())
        .contains(uuidText(favoriteID));
}

bool ChatNotifier::isBoardMuted(const QUuid& favoriteID) const
{
    return isBoardMuted(*services_.defaults, favoriteID);
}

void ChatNotifier::setBoardMuted(const QUuid& favoriteID, bool muted)
{
    Defaults& defaults = *services_.defaults;
    QSet<QString> ids = mutedBoardIDs(defaults.value(QLatin1String(mutedBoardsKey)).toString());
    if (muted)
        ids.insert(uuidText(favoriteID));
    else
        ids.remove(uuidText(favoriteID));
    QStringList sorted(ids.begin(), ids.end());
    // A set has no fixed order; sorting gives the same saved text for the same boards.
    sorted.sort();
    defaults.setValue(QLatin1String(mutedBoardsKey), sorted.join(u','));
    // Runs only on muting; unmuting does not restore the push registration here.
    if (muted && services_.forgetBoard)
        services_.forgetBoard(favoriteID);
    updateDockBadge();
}

std::optional<QVariantMap> ChatNotifier::takePendingTap()
{
    std::optional<QVariantMap> tap;
    // Swapping with an empty value clears the stored tap, so a second call returns nothing and one
    // click is not handled twice.
    tap.swap(pendingTap_);
    return tap;
}

void ChatNotifier::willPresent(
    const NotificationRequest& request, std::function<void(Presentation)> completion)
{
    const QVariantMap& info = request.userInfo;
    const std::optional<qint64> pushID = variantNumber(info.value("pushID"_L1));
    const std::optional<QString> favorite = variantText(info, "favorite"_L1);
    const QUuid favoriteID = favorite ? QUuid::fromString(*favorite) : QUuid();
    // A missing or unreadable board id becomes the null id. Such requests, and local ones without
    // a push id, are shown at once, with `completion` called before this method returns.
    if (!pushID || favoriteID.isNull()) {
        completion(Presentation::bannerListAndSound);
        return;
    }
    const std::optional<QString> room = variantText(info, "room"_L1);
    const std::optional<QString> dm = variantText(info, "dm"_L1);
    // For a push, `completion` runs later on this object's thread, so the caller must not expect
    // an answer on return. The values are copied because `request` may be gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, id = *pushID, favoriteID, room, dm, completion = std::move(completion)] {
            completion(pushDecision(id, favoriteID, room, dm));
        },
        Qt::QueuedConnection);
}

Presentation ChatNotifier::pushDecision(qint64 pushID, const QUuid& favoriteID,
    const std::optional<QString>& room, const std::optional<QString>& dmPartner)
{
    const std::optional<qint64> seen = storedSeen(*services_.defaults, favoriteID);
    // With 7 recorded, pushes 7 and below are hidden and 8 goes on. With no record, only ids above
    // 0 go on.
    if ((seen && *seen >= pushID) || (!seen && pushID <= 0))
        return Presentation::hidden;
    // Recorded whatever the outcome below, so a second push with this id is hidden even if the
    // first one was not shown.
    services_.defaults->setValue(QLatin1String(seenKeyPrefix) + uuidText(favoriteID), pushID);
    if (!isApplicationActive())
        return Presentation::bannerListAndSound;
    if (isOnScreen(favoriteID, room, dmPartner))
        return Presentation::hidden;
    return Presentation::bannerListAndSound;
}

void ChatNotifier::didReceive(const QVariantMap& userInfo, std::function<void()> completion)
{
    QVariantMap tap;
    // Only these keys are carried over, and only when they hold text; other entries, such as a
    // push id, are dropped.
    for (const char* key : { "favorite", "room", "dm" })
        if (const std::optional<QString> value = variantText(userInfo, QLatin1String(key)))
            tap.insert(QLatin1String(key), *value);
    QMetaObject::invokeMethod(
        this,
        [this, tap, completion = std::move(completion)] {
            if (tap.contains("favorite"_L1)) {
                // Stored before the signal goes out, so a slot can already take it, and a window
                // that connects later can still find it.
                pendingTap_ = tap;
                if (services_.activateApplication)
                    services_.activateApplication();
                emit openChatFromNotification(tap);
            }
            // Called even when the click names no board and nothing was opened, so the caller is
            // not left waiting.
            completion();
        },
        Qt::QueuedConnection);
}

} // namespace tavren

/*
 * Opens a sealed push and rewrites its content for display. The request is kept as the placeholder
 * before keyring work starts; the payload is then opened and turned into title, body, thread, user
 * info, sound and badge, and a failure falls back to the request as it came. The finished work and
 * the expiry call compete for a single delivery: both take the mutex and check delivered_, so the
 * first one calls the handler and the other returns without calling it. A new request resets that
 * state.
 */
#include "pushservice/NotificationService.h"

#include "notifications/PushStore.h"

#include <QJsonArray>

namespace tavren {

namespace {

// QUuid prints lower case, while thread identifiers and user info carry the upper-case form, so
// whoever compares them as text depends on this.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// What a push says, with the values it has when a key is absent or of another type.
struct Payload {
    QString from;
    std::optional<QString> room;
    bool dm = false;
    QString body;
    std::optional<qint64> id;
    std::optional<qint64> unread;

    static Payload read(const QJsonObject& object)
    {
        Payload payload;
        payload.from = object.value(QLatin1String("from")).toString();
        // A missing or non-string room stays unset, which the user info tells apart from an empty
        // name; title and thread treat both as empty.
        if (const QJsonValue room = object.value(QLatin1String("room")); room.isString())
            payload.room = room.toString();
        // Only a JSON true marks a direct message: "dm":"yes" reads as false and the push is
        // handled as a room message.
        payload.dm = object.value(QLatin1String("dm")).toBool(false);
        payload.body = object.value(QLatin1String("body")).toString();
        payload.id = jsonInteger(object.value(QLatin1String("id")));
        payload.unread = jsonInteger(object.value(QLatin1String("unread")));
        return payload;
    }
};

// With several boards registered the board's name tells them apart; " BBS" says nothing there.
QString boardSuffix(const QString& name)
{
    // "Lantern BBS" gives " · Lantern", while "Lantern bbs" stays whole because the match is
    // case-sensitive.
    const QLatin1String bbs(" BBS");
    return QStringLiteral(" \u00B7 ")
        + (name.endsWith(bbs, Qt::CaseSensitive) ? name.chopped(bbs.size()) : name);
}

QString title(const Payload& payload, const PushStore::Board& board, qsizetype boardCount)
{
    // A room message without a room keeps the connecting words: from "carol" alone the title is
    // "carol in #".
    QString text = payload.dm ? payload.from
                              : payload.from + QStringLiteral(" in #") + payload.room.value_or(QString());
    if (boardCount >= 2)
        text += boardSuffix(board.name);
    return text;
}

QString thread(const Payload& payload, const PushStore::Board& board)
{
    // The sign before the name keeps a sender called lobby apart from the room lobby, and the UUID
    // keeps equal names on two boards apart. Names go in unfiltered here, unlike in the title.
    return uuidText(board.favorite) + u'/'
        + (payload.dm ? u'@' + payload.from : u'#' + payload.room.value_or(QString()));
}

QJsonObject userInfo(const Payload& payload, const PushStore::Board& board)
{
    QJsonObject info { { QStringLiteral("favorite"), uuidText(board.favorite) } };
    // A direct message wins over a room sent along with it, so a push with both stores "dm" and
    // drops "room".
    if (payload.dm)
        info.insert(QStringLiteral("dm"), payload.from);
    else if (payload.room)
        info.insert(QStringLiteral("room"), *payload.room);
    if (payload.id)
        info.insert(QStringLiteral("pushID"), *payload.id);
    return info;
}

// The counts of every board, each clamped again: the store clamps what it reads, but a sum is only as sound
// as every term.
qint64 badgeTotal(const QHash<QUuid, qint64>& counts)
{
    qint64 total = 0;
    for (const qint64 count : counts)
        total += PushStore::clampUnread(count);
    return total;
}

} // namespace

NotificationService::NotificationService(PushLog log)
    : log_(std::move(log))
{
}

void NotificationService::didReceive(const PushContent& request, Handler handler)
{
    {
        // The lock covers only this hand-over. Held through the rewrite, it would block
        // timeWillExpire during a hanging keyring call, just when the placeholder is needed.
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        placeholder_ = request;
        delivered_ = false;
    }
    log_.notice(QStringLiteral("push received"));
    const std::optional<PushContent> rewritten = rewrite(request);
    deliver(rewritten.value_or(request));
}

// Returns nothing when the push can't be opened. The seen id and the unread count are written only
// after the box has opened, so a failed push leaves both as they were.
std::optional<PushContent> NotificationService::rewrite(const PushContent& request)
{
    const QJsonObject incoming = request.userInfo();
    const QJsonValue handle = incoming.value(QLatin1String("h"));
    const QJsonValue ciphertext = incoming.value(QLatin1String("c"));
    if (!handle.isString() || !ciphertext.isString()) {
        log_.error(QStringLiteral("push has no handle or ciphertext"));
        return std::nullopt;
    }
    // One search of the keyring serves the look-up, the count in the failure line and the title.
    const QList<PushStore::Board> boards = PushStore::allBoards();
    const std::optional<PushStore::Opened> opened
        = PushStore::open(boards, handle.toString(), ciphertext.toString());
    if (!opened) {
        // Looked up again in the list already read, only to tell a known handle with an unusable
        // box from an unknown one.
        const bool known = PushStore::board(handle.toString(), boards).has_value();
        log_.error(QStringLiteral("push not opened: %1 (%2 boards)")
                       .arg(known ? QStringLiteral("doesn't decrypt") : QStringLiteral("no board for handle"))
                       .arg(boards.size()));
        return std::nullopt;
    }
    const PushStore::Board& board = opened->board;
    const Payload payload = Payload::read(opened->payload);

    // Starts from a copy, so what is not replaced below survives; without a valid unread count the
    // placeholder's badge stays.
    PushContent content = request;
    // The finished title is filtered, not just the sender, so the room and the board's name are
    // covered too.
    content.setTitle(notificationText(title(payload, board, boards.size())));
    content.setBody(notificationText(payload.body));
    content.setThreadIdentifier(thread(payload, board));
    // Replaces the whole object, so the handle and the ciphertext do not travel on with the shown
    // notification.
    content.setUserInfo(userInfo(payload, board));
    if (payload.id)
        PushStore::markSeen(*payload.id, board.favorite);
    content.setSound(PushStore::notificationSound(PushStore::soundName()));
    if (payload.unread) {
        // Stored before the counts are read back, so the sum includes this push: 3 here and 4
        // stored for another board give 7.
        PushStore::setUnread(*payload.unread, board.favorite);
        content.setBadge(badgeTotal(PushStore::unreadCounts()));
    }
    log_.notice(QStringLiteral("push shown for %1").arg(board.name));
    return content;
}

void NotificationService::timeWillExpire()
{
    log_.error(QStringLiteral("time expired; showing the placeholder"));
    std::lock_guard lock(mutex_);
    // Nothing to do before the first request or after a delivery.
    if (!handler_ || !placeholder_ || delivered_)
        return;
    delivered_ = true;
    // The handler runs with the lock held, so hasDelivered on another thread waits until the
    // handler has finished. It must not call back into this service, as the mutex is not
    // recursive.
    handler_(*placeholder_);
}

void NotificationService::deliver(const PushContent& content)
{
    std::lock_guard lock(mutex_);
    if (delivered_ || !handler_)
        return;
    delivered_ = true;
    handler_(content);
}

bool NotificationService::hasDelivered() const
{
    std::lock_guard lock(mutex_);
    return delivered_;
}

// Capturing the local by reference works because didReceive calls the handler before it returns.
PushContent NotificationService::process(const PushContent& request)
{
    PushContent result;
    didReceive(request, [&result](const PushContent& content) { result = content; });
    return result;
}

} // namespace tavren

/*
 * Asks one board for its status over a short connection and reports exactly one result. Bytes
 * collect in a single buffer: first they are searched for the ready marker or a login prompt, and
 * after the request has gone out, for one reply line. A good reply first updates notifications and
 * the avatar and then becomes the status record. Chunks, a lost connection and the time limit all
 * end in `finish`, where the first result wins. Two flags, whether anything was heard and whether
 * the request was sent, decide what an early end means.
 */
#include "status/StatusProbe.h"

#include "platform/Scheduler.h"
#include "status/JsonRead.h"
#include "status/StatusReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>

namespace tavren {

namespace {

constexpr QByteArrayView readyMarker("TAVREN-STATUS-READY");
constexpr QByteArrayView usernamePrompt("Enter your username");
constexpr QByteArrayView loginPrompt("login:");
// The opening brace is part of the marker, so that the JSON begins at the marker's last byte.
constexpr QByteArrayView replyMarker("TAVREN-STATUS {");
constexpr QByteArrayView lineEnd("\r\n");

// The reply's JSON as UTF-8: as sent when it is UTF-8, else read as ISO Latin-1.
QByteArray asUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (!decoder.hasError())
        return bytes.toByteArray();
    // Latin-1 gives every byte a character, so this second reading cannot fail.
    return QString::fromLatin1(bytes).toUtf8();
}

} // namespace

StatusProbe::StatusProbe(Favorite favorite, QString username, QString password, Completion completion,
    StatusServices services, QObject* parent)
    : QObject(parent)
    , favorite_(std::move(favorite))
    , username_(std::move(username))
    , password_(std::move(password))
    , completion_(std::move(completion))
    , services_(std::move(services))
    , scheduler_(&Scheduler::system())
{
}

StatusProbe::~StatusProbe() = default;

void StatusProbe::setScheduler(Scheduler& scheduler)
{
    scheduler_ = &scheduler;
}

void StatusProbe::start()
{
    client_.isStatusOnly = true;
    // Each report is handled as a task of its own, so that a chunk, a loss and the time limit never run
    // inside one another; a probe that is gone by then does nothing.
    QPointer<StatusProbe> self(this);
    client_.onDataReceived = [self](const QByteArray& chunk) {
        QMetaObject::invokeMethod(
            self, [self, chunk] { self->handle(chunk); }, Qt::QueuedConnection);
    };
    client_.onConnectionLost = [self] {
        QMetaObject::invokeMethod(
            self, [self] { self->connectionLost(); }, Qt::QueuedConnection);
    };
    client_.onConnectionFailed = [self] {
        QMetaObject::invokeMethod(
            self, [self] { self->finish(Result::of(Result::Kind::unreachable)); }, Qt::QueuedConnection);
    };
    // Set before the port check and the connection attempt, so the limit covers the whole probe.
    // If it fires after a result, `finish` ignores it.
    scheduler_->schedule(timeLimit, this, [this] { timedOut(); });
    // Queued like the other reports, so that the completion never runs inside `start`. The check
    // also has to come before the cast to 16 bits below, which would turn an out-of-range port
    // into a different one.
    if (!favorite_.hasConnectablePort()) {
        // Not a port at all: nobody can answer there.
        QMetaObject::invokeMethod(
            this, [self] { self->finish(Result::of(Result::Kind::unreachable)); }, Qt::QueuedConnection);
        return;
    }
    client_.connect(favorite_.host, quint16(favorite_.port), favorite_.usesTLS, true);
}

void StatusProbe::handle(const QByteArray& chunk)
{
    // Chunks that were queued when the result went out change nothing any more: the notification steps must
    // not run twice.
    if (finished_)
        return;
    heardBack_ = true;
    // Tested before appending, so the buffer never grows beyond the limit. A board that sends too
    // much before the request counts as unsupported, after it as failed.
    if (buffer_.size() + chunk.size() > maxBufferBytes) {
        finish(Result::of(resultSoFar()));
        return;
    }
    buffer_.append(chunk);
    if (sentCredentials_)
        handleReply();
    else
        handleBeforeRequest();
}

qsizetype StatusProbe::find(QByteArrayView needle, qsizetype scanned, qsizetype from) const
{
    // A match may have begun in the bytes already scanned: step back by one less than its length.
    const qsizetype start = std::max(from, scanned - (needle.size() - 1));
    return QByteArrayView(buffer_).indexOf(needle, start);
}

void StatusProbe::handleBeforeRequest()
{
    // The old position is kept for all three searches, since the member moves to the end of the
    // buffer first.
    const qsizetype scanned = promptScanned_;
    promptScanned_ = buffer_.size();
    // The ready marker wins over a prompt in the same bytes.
    if (find(readyMarker, scanned) >= 0)
        sendRequest();
    else if (find(usernamePrompt, scanned) >= 0 || find(loginPrompt, scanned) >= 0)
        finish(Result::of(Result::Kind::unsupported));
}

void StatusProbe::sendRequest()
{
    // From here on `handle` passes chunks to the reply search and an early end counts as failed,
    // so the request is sent only once.
    sentCredentials_ = true;
    client_.send(requestLine(username_, password_, services_.settings->myAvatar(),
        services_.notifications->lastSeenNotificationID(favorite_.id),
        services_.notifications->registrationPayload(favorite_)));
}

QByteArray StatusProbe::requestLine(const QString& username, const QString& password,
    const std::optional<QString>& avatar, const std::optional<qint64>& notifyAfter,
    const std::optional<StatusNotifications::PushRegistration>& push)
{
    QJsonObject request { { "username", username }, { "password", password } };
    if (avatar)
        request.insert("avatar", *avatar);
    if (notifyAfter)
        request.insert("notifyAfter", *notifyAfter);
    if (push)
        request.insert("push", QJsonObject { { "handle", push->handle }, { "key", push->key } });
    // Compact output has no line breaks and JSON escapes those inside strings, so the newline
    // added here is the only one and ends the request.
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

void StatusProbe::handleReply()
{
    // Everything since the connection began is searched, as the marker may have come with the greeting.
    if (!replyMarkerAt_) {
        // The marker is searched only until it is found; its position is then kept while later
        // chunks bring the rest of the line.
        const qsizetype at = find(replyMarker, markerScanned_);
        markerScanned_ = buffer_.size();
        if (at < 0)
            return;
        replyMarkerAt_ = at;
        lineEndScanned_ = at;
    }
    // The search starts at the marker, so line ends in the greeting before it do not count. Until
    // the line is complete, the probe waits for the next chunk.
    const qsizetype end = find(lineEnd, lineEndScanned_, *replyMarkerAt_);
    lineEndScanned_ = buffer_.size();
    if (end < 0)
        return;
    // The marker is 15 bytes long: found at 100, it puts the brace at 114. The slice stops before
    // the line end.
    const qsizetype brace = *replyMarkerAt_ + replyMarker.size() - 1;
    const QByteArrayView json = QByteArrayView(buffer_).sliced(brace, end - brace);

    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(asUtf8(json), &error);
    const QJsonObject reply = document.object();
    // "ok" must be the JSON value true; a number 1, a text "true" or a missing key makes the reply
    // a failure, and neither notifications nor the avatar are touched.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || reply.value(QLatin1String("ok")) != QJsonValue(true)) {
        finish(Result::of(Result::Kind::failed));
        return;
    }
    processNotifications(reply);
    boardstatus::Status status = boardstatus::statusFromReply(reply, favorite_.name);
    if (const QJsonValue avatar = reply.value(QLatin1String("myAvatar")); avatar.isString())
        services_.settings->adoptBoardAvatarIfUnset(avatar.toString());
    finish(Result::of(std::move(status)));
}

void StatusProbe::processNotifications(const QJsonObject& reply)
{
    const std::optional<qint64> latest
        = boardstatus::json::integer(reply.value(QLatin1String("notifyLatest")));
    // Without a whole number here the notification part of the reply is skipped, including the
    // unread count, while the status itself is still read.
    if (!latest)
        return;
    const QJsonValue list = reply.value(QLatin1String("notifications"));
    QJsonArray notifications = list.isArray() ? list.toArray() : QJsonArray();
    for (const QJsonValue& entry : std::as_const(notifications))
        if (!entry.isObject())
            notifications = QJsonArray();
    const qint64 unread = boardstatus::json::integer(reply.value(QLatin1String("notifyUnread"))).value_or(0);

    StatusNotifications& notifier = *services_.notifications;
    // The count and the badge follow each such reply, also the first one from a board, which
    // announces no messages.
    notifier.setUnreadChat(favorite_, unread);
    notifier.updateDockBadge();

    const std::optional<qint64> seen = notifier.lastSeenNotificationID(favorite_.id);
    if (!seen) {
        // A board never seen before: its backlog is not news.
        notifier.setLastSeenNotificationID(*latest, favorite_.id);
        return;
    }
    for (const QJsonValue& entry : std::as_const(notifications)) {
        const QJsonObject notification = entry.toObject();
        const std::optional<qint64> id = boardstatus::json::integer(notification.value(QLatin1String("id")));
        // Compared with the mark as it was before this reply: with 40 seen, entries 39, 41 and 42
        // announce the last two. An entry without a whole-number id is passed over.
        if (id && *id > *seen)
            notifier.notifyChatMessage(notification, favorite_);
    }
    // The mark only moves up; a board that reports 38 after 40 leaves it at 40.
    if (*latest > *seen)
        notifier.setLastSeenNotificationID(*latest, favorite_.id);
}

void StatusProbe::connectionLost()
{
    // Differs from `resultSoFar`: a connection that drops after some bytes is a failure even
    // before the request was sent, so it does not mark the board as unsupported.
    finish(Result::of(heardBack_ ? Result::Kind::failed : Result::Kind::unreachable));
}

void StatusProbe::timedOut()
{
    finish(Result::of(resultSoFar()));
}

StatusProbe::Result::Kind StatusProbe::resultSoFar() const
{
    // Once the request is out, the board has shown the ready marker, so silence or too much data
    // means a failed check and not an unsupported board.
    if (sentCredentials_)
        return Result::Kind::failed;
    return heardBack_ ? Result::Kind::unsupported : Result::Kind::unreachable;
}

void StatusProbe::finish(const Result& result)
{
    if (finished_)
        return;
    finished_ = true;
    // Cleared before disconnecting, so that the probe's own disconnect is not reported as a loss.
    // Reports already queued still arrive and stop at the `finished_` checks.
    client_.onConnectionLost = nullptr;
    client_.onConnectionFailed = nullptr;
    client_.disconnect();
    // Called last, when the connection is closed and the flag is set; `finish` uses no member
    // after it.
    if (completion_)
        completion_(result);
}

} // namespace tavren

/*
 * Keeps two registrations at a push relay, one for the device and one handle per board, and stores
 * the results in the push store. A device token starts or refreshes the device registration; a
 * payload request for a board without a record queues a handle request, which registers the device
 * first if none is stored. Every relay call goes through one sender whose handler runs later from
 * the event loop, so callers learn the outcome from the store, a callback or the finished signal.
 * Two guards, one flag for the device and a set of board ids, keep requests from overlapping.
 */
#include "notifications/PushRegistrar.h"

#include "favorites/Favorite.h"
#include "notifications/ChatNotifier.h"
#include "platform/Defaults.h"

#include "TavrenANSI/Log.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// No name stays distinct from an empty one, so a record without a user matches only a favourite
// without a user.
std::optional<QString> lowerCase(const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    return name->toLower();
}

} // namespace

PushRegistrar::PushRegistrar(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , network_(new QNetworkAccessManager(this))
{
    // Filled in once here, so the other methods can dereference the settings without a check.
    if (!services_.defaults)
        services_.defaults = &Defaults::standard();
}

PushRegistrar::~PushRegistrar() = default;

PushRegistrar& PushRegistrar::shared()
{
    // Lives as long as the process, like the notifier that forgets boards through it.
    static PushRegistrar* registrar = new PushRegistrar(Services {});
    return *registrar;
}

QUrl PushRegistrar::relayURL() const
{
    const QVariant configured = services_.defaults->value(QLatin1String(relayURLKey));
    if (configured.isValid()) {
        const QUrl url(configured.toString(), QUrl::StrictMode);
        // The device's bearer secret travels with every request: never over plain HTTP.
        if (url.isValid() && url.scheme() == "https"_L1 && !url.host().isEmpty())
            return url;
        Log::debug("[Push] pushRelayURL is not an https address; using the built-in relay");
    }
    return services_.builtInRelayURL;
}

void PushRegistrar::registerForRemoteNotifications()
{
    if (services_.requestRemoteNotifications)
        services_.requestRemoteNotifications(*this);
    else
        didFail(u"Remote notifications are not available on Linux."_s);
}

void PushRegistrar::didRegisterForRemoteNotifications(const QByteArray& deviceToken)
{
    // Stored before the queued call, which reads the token from this field when the event loop
    // runs it.
    apnsToken_ = hexToken(deviceToken);
    QMetaObject::invokeMethod(
        this, [this] { registerDevice(); }, Qt::QueuedConnection);
}

void PushRegistrar::didFail(const QString& description)
{
    Log::debug([&] { return "[Push] APNs registration failed: " + description.toStdString(); });
}

QString PushRegistrar::hexToken(const QByteArray& deviceToken)
{
    return QString::fromLatin1(deviceToken.toHex());
}

QString PushRegistrar::makeBoardKey()
{
    QByteArray key(boardKeyBytes, Qt::Uninitialized);
    // Uses the operating system's generator because the result is an encryption key; 32 bytes
    // become 44 base64 characters.
    QRandomGenerator::system()->generate(key.begin(), key.end());
    return QString::fromLatin1(key.toBase64());
}

std::optional<QJsonObject> PushRegistrar::registrationPayload(const Favorite& favorite)
{
    Defaults& defaults = *services_.defaults;
    // The key must not cross a plain Telnet line: boards reached without TLS get no push.
    if (!favorite.usesTLS)
        return std::nullopt;
    if (!defaults.boolValue("notificationsEnabled"_L1) || !defaults.boolValue("chatNotificationsEnabled"_L1)
        || ChatNotifier::isBoardMuted(defaults, favorite.id))
        return std::nullopt;
    if (const std::optional<PushStore::Board> record = PushStore::board(favorite.id)) {
        // The same user in another letter case, such as "Ann" and "ann", keeps the record, and the
        // board is given the same handle and key each time.
        if (lowerCase(record->user) == lowerCase(favorite.username))
            return QJsonObject { { "handle", record->handle }, { "key", record->key } };
        // Another user logged in to this favourite: the old user's pushes and seen ids are not theirs.
        forgetBoard(favorite.id);
        // The seen id is kept both in the settings and in the push store, so both copies have to
        // go.
        defaults.remove(QLatin1String(ChatNotifier::seenKeyPrefix) + uuidText(favorite.id));
        PushStore::remove(PushStore::seenAccount(favorite.id));
    }
    if (!apnsToken_ || working_.contains(favorite.id))
        return std::nullopt;
    // Marked before the request is queued, so a second call before the event loop turns does not
    // queue another. The callback below unmarks the board; a path that skipped it would block
    // further requests for that board.
    working_.insert(favorite.id);
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<PushRegistrar>(this), favorite] {
            if (self)
                self->registerHandle(favorite, [self, id = favorite.id] {
                    if (self)
                        self->working_.remove(id);
                });
        },
        Qt::QueuedConnection);
    return std::nullopt;
}

void PushRegistrar::forgetBoard(const QUuid& favoriteID)
{
    // Read before the removal below, since the record holds the handle the relay must be told to
    // drop.
    const std::optional<PushStore::Board> record = PushStore::board(favoriteID);
    // A record that no longer decodes goes too: it names no handle to drop, and nothing could use it.
    PushStore::remove(PushStore::boardAccount(favoriteID));
    if (!record)
        return;
    const std::optional<PushStore::Device> device = PushStore::device();
    if (!device)
        return;
    // Handle and device are captured as copies because their stored records may be gone when this
    // runs. The local record is already removed, whatever the relay answers.
    QMetaObject::invokeMethod(
        this, [this, handle = record->handle, device = *device] { unregisterHandle(handle, device); },
        Qt::QueuedConnection);
}

void PushRegistrar::forgetBoard(const Favorite& favorite)
{
    forgetBoard(favorite.id);
}

// One registration runs at a time. `done` means only that there is nothing more to wait for:
// without a token, or while another registration runs, it is called at once, so callers must look
// in the store for a device.
void PushRegistrar::registerDevice(std::function<void()> done)
{
    const auto finishedNow = [&done] {
        if (done)
            done();
    };
    if (!apnsToken_ || registering_) {
        finishedNow();
        return;
    }
    registering_ = true;
    const QString token = *apnsToken_;
    auto finish = [self = QPointer<PushRegistrar>(this), done = std::move(done)] {
        if (self) {
            // Cleared before the signal and `done`, so either may start a new registration.
            self->registering_ = false;
            emit self->registrationFinished();
        }
        if (done)
            done();
    };
    const std::optional<PushStore::Device> stored = PushStore::device();
    // Token and environment are unchanged, so the relay already has what it needs and no request
    // is sent.
    if (stored && stored->token == token && stored->environment == QLatin1String(environment)) {
        finish();
        return;
    }
    if (!stored) {
        registerNewDevice(token, std::move(finish));
        return;
    }
    // A new token keeps the device's id and secret. On an answer other than 204 or 401 the old
    // record stays, and since its token still differs, the next call tries again.
    sendRelayRequest("PUT", u"v1/devices/self"_s,
        QJsonObject { { "token", token }, { "environment", QLatin1String(environment) } }, stored,
        [this, token, device = *stored, finish = std::move(finish)](const RelayReply& reply) mutable {
            if (!reply.failed && reply.status == 204) {
                PushStore::saveDevice({ device.id, device.secret, token, QLatin1String(environment) });
                finish();
            } else if (!reply.failed && reply.status == 401) {
                // The relay no longer knows this device: every record made under it is void.
                PushStore::remove(std::nullopt);
                // `finish` moves along with the new request, so the registering flag stays set
                // until that one ends too.
                registerNewDevice(token, std::move(finish));
            } else {
                finish();
            }
        });
}

void PushRegistrar::registerNewDevice(const QString& token, std::function<void()> finish)
{
    sendRelayRequest("POST", u"v1/devices"_s,
        QJsonObject { { "token", token }, { "environment", QLatin1String(environment) },
            { "topic", QLatin1String(topic) } },
        std::nullopt, [token, finish = std::move(finish)](const RelayReply& reply) {
            if (const std::optional<QJsonObject> object = usableReply(reply, 201)) {
                const QJsonValue id = object->value("device"_L1);
                const QJsonValue secret = object->value("secret"_L1);
                // A missing member is not a string either, so an incomplete answer saves nothing,
                // yet `finish` still runs.
                if (id.isString() && secret.isString())
                    PushStore::saveDevice(
                        { id.toString(), secret.toString(), token, QLatin1String(environment) });
            }
            finish();
        });
}

void PushRegistrar::registerHandle(const Favorite& favorite, std::function<void()> done)
{
    if (const std::optional<PushStore::Device> device = PushStore::device()) {
        requestHandle(favorite, *device, std::move(done));
        return;
    }
    registerDevice([self = QPointer<PushRegistrar>(this), favorite, done = std::move(done)]() mutable {
        // Reads the store again, because the callback comes after failures as well as successes.
        const std::optional<PushStore::Device> device = PushStore::device();
        if (!self || !device) {
            if (self)
                emit self->registrationFinished();
            if (done)
                done();
            return;
        }
        self->requestHandle(favorite, *device, std::move(done));
    });
}

void PushRegistrar::requestHandle(
    const Favorite& favorite, const PushStore::Device& device, std::function<void()> done)
{
    // The board's key is made here only after the relay grants a handle, and is saved locally
    // without being part of any relay request.
    sendRelayRequest("POST", u"v1/handles"_s, std::nullopt, device,
        [self = QPointer<PushRegistrar>(this), favorite, done = std::move(done)](const RelayReply& reply) {
            if (const std::optional<QJsonObject> object = usableReply(reply, 201)) {
                const QJsonValue handle = object->value("handle"_L1);
                if (handle.isString())
                    PushStore::save(
                        { handle.toString(), makeBoardKey(), favorite.id, favorite.name, favorite.username });
            }
            // Runs before the signal, so a board is no longer marked as working when listeners ask
            // for its payload again.
            if (done)
                done();
            if (self)
                emit self->registrationFinished();
        });
}

void PushRegistrar::unregisterHandle(
    const QString& handle, const PushStore::Device& device, std::function<void()> done)
{
    // The answer is ignored: a failed delete leaves the handle at the relay and is not repeated.
    sendRelayRequest("DELETE", "v1/handles/"_L1 + handle, std::nullopt, device,
        [done = std::move(done)](const RelayReply&) {
            if (done)
                done();
        });
}

void PushRegistrar::sendRelayRequest(const QByteArray& method, const QString& path,
    const std::optional<QJsonObject>& body, const std::optional<PushStore::Device>& device,
    ReplyHandler handler)
{
    QUrl url = relayURL();
    if (!url.isValid() || url.isEmpty()) {
        // Queued, so that a handler never runs inside the call that sent the request, with or
        // without a relay.
        QMetaObject::invokeMethod(
            this,
            [handler = std::move(handler)] {
                handler({ {}, 0, true });
            },
            Qt::QueuedConnection);
        return;
    }
    QString base = url.path();
    // Keeps a path prefix of the relay: "/push" gives "/push/v1/devices", and an empty path gives
    // "/v1/devices".
    if (!base.endsWith(u'/'))
        base += u'/';
    url.setPath(base + path);

    QNetworkRequest request(url);
    request.setTransferTimeout(requestTimeoutMs);
    if (services_.tls)
        request.setSslConfiguration(*services_.tls);
    QByteArray bytes;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    if (device)
        request.setRawHeader("Authorization", "Bearer " + (device->id + u'.' + device->secret).toUtf8());
    QNetworkReply* reply = network_->sendCustomRequest(request, method, bytes);
    // With `this` as context, the handler is dropped if the registrar is destroyed first. The
    // reply is deleted later because it is still emitting this signal.
    connect(reply, &QNetworkReply::finished, this, [reply, handler = std::move(handler)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        RelayReply answer;
        answer.status = status.isValid() ? status.toInt() : 0;
        answer.body = reply->readAll();
        // Qt reports a 404 as an error too, but it carries a status and so counts as an answer; a
        // timeout before any status counts as failed.
        answer.failed = !status.isValid() && reply->error() != QNetworkReply::NoError;
        handler(answer);
    });
}

std::optional<QJsonObject> PushRegistrar::usableReply(const RelayReply& reply, int expectedStatus)
{
    if (reply.failed || reply.status != expectedStatus)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // One number or null among the values voids the whole reply. An empty object passes, so
    // callers still check the members they need.
    for (const QJsonValue& value : object)
        if (!value.isString())
            return std::nullopt;
    return object;
}

} // namespace tavren

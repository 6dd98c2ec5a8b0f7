#pragma once

#include "favorites/PushForgetting.h"
#include "notifications/PushStore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tavren {

class Defaults;
struct Favorite;

// Registers the device for remote notifications, keeps its registration with the push relay current, and
// gives each board whose chat notifications are wanted a relay handle and a random key, which the status
// exchange sends to the board.  The board encrypts its pushes with the key; the relay never sees it.
//
// Linux has no push transport for desktop programs: `registerForRemoteNotifications` reports failure (one
// log line), no token arrives, and so no relay request is ever made.  A transport that can deliver a token
// plugs in through `Services::requestRemoteNotifications` and `didRegisterForRemoteNotifications`.
//
// The relay's address is the "pushRelayURL" setting when it is an https address, else the built-in one
// (none: nothing is sent).  Relay failures are silent and not retried here.
//
// Main thread only; the relay requests run asynchronously on it.
class PushRegistrar : public QObject, public PushForgetting {
    Q_OBJECT

public:
    static constexpr const char* relayURLKey = "pushRelayURL";
    static constexpr const char* environment = "production";
    static constexpr const char* topic = "com.tavren.terminal";
    static constexpr int requestTimeoutMs = 15'000;
    static constexpr int boardKeyBytes = 32;

    struct Services {
        Defaults* defaults = nullptr; // the standard settings when none
        // Asks the platform for a token; it answers with `didRegisterForRemoteNotifications` or `didFail`.
        // None: the platform has no push transport, and registration fails at once.
        std::function<void(PushRegistrar&)> requestRemoteNotifications;
        // The relay to use when "pushRelayURL" names none; empty: no relay.
        QUrl builtInRelayURL;
        // TLS settings of the relay requests (tests trust their own CA); the system's when none.
        std::optional<QSslConfiguration> tls;
    };

    // One relay answer: the body and the HTTP status (0 when the answer was not HTTP).
    struct RelayReply {
        QByteArray body;
        int status = 0;
        bool failed = false; // no answer at all: transport error, or no relay to ask
    };

    explicit PushRegistrar(Services services, QObject* parent = nullptr);
    ~PushRegistrar() override;

    static PushRegistrar& shared();

    const std::optional<QString>& apnsToken() const { return apnsToken_; }
    bool isRegistering() const { return registering_; }
    bool isWorking(const QUuid& favoriteID) const { return working_.contains(favoriteID); }

    QUrl relayURL() const;

    void registerForRemoteNotifications();
    void didRegisterForRemoteNotifications(const QByteArray& deviceToken);
    void didFail(const QString& description);

    // The board's "push" object for the status request, or nothing: notifications off, the board muted,
    // not over TLS, or no handle yet (one is then asked for, and goes with the next request).
    std::optional<QJsonObject> registrationPayload(const Favorite& favorite);

    // Drops the board's record and its handle at the relay.
    void forgetBoard(const QUuid& favoriteID);
    void forgetBoard(const Favorite& favorite) override;

    // Creates, updates or keeps the device registration; `done` follows on every path.
    void registerDevice(std::function<void()> done = nullptr);
    void registerHandle(const Favorite& favorite, std::function<void()> done = nullptr);
    void unregisterHandle(
        const QString& handle, const PushStore::Device& device, std::function<void()> done = nullptr);

    using ReplyHandler = std::function<void(const RelayReply&)>;
    void sendRelayRequest(const QByteArray& method, const QString& path,
        const std::optional<QJsonObject>& body, const std::optional<PushStore::Device>& device,
        ReplyHandler handler);

    // The reply's object when the status matches and every value is text.
    static std::optional<QJsonObject> usableReply(const RelayReply& reply, int expectedStatus);
    static QString hexToken(const QByteArray& deviceToken);
    static QString makeBoardKey();

signals:
    // A device or handle registration has ended, whatever its outcome.
    void registrationFinished();

private:
    void registerNewDevice(const QString& token, std::function<void()> finish);
    void requestHandle(const Favorite& favorite, const PushStore::Device& device, std::function<void()> done);

    Services services_;
    QNetworkAccessManager* network_;
    std::optional<QString> apnsToken_;
    QSet<QUuid> working_;
    bool registering_ = false;
};

} // namespace tavren

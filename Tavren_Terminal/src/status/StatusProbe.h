#pragma once

#include "connections/TelnetClient.h"
#include "favorites/Favorite.h"
#include "status/BoardStatus.h"
#include "status/StatusServices.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tavren {

class Scheduler;

// One status check of one Tavren board over a Telnet connection of its own, in status-only mode: the board
// says "TAVREN-STATUS-READY", the probe sends its login as one line of JSON, the board answers with one line
// "TAVREN-STATUS {…}" + CR LF, and the probe turns that into a status record.  On the way it hands the
// board's chat notifications, unread chat count and idea of the user's avatar to the services.  Exactly one
// result reaches the completion, on the main thread, never from inside `start()`, after the connection
// is closed.  One budget of 8 seconds covers the connection, the greeting and the exchange.
//
// What the board sends is kept (at most 1 MiB, then the check fails as far as it got) and searched
// for the markers only from where the last search stopped.  The request line carries the password, over
// plain Telnet when the favourite is not TLS, as boards expect; it is never logged.
class StatusProbe : public QObject {
    Q_OBJECT

public:
    struct Result {
        enum class Kind { status, unsupported, failed, unreachable };
        Kind kind;
        std::optional<boardstatus::Status> status; // with `status` only

        static Result of(Kind kind) { return { kind, std::nullopt }; }
        static Result of(boardstatus::Status status) { return { Kind::status, std::move(status) }; }
    };

    using Completion = std::function<void(const Result&)>;

    static constexpr std::chrono::seconds timeLimit { 8 };
    static constexpr qsizetype maxBufferBytes = 1024 * 1024;

    StatusProbe(Favorite favorite, QString username, QString password, Completion completion,
        StatusServices services = StatusServices::standard(), QObject* parent = nullptr);
    ~StatusProbe() override;

    // The time of the budget; the system's unless set.  It must outlive the probe.
    void setScheduler(Scheduler& scheduler);
    // The probe's own connection, for a caller that must set its certificate store.
    TelnetClient& client() { return client_; }
    const Favorite& favorite() const { return favorite_; }

    // Begins the check and returns at once.
    void start();

    bool sentCredentials() const { return sentCredentials_; }
    bool heardBack() const { return heardBack_; }
    bool isFinished() const { return finished_; }

    // The request line: compact JSON with the login and what else is known, then LF.
    static QByteArray requestLine(const QString& username, const QString& password,
        const std::optional<QString>& avatar, const std::optional<qint64>& notifyAfter,
        const std::optional<StatusNotifications::PushRegistration>& push);

private:
    void handle(const QByteArray& chunk);
    void handleBeforeRequest();
    void handleReply();
    void sendRequest();
    void processNotifications(const QJsonObject& reply);
    void connectionLost();
    void timedOut();
    // The result that the state reached so far gives when the exchange stops here.
    Result::Kind resultSoFar() const;
    void finish(const Result& result);
    // Where `needle` first occurs in the buffer, not before `from`, given that a search of its first
    // `scanned` bytes found nothing; -1 when it does not.
    qsizetype find(QByteArrayView needle, qsizetype scanned, qsizetype from = 0) const;

    Favorite favorite_;
    QString username_;
    QString password_;
    Completion completion_;
    StatusServices services_;
    TelnetClient client_;
    Scheduler* scheduler_;
    QByteArray buffer_;
    bool sentCredentials_ = false;
    bool heardBack_ = false;
    bool finished_ = false;
    // How far the searches got: before the request, for the reply marker, for its CR LF.
    qsizetype promptScanned_ = 0;
    qsizetype markerScanned_ = 0;
    qsizetype lineEndScanned_ = 0;
    std::optional<qsizetype> replyMarkerAt_;
};

} // namespace tavren

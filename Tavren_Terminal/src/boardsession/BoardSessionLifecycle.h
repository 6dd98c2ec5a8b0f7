#pragma once

#include "TavrenANSI/Log.h"
#include "boardsession/BoardTransport.h"
#include "connections/PreMarkerScanner.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavren {

// The part of a board session's life that mail and forums share: the connect (the port check, the login
// and the transport's reports), the scan for the marker and a refused login, the reconnect schedule after
// an unplanned loss (waits of 2, 4, 8, 16 and then 30 s, ten attempts), the stop at a refused certificate
// (until that board's stored certificates change, or the user connects again), and the close a short while
// after the log-off, which holds the transport so that the session may go at once.  The session keeps its own
// published state and tells the lifecycle what happened.
//
// Main thread only.  Scheduled work is tied to the context the session passes, so a removed session never
// connects again.
class BoardSessionLifecycle {
public:
    static constexpr int maxReconnectAttempts = 10;
    static constexpr std::chrono::milliseconds closeDelay { 200 };

    // The wait before reconnect attempt n (1-based): 2^n seconds, at most 30.
    static std::chrono::seconds reconnectDelay(int attempt);
    static QString unreachableText(const QString& boardName);
    static QString invalidPortText(const QString& boardName);
    // What a board prints before the marker when it refuses the automatic login.
    static constexpr const char* loginRefusalTexts[]
        = { "Auto-login failed", "requires auto-login credentials" };
    // The transport a test scripted, else a Telnet connection to the board.
    static std::shared_ptr<BoardTransport> transportOr(std::unique_ptr<BoardTransport> scripted);

    // `logTag` opens the log lines ("[MailSession]").
    BoardSessionLifecycle(
        std::string logTag, std::shared_ptr<BoardTransport> transport, Scheduler* scheduler);

    PreMarkerScanner& scanner() { return scanner_; }
    const PreMarkerScanner& scanner() const { return scanner_; }
    BoardTransport& transport() const { return *transport_; }
    const std::shared_ptr<BoardTransport>& sharedTransport() const { return transport_; }
    Scheduler& scheduler() const { return *scheduler_; }

    bool isReconnecting() const { return isReconnecting_; }
    int reconnectAttempt() const { return reconnectAttempt_; }
    bool isIntentionallyDisconnected() const { return intentionalDisconnect_; }
    // The attempts are used up and nothing waits: only a new `connect()` starts again.
    bool hasGivenUp() const { return !isReconnecting_ && reconnectAttempt_ >= maxReconnectAttempts; }
    // While the board's certificate stands refused: the window's sentence (BoardCertificateText).
    // Nothing is retried meanwhile; the next `beginConnect` clears it.
    const std::optional<QString>& certificateRefusal() const { return certificateRefusal_; }

    // What the transport reports, handed to the session while `context` lives.
    struct Reports {
        std::function<void(const QByteArray& bytes)> received;
        std::function<void()> lost;
        std::function<void()> failed;
        // The certificate was refused: the schedule stopped and `certificateRefusal` holds the sentence.
        std::function<void()> certificateRefused;
        // After that, the board's stored certificates changed: the session connects again.
        std::function<void()> certificateTrustChanged;
    };

    // A connect by the user or by the schedule: a wait still pending and a close still due from an earlier
    // log-off would each end the new connection, so both are cancelled; the scan starts afresh.
    void beginConnect();
    // After `beginConnect`: the transport logs in to `frontEnd` in text mode and reports to `reports`.
    // False, logged and with the schedule stopped, when the favourite's port cannot be connected to; the
    // session then shows `invalidPortText`.
    // `Board` is a `Favorite` (its host, port, TLS flag and port check), a template so that this area
    // needs no favourites.
    template <typename Board>
    bool prepareConnection(const Board& board, BoardTransport::FrontEnd frontEnd, const QString& username,
        const QString& password, QObject* context, Reports reports)
    {
        if (!board.hasConnectablePort()) {
            refuseStoredPort(board.port);
            return false;
        }
        installReports(frontEnd, username, password, context, std::move(reports));
        return true;
    }
    template <typename Board> void openConnection(const Board& board)
    {
        host_ = board.host;
        transport_->connect(board.host, quint16(board.port), board.usesTLS);
    }
    // Bytes before the marker.  A refusal (logged, the schedule stopped) and the marker come back for the
    // session to act on, the marker with the bytes after it; a board that sends 1 MiB without a marker is
    // closed as lost, which the schedule takes over.  The scan starts afresh after either.
    PreMarkerScanner::Outcome scanBeforeMarker(const QByteArray& chunk);
    // One step of the schedule.  Returns false, logged, when the attempts are used up (nothing is waited
    // for then); otherwise `attempt` runs after the wait unless it is cancelled or `context` is gone.  An
    // earlier wait is cancelled: two waits must never both connect.
    bool scheduleReconnect(
        QObject* context, std::function<void()> attempt, SourceLocation where = SourceLocation::current());
    // The board answered: the schedule starts again from its first wait.
    void reachedPacketMode();
    // Nothing more is waited for (a refusal, or the end of the schedule).
    void stopReconnecting();
    // The session moves the count on by itself (mail's broken streams).
    void setReconnectAttempt(int attempt) { reconnectAttempt_ = attempt; }
    void cancelReconnect();
    // The user's close: no reconnect follows, and the schedule starts afresh at the next connect.
    void endByUser();
    // Closes the transport after `closeDelay`, whatever becomes of the session meanwhile.
    void closeAfterDelay();

private:
    void refuseStoredPort(qint64 port);
    void refuseCertificate(const QString& sentence);
    void installReports(BoardTransport::FrontEnd frontEnd, const QString& username, const QString& password,
        QObject* context, Reports reports);

    std::string logTag_;
    PreMarkerScanner scanner_;
    std::shared_ptr<BoardTransport> transport_;
    Scheduler* scheduler_;
    bool isReconnecting_ = false;
    bool intentionalDisconnect_ = false;
    int reconnectAttempt_ = 0;
    QString host_;
    std::optional<QString> certificateRefusal_;
    Scheduler::Task reconnectTask_;
    Scheduler::Task closeTask_;
};

} // namespace tavren

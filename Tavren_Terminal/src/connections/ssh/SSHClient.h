#pragma once

#include "connections/ConnectFailure.h"
#include "connections/ssh/ClientAuthDelegate.h"
#include "connections/ssh/HostKeyCheckDelegate.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavren {

class Scheduler;
class SSHSessionWorker;
struct LibsshLibrary;

// One interactive terminal session to a board over SSH: the login key first, then the saved password;
// the host key trusted on first use and checked afterwards; a pseudo-terminal of type
// "xterm-256color" and a shell.  The connection runs on a worker thread of its own; every callback and
// every change of a field happens on the main thread.
class SSHClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(QString host READ host NOTIFY hostChanged)
    Q_PROPERTY(quint16 port READ port NOTIFY portChanged)

public:
    struct Notice {
        QString text;
        int color;
        bool operator==(const Notice&) const = default;
    };

    // At most this much received output is handed to the owner per turn of the event loop.
    static constexpr qsizetype maxDeliverySize = 262144;
    // A server that takes nothing we send for this long, with more than the worker's bound queued,
    // has its connection ended as lost.
    static constexpr std::chrono::milliseconds outputStallLimit { 30000 };

    // The time of the stall check; the system's unless set (tests step their own).  It must outlive the
    // client.
    void setScheduler(Scheduler& scheduler) { scheduler_ = &scheduler; }
    // Where the connections take libssh from: the process's one copy (LibsshLibrary::shared) unless set
    // (tests give a library that cannot be found).
    void setLibrary(const LibsshLibrary* (*library)()) { library_ = library; }
    // Bytes sent and not yet written to the channel.
    qint64 queuedOutputBytes() const;

    explicit SSHClient(QObject* parent = nullptr);
    ~SSHClient() override;

    bool isConnected() const { return connected_; }
    QString host() const { return currentHost_; }
    quint16 port() const { return currentPort_; }
    bool sessionEndedCleanly() const { return endedCleanly_; }
    int terminalWidth() const { return width_; }
    int terminalHeight() const { return height_; }

    std::function<void(const QByteArray&)> onDataReceived;
    std::function<void()> onConnectionLost;
    std::function<void()> onConnectionFailed;
    // Everything sent has been handed to the channel: `queuedOutputBytes()` is back to zero.
    std::function<void()> onOutputTaken;

    // Returns at once; the outcome arrives through isConnected, onDataReceived and onConnectionFailed.
    void connect(const QString& host, quint16 port, const QString& username, const QString& password);
    void send(const QByteArray& bytes);
    void resize(int columns, int rows);
    // Ends the session or the attempt at the owner's request; calls no callback.
    void disconnect();

    // CR LF, ESC [ color m, the text, ESC [0m, CR LF.
    static QByteArray noticeBytes(const QString& text, int color);
    // What a failed attempt writes into the terminal.
    static QList<Notice> failureNotices(
        const HostKeyCheckDelegate& hostCheck, const ClientAuthDelegate& auth, bool authenticated);

signals:
    void isConnectedChanged(bool connected);
    void hostChanged(const QString& host);
    void portChanged(quint16 port);

private:
    void writeNotice(const QString& text, int color);
    void setConnected(bool value);
    void releaseAttempt();
    void channelOpened(quint64 attempt);
    void connectedStep(
        quint64 attempt, const std::optional<QString>& firstTrusted, int columnsAtConnect, int rowsAtConnect);
    void dataArrived(quint64 attempt, const QByteArray& bytes);
    void attemptFailed(quint64 attempt, const HostKeyCheckDelegate& hostCheck, const ClientAuthDelegate& auth,
        bool authenticated, std::optional<ConnectFailure::Kind> connectFailure,
        const std::optional<QString>& sentence);
    void handleClose(quint64 attempt, bool cleanly);
    void outputTaken(quint64 attempt);
    void scheduleDelivery();
    void deliveryTurn(quint64 attempt);
    void clearPending();
    void watchQueuedOutput();

    bool connected_ = false;
    QString currentHost_;
    quint16 currentPort_ = 22;
    bool endedCleanly_ = false;
    int width_ = 80;
    int height_ = 24;
    // Raised by every connect and disconnect; results of an older attempt are dropped.
    quint64 generation_ = 0;
    bool sessionChannelOpen_ = false;
    std::shared_ptr<SSHSessionWorker> worker_;
    // Received output not yet handed to the owner, read from `pendingOffset_` on, and the end that
    // waits behind it.
    QByteArray pending_;
    qsizetype pendingOffset_ = 0;
    bool deliveryScheduled_ = false;
    std::optional<bool> closeBehindPending_;
    bool stallCheckPending_ = false;
    std::shared_ptr<struct SSHClientLink> link_;
    Scheduler* scheduler_;
    const LibsshLibrary* (*library_)();
};

} // namespace tavren

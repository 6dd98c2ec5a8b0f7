#pragma once

#include "connections/ConnectFailure.h"
#include "connections/TelnetParser.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

class QAbstractSocket;

namespace tavren {

class CertificateTrust;
class Scheduler;

// The one Telnet transport of the application, plain or over TLS.  It answers the board's option
// negotiation, announces the terminal type that selects the board's front end, logs in through
// NEW-ENVIRON, reports a board that asks for NEW-ENVIRON (a Tavren board), and in the marker modes
// switches itself to pass-through once the TVP marker has gone by, so that PacketClient can frame packets.
//
// Everything runs on the thread that owns the object (the main thread): the sockets' signals arrive
// there and every callback is called there.  One object serves a session for its whole life; `connect`
// may be called again to reconnect, and events of a replaced connection are dropped.
//
// Note: `connect` and `disconnect` hide QObject's functions of those names; inside this class the Qt
// ones are always called as QObject::connect / QObject::disconnect.
class TelnetClient : public QObject, private TelnetParser::Listener {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(QString host READ host NOTIFY hostChanged)
    Q_PROPERTY(quint16 port READ port NOTIFY portChanged)

public:
    // At most this much is taken from the socket per turn of the event loop, so a flood never stalls the
    // window; Qt holds at most `readBufferSize` ahead of us and the kernel's window does the rest.
    static constexpr qint64 maxReadSize = 262144;
    static constexpr qint64 readBufferSize = 4 * maxReadSize;
    // A board that never reads what we send (the answers to its requests pile up) is not read from
    // while more than this waits to go out, and the connection is lost when it stays so for
    // `outputStallLimit`.
    static constexpr qint64 defaultMaxQueuedOutput = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds outputStallLimit { 30000 };
    static constexpr std::chrono::milliseconds markerGiveUpDelay { 20000 };

    // Runs `work` on a later turn of the event loop, unless `context` is gone by then: the next read of
    // a flood.  Tests hold the turns to step through a flood one read at a time.
    using TurnScheduler = std::function<void(QObject* context, std::function<void()> work)>;

    explicit TelnetClient(QObject* parent = nullptr);
    ~TelnetClient() override;

    // Callbacks, set by the owner before `connect`; always called on the owning thread.
    std::function<void(const QByteArray&)> onDataReceived;
    // A sentence of the application's own (a refused or failed connection), as UTF-8 text with its colour.
    // It is no board output and must not be read through the board's code page; without this callback it
    // goes to `onDataReceived`.
    std::function<void(const QByteArray&)> onNotice;
    std::function<void()> onConnectionLost; // a connection that had come up has ended
    std::function<void()> onConnectionFailed; // it ended before it came up (or after a clean session end)
    std::function<void()> onTavrenDetected; // the board asked DO NEW-ENVIRON; posted, never called inline

    // Login and mode fields, set by the owner before `connect`; `connect` leaves them as they are.
    std::optional<QString> autoLoginUsername;
    std::optional<QString> autoLoginPassword;
    bool isChatOnly = false;
    bool isMailOnly = false;
    bool isForumsOnly = false;
    bool isClubOnly = false;
    std::optional<QString> gameLaunch;
    bool isRegisterOnly = false;
    bool isStatusOnly = false;
    // Set by the owner once the board has said the session is over: the end of the connection that
    // follows is then not a loss.
    bool sessionEndedCleanly = false;
    // Pass-through: received bytes skip all Telnet processing.  Set when the marker is seen; owners may
    // also set or clear it.
    bool isBinaryMode = false;
    // The size that NAWS reports; the owner keeps it current.
    int terminalWidth = 80;
    int terminalHeight = 24;

    bool isConnected() const { return isConnected_; }
    QString host() const { return host_; }
    quint16 port() const { return port_; }
    bool usesTLS() const { return usesTLS_; }
    bool nawsEnabled() const { return nawsEnabled_; }
    bool wasConnected() const { return wasConnected_; }
    quint64 connectionGeneration() const { return generation_; }
    // Why the last attempt failed when the board's certificate was refused: the sentence the refusal left,
    // read while `onConnectionFailed` runs.  Trying again meets the same refusal until the stored
    // certificates change, so owners that retry on their own stop at it.  Cleared by `connect`.
    const std::optional<QString>& certificateRefusal() const { return certificateRefusal_; }
    // The chat, mail, forums and registration modes: only in them is the marker looked for.
    bool isMarkerMode() const { return isChatOnly || isMailOnly || isForumsOnly || isRegisterOnly; }

    // Starts a new connection (after closing any earlier one) and returns at once.  Every TLS connection
    // has its certificate judged before a received byte is used; `checkCertificate` is accepted for the
    // callers' sake, but an unchecked TLS connection would hand the login to whoever answers.
    void connect(const QString& host, quint16 port, bool usesTLS, bool checkCertificate);
    // Closes without calling any callback.
    void disconnect();
    // Closes like `disconnect()` and then reports the loss (posted, like every report of an ended
    // connection), for an owner that finds the stream broken.  Nothing is reported when the connection
    // had not come up or the session had ended cleanly.
    void closeAsLost(std::string_view reason);

    // Sends the bytes unchanged, or drops them (logged) when not connected.
    void send(const QByteArray& bytes);
    // As `send`, and calls `done` once the socket has handed the bytes to the system, or at once when
    // they were dropped.  A connection that closes first still calls `done`, later.
    void sendAndWait(const QByteArray& bytes, std::function<void()> done);
    // Doubles every 255; for owners that send user data.
    static QByteArray escapeIAC(const QByteArray& data);
    void sendWindowSize(int width, int height);

    // The receive path, public so that the chunking of a stream can be chosen exactly in tests.
    void processIncoming(const QByteArray& chunk);

    // The answers, as they go on the wire.
    QString terminalTypeName() const;
    QByteArray terminalTypeAnswer() const;
    QByteArray newEnvironAnswer() const;
    static QByteArray windowSizeFrame(int width, int height);
    // Build + " PC Linux " + kernel major.minor, with ".patch" when the patch is 1 or more.
    static QString clientDescription(std::string_view build, std::string_view kernelRelease);
    // The description of this build on this system, worked out once per process.
    static const QString& clientDescription();
    // What a board hears when its TLS handshake fails because it offers only TLS 1.0 or 1.1.
    static QString oldTlsText(const QString& host);
    // Whether a failed handshake's error says the board's TLS version is older than ours.
    static bool isOldTlsFailure(const QString& error);

    // The time of the marker give-up and the output stall; the system's unless set (tests step their own,
    // so that they never wait the real 20 seconds).  It must outlive the client.
    void setScheduler(Scheduler& scheduler);
    void setTurnScheduler(TurnScheduler scheduler);
    // The bound on bytes waiting to go out; tests use a small one.
    void setMaxQueuedOutput(qint64 bytes) { maxQueuedOutput_ = bytes; }
    // True while reading waits for the board to take what we sent.
    bool isReadingPaused() const { return readingPaused_; }
    // Bytes handed to the socket that have not gone to the system yet.
    qint64 queuedOutputBytes() const;
    // The pin store that judges TLS boards; CertificateTrust::shared() unless set (tests use their own).
    void setCertificateTrust(CertificateTrust* trust);
    // Whether the community guidelines were agreed to; read each time an answer needs it.
    void setGuidelinesLookup(std::function<bool()> lookup);

signals:
    void isConnectedChanged(bool connected);
    void hostChanged(const QString& host);
    void portChanged(quint16 port);

private:
    void telnetCommand(const TelnetCommand& command) override;
    void handleWill(std::uint8_t option);
    void handleWont(std::uint8_t option);
    void handleDo(std::uint8_t option);
    void handleDont(std::uint8_t option);
    bool acceptsRemote(std::uint8_t option) const;
    void handleSubnegotiation(std::uint8_t option, QByteArrayView payload);
    void sendTerminalType();
    void sendNewEnvironCredentials();
    bool guidelinesAccepted() const;
    CertificateTrust& certificateTrust() const;
    bool hasLogin() const { return autoLoginUsername.has_value() && autoLoginPassword.has_value(); }

    void socketConnected(quint64 generation);
    void socketEncrypted(quint64 generation);
    void socketReadyRead(quint64 generation);
    void socketError(quint64 generation);
    void socketDisconnected(quint64 generation);
    void socketBytesWritten(quint64 generation, qint64 count);
    bool isCurrent(quint64 generation) const { return socket_ && generation == generation_; }
    void becomeReady();
    void readTurn();
    void scheduleReadTurn();
    bool isOutputFull() const;
    void pauseReading();
    void resumeReadingIfDrained();
    void endOfStream();
    void finishEndOfStream();
    void failBeforeReady(const QString& error);
    void deliverRefusalNotice();
    void dropSocket();
    void setConnected(bool connected);
    void postConnectionLost();
    void giveUpCheck(quint64 generation);
    void finishPendingWrites();
    void deliver(const QByteArray& bytes);
    // Feeds the marker search with raw bytes; returns the offset just behind a completed marker.
    std::optional<qsizetype> scanForMarker(QByteArrayView bytes);

    struct PendingWrite {
        quint64 endOffset;
        std::function<void()> done;
    };

    bool isConnected_ = false;
    QString host_;
    quint16 port_ = 23;
    bool usesTLS_ = false;
    bool wasConnected_ = false;
    bool ready_ = false;
    bool nawsEnabled_ = false;
    quint64 generation_ = 0;
    QAbstractSocket* socket_ = nullptr;
    TelnetParser parser_;
    int markerMatched_ = 0; // bytes of the marker matched at the end of the raw stream so far
    quint64 bytesQueued_ = 0;
    quint64 bytesWritten_ = 0;
    std::deque<PendingWrite> pendingWrites_;
    bool readTurnScheduled_ = false;
    bool endPending_ = false; // the board has closed; the rest of what it sent is still being read
    bool readingPaused_ = false;
    quint64 pauseCount_ = 0;
    qint64 maxQueuedOutput_ = defaultMaxQueuedOutput;
    // Option state as RFC 1143 keeps it: a request is answered only when it changes an option, so two
    // peers that both acknowledge every request do not negotiate forever.
    std::bitset<256> localEnabled_; // WILL agreed: we perform the option
    std::bitset<256> remoteEnabled_; // DO agreed: the board performs it
    Scheduler* scheduler_;
    TurnScheduler turnScheduler_;
    QPointer<CertificateTrust> certificateTrust_;
    std::optional<QString> tlsFailure_; // the sentence for a handshake that failed on the TLS version
    std::optional<QString> certificateRefusal_;
    std::optional<ConnectFailure::Kind> connectFailure_; // why this attempt never came up
    std::function<bool()> guidelinesLookup_;
};

} // namespace tavren

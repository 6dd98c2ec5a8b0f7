#pragma once

#include "app/AppTerminalSession.h"
#include "connections/KeychainHelper.h"
#include "transfers/TransferClock.h"
#include "transfers/ZmodemConnection.h"
#include "transfers/ZmodemTransferSession.h"

#include "TavrenANSI/syncterm/SyncTermAPC.h"
#include "TavrenANSI/zmodem/ZmodemTriggerDetector.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavren {

class Scheduler;
class CertificateTrust;
class FileTransferManager;
class LocalShellClient;
class SSHClient;
class TelnetClient;

// The connection behind one terminal window, made for a favourite or, for "New Local Shell", without one.
// It owns the transport clients (a Telnet client always, plus an SSH or a local-shell client by the
// favourite's protocol), hands the saved board login to the client that connects, routes what the window
// sends and its size to the active client, reconnects a lost Tavren board and keeps an idle connection
// alive, and owns the board's transfers: the file transfer manager, the SyncTERM handler, the ZMODEM start
// detector and the running ZMODEM transfer, whose connection it is.
//
// The active client is the local-shell client when there is one, else the SSH client when there is one,
// else the Telnet client; everything that sends, sizes or asks whether the session is connected follows it.
//
// Decoding: received bytes are read as UTF-8 for a confirmed Tavren board, an SSH host and a local shell,
// else as code page 437.  A board that merely asks for NEW-ENVIRON is checked in the background by a
// confirming probe; only its yes switches decoding and tells the application state (`onTavrenConfirmed`).
//
// Main thread only.  Every callback it installs on a client does nothing once the session is gone, and its
// loops end with it.
class TerminalSession final : public AppTerminalSession, public ZmodemConnection {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY reconnectStateChanged)
    Q_PROPERTY(int reconnectAttempt READ reconnectAttempt NOTIFY reconnectStateChanged)
    Q_PROPERTY(bool isTavrenServer READ isTavrenServer NOTIFY isTavrenServerChanged)

public:
    enum class Transport { telnet, ssh, localShell };

    static constexpr int maxReconnectAttempts = 5;
    static constexpr int pollsPerAttempt = 10;
    static constexpr std::chrono::milliseconds pollInterval { 500 };
    static constexpr std::chrono::seconds maxReconnectWait { 30 };
    static constexpr const char* portRangeNotice = "The port must be between 1 and 65535.";
    // What a transfer the user stops leaves on the wire: eight CAN, then eight backspaces.
    static const QByteArray& zmodemCancelBytes();

    // What the confirming probe is; TavrenConfirmation::check unless a test puts in its own.
    using Confirmer = std::function<void(
        const QString& host, quint16 port, bool usesTLS, QObject* context, std::function<void(bool)> done)>;

    struct Services {
        Scheduler* scheduler = nullptr; // reconnect and keep-alive time; the standard one when not set
        CertificateTrust* certificateTrust = nullptr; // pins for TLS boards; the shared store when not set
        SyncTermAPC::PlayerFactory soundPlayers; // door sounds; none: sound commands play nothing
        Confirmer confirmer;
        TransferClock transferClock = TransferClock::system();
    };

    // A session for the favourite.  A favourite whose port is not 1…65535 is kept, but such a session never
    // connects: its window shows `portRangeNotice` instead.
    TerminalSession(const Favorite& favorite, Services services, QObject* parent = nullptr);
    explicit TerminalSession(const Favorite& favorite);
    // A local shell without a favourite.
    explicit TerminalSession(Services services, QObject* parent = nullptr);
    TerminalSession();
    ~TerminalSession() override;

    // --- AppTerminalSession -------------------------------------------------------------------------------
    TelnetClient& telnetClient() override { return *telnetClient_; }
    LocalShellClient* localShellClient() override { return localShellClient_.get(); }
    SyncTermAPC& syncTermAPC() override { return syncTermAPC_; }
    // Closes the connection for good; a local shell is hung up instead and reports its exit later.
    void disconnect() override;

    // --- Fields ---------------------------------------------------------------------------------------
    const QString& host() const { return host_; }
    quint16 port() const { return port_; }
    bool usesTLS() const { return usesTLS_; }
    bool hasConnectablePort() const { return hasConnectablePort_; }
    SSHClient* sshClient() { return sshClient_.get(); }
    FileTransferManager& fileTransferManager() { return *fileTransferManager_; }
    ZmodemTriggerDetector& zmodemDetector() { return zmodemDetector_; }
    Transport activeTransport() const;

    bool isConnected() const;
    bool isReconnecting() const { return isReconnecting_; }
    int reconnectAttempt() const { return reconnectAttempt_; }
    bool manuallyDisconnected() const { return manuallyDisconnected_; }
    bool isTavrenServer() const { return isTavrenServer_; }
    // How received bytes are read: UTF-8 for a Tavren board, an SSH host and a local shell.
    bool decodesUTF8() const { return isTavrenServer_ || localShellClient_ != nullptr; }
    bool localShellHasExited() const { return localShellHasExited_; }
    int localShellExitStatus() const { return localShellExitStatus_; }
    std::optional<int> localShellExitSignal() const { return localShellExitSignal_; }
    bool isInChatMode() const { return isInChatMode_; }
    void setInChatMode(bool on);
    int unreadEmailCount() const { return unreadEmailCount_; }
    void setUnreadEmailCount(int count);
    ZmodemTransferSession* zmodemTransfer() const { return zmodemTransfer_; }
    bool zmodemNeedsFile() const { return zmodemNeedsFile_; }
    void setZmodemNeedsFile(bool needed);
    bool isKeepAliveRunning() const { return keepAliveRun_ != 0; }

    // --- Operations -------------------------------------------------------------------------------------
    // Connects the active client (starts the local shell).
    void connectSession();
    // To the active client at once; a lone backspace becomes DEL when the favourite asks for it.
    void send(const QByteArray& bytes);
    void resize(int columns, int rows);

    // The window's receive callback, on the active client; an empty function clears it.
    void setDataHandler(std::function<void(const QByteArray&)> handler);
    // The window's road for the application's own sentences (UTF-8, never the board's code page); an
    // empty function clears it, and the sentences then take the data handler's road.
    void setNoticeHandler(std::function<void(const QByteArray&)> handler);

    void startZmodemTransfer(ZmodemTriggerDetector::Kind kind, const QByteArray& initialData);
    void cancelZmodemTransfer();

    // Reconnect and keep-alive.
    void handleConnectionLost();
    // A lost board connection is reconnected (a Tavren board's), not ended.
    bool reconnectsWhenLost() const;
    void cancelReconnect();
    // Starts the keep-alive loop, ending one that runs.
    void startKeepAlive();
    void stopKeepAlive();

    // --- ZmodemConnection: the byte sender of transfers ----------------------------------------------------
    // Never maps a backspace; over Telnet every 255 is doubled.
    void sendBytes(const QByteArray& bytes) override;
    bool isWriteQueueDrained() const override;

signals:
    void isConnectedChanged(bool connected);
    void reconnectStateChanged();
    void isTavrenServerChanged(bool isTavren);
    void localShellStateChanged();
    void isInChatModeChanged(bool on);
    void unreadEmailCountChanged(int count);
    void zmodemTransferChanged();
    void zmodemNeedsFileChanged(bool needed);
    void manuallyDisconnectedChanged(bool value);

private:
    TerminalSession(std::optional<Favorite> favorite, Services services, QObject* parent);
    void makeLocalShellClient();
    void observeClients();
    void installTelnetCallbacks();
    void installSSHCallbacks();
    std::optional<KeychainHelper::Login> loadLogin() const;
    void setTelnetLogin(const std::optional<KeychainHelper::Login>& login);
    void connectActiveClient();
    void closeActiveClient();
    void deliverNotice(const QString& text);
    Scheduler& scheduler() const;

    void startLocalShell();
    void handleLocalShellExit(int status, std::optional<int> signal);
    void handleLocalShellConnectionFailed(const QString& message);

    void handleTavrenDetected();
    void setTavrenServer(bool value);

    void setReconnectState(bool reconnecting, int attempt);
    void beginReconnectAttempt(quint64 run, int attempt);
    void connectForReconnect(quint64 run, int attempt);
    void pollReconnect(quint64 run, int attempt, int poll);
    void keepAliveTick(quint64 run, std::chrono::seconds interval);
    void setManuallyDisconnected(bool value);

    void zmodemTransferFinished(ZmodemTransferSession* transfer);
    void writeFinished();
    void notifyDrainedLater();

    Services services_;
    QString host_;
    quint16 port_ = 0;
    bool usesTLS_ = false;
    bool hasConnectablePort_ = false;
    std::unique_ptr<TelnetClient> telnetClient_;
    std::unique_ptr<SSHClient> sshClient_;
    std::unique_ptr<LocalShellClient> localShellClient_;
    std::unique_ptr<FileTransferManager> fileTransferManager_;
    SyncTermAPC syncTermAPC_;
    ZmodemTriggerDetector zmodemDetector_;
    std::function<void(const QByteArray&)> dataHandler_;
    std::function<void(const QByteArray&)> noticeHandler_;

    bool lastConnected_ = false;
    bool isReconnecting_ = false;
    int reconnectAttempt_ = 0;
    // The running loops, by number (0: none).  Scheduled work of a loop that is no longer running does
    // nothing when it wakes.
    quint64 lastRun_ = 0;
    quint64 reconnectRun_ = 0;
    quint64 keepAliveRun_ = 0;
    bool manuallyDisconnected_ = false;

    bool localShellHasExited_ = false;
    int localShellExitStatus_ = 0;
    std::optional<int> localShellExitSignal_;

    bool isInChatMode_ = false;
    int unreadEmailCount_ = 0;
    bool isTavrenServer_ = false;
    bool confirmationAsked_ = false;

    QPointer<ZmodemTransferSession> zmodemTransfer_;
    bool zmodemNeedsFile_ = false;
    int writesInFlight_ = 0;
    bool drainNoticePosted_ = false;
};

} // namespace tavren

/*
 * Gives one terminal a single way to connect, send, resize and disconnect, whichever client
 * carries it. The Telnet client is made in every session; an SSH or local shell client made beside
 * it takes over, and activeTransport() tells which one counts. On top of that run the reconnect
 * loop, the keep-alive loop, the probe for Tavren boards and ZMODEM transfers. The two loops are
 * chains of scheduled steps that carry a run number and stop by themselves once the session's
 * current number differs, so stopping a loop means changing that number.
 */
#include "terminal/TerminalSession.h"

#include "connections/LocalShellClient.h"
#include "connections/TavrenConfirmation.h"
#include "connections/TelnetClient.h"
#include "connections/ssh/SSHClient.h"
#include "platform/Scheduler.h"
#include "transfers/FileTransferManager.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/Saturate.h"

#include <QDir>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tavren {

namespace {

// The login shell of the user's account, or nothing when the account record names none.
std::optional<QString> accountLoginShell()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when the system names no limit, and 16384 bytes are used then. The
    // record's strings lie in this buffer, so the shell's path is copied into a QString before the
    // buffer goes.
    std::vector<char> buffer(size > 0 ? std::size_t(size) : std::size_t(16384));
    struct passwd record { };
    struct passwd* found = nullptr;
    // getpwuid_r() also returns 0 when the user has no record and then leaves `found` null, so
    // both have to be tested.
    if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_shell)
        return std::nullopt;
    const QString shell = QString::fromLocal8Bit(found->pw_shell);
    if (shell.isEmpty())
        return std::nullopt;
    return shell;
}

// Debian has no zsh by default; every system has sh.
constexpr const char* fallbackShell = "/bin/sh";

// The wait before an attempt doubles: 2, 4, 8 and 16 seconds for attempts 1 to 4, then 32, each
// cut to maxReconnectWait. Attempts count from 1; a 0 would shift by a negative number, which C++
// leaves undefined.
std::chrono::seconds reconnectWait(int attempt)
{
    const long long shifted = attempt >= 5 ? 32 : (2LL << (attempt - 1));
    return std::chrono::seconds(std::min<long long>(shifted, TerminalSession::maxReconnectWait.count()));
}

} // namespace

// Eight CAN characters and eight backspaces, built on the first call and shared by reference
// afterwards.
const QByteArray& TerminalSession::zmodemCancelBytes()
{
    static const QByteArray bytes = QByteArray(8, '\x18') + QByteArray(8, '\x08');
    return bytes;
}

TerminalSession::TerminalSession(const Favorite& favorite, Services services, QObject* parent)
    : TerminalSession(std::optional<Favorite>(favorite), std::move(services), parent)
{
}

TerminalSession::TerminalSession(const Favorite& favorite)
    : TerminalSession(favorite, Services {})
{
}

TerminalSession::TerminalSession()
    : TerminalSession(Services {})
{
}

TerminalSession::TerminalSession(Services services, QObject* parent)
    : TerminalSession(std::optional<Favorite>(), std::move(services), parent)
{
}

// The other constructors all end here. syncTermAPC_ is initialised from the member services_,
// since the parameter has been moved from by then; services_ must therefore stay declared before
// it in the class.
TerminalSession::TerminalSession(std::optional<Favorite> favoriteRecord, Services services, QObject* parent)
    : AppTerminalSession(std::move(favoriteRecord), parent)
    , services_(std::move(services))
    , telnetClient_(std::make_unique<TelnetClient>())
    , fileTransferManager_(std::make_unique<FileTransferManager>())
    , syncTermAPC_(services_.soundPlayers)
{
    // Fills in the default probe, so that handleTavrenDetected() can call the confirmer without
    // testing it. The lambda holds copies of the two services and not `this`.
    if (!services_.confirmer) {
        services_.confirmer = [trust = services_.certificateTrust, scheduler = services_.scheduler](
                                  const QString& host, quint16 port, bool usesTLS, QObject* context,
                                  std::function<void(bool)> done) {
            TavrenConfirmation::check(host, port, usesTLS, context, std::move(done), { scheduler, trust });
        };
    }
    if (services_.certificateTrust)
        telnetClient_->setCertificateTrust(services_.certificateTrust);
    telnetClient_->isChatOnly = false;

    const std::optional<Favorite>& board = favorite();
    // Without a favourite the session is a local shell. It has no host, port or login, so the rest
    // of the setup is skipped.
    if (!board) {
        makeLocalShellClient();
        observeClients();
        return;
    }

    host_ = board->host;
    // Cut to 16 bits, a port of 70000 would become 4464. The flag records the refusal and port_
    // stays 0, so code that is about to use the port tests the flag first.
    hasConnectablePort_ = board->hasConnectablePort();
    // Never narrowed: such a port would name some other service of the host.
    port_ = hasConnectablePort_ ? quint16(board->port) : 0;
    usesTLS_ = board->usesTLS;
    isTavrenServer_ = board->isTavren;
    switch (board->connectionProtocol) {
    case ConnectionProtocol::telnet:
    case ConnectionProtocol::telnetTLS:
        break;
    case ConnectionProtocol::ssh:
        sshClient_ = std::make_unique<SSHClient>();
        // For SSH this means that the session reads UTF-8 from the start, not that a probe
        // confirmed the board; reconnectsWhenLost() therefore leaves it out of account for SSH.
        isTavrenServer_ = true;
        break;
    case ConnectionProtocol::localShell:
        makeLocalShellClient();
        break;
    }
    // The Telnet client exists beside an SSH or shell client too, but it is given a login only
    // when it is the one in use.
    if (activeTransport() == Transport::telnet)
        setTelnetLogin(loadLogin());
    installTelnetCallbacks();
    // Comes after the clients are made, because only those that exist by now are connected to the
    // signal.
    observeClients();
    fileTransferManager_->setConnectedHost(host_);
}

TerminalSession::~TerminalSession()
{
    // The clients outlive nothing of ours: their callbacks would reach a half-destroyed session.
    telnetClient_->onDataReceived = nullptr;
    telnetClient_->onNotice = nullptr;
    telnetClient_->onConnectionLost = nullptr;
    telnetClient_->onTavrenDetected = nullptr;
    if (sshClient_) {
        sshClient_->onDataReceived = nullptr;
        sshClient_->onConnectionLost = nullptr;
        sshClient_->onConnectionFailed = nullptr;
        sshClient_->onOutputTaken = nullptr;
    }
    if (localShellClient_) {
        localShellClient_->onDataReceived = nullptr;
        localShellClient_->onProcessExit = nullptr;
        localShellClient_->onConnectionFailed = nullptr;
    }
    syncTermAPC_.stop();
}

// The Telnet client is there in every session and so proves nothing; it is in use just when
// neither of the others exists.
TerminalSession::Transport TerminalSession::activeTransport() const
{
    if (localShellClient_)
        return Transport::localShell;
    if (sshClient_)
        return Transport::ssh;
    return Transport::telnet;
}

bool TerminalSession::isConnected() const
{
    switch (activeTransport()) {
    case Transport::localShell:
        return localShellClient_->isConnected();
    case Transport::ssh:
        return sshClient_->isConnected();
    case Transport::telnet:
        break;
    }
    return telnetClient_->isConnected();
}

Scheduler& TerminalSession::scheduler() const
{
    return services_.scheduler ? *services_.scheduler : Scheduler::system();
}

// The shell's hang-up grace runs on the session's time.
void TerminalSession::makeLocalShellClient()
{
    localShellClient_ = std::make_unique<LocalShellClient>();
    localShellClient_->setScheduler(scheduler());
}

void TerminalSession::observeClients()
{
    // The value a client reports is ignored and the active transport is asked instead, so a change
    // in an idle client says nothing. Comparing with lastConnected_ keeps a repeated report from
    // being announced twice.
    auto changed = [this](bool) {
        const bool now = isConnected();
        if (now == lastConnected_)
            return;
        lastConnected_ = now;
        emit isConnectedChanged(now);
    };
    QObject::connect(telnetClient_.get(), &TelnetClient::isConnectedChanged, this, changed);
    if (sshClient_)
        QObject::connect(sshClient_.get(), &SSHClient::isConnectedChanged, this, changed);
    if (localShellClient_)
        QObject::connect(localShellClient_.get(), &LocalShellClient::isConnectedChanged, this, changed);
}

void TerminalSession::installTelnetCallbacks()
{
    // The clients are ours and end with us, so `this` cannot outlive them; the destructor clears these.
    telnetClient_->onConnectionLost = [this] { handleConnectionLost(); };
    telnetClient_->onTavrenDetected = [this] { handleTavrenDetected(); };
}

void TerminalSession::installSSHCallbacks()
{
    sshClient_->onConnectionLost = [this] { handleConnectionLost(); };
    // A failed SSH attempt is treated like a lost connection. During a reconnect
    // handleConnectionLost() returns early, and the polling decides what happens next.
    sshClient_->onConnectionFailed = [this] {
        Log::debug("[TerminalSession] SSH connection failed — see SSHClient log for details");
        handleConnectionLost();
    };
    sshClient_->onOutputTaken = [this] { notifyDrainedLater(); };
}

std::optional<KeychainHelper::Login> TerminalSession::loadLogin() const
{
    const std::optional<Favorite>& board = favorite();
    // A refused port has port_ 0, which would look up the credential of a different address.
    if (!board || !hasConnectablePort_)
        return std::nullopt;
    return KeychainHelper::loadCredential(host_, int(port_), usesTLS_, board->username);
}

void TerminalSession::setTelnetLogin(const std::optional<KeychainHelper::Login>& login)
{
    // With no stored login the client keeps what it already holds; disconnect() is the place that
    // clears it.
    if (!login)
        return;
    telnetClient_->autoLoginUsername = login->username;
    telnetClient_->autoLoginPassword = login->password;
}

void TerminalSession::setDataHandler(std::function<void(const QByteArray&)> handler)
{
    // The session keeps its own copy, because deliverNotice() may need it after the client has
    // been given the handler.
    dataHandler_ = handler;
    switch (activeTransport()) {
    case Transport::localShell:
        localShellClient_->onDataReceived = std::move(handler);
        break;
    case Transport::ssh:
        sshClient_->onDataReceived = std::move(handler);
        break;
    case Transport::telnet:
        telnetClient_->onDataReceived = std::move(handler);
        break;
    }
}

void TerminalSession::setNoticeHandler(std::function<void(const QByteArray&)> handler)
{
    noticeHandler_ = handler;
    telnetClient_->onNotice = std::move(handler);
}

void TerminalSession::deliverNotice(const QString& text)
{
    const QByteArray notice = SSHClient::noticeBytes(text, 31);
    // Without a notice handler the text takes the way of received data, and with neither handler
    // set it is dropped.
    if (noticeHandler_)
        noticeHandler_(notice);
    else if (dataHandler_)
        dataHandler_(notice);
}

// --- Connecting ------------------------------------------------------------------------------------------

void TerminalSession::connectSession()
{
    // Cleared before connecting, since a session still marked as disconnected by the user would
    // not reconnect after a loss.
    setManuallyDisconnected(false);
    if (localShellClient_) {
        startLocalShell();
        return;
    }
    if (!hasConnectablePort_) {
        // favorite() holds a board here: a session without one has a local shell and has already
        // returned.
        Log::debug([&] { return "[TerminalSession] Refused port " + std::to_string(favorite()->port); });
        deliverNotice(QLatin1String(portRangeNotice));
        return;
    }
    connectActiveClient();
}

void TerminalSession::connectActiveClient()
{
    // Loaded for every connection, reconnects included, so a login changed in the meantime is
    // used. It also gives the Telnet client back the login that disconnect() took from it.
    const std::optional<KeychainHelper::Login> login = loadLogin();
    if (sshClient_) {
        installSSHCallbacks();
        const QString username = login ? login->username : QString();
        Log::debug([&] {
            return "[TerminalSession] Connecting SSH to " + host_.toStdString() + ":" + std::to_string(port_)
                + " as " + username.toStdString();
        });
        sshClient_->connect(host_, port_, username, login ? login->password : QString());
        return;
    }
    // Only a Telnet board is handed the login for NEW-ENVIRON; an SSH login never goes there.
    setTelnetLogin(login);
    telnetClient_->connect(host_, port_, usesTLS_, true);
}

// Closes the link and nothing more. Unlike disconnect() it leaves the reconnect loop, the mark of
// a manual disconnect and the Telnet login alone, which connectForReconnect() relies on.
void TerminalSession::closeActiveClient()
{
    if (sshClient_)
        sshClient_->disconnect();
    else
        telnetClient_->disconnect();
}

void TerminalSession::send(const QByteArray& bytes)
{
    const std::optional<Favorite>& board = favorite();
    // Only a lone backspace is replaced, so longer input that contains one, such as the ZMODEM
    // cancel bytes, passes unchanged. The nested call ends at once because 0x7f no longer matches.
    if (board && board->sendDELForBackspace && bytes.size() == 1 && bytes[0] == '\x08') {
        send(QByteArray(1, '\x7f'));
        return;
    }
    switch (activeTransport()) {
    case Transport::localShell:
        localShellClient_->send(bytes);
        break;
    case Transport::ssh:
        sshClient_->send(bytes);
        break;
    case Transport::telnet:
        telnetClient_->send(bytes);
        break;
    }
}

void TerminalSession::resize(int columns, int rows)
{
    switch (activeTransport()) {
    case Transport::localShell:
        localShellClient_->resize(saturateCast<quint16>(columns), saturateCast<quint16>(rows));
        break;
    case Transport::ssh:
        sshClient_->resize(columns, rows);
        break;
    case Transport::telnet:
        // Stored even while there is no connection, so the client already has the size when it
        // needs it. A message goes out only on a live connection with NAWS in use.
        telnetClient_->terminalWidth = columns;
        telnetClient_->terminalHeight = rows;
        if (telnetClient_->nawsEnabled() && telnetClient_->isConnected())
            telnetClient_->sendWindowSize(columns, rows);
        break;
    }
}

void TerminalSession::disconnect()
{
    syncTermAPC_.stop();
    // The child's PID must be above 1 because kill() gives 0 and -1 a wider meaning: they address
    // whole sets of processes instead of one shell.
    if (localShellClient_) {
        // The exit comes later through the client, as for any other end of the shell.
        if (localShellClient_->isConnected() && localShellClient_->childPID() > 1)
            localShellClient_->disconnect();
        return;
    }
    // Set before the client is closed: if closing is reported as a lost connection,
    // handleConnectionLost() sees the mark and starts no reconnect.
    setManuallyDisconnected(true);
    cancelReconnect();
    stopKeepAlive();
    if (sshClient_) {
        sshClient_->disconnect();
        return;
    }
    telnetClient_->disconnect();
    // The login does not stay in the client after the user disconnects; connectActiveClient()
    // loads it again for the next connection.
    telnetClient_->autoLoginUsername.reset();
    telnetClient_->autoLoginPassword.reset();
}

void TerminalSession::setManuallyDisconnected(bool value)
{
    if (manuallyDisconnected_ == value)
        return;
    // Stored before the signal, so a slot that asks the session sees the new value. The other
    // setters here follow the same order.
    manuallyDisconnected_ = value;
    emit manuallyDisconnectedChanged(value);
}

void TerminalSession::setInChatMode(bool on)
{
    if (isInChatMode_ == on)
        return;
    isInChatMode_ = on;
    emit isInChatModeChanged(on);
}

void TerminalSession::setUnreadEmailCount(int count)
{
    if (unreadEmailCount_ == count)
        return;
    unreadEmailCount_ = count;
    emit unreadEmailCountChanged(count);
}

// --- Local shell -----------------------------------------------------------------------------------------

void TerminalSession::startLocalShell()
{
    const std::optional<Favorite>& board = favorite();
    QString shellPath;
    if (board && board->shellPath && !board->shellPath->isEmpty())
        shellPath = *board->shellPath;
    else
        shellPath = accountLoginShell().value_or(QLatin1String(fallbackShell));
    // A saved list of arguments is used even when it is empty, and the shell then gets none. An
    // empty path or working directory, by contrast, counts as not set and falls back.
    const QStringList arguments
        = board && board->shellArguments ? *board->shellArguments : QStringList { QStringLiteral("-l") };
    const QString workingDirectory = board && board->workingDirectory && !board->workingDirectory->isEmpty()
        ? *board->workingDirectory
        : QDir::homePath();

    // The result of an earlier run is wiped before the start, so a restarted shell does not show
    // the old exit status.
    localShellHasExited_ = false;
    localShellExitStatus_ = 0;
    localShellExitSignal_.reset();
    emit localShellStateChanged();

    // Both callbacks are in place before connect(), so an end or a failure reported during the
    // start is not missed.
    localShellClient_->onProcessExit
        = [this](int status, std::optional<int> signal) { handleLocalShellExit(status, signal); };
    localShellClient_->onConnectionFailed
        = [this](const QString& message) { handleLocalShellConnectionFailed(message); };
    try {
        // Starts at 80 by 24 until resize() gives the real size. A failure can arrive as an
        // exception or through onConnectionFailed, and both end in the same handler.
        localShellClient_->connect(shellPath, arguments, workingDirectory, 80, 24);
    } catch (const LocalShellError& error) {
        handleLocalShellConnectionFailed(QString::fromUtf8(error.what()));
    }
}

void TerminalSession::handleLocalShellExit(int status, std::optional<int> signal)
{
    localShellExitStatus_ = status;
    localShellExitSignal_ = signal;
    localShellHasExited_ = true;
    emit localShellStateChanged();
}

void TerminalSession::handleLocalShellConnectionFailed(const QString& message)
{
    // Status -1 without a signal marks a failure of the connection, as opposed to a shell that ran
    // and ended.
    localShellExitStatus_ = -1;
    localShellExitSignal_.reset();
    localShellHasExited_ = true;
    emit localShellStateChanged();
    Log::debug([&] { return "[TerminalSession] LocalShell failed: " + message.toStdString(); });
}

// --- Tavren boards ---------------------------------------------------------------------------------------

void TerminalSession::handleTavrenDetected()
{
    // NEW-ENVIRON alone is what many board servers ask; only the probe's yes makes this a Tavren board.
    if (isTavrenServer_ || confirmationAsked_ || !hasConnectablePort_)
        return;
    // Asked before: an ordinary board that asks for NEW-ENVIRON on every connection is not sent a second,
    // status-only connection each time the user connects.
    if (favorite() && favorite()->isServerTypeKnown())
        return;
    // Set before the probe starts, so a board that asks again on a reconnect is not probed a
    // second time by this session.
    confirmationAsked_ = true;
    Log::debug(
        [&] { return "[TerminalSession] Board asked for NEW-ENVIRON — confirming " + host_.toStdString(); });
    QPointer<TerminalSession> self(this);
    // The answer may come after the session is gone, hence the weak pointer that the callback
    // tests first.
    services_.confirmer(host_, port_, usesTLS_, this, [self](bool confirmed) {
        if (!self)
            return;
        if (!confirmed) {
            if (self->onNotTavren)
                self->onNotTavren();
            return;
        }
        // The flag changes before the callback runs, so the callback already finds the session
        // marked as a Tavren board.
        self->setTavrenServer(true);
        if (self->onTavrenConfirmed)
            self->onTavrenConfirmed();
    });
}

void TerminalSession::setTavrenServer(bool value)
{
    if (isTavrenServer_ == value)
        return;
    isTavrenServer_ = value;
    emit isTavrenServerChanged(value);
}

// --- Reconnect -------------------------------------------------------------------------------------------

void TerminalSession::setReconnectState(bool reconnecting, int attempt)
{
    if (isReconnecting_ == reconnecting && reconnectAttempt_ == attempt)
        return;
    isReconnecting_ = reconnecting;
    reconnectAttempt_ = attempt;
    emit reconnectStateChanged();
}

bool TerminalSession::reconnectsWhenLost() const
{
    const std::optional<Favorite>& board = favorite();
    if (!board || localShellClient_ || !hasConnectablePort_)
        return false;
    // A favourite saved as a Tavren board, or a Telnet board that the probe confirmed during this session
    // (an SSH session reads UTF-8 from the start without being one).
    return board->isTavren || (activeTransport() == Transport::telnet && isTavrenServer_);
}

void TerminalSession::handleConnectionLost()
{
    syncTermAPC_.stop();
    // The attempts of a running reconnect close and fail connections themselves. Without the
    // second test each such report would start another loop.
    if (manuallyDisconnected_ || isReconnecting_)
        return;
    if (!reconnectsWhenLost())
        return;
    Log::debug("[TerminalSession] Connection lost — starting reconnect");
    setReconnectState(true, 0);
    // Run numbers come from one counter shared with the keep-alive loop and are counted up before
    // use; 0 is kept to mean that no loop runs.
    reconnectRun_ = ++lastRun_;
    beginReconnectAttempt(reconnectRun_, 1);
}

// Announces the attempt first and then waits, so the state shows its number during the wait. The
// connection is tried only if the same run is still current when the time is up.
void TerminalSession::beginReconnectAttempt(quint64 run, int attempt)
{
    setReconnectState(true, attempt);
    const std::chrono::seconds wait = reconnectWait(attempt);
    Log::debug([&] {
        return "[TerminalSession] Reconnect attempt " + std::to_string(attempt) + "/"
            + std::to_string(maxReconnectAttempts) + " in " + std::to_string(wait.count()) + "s";
    });
    scheduler().schedule(wait, this, [this, run, attempt] {
        if (run == reconnectRun_)
            connectForReconnect(run, attempt);
    });
}

void TerminalSession::connectForReconnect(quint64 run, int attempt)
{
    // Through the session's own client with its own login: an SSH board is reconnected over SSH.
    closeActiveClient();
    connectActiveClient();
    pollReconnect(run, attempt, 1);
}

// Looks at the connection every pollInterval, up to pollsPerAttempt times for one attempt. If it
// is still down after that, the next attempt begins with its longer wait, or the loop gives up
// after maxReconnectAttempts. Success and giving up both end in cancelReconnect(), so the state
// alone does not tell them apart; isConnected() does.
void TerminalSession::pollReconnect(quint64 run, int attempt, int poll)
{
    scheduler().schedule(pollInterval, this, [this, run, attempt, poll] {
        // A cancelled loop wakes to nothing: the state it would set belongs to whoever cancelled it.
        if (run != reconnectRun_)
            return;
        if (isConnected()) {
            Log::debug([&] { return "[TerminalSession] Reconnected on attempt " + std::to_string(attempt); });
            cancelReconnect();
            return;
        }
        if (poll < pollsPerAttempt) {
            pollReconnect(run, attempt, poll + 1);
            return;
        }
        if (attempt >= maxReconnectAttempts) {
            Log::debug("[TerminalSession] Reconnect exhausted all attempts");
            cancelReconnect();
            return;
        }
        beginReconnectAttempt(run, attempt + 1);
    });
}

void TerminalSession::cancelReconnect()
{
    // Work of the loop already scheduled finds that it is no longer the running loop and does nothing.
    reconnectRun_ = 0;
    setReconnectState(false, 0);
}

// --- Keep-alive ------------------------------------------------------------------------------------------

void TerminalSession::startKeepAlive()
{
    const std::optional<Favorite>& board = favorite();
    // An interval of 0 or less turns the keep-alive off.
    if (!board || board->keepAliveInterval <= 0)
        return;
    // One loop per session: a second start while one runs would send two bytes every interval.
    stopKeepAlive();
    keepAliveRun_ = ++lastRun_;
    keepAliveTick(keepAliveRun_, std::chrono::seconds(board->keepAliveInterval));
}

// Each tick schedules the next one. The first tick that finds no connection ends the loop for
// good, so after a reconnect startKeepAlive() has to be called again.
void TerminalSession::keepAliveTick(quint64 run, std::chrono::seconds interval)
{
    scheduler().schedule(interval, this, [this, run, interval] {
        if (run != keepAliveRun_)
            return;
        if (!isConnected()) {
            stopKeepAlive();
            return;
        }
        send(QByteArray(1, '\0'));
        keepAliveTick(run, interval);
    });
}

void TerminalSession::stopKeepAlive()
{
    keepAliveRun_ = 0;
}

// --- ZMODEM ----------------------------------------------------------------------------------------------

void TerminalSession::startZmodemTransfer(ZmodemTriggerDetector::Kind kind, const QByteArray& initialData)
{
    // The session is the transfer's parent and deletes it at the latest with itself; a transfer
    // that finishes is deleted earlier.
    auto* transfer = new ZmodemTransferSession(kind, *this, services_.transferClock, this);
    transfer->setFileTransferManager(fileTransferManager_.get());
    QPointer<ZmodemTransferSession> weak(transfer);
    // Set before start(), since a transfer may finish while it is starting. Deletion is deferred
    // because this callback is called from the transfer's own code.
    transfer->onFinished = [this, weak] {
        if (!weak)
            return;
        zmodemTransferFinished(weak);
        weak->deleteLater();
    };
    // Put in place before start(), so that bytes arriving and drain notices posted from then on
    // reach the new transfer.
    zmodemTransfer_ = transfer;
    zmodemDetector_.reset();
    emit zmodemTransferChanged();
    transfer->start(initialData);
    // The comparison tells whether the transfer is still the current one after start(); if it has
    // already ended, no file is asked for.
    if (kind == ZmodemTriggerDetector::Kind::upload && zmodemTransfer_ == transfer)
        setZmodemNeedsFile(true);
}

void TerminalSession::zmodemTransferFinished(ZmodemTransferSession* transfer)
{
    // A transfer that was cancelled or replaced may still report its end, and that must not clear
    // the state of the one that runs now.
    if (transfer != zmodemTransfer_)
        return;
    zmodemTransfer_ = nullptr;
    zmodemDetector_.reset();
    emit zmodemTransferChanged();
    setZmodemNeedsFile(false);
}

void TerminalSession::setZmodemNeedsFile(bool needed)
{
    if (zmodemNeedsFile_ == needed)
        return;
    zmodemNeedsFile_ = needed;
    emit zmodemNeedsFileChanged(needed);
}

void TerminalSession::cancelZmodemTransfer()
{
    telnetClient_->isBinaryMode = false;
    // The session lets go of the transfer before anything is sent, so later input goes to the
    // terminal again and the transfer's own report of its end is ignored by
    // zmodemTransferFinished().
    QPointer<ZmodemTransferSession> transfer = zmodemTransfer_;
    zmodemTransfer_ = nullptr;
    zmodemDetector_.reset();
    emit zmodemTransferChanged();
    setZmodemNeedsFile(false);
    send(zmodemCancelBytes());
    if (transfer) {
        // Posted, so that cancelling from inside the transfer's own code does not re-enter it. The
        // weak pointer covers a transfer deleted before the call runs.
        QMetaObject::invokeMethod(
            this,
            [transfer] {
                if (transfer)
                    transfer->cancel();
            },
            Qt::QueuedConnection);
    }
}

// The transfer's way out, apart from send(): a lone 0x08 is file data here and must not become
// 0x7f. Over Telnet each 0xFF has to be doubled, or the peer would read it as the start of a
// command.
void TerminalSession::sendBytes(const QByteArray& bytes)
{
    switch (activeTransport()) {
    case Transport::localShell:
        localShellClient_->send(bytes);
        notifyDrainedLater();
        return;
    case Transport::ssh:
        // The client tells once the channel has taken it all (installSSHCallbacks).
        sshClient_->send(bytes);
        // If the client took everything within the call, the notice is posted here instead of
        // waiting for a later report.
        if (isWriteQueueDrained())
            notifyDrainedLater();
        return;
    case Transport::telnet:
        break;
    }
    // Counted before the call, because the client may report the write as done from within it.
    ++writesInFlight_;
    QPointer<TerminalSession> self(this);
    telnetClient_->sendAndWait(TelnetClient::escapeIAC(bytes), [self] {
        if (self)
            self->writeFinished();
    });
}

bool TerminalSession::isWriteQueueDrained() const
{
    switch (activeTransport()) {
    case Transport::localShell:
        return localShellClient_->pendingInputBytes() == 0;
    case Transport::ssh:
        return sshClient_->queuedOutputBytes() == 0;
    case Transport::telnet:
        break;
    }
    return writesInFlight_ == 0;
}

void TerminalSession::writeFinished()
{
    // With three writes under way only the third report brings the count to 0 and posts the
    // notice. The count never falls below 0.
    writesInFlight_ = std::max(0, writesInFlight_ - 1);
    if (writesInFlight_ == 0)
        notifyDrainedLater();
}

void TerminalSession::notifyDrainedLater()
{
    // Posted: the client may report a write done from inside the send that the transfer is making.
    if (drainNoticePosted_)
        return;
    // Requests made while a notice is waiting fold into that one.
    drainNoticePosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the transfer is told, so that data it sends in response can post the
            // next notice.
            drainNoticePosted_ = false;
            if (!zmodemTransfer_)
                return;
            // Asked again when the notice runs, since more may have been queued after it was
            // posted.
            if (isWriteQueueDrained()) {
                zmodemTransfer_->writeQueueDrained();
                return;
            }
            // The shell reads its input at its own pace and tells nobody; look again shortly.
            QTimer::singleShot(10, this, [this] { notifyDrainedLater(); });
        },
        Qt::QueuedConnection);
}

} // namespace tavren

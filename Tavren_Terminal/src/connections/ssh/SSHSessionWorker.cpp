#include "connections/ssh/SSHSessionWorker.h"

#include "connections/ssh/LibsshLibrary.h"
#include "connections/ssh/SSHWire.h"

#include "TavrenANSI/Log.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavren {

using namespace Qt::StringLiterals;

namespace {

QString libsshError(const LibsshLibrary& ssh, void* object)
{
    return QString::fromUtf8(ssh.getError(object));
}

QString missingLibrarySentence()
{
    return u"The SSH library (lib"_s + QStringLiteral(TAVREN_LIBSSH_NAME) + u".so."_s
        + QString::number(TAVREN_LIBSSH_MAJOR)
        + u") could not be loaded, so SSH connections are unavailable."_s;
}

// strerror's buffer is shared between threads; this one is the caller's.
QString systemError(int code)
{
    char buffer[256] = {};
    // The GNU form returns the text, in the buffer or in static storage.
    return QString::fromLocal8Bit(::strerror_r(code, buffer, sizeof buffer));
}

// The session is gone: the server closed the socket or sent a disconnect.
bool isClosed(const LibsshLibrary& ssh, ssh_session session)
{
    return !ssh.isConnected(session) || (ssh.getStatus(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
}

// A server that logs the user off says goodbye with SSH_MSG_DISCONNECT "by application" (code 11).
// libssh keeps it only in its error text, which the next call on the closed socket overwrites, so it
// is looked at after every read.
bool saysDisconnectByApplication(const LibsshLibrary& ssh, ssh_session session)
{
    static constexpr char prefix[] = "Received SSH_MSG_DISCONNECT: 11:";
    return std::strncmp(ssh.getError(session), prefix, sizeof prefix - 1) == 0;
}

ClientAuthDelegate::Methods methodsOf(int libsshMethods)
{
    ClientAuthDelegate::Methods methods = 0;
    if (libsshMethods & SSH_AUTH_METHOD_PASSWORD)
        methods |= ClientAuthDelegate::passwordMethod;
    if (libsshMethods & SSH_AUTH_METHOD_PUBLICKEY)
        methods |= ClientAuthDelegate::publicKeyMethod;
    if (libsshMethods & SSH_AUTH_METHOD_HOSTBASED)
        methods |= ClientAuthDelegate::hostBasedMethod;
    return methods;
}

// "<algorithm> <base64>" of the server's host key, the algorithm read from the key blob itself.
std::optional<QString> hostKeyText(const LibsshLibrary& ssh, ssh_session session)
{
    ssh_key key = nullptr;
    if (ssh.getServerPublicKey(session, &key) != SSH_OK)
        return std::nullopt;
    char* base64 = nullptr;
    int exported = ssh.exportPublicKeyBase64(key, &base64);
    ssh.keyFree(key);
    if (exported != SSH_OK || !base64)
        return std::nullopt;
    QByteArray text(base64);
    ssh.stringFreeChar(base64);
    auto blob = SSHWire::decodeStrictBase64(text);
    if (!blob)
        return std::nullopt;
    SSHWire::Reader reader(*blob);
    auto algorithm = reader.readString();
    if (!algorithm || algorithm->isEmpty())
        return std::nullopt;
    return QString::fromLatin1(*algorithm) + u' ' + QString::fromLatin1(text);
}

} // namespace

// The libssh objects of one attempt, freed in the right order, and what the channel callbacks saw.
class SSHSessionWorker::Session {
public:
    explicit Session(const LibsshLibrary& library)
        : ssh(library)
        , session(ssh.newSession())
    {
        ssh_callbacks_init(&callbacks_);
        callbacks_.userdata = this;
        callbacks_.channel_eof_function
            = [](ssh_session, ssh_channel, void* self) { static_cast<Session*>(self)->remoteEnded = true; };
        callbacks_.channel_close_function
            = [](ssh_session, ssh_channel, void* self) { static_cast<Session*>(self)->remoteEnded = true; };
        callbacks_.channel_exit_status_function = [](ssh_session, ssh_channel, int, void* self) {
            static_cast<Session*>(self)->remoteEnded = true;
        };
        callbacks_.channel_exit_signal_function
            = [](ssh_session, ssh_channel, const char*, int, const char*, const char*, void* self) {
                  static_cast<Session*>(self)->remoteEnded = true;
              };
    }
    ~Session()
    {
        if (channel)
            ssh.channelFree(channel);
        if (loginKey)
            ssh.keyFree(loginKey);
        // libssh closes a descriptor it was given only on some of its error paths, never on a
        // disconnect; whether it still holds ours is read before the disconnect forgets it.
        const bool libsshClosedIt = connectCalled_ && session && ssh.getFd(session) != givenFd_;
        if (session) {
            ssh.disconnect(session);
            ssh.freeSession(session);
        }
        if (givenFd_ != SSH_INVALID_SOCKET && !libsshClosedIt)
            ::close(givenFd_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // libssh works on a descriptor of its own, a duplicate of `fd`, which this session closes.
    bool giveSocket(int fd)
    {
        givenFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (givenFd_ == SSH_INVALID_SOCKET)
            return false;
        ssh.optionsSet(session, SSH_OPTIONS_FD, &givenFd_);
        return true;
    }

    int connect()
    {
        connectCalled_ = true;
        return ssh.connect(session);
    }

    bool openChannel()
    {
        channel = ssh.channelNew(session);
        if (!channel || ssh.channelOpenSession(channel) != SSH_OK)
            return false;
        ssh.setChannelCallbacks(channel, &callbacks_);
        return true;
    }

    const LibsshLibrary& ssh;
    ssh_session session;
    ssh_channel channel = nullptr;
    ssh_key loginKey = nullptr;
    // The server sent EOF, an exit status, an exit signal or a close: a following close is orderly.
    bool remoteEnded = false;
    // The server logged the user off with SSH_MSG_DISCONNECT by application: also orderly.
    bool endedByApplication = false;

    // Called after each read (the text may change even in a read that returned data); `got` passed through.
    int noteEnd(int got)
    {
        if (!endedByApplication && saysDisconnectByApplication(ssh, session))
            endedByApplication = true;
        return got;
    }

private:
    ssh_channel_callbacks_struct callbacks_ {};
    socket_t givenFd_ = SSH_INVALID_SOCKET;
    bool connectCalled_ = false;
};

SSHSessionWorker::SSHSessionWorker(Target target, ClientAuthDelegate auth, HostKeyCheckDelegate hostCheck,
    Events events, LibraryOpener library)
    : target_(std::move(target))
    , auth_(std::move(auth))
    , hostCheck_(std::move(hostCheck))
    , events_(std::move(events))
    , library_(library)
    , wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

SSHSessionWorker::~SSHSessionWorker()
{
    releaseSocket();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void SSHSessionWorker::send(QByteArray bytes)
{
    queuedOutput_ += bytes.size();
    {
        std::lock_guard lock(mutex_);
        commands_.emplace_back(std::move(bytes));
    }
    wake();
}

void SSHSessionWorker::resize(int columns, int rows)
{
    {
        std::lock_guard lock(mutex_);
        commands_.emplace_back(Size { columns, rows });
    }
    wake();
}

void SSHSessionWorker::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // A blocking libssh step (key exchange, a login offer, a channel request) only returns when the
        // socket does something; an established session is woken instead and says goodbye, unless it
        // is stuck writing to a server that takes nothing.
        const bool stuck = phase_ == Phase::session && queuedOutput_.load() > maximumQueuedOutput;
        if ((phase_ == Phase::connecting || stuck) && socketFd_ >= 0)
            ::shutdown(socketFd_, SHUT_RDWR);
    }
    wake();
}

void SSHSessionWorker::delivered(qint64 bytes)
{
    if (undelivered_.fetch_sub(bytes) >= maximumUndelivered)
        wake();
}

bool SSHSessionWorker::stopRequested()
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

void SSHSessionWorker::wake()
{
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

void SSHSessionWorker::drainWake()
{
    std::uint64_t count = 0;
    [[maybe_unused]] auto got = ::read(wakeFd_, &count, sizeof count);
}

void SSHSessionWorker::setPhase(Phase next)
{
    std::lock_guard lock(mutex_);
    phase_ = next;
}

void SSHSessionWorker::releaseSocket()
{
    std::lock_guard lock(mutex_);
    if (socketFd_ >= 0)
        ::close(socketFd_);
    socketFd_ = -1;
    phase_ = Phase::done;
}

// A non-blocking connect to each address in turn, waiting on the socket and on the wake-up descriptor,
// so that stop() ends the wait at once.
int SSHSessionWorker::connectSocket(QString& error)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    int resolved = ::getaddrinfo(
        target_.host.toUtf8().constData(), std::to_string(target_.port).c_str(), &hints, &addresses);
    if (resolved != 0) {
        error = QString::fromUtf8(::gai_strerror(resolved));
        connectFailure_ = ConnectFailure::fromSystemError(0, true);
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMs);
    int connected = -1;
    int lastStatus = ETIMEDOUT;
    error = u"Connection timed out"_s;
    for (addrinfo* a = addresses; a && connected < 0 && !stopRequested(); a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int status = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        while (status == EINPROGRESS) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || stopRequested())
                break;
            pollfd fds[2] = { { fd, POLLOUT, 0 }, { wakeFd_, POLLIN, 0 } };
            if (::poll(fds, 2, int(left.count())) > 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
                socklen_t length = sizeof status;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length);
            } else if (fds[1].revents & POLLIN) {
                drainWake();
            }
        }
        if (status == 0) {
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            connected = fd;
        } else {
            lastStatus = status == EINPROGRESS ? ETIMEDOUT : status;
            if (status != EINPROGRESS)
                error = systemError(status);
            ::close(fd);
        }
    }
    ::freeaddrinfo(addresses);
    if (connected < 0)
        connectFailure_ = ConnectFailure::fromSystemError(lastStatus, false);
    return connected;
}

void SSHSessionWorker::fail(const QString& error, bool authenticated)
{
    Log::debug([&] { return "[SSHClient] Connection failed: " + error.toStdString(); });
    if (!stopRequested())
        events_.failed(Failure { error, auth_, hostCheck_, authenticated, connectFailure_, notice_ });
}

// One login step in libssh's non-blocking mode, waiting on the socket and on the wake-up descriptor in
// between: a server that hangs up is noticed the moment it does, and stop() ends the wait at once.
int SSHSessionWorker::authStep(Session& session, const std::function<int()>& step)
{
    const LibsshLibrary& ssh = session.ssh;
    const int socket = ssh.getFd(session.session);
    for (;;) {
        int result = step();
        if (result != SSH_AUTH_AGAIN)
            return result;
        if (stopRequested() || isClosed(ssh, session.session))
            return SSH_AUTH_ERROR;
        pollfd fds[2] = { { socket, POLLIN, 0 }, { wakeFd_, POLLIN, 0 } };
        const int ready = ::poll(fds, 2, authTimeoutMs);
        if (ready == 0)
            return SSH_AUTH_ERROR;
        if (fds[1].revents & POLLIN)
            drainWake();
    }
}

bool SSHSessionWorker::authenticate(Session& session, QString& error)
{
    const LibsshLibrary& ssh = session.ssh;
    ssh.setBlocking(session.session, 0);
    bool authenticated = authenticateSteps(session, error);
    ssh.setBlocking(session.session, 1);
    return authenticated;
}

bool SSHSessionWorker::authenticateSteps(Session& session, QString& error)
{
    const LibsshLibrary& ssh = session.ssh;
    // A "none" request first learns the server's own list, so every row of the failure notices can be
    // reached; a server that needs no login at all is accepted here.
    int result = authStep(session, [&] { return ssh.userauthNone(session.session, nullptr); });
    while (result != SSH_AUTH_SUCCESS) {
        if (stopRequested())
            return false;
        if (isClosed(ssh, session.session)) {
            auth_.closedDuringLogin = true;
            error = u"the server closed the connection during login: "_s + libsshError(ssh, session.session);
            return false;
        }
        if (result == SSH_AUTH_ERROR) {
            error = libsshError(ssh, session.session);
            return false;
        }
        auto offer = auth_.nextOffer(methodsOf(ssh.userauthList(session.session, nullptr)));
        if (!offer) {
            error = u"no more login methods to offer"_s;
            return false;
        }
        if (*offer == ClientAuthDelegate::Offer::key) {
            QByteArray text = auth_.key()->openSSHPrivateKeyText();
            bool imported
                = ssh.importPrivateKeyBase64(text.constData(), nullptr, nullptr, nullptr, &session.loginKey)
                == SSH_OK;
            OPENSSL_cleanse(text.data(), size_t(text.size()));
            result = imported ? authStep(session,
                         [&] { return ssh.userauthPublicKey(session.session, nullptr, session.loginKey); })
                              : SSH_AUTH_DENIED;
        } else {
            QByteArray password = auth_.password().toUtf8();
            result = authStep(session,
                [&] { return ssh.userauthPassword(session.session, nullptr, password.constData()); });
            OPENSSL_cleanse(password.data(), size_t(password.size()));
        }
    }
    return true;
}

// Everything from the socket to the started shell.  Returns the error of a failed step, or none.
std::optional<QString> SSHSessionWorker::establish(Session& session, bool& authenticated)
{
    const LibsshLibrary& ssh = session.ssh;
    QString error;
    int fd = connectSocket(error);
    if (fd < 0)
        return error;
    {
        std::lock_guard lock(mutex_);
        socketFd_ = fd;
        if (stopping_)
            return u"stopped"_s;
    }
    if (!session.session)
        return u"libssh could not make a session"_s;

    long timeout = 20;
    bool no = false;
    int port = target_.port;
    QByteArray host = target_.host.toUtf8();
    QByteArray user = auth_.username().toUtf8();
    ssh.optionsSet(session.session, SSH_OPTIONS_PROCESS_CONFIG, &no); // never the user's ~/.ssh/config
    ssh.optionsSet(session.session, SSH_OPTIONS_HOST, host.constData());
    ssh.optionsSet(session.session, SSH_OPTIONS_PORT, &port);
    if (!user.isEmpty())
        ssh.optionsSet(session.session, SSH_OPTIONS_USER, user.constData());
    ssh.optionsSet(session.session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null"); // host keys are checked by us
    ssh.optionsSet(session.session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    ssh.optionsSet(session.session, SSH_OPTIONS_TIMEOUT, &timeout);
    // libssh gets its own descriptor of the socket and may close it on an error; ours stays open until
    // the end, so that stop() never shuts down a descriptor number that was reused.
    if (!session.giveSocket(fd))
        return u"libssh could not take the socket: "_s + systemError(errno);
    if (session.connect() != SSH_OK)
        return libsshError(ssh, session.session);
    auto presented = hostKeyText(ssh, session.session);
    if (!presented)
        return u"the server presented no usable host key"_s;
    if (!hostCheck_.validate(*presented)) {
        Log::debug("[SSHClient] Connection error: host key changed");
        return u"host key changed"_s;
    }
    if (!authenticate(session, error))
        return error;
    authenticated = true;

    if (!session.openChannel())
        return libsshError(ssh, session.session);
    events_.channelOpened();
    if (ssh.channelRequestPtySize(session.channel, "xterm-256color", target_.columns, target_.rows) != SSH_OK)
        return u"pty-req failed: "_s + libsshError(ssh, session.session);
    if (ssh.channelRequestShell(session.channel) != SSH_OK)
        return u"shell failed: "_s + libsshError(ssh, session.session);
    return std::nullopt;
}

bool SSHSessionWorker::runCommands(Session& session)
{
    const LibsshLibrary& ssh = session.ssh;
    std::deque<Command> pending;
    {
        std::lock_guard lock(mutex_);
        pending.swap(commands_);
    }
    for (const Command& command : pending) {
        if (const auto* bytes = std::get_if<QByteArray>(&command)) {
            const int written = bytes->isEmpty()
                ? 0
                : ssh.channelWrite(session.channel, bytes->constData(), uint32_t(bytes->size()));
            const bool taken = (queuedOutput_ -= bytes->size()) == 0;
            if (written < 0)
                return false;
            if (taken && events_.outputTaken)
                events_.outputTaken();
        } else {
            const Size& size = std::get<Size>(command);
            ssh.channelChangePtySize(session.channel, size.columns, size.rows);
        }
    }
    return true;
}

// The established session: commands out, channel data in, until someone ends it.
SSHSessionWorker::End SSHSessionWorker::pump(Session& session)
{
    const LibsshLibrary& ssh = session.ssh;
    constexpr int chunkSize = 64 * 1024;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    setPhase(Phase::session);
    const int socket = ssh.getFd(session.session);
    for (;;) {
        if (stopRequested())
            return End::stopped;
        if (!runCommands(session)) {
            Log::debug([&] {
                return "[SSHClientChannel] Error: " + libsshError(ssh, session.session).toStdString();
            });
            return session.remoteEnded || session.endedByApplication ? End::clean : End::lost;
        }
        bool throttled = undelivered_.load() >= maximumUndelivered;
        while (!throttled) {
            int got
                = session.noteEnd(ssh.channelReadNonblocking(session.channel, buffer.data(), chunkSize, 0));
            if (got > 0) {
                undelivered_ += got;
                events_.data(QByteArray(buffer.constData(), got));
                throttled = undelivered_.load() >= maximumUndelivered;
                continue;
            }
            // The server's error stream is not terminal output: read and dropped.  Reading it can pull
            // more of the output into libssh's buffer, where the socket would never signal it.
            while (session.noteEnd(ssh.channelReadNonblocking(session.channel, buffer.data(), chunkSize, 1))
                > 0) { }
            if (got == 0 && ssh.channelPoll(session.channel, 0) > 0)
                continue;
            if (got == SSH_EOF || (got == 0 && ssh.channelIsEof(session.channel)))
                return End::clean;
            if (got == SSH_ERROR || !ssh.isConnected(session.session)
                || ssh.channelIsClosed(session.channel)) {
                Log::debug([&] {
                    return "[SSHClientChannel] Error: " + libsshError(ssh, session.session).toStdString();
                });
                return session.remoteEnded || session.endedByApplication ? End::clean : End::lost;
            }
            break;
        }
        // Nothing may wait in libssh's buffers when we sleep on the socket.  Each poll may read the
        // socket and buffer packets of either stream, so the output stream is polled last: output that
        // the error stream's poll pulled in is still seen (what the output poll pulls in of the error
        // stream is only dropped later).  An end or an error a poll took in (SSH_EOF, SSH_ERROR) is
        // looked at too: the server may send nothing more until we answer it.
        if (!throttled
            && (ssh.channelPoll(session.channel, 1) != 0 || ssh.channelPoll(session.channel, 0) != 0))
            continue;
        pollfd fds[2] = { { wakeFd_, POLLIN, 0 }, { socket, short(throttled ? 0 : POLLIN), 0 } };
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return End::lost;
        if (fds[0].revents & POLLIN)
            drainWake();
    }
}

void SSHSessionWorker::run()
{
    // The first connection of the process loads the library, on its own thread rather than the main one.
    const LibsshLibrary* ssh = library_();
    if (!ssh) {
        notice_ = missingLibrarySentence();
        fail(*notice_, false);
    } else {
        Session session(*ssh);
        bool authenticated = false;
        if (auto error = establish(session, authenticated)) {
            fail(*error, authenticated);
        } else if (!stopRequested()) {
            events_.connected(hostCheck_.firstTrusted);
            End end = pump(session);
            if (end == End::stopped) {
                ssh->channelClose(session.channel);
            } else if (!stopRequested()) {
                events_.closed(end == End::clean);
            }
        }
    }
    releaseSocket();
}

} // namespace tavren

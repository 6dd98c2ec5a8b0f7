#pragma once

#include "connections/KeychainHelper.h"
#include "favorites/Favorite.h"
#include "platform/InMemorySecretStore.h"
#include "platform/Scheduler.h"
#include "platform/SecretStore.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tavren::test {

constexpr int peerTimeoutMs = 15000;

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = peerTimeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Connects `session` to `board` and waits until it is up and the board has accepted its line.  The client
// can see its connection up before the board's accept has run, while the board's last line is still an
// earlier session's.
template <typename Session, typename Board> bool connectToNewLine(Session& session, const Board& board)
{
    const auto linesBefore = board.sessions().size();
    session.connectSession();
    return waitFor([&] { return session.isConnected() && board.sessions().size() > linesBefore; });
}

// Time that only moves when the test says so.
using ManualScheduler = tavren::ManualScheduler;

// The debug log written to a file of the test's own for as long as the object lives.
class LogCapture {
public:
    LogCapture()
    {
        Log::resetForTesting();
        Log::setLogFilePath(dir_.filePath("debug.log").toStdString());
        Log::setDebugLogging(true);
    }
    ~LogCapture()
    {
        Log::setDebugLogging(false);
        Log::setLogFilePath(std::nullopt);
        Log::resetForTesting();
    }
    QByteArray text() const
    {
        QFile file(dir_.filePath("debug.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool contains(const char* line) const { return text().contains(line); }
    int count(const char* line) const { return int(text().count(line)); }

private:
    QTemporaryDir dir_;
};

// A keyring of the test's own.
class KeyringScope {
public:
    KeyringScope()
    {
        SecretStore::replaceForTesting(&preferred_, &legacy_);
        KeychainHelper::resetForTesting();
    }
    ~KeyringScope() { SecretStore::replaceForTesting(nullptr, nullptr); }

private:
    InMemorySecretStore preferred_;
    InMemorySecretStore legacy_;
};

// Holds a port of 127.0.0.1 bound without listening, so that every connection to it is refused and no other
// program can take it meanwhile.  Without a port, one the system picks.
class RefusingPort {
public:
    explicit RefusingPort(quint16 port = 0)
        : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        socklen_t length = sizeof address;
        if (bound_ && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    bool isBound() const { return bound_; }
    quint16 port() const { return port_; }

private:
    int fd_;
    bool bound_ = false;
    quint16 port_ = 0;
};

inline Favorite board(const QString& host, qint64 port,
    ConnectionProtocol protocol = ConnectionProtocol::telnet, bool isTavren = false)
{
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = QStringLiteral("Test Board");
    favorite.host = host;
    favorite.port = port;
    favorite.connectionProtocol = protocol;
    favorite.usesTLS = protocol == ConnectionProtocol::telnetTLS;
    favorite.isTavren = isTavren;
    return favorite;
}

inline Favorite shell(const QStringList& arguments)
{
    Favorite favorite = board({}, 0, ConnectionProtocol::localShell);
    favorite.shellPath = QStringLiteral("/bin/sh");
    favorite.shellArguments = arguments;
    return favorite;
}

// The screen's visible text, rows joined by newlines, trailing blanks dropped.
inline std::string screenText(const ANSIScreen& screen)
{
    std::string text;
    for (int r = 0; r < screen.height(); ++r) {
        std::u32string row;
        for (const auto& cell : screen.row(r))
            row += cell.character == 0 ? U' ' : cell.character;
        while (!row.empty() && row.back() == U' ')
            row.pop_back();
        for (char32_t c : row) {
            if (c < 0x80) {
                text += char(c);
            } else {
                QString one = QString::fromUcs4(&c, 1);
                text += one.toStdString();
            }
        }
        text += '\n';
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace tavren::test

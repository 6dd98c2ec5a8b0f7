#pragma once

// Include it after the session headers: <termios.h> defines names (ECHO) that the Telnet headers use.
//
// What the developer probes of the board sessions (chat, mail, forums) share: the command line's board and
// login (the keyring's password, or the first line of standard input), lines of standard input as
// commands, and a polite quit at the end of input or on Ctrl+C (the session logs off, the program ends
// once its close has gone out).

#include "connections/KeychainHelper.h"
#include "favorites/Favorite.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <optional>

#include <termios.h>
#include <unistd.h>

namespace tavren::probe {

inline void print(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

inline bool takeFlag(QStringList& arguments, const QString& flag)
{
    return arguments.removeAll(flag) > 0;
}

inline std::optional<QString> takeValue(QStringList& arguments, const QString& flag)
{
    const qsizetype at = arguments.indexOf(flag);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    const QString value = arguments.at(at + 1);
    arguments.remove(at, 2);
    return value;
}

inline std::optional<QString> readPassword()
{
    std::cerr << "Password: " << std::flush;
    termios saved {};
    const bool isTerminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // One byte at a time, so that nothing behind the password's line is taken from the descriptor.
    QByteArray line;
    char c = 0;
    ssize_t count = 0;
    while ((count = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n')
        line.append(c);
    if (line.endsWith('\r'))
        line.chop(1);
    const bool ok = count == 1 || !line.isEmpty();
    if (isTerminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << std::endl;
    }
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(line);
}

// The board and login of HOST PORT USER (what is left once the options are taken).
struct ProbeLogin {
    Favorite board;
    QString user;
    QString password;
};

// Prints the usage (exit code 2) or the missing password (1) and sets `exitCode` when there is no login.
inline std::optional<ProbeLogin> probeLogin(
    const QStringList& arguments, bool tls, const char* usage, bool acceptsPortZero, int& exitCode)
{
    bool portOk = false;
    const uint port = arguments.size() == 3 ? arguments.at(1).toUInt(&portOk) : 0;
    if (!portOk || (port == 0 && !acceptsPortZero) || port > 65535) {
        std::cerr << usage;
        exitCode = 2;
        return std::nullopt;
    }
    ProbeLogin login;
    login.user = arguments.at(2);
    login.board.id = QUuid::createUuid();
    login.board.name = login.board.host = arguments.at(0);
    login.board.port = port;
    login.board.usesTLS = tls;
    login.board.isTavren = true;
    if (std::optional<KeychainHelper::Login> saved
        = KeychainHelper::loadCredential(login.board.host, int(port), tls, login.user)) {
        login.password = saved->password;
    } else if (std::optional<QString> typed = readPassword()) {
        login.password = *typed;
    } else {
        std::cerr << "No password in the keyring for " << login.user.toStdString() << " and none given.\n";
        exitCode = 1;
        return std::nullopt;
    }
    return login;
}

// Lines of standard input, Ctrl+C and the polite quit.  `disconnect` ends the session; the program quits
// `closeDelay` (and a little) later, once the session's own close has gone out.
class ProbeInput {
public:
    ProbeInput(std::function<void()> disconnect, std::chrono::milliseconds closeDelay)
        : disconnect_(std::move(disconnect))
        , closeDelay_(closeDelay)
    {
        std::signal(SIGINT, [](int) { interrupted() = 1; });
        QObject::connect(&interruptWatch_, &QTimer::timeout, [this] {
            if (interrupted()) {
                interruptWatch_.stop();
                quit();
            }
        });
        interruptWatch_.start(100);
        QObject::connect(&input_, &QSocketNotifier::activated, [this] { readInput(); });
    }

    // Each line without its line feed.
    std::function<void(const QString& line)> onLine;
    // At the end of input; quits when empty.
    std::function<void()> onEnd;

    void quit()
    {
        disconnect_();
        QTimer::singleShot(closeDelay_ + std::chrono::milliseconds(100), QCoreApplication::instance(),
            &QCoreApplication::quit);
    }

private:
    static volatile std::sig_atomic_t& interrupted()
    {
        static volatile std::sig_atomic_t flag = 0;
        return flag;
    }

    void readInput()
    {
        // Read straight from the descriptor: a buffered stream would keep lines the notifier cannot see.
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            input_.setEnabled(false);
            if (onEnd)
                onEnd();
            else
                quit();
            return;
        }
        pending_.append(chunk, count);
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending_.first(end));
            pending_.remove(0, end + 1);
            if (onLine)
                onLine(line);
        }
    }

    std::function<void()> disconnect_;
    std::chrono::milliseconds closeDelay_;
    QTimer interruptWatch_;
    QSocketNotifier input_ { STDIN_FILENO, QSocketNotifier::Read };
    QByteArray pending_;
};

} // namespace tavren::probe

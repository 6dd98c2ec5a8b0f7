#pragma once

#include <QAbstractSocket>
#include <QString>

#include <optional>

namespace tavren {

// Why a connection to a board never came up, and the sentence the terminal shows for it, so that a window
// whose board is down says so instead of only "Disconnected".
struct ConnectFailure {
    enum class Kind { refused, hostNotFound, timedOut, unreachable, other };

    // A socket error met before the connection was up; nothing for errors that are not about reaching
    // the board (TLS, which has its own sentences).
    static std::optional<Kind> fromSocketError(QAbstractSocket::SocketError error);
    // An errno from connect(2), or a getaddrinfo(3) result (`resolverFailed`).
    static Kind fromSystemError(int code, bool resolverFailed);
    static QString text(Kind kind, const QString& host, quint16 port);
};

} // namespace tavren

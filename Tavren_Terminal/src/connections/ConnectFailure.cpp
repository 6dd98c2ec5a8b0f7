/*
 * Reduces two unrelated sets of error codes, Qt's socket errors and the system's errno values, to
 * one short list of kinds, from which the sentence for the user is built. A caller first maps its
 * error to a kind and then asks for the text with the host and port it tried.
 */
#include "connections/ConnectFailure.h"

#include <cerrno>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

std::optional<ConnectFailure::Kind> ConnectFailure::fromSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return Kind::refused;
    case QAbstractSocket::HostNotFoundError:
        return Kind::hostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return Kind::timedOut;
    case QAbstractSocket::NetworkError:
        return Kind::unreachable;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::UnknownSocketError:
        return Kind::other;
    // TLS and proxy errors, for example, end here: an empty result tells the caller that this
    // sentence does not apply.
    default:
        return std::nullopt;
    }
}

ConnectFailure::Kind ConnectFailure::fromSystemError(int code, bool resolverFailed)
{
    // Must come before the switch: resolver results are numbered separately from errno, so the
    // same number could match an unrelated case below.
    if (resolverFailed)
        return Kind::hostNotFound;
    switch (code) {
    case ECONNREFUSED:
        return Kind::refused;
    case ETIMEDOUT:
        return Kind::timedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return Kind::unreachable;
    default:
        return Kind::other;
    }
}

QString ConnectFailure::text(Kind kind, const QString& host, quint16 port)
{
    const QString address = host + u':' + QString::number(port);
    switch (kind) {
    case Kind::refused:
        return u"The connection to "_s + address + u" was refused: nothing is listening on that port."_s;
    case Kind::hostNotFound:
        return u"The host \u201C"_s + host + u"\u201D could not be found."_s;
    case Kind::timedOut:
        return u"The connection to "_s + address + u" timed out: the board did not answer."_s;
    case Kind::unreachable:
        return u"The network cannot reach "_s + address + u"."_s;
    // Leaves the switch for the general sentence at the end. With no default label, a compiler can
    // warn when a new kind lacks its case.
    case Kind::other:
        break;
    }
    return u"The connection to "_s + address + u" could not be made."_s;
}

} // namespace tavren

/*
 * Maps connection protocols to their stored names, their labels and their ports. Reading a stored
 * name walks allConnectionProtocols() and compares with rawValue(), so writing and reading share
 * one set of names. Ports have two sources: a fixed default for an empty form, and a table of port
 * families that carries a known port over to another protocol.
 */
#include "favorites/ConnectionProtocol.h"

namespace tavren {

namespace {

// Ports of telnet, telnetTLS and ssh, in that order.
using PortFamily = std::array<qint64, 3>;

const std::array<PortFamily, 2>& portFamilies()
{
    static const std::array<PortFamily, 2> families { {
        { 23, 992, 22 }, // standard
        { 2300, 2301, 2304 } // server
    } };
    return families;
}

} // namespace

const std::array<ConnectionProtocol, 4>& allConnectionProtocols()
{
    static constexpr std::array<ConnectionProtocol, 4> all { ConnectionProtocol::telnet,
        ConnectionProtocol::telnetTLS, ConnectionProtocol::ssh, ConnectionProtocol::localShell };
    return all;
}

QString rawValue(ConnectionProtocol protocol)
{
    switch (protocol) {
    case ConnectionProtocol::telnet:
        return QStringLiteral("telnet");
    case ConnectionProtocol::telnetTLS:
        return QStringLiteral("telnetTLS");
    case ConnectionProtocol::ssh:
        return QStringLiteral("ssh");
    case ConnectionProtocol::localShell:
        return QStringLiteral("localShell");
    }
    return {};
}

// The comparison is exact, letter case included: "telnettls" gives nothing.
std::optional<ConnectionProtocol> connectionProtocolFromRawValue(const QString& raw)
{
    for (ConnectionProtocol protocol : allConnectionProtocols()) {
        if (rawValue(protocol) == raw)
            return protocol;
    }
    return std::nullopt;
}

QString displayName(ConnectionProtocol protocol)
{
    switch (protocol) {
    case ConnectionProtocol::telnet:
        return QStringLiteral("Telnet");
    case ConnectionProtocol::telnetTLS:
        return QStringLiteral("TelnetS");
    case ConnectionProtocol::ssh:
        return QStringLiteral("SSH");
    case ConnectionProtocol::localShell:
        return QStringLiteral("Local Shell");
    }
    return {};
}

qint64 defaultPort(ConnectionProtocol protocol)
{
    switch (protocol) {
    case ConnectionProtocol::telnet:
        return 23;
    case ConnectionProtocol::telnetTLS:
        return 2301;
    case ConnectionProtocol::ssh:
        return 22;
    case ConnectionProtocol::localShell:
        return 0;
    }
    return 0;
}

std::optional<qint64> defaultPort(qint64 forPort, ConnectionProtocol switchingTo)
{
    if (switchingTo == ConnectionProtocol::localShell)
        return std::nullopt;
    // The enum value is the column, so telnet, telnetTLS and ssh must stay the first three
    // enumerators in this order. localShell would index past the end, which is why it has returned
    // above.
    const auto column = static_cast<std::size_t>(switchingTo);
    // Going from 992 to ssh finds the first family and returns its third port, 22; from 2301 to
    // telnet gives 2300. A port such as 5000 matches nothing.
    for (const PortFamily& family : portFamilies()) {
        for (qint64 port : family) {
            if (port == forPort)
                return family[column];
        }
    }
    return std::nullopt;
}

} // namespace tavren

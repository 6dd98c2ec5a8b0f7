#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace tavren {

// How a favourite is reached.  The raw values are the stored JSON form.
enum class ConnectionProtocol { telnet, telnetTLS, ssh, localShell };

// The four cases in picker order.
const std::array<ConnectionProtocol, 4>& allConnectionProtocols();

QString rawValue(ConnectionProtocol protocol);
std::optional<ConnectionProtocol> connectionProtocolFromRawValue(const QString& raw);

// The picker label: "Telnet", "TelnetS", "SSH", "Local Shell".
QString displayName(ConnectionProtocol protocol);

// The port a form offers for the protocol when the user has typed none: 23, 2301, 22, 0.
qint64 defaultPort(ConnectionProtocol protocol);

// When the user switches protocol: the port of the same family ({23, 992, 22} first, then {2300, 2301, 2304})
// for the new protocol, or nothing when the current port is in neither family or the new one is a local
// shell.
std::optional<qint64> defaultPort(qint64 forPort, ConnectionProtocol switchingTo);

} // namespace tavren

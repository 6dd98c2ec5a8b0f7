#pragma once

#include "favorites/Favorite.h"

#include <QString>

#include <optional>
#include <utility>

namespace tavren {

// The state and decisions of the quick-connect form: a host that is not a favourite, its port and protocol
// and, for the secure protocols, an optional login.  It builds a one-off favourite that is never stored.
class QuickConnectForm {
public:
    using Credentials = std::pair<QString, QString>;
    struct Connection {
        Favorite favorite;
        std::optional<Credentials> credentials;
    };

    // The protocols the form offers, in picker order (never a local shell).
    static const std::array<ConnectionProtocol, 3>& protocols();

    const QString& host() const { return host_; }
    const QString& port() const { return port_; }
    ConnectionProtocol protocol() const { return protocol_; }
    const QString& username() const { return username_; }
    const QString& password() const { return password_; }
    bool isPortCustom() const { return portIsCustom_; }

    // When the form comes on screen: an empty port shows the protocol's default.
    void appear();
    void setHost(const QString& host) { host_ = host; }
    // Every change counts, whoever made it: a text other than the protocol's default marks the port custom.
    void setPort(const QString& port);
    // A port of the user's own follows its family; otherwise the new protocol's default.
    void setProtocol(ConnectionProtocol protocol);
    void setUsername(const QString& username) { username_ = username; }
    void setPassword(const QString& password) { password_ = password; }

    bool hasHost() const;
    bool isSecureProtocol() const;
    // A port above 65535 keeps Connect disabled: it could never reach a connection.
    bool canConnect() const;
    QString usernamePlaceholder() const;

    // The one-off favourite and the login to hand over, or nothing when the form cannot connect.
    std::optional<Connection> connection() const;

private:
    bool isPortAboveRange() const;

    QString host_;
    QString port_;
    ConnectionProtocol protocol_ = ConnectionProtocol::telnet;
    QString username_;
    QString password_;
    bool portIsCustom_ = false;
};

} // namespace tavren

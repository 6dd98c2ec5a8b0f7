#pragma once

#include "favorites/ConnectionProtocol.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tavren {

// One saved board or local shell.  A plain value: everything kept per board elsewhere (status, push
// registration, restored sessions, window frames) is keyed by `id`, never by name or host.
struct Favorite {
    static constexpr qint64 minimumPort = 1;
    static constexpr qint64 maximumPort = 65535;

    QUuid id;
    QString name;
    // As the user typed it less surrounding spaces, letter case kept.
    QString host;
    qint64 port = 0;
    bool usesTLS = false;
    // The board runs the maker's own server, which unlocks the chat, mail, forums and registration front
    // ends.
    bool isTavren = false;
    QDateTime createdAt;
    ConnectionProtocol connectionProtocol = ConnectionProtocol::telnet;
    bool sendDELForBackspace = false;
    // Seconds between keep-alive bytes; 0 is off.
    qint64 keepAliveInterval = 0;
    // The password is never here: it lives in the keyring under host, port, TLS flag and this name.
    std::optional<QString> username;
    std::optional<QString> shellPath;
    std::optional<QStringList> shellArguments;
    std::optional<QString> workingDirectory;
    // The address (`serverTypeAddress`) whose answer `isTavren` holds: a board asked once, by the editor's
    // detection or by a session's confirmation, is not asked again while its address stays the same.
    std::optional<QString> serverTypeCheckedFor;

    friend bool operator==(const Favorite&, const Favorite&) = default;

    // "host:port", with "/tls" for a TLS board: what a detection's answer belongs to.
    static QString serverTypeAddress(const QString& host, qint64 port, bool usesTLS);
    bool isServerTypeKnown() const { return serverTypeCheckedFor == serverTypeAddress(host, port, usesTLS); }

    // Whether `port` can be handed to a connection: 1…65535.  Decoding accepts any integer, so a stored
    // record may hold one that cannot.
    bool hasConnectablePort() const { return port >= minimumPort && port <= maximumPort; }
    // What the store accepts from a writer: a connectable port, or any port in range for a local shell (which
    // is stored with 0 and never connects anywhere).
    bool hasStorablePort() const;

    // The object form: the ten non-optional keys always, each optional key only when present.
    QJsonObject toJson() const;
    // Strict: a required key missing, or any key holding a value of the wrong type, fails with a sentence in
    // `error`; absent or null optional keys take their defaults.
    static std::optional<Favorite> fromJson(const QJsonObject& object, QString* error = nullptr);

    // The UUID as stored and used as a key everywhere: 36 characters, upper case, no braces.
    static QString idText(const QUuid& id);
};

// Covers all fourteen fields, as equality does.
size_t qHash(const Favorite& favorite, size_t seed = 0);

} // namespace tavren

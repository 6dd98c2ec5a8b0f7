#pragma once

#include "connections/ssh/SSHKeyImport.h"
#include "connections/ssh/SSHPrivateKey.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// The SSH material kept in the keyring: the one login key the client offers, and the host keys of the
// servers the user has connected to (trust on first use).  Nothing is cached; every call asks the
// keyring, so calls from the SSH client's worker thread and from the main thread see the same state.
namespace SSHKeyStore {

inline constexpr QLatin1StringView loginService("tavren-ssh-key://login");
inline constexpr QLatin1StringView loginAccount("login");
inline constexpr QLatin1StringView hostKeyPrefix("tavren-ssh-hostkey://");

// The stored form of the login key: JSON {"type", "raw" (base64), "comment"}.
struct StoredKey {
    QString type; // "ed25519", "p256", "p384" or "p521"
    QByteArray raw; // the Ed25519 seed or the private scalar
    QString comment;

    QByteArray toJson() const;
    static std::optional<StoredKey> fromJson(const QByteArray& json);
    bool operator==(const StoredKey&) const = default;
};

struct TrustedHost {
    QString hostPort;
    QString fingerprint;
    bool operator==(const TrustedHost&) const = default;
};

// The data of the first item of the service, preferred store first.
std::optional<QByteArray> read(const QString& service);
// Stores the item in place of any earlier one.  The old item stays until the new one is written, so a
// failed write leaves the previous key readable and returns false.
bool write(const QString& service, const QString& account, const QByteArray& data);

std::optional<StoredKey> loadStoredKey();
std::optional<SSHPrivateKey> loadLoginKey();
bool hasLoginKey();
// "<algorithm> <base64>[ <comment>]" of the login key.
std::optional<QString> loginPublicKeyLine();
bool generateLoginKey();
bool saveImportedKey(const SSHKeyImport::Imported& imported);

QString hostKeyService(const QString& host, qint64 port);
// Stores the host's public key in its OpenSSH text form ("<algorithm> <base64>", no comment).
void trustHostKey(const QString& publicKeyText, const QString& host, qint64 port);
// Forgets the key of a "host:port" entry (the host may be an IPv6 literal with colons of its own).
void forgetHostKey(const QString& hostPort);
QList<TrustedHost> trustedHosts();

// "SHA256:" and the unpadded base64 of the key blob's SHA-256, or "?" for a line without a valid blob.
QString fingerprint(const QString& publicKeyLine);
// "ED25519", "ECDSA", "RSA", or the algorithm name upper-cased.
QString keyTypeLabel(const QString& publicKeyLine);

} // namespace SSHKeyStore
} // namespace tavren

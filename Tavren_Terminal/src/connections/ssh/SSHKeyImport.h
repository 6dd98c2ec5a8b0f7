#pragma once

#include "connections/ssh/SSHPrivateKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace tavren {

// Reads the private keys users have from ssh-keygen: OpenSSH's own "openssh-key-v1" files, plain or
// protected by a passphrase, and unencrypted PEM files of ECDSA keys.  Pure functions: no storage, no
// log, no state.
namespace SSHKeyImport {

using Key = SSHPrivateKey;

struct Imported {
    Key key;
    QString comment;
};

class ImportError {
public:
    enum class Kind { unsupported, notAKey, needsPassphrase, wrongPassphrase, rsa };

    static ImportError unsupported(QString detail)
    {
        return ImportError(Kind::unsupported, std::move(detail));
    }
    static ImportError notAKey() { return ImportError(Kind::notAKey); }
    static ImportError needsPassphrase() { return ImportError(Kind::needsPassphrase); }
    static ImportError wrongPassphrase() { return ImportError(Kind::wrongPassphrase); }
    static ImportError rsa() { return ImportError(Kind::rsa); }

    Kind kind() const { return errorKind_; }
    const QString& detail() const { return unsupportedDetail_; }
    // The sentence to show the user.
    QString errorDescription() const;

    bool operator==(const ImportError&) const = default;

private:
    explicit ImportError(Kind kind, QString detail = {})
        : errorKind_(kind)
        , unsupportedDetail_(std::move(detail))
    {
    }
    Kind errorKind_;
    QString unsupportedDetail_;
};

// Either the imported key or the reason it could not be read.
class ImportResult {
public:
    ImportResult(Imported imported)
        : outcome_(std::move(imported))
    {
    }
    ImportResult(ImportError error)
        : outcome_(std::move(error))
    {
    }

    bool ok() const { return std::holds_alternative<Imported>(outcome_); }
    const Imported& value() const { return std::get<Imported>(outcome_); }
    const ImportError& error() const { return std::get<ImportError>(outcome_); }

private:
    std::variant<Imported, ImportError> outcome_;
};

// Passphrase-protected keys with more rounds than this are refused: a file may name up to four billion
// rounds, and each costs milliseconds.  ssh-keygen's default is 16; 10000 take over a minute.
inline constexpr std::uint32_t maximumKDFRounds = 10000;

// The entry point.  The passphrase is used exactly as given, as UTF-8, without trimming.  Keys that ask
// for more than `roundLimit` bcrypt rounds are refused; only the fuzzer lowers it, to keep each input cheap.
ImportResult importKey(
    const QString& text, const QString& passphrase, std::uint32_t roundLimit = maximumKDFRounds);
// `importKey` on a thread of the pool, for windows: a key that asks for many bcrypt rounds takes its
// time there, not on the main thread.  `done` is called on `context`'s thread, unless `context` is gone.
void importKeyAsync(const QString& text, const QString& passphrase, QObject* context,
    std::function<void(ImportResult result)> done);

// True when the text holds an armoured OpenSSH key whose cipher is not "none".
bool needsPassphrase(const QString& text);
// The decoded body between the OpenSSH armour lines.
std::optional<QByteArray> decodeArmor(const QString& text);
// The container reader.
ImportResult parseOpenSSHKey(
    QByteArrayView container, const QString& passphrase, std::uint32_t roundLimit = maximumKDFRounds);
// bcrypt_pbkdf as OpenSSH defines it; empty for a key length or round count below 1.
QByteArray bcryptPBKDF(QByteArrayView passphrase, QByteArrayView salt, int rounds, int keyLength);
// AES (128, 192 or 256 after the key's length) in counter mode with a big-endian counter starting at
// the 16-byte IV; none when the cipher cannot be set up.
std::optional<QByteArray> aesCTRDecrypt(QByteArrayView ciphertext, QByteArrayView key, QByteArrayView iv);

} // namespace SSHKeyImport
} // namespace tavren

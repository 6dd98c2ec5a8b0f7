#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

struct evp_pkey_st;

namespace tavren {

// A signing key of one of the kinds the SSH client can log in with, held as an OpenSSL key.  Copies
// share the one OpenSSL object, which is never changed after it is built.
class SSHPrivateKey {
public:
    enum class Kind { ed25519, p256, p384, p521 };

    // From the raw representation: the 32-byte Ed25519 seed, or the private scalar of exactly 32, 48
    // or 66 bytes.  None for a wrong length or a scalar outside 1 … order − 1.
    static std::optional<SSHPrivateKey> fromRaw(Kind kind, QByteArrayView raw);
    // A new Ed25519 key from the system's randomness.
    static std::optional<SSHPrivateKey> generateEd25519();
    // An OpenSSL key of one of the four kinds (an EC key on another curve, RSA and the rest give none).
    static std::optional<SSHPrivateKey> fromOpenSSL(evp_pkey_st* key);

    Kind kind() const { return keyKind_; }
    evp_pkey_st* openSSLKey() const { return key_.get(); }

    QByteArray rawRepresentation() const;
    // The public key in SSH wire encoding, and its text form "<algorithm> <base64>".
    QByteArray publicKeyBlob() const;
    QString publicKeyText() const;
    // An unencrypted "openssh-key-v1" file of this key, to hand the SSH library the key in memory.
    QByteArray openSSHPrivateKeyText(QByteArrayView comment = {}) const;

    static QByteArrayView algorithmName(Kind kind);
    static QByteArrayView typeWord(Kind kind); // "ed25519", "p256", "p384", "p521"
    static std::optional<Kind> kindFromTypeWord(QByteArrayView word);
    static qsizetype rawSize(Kind kind);

private:
    SSHPrivateKey(Kind kind, std::shared_ptr<evp_pkey_st> key)
        : keyKind_(kind)
        , key_(std::move(key))
    {
    }
    QByteArray publicPoint() const;
    void appendPrivateFields(QByteArray& out) const;

    Kind keyKind_;
    std::shared_ptr<evp_pkey_st> key_;
};

} // namespace tavren

#pragma once

#include <QByteArray>

#include <optional>

namespace tavren {

// A board's sealed push: IETF ChaCha20-Poly1305 in combined form, a 12-byte nonce, the ciphertext and the
// 16-byte tag, without associated data.  The key is the 32 bytes the board was given at registration.
class PushBox {
public:
    static constexpr int keySize = 32;
    static constexpr int nonceSize = 12;
    static constexpr int tagSize = 16;
    static constexpr int minimumSize = nonceSize + tagSize;

    PushBox() = delete;

    // The plaintext, or nothing for a box that is too short, a key of another size or a tag that does not
    // match.
    static std::optional<QByteArray> open(const QByteArray& key, const QByteArray& box);
    // What a board sends: a box of `plaintext` under `nonce` (12 bytes); nothing for a bad key or nonce.
    static std::optional<QByteArray> seal(
        const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext);
};

} // namespace tavren

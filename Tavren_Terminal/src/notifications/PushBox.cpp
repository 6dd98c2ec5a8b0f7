/*
 * Opens and seals small authenticated messages with OpenSSL's EVP interface. Both directions check
 * sizes, set up a context through the same helper, run the cipher over the middle part and end
 * with the tag: opening hands the tag over before the final step, sealing reads it after. A
 * failure at any step gives nothing, and the context is freed on every return.
 */
#include "notifications/PushBox.h"

#include <openssl/evp.h>

#include <memory>

namespace tavren {

namespace {

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

auto bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

auto bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

// A context for the key and nonce, for encrypting or decrypting.
ContextPtr start(const QByteArray& key, const unsigned char* nonce, bool encrypt)
{
    ContextPtr context(EVP_CIPHER_CTX_new());
    if (!context)
        return nullptr;
    const int enc = encrypt ? 1 : 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded, since the length decides how the nonce is read.
    if (EVP_CipherInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, nullptr, nullptr, enc) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, PushBox::nonceSize, nullptr) != 1
        || EVP_CipherInit_ex(context.get(), nullptr, nullptr, bytes(key), nonce, enc) != 1)
        return nullptr;
    return context;
}

} // namespace

std::optional<QByteArray> PushBox::open(const QByteArray& key, const QByteArray& box)
{
    if (key.size() != keySize || box.size() < minimumSize)
        return std::nullopt;
    // The box begins with its nonce, so its start serves as the nonce pointer.
    const ContextPtr context = start(key, bytes(box), false);
    if (!context)
        return std::nullopt;
    // A 40-byte box holds 12 bytes of ciphertext; one of exactly 28 holds none and opens to an
    // empty text, not to a failure.
    const int cipherSize = static_cast<int>(box.size()) - minimumSize;
    QByteArray plain(cipherSize, Qt::Uninitialized);
    int written = 0;
    if (cipherSize > 0
        && EVP_CipherUpdate(context.get(), bytes(plain), &written, bytes(box) + nonceSize, cipherSize) != 1)
        return std::nullopt;
    QByteArray tag = box.right(tagSize);
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, tagSize, bytes(tag)) != 1)
        return std::nullopt;
    int last = 0;
    unsigned char rest[16];
    // The tag is compared here. Until this succeeds the decrypted bytes are unproven and must not
    // leave the function.
    if (EVP_CipherFinal_ex(context.get(), rest, &last) != 1)
        return std::nullopt;
    plain.truncate(written + last);
    return plain;
}

std::optional<QByteArray> PushBox::seal(
    const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext)
{
    if (key.size() != keySize || nonce.size() != nonceSize)
        return std::nullopt;
    // Callers must give a fresh nonce for each message under one key; repeating one breaks this
    // cipher's secrecy and its tag.
    const ContextPtr context = start(key, bytes(nonce), true);
    if (!context)
        return std::nullopt;
    QByteArray cipher(plaintext.size(), Qt::Uninitialized);
    int written = 0;
    if (!plaintext.isEmpty()
        && EVP_CipherUpdate(
               context.get(), bytes(cipher), &written, bytes(plaintext), static_cast<int>(plaintext.size()))
            != 1)
        return std::nullopt;
    int last = 0;
    unsigned char rest[16];
    if (EVP_CipherFinal_ex(context.get(), rest, &last) != 1)
        return std::nullopt;
    QByteArray tag(tagSize, Qt::Uninitialized);
    // The tag exists only after the final step, so it cannot be fetched earlier.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, tagSize, bytes(tag)) != 1)
        return std::nullopt;
    return nonce + cipher.left(written + last) + tag;
}

} // namespace tavren

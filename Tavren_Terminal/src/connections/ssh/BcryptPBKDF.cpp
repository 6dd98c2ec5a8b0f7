// bcrypt_pbkdf: OpenSSH's key derivation for passphrase-protected keys.  OpenSSL has no bcrypt, so the
// Blowfish part is ours; SHA-512 comes from OpenSSL.

#include "connections/ssh/Blowfish.h"
#include "connections/ssh/SSHKeyImport.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace tavren::SSHKeyImport {
namespace {

constexpr std::size_t hashSize = 32; // bytes of one bcrypt hash
using Digest = std::array<std::uint8_t, 64>;
using HashBlock = std::array<std::uint8_t, hashSize>;

// Hashes the two views as one concatenated message; an empty second view adds nothing.
Digest sha512(QByteArrayView first, QByteArrayView second = {})
{
    Digest digest {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned int length = 0;
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha512(), nullptr) == 1
        && EVP_DigestUpdate(context, first.data(), size_t(first.size())) == 1
        && EVP_DigestUpdate(context, second.data(), size_t(second.size())) == 1
        && EVP_DigestFinal_ex(context, digest.data(), &length) == 1;
    EVP_MD_CTX_free(context);
    if (!ok)
        digest.fill(0);
    return digest;
}

QByteArrayView viewOf(const HashBlock& block)
{
    return QByteArrayView(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
}

// OpenSSH's bcrypt hash of a passphrase digest and a salt digest.
HashBlock bcryptHash(const Digest& passDigest, const Digest& saltDigest)
{
    // The 32 characters are read as eight big-endian words, so "Oxyc" becomes 0x4F787963; the
    // terminating zero is not used.
    static constexpr char magic[] = "OxychromaticBlowfishSwatDynamite";
    std::array<std::uint32_t, 8> words {};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = std::uint32_t(std::uint8_t(magic[4 * i])) << 24
            | std::uint32_t(std::uint8_t(magic[4 * i + 1])) << 16
            | std::uint32_t(std::uint8_t(magic[4 * i + 2])) << 8
            | std::uint32_t(std::uint8_t(magic[4 * i + 3]));

    Blowfish state;
    // Salt and passphrase are not interchangeable here or in the loop below: the salt is the data,
    // the passphrase the key, and the salt goes first in each pass. Another order gives another
    // key.
    state.expandState(saltDigest, passDigest);
    for (int i = 0; i < 64; ++i) {
        state.expand0State(saltDigest);
        state.expand0State(passDigest);
    }
    for (int i = 0; i < 64; ++i)
        for (std::size_t k = 0; k < words.size(); k += 2)
            state.encipher(words[k], words[k + 1]);

    // Words go out lowest byte first, although they were read highest byte first: 0x11223344 is
    // stored as 44 33 22 11.
    HashBlock out {};
    for (std::size_t i = 0; i < words.size(); ++i) {
        out[4 * i] = std::uint8_t(words[i]);
        out[4 * i + 1] = std::uint8_t(words[i] >> 8);
        out[4 * i + 2] = std::uint8_t(words[i] >> 16);
        out[4 * i + 3] = std::uint8_t(words[i] >> 24);
    }
    return out;
}

} // namespace

QByteArray bcryptPBKDF(QByteArrayView passphrase, QByteArrayView salt, int rounds, int keyLength)
{
    // A zero length would make `stride` zero and the next division divide by it.
    if (keyLength < 1 || rounds < 1)
        return {};
    const std::size_t length = std::size_t(keyLength);
    // `stride` is the number of hash blocks needed and `perBlock` the bytes taken from each, both
    // rounded up. A 48-byte key needs 2 blocks of 24 bytes; a 65-byte key needs 3 blocks of up to
    // 22.
    const std::size_t stride = (length + hashSize - 1) / hashSize;
    const std::size_t perBlock = (length + stride - 1) / stride;
    const Digest passDigest = sha512(passphrase);
    QByteArray key(keyLength, '\0');

    // The block number starts at 1 and is hashed after the salt as four big-endian bytes, which
    // makes each block differ.
    for (std::uint32_t count = 1; std::size_t(count - 1) < stride; ++count) {
        const char counter[4] = { char(count >> 24), char(count >> 16), char(count >> 8), char(count) };
        HashBlock block = bcryptHash(passDigest, sha512(salt, QByteArrayView(counter, 4)));
        HashBlock sum = block;
        // The first hash already counts as round one, so `rounds` of 1 skips this loop. Each later
        // round hashes the previous block instead of the salt, and all of them are XORed into
        // `sum`.
        for (int round = 1; round < rounds; ++round) {
            block = bcryptHash(passDigest, sha512(viewOf(block)));
            for (std::size_t i = 0; i < hashSize; ++i)
                sum[i] ^= block[i];
        }
        for (std::size_t i = 0; i < perBlock; ++i) {
            // Blocks are interleaved, not laid end to end: with a stride of 2, the first fills
            // bytes 0, 2, 4 and the second 1, 3, 5. For 65 bytes, the third block's last index
            // would be 21 * 3 + 2 = 65, so it stops one byte early.
            std::size_t destination = i * stride + (count - 1);
            if (destination >= length)
                break;
            key[qsizetype(destination)] = char(sum[i]);
        }
        // A plain fill of buffers about to go out of scope could be optimised away; this call is
        // not.
        OPENSSL_cleanse(block.data(), block.size());
        OPENSSL_cleanse(sum.data(), sum.size());
    }
    return key;
}

} // namespace tavren::SSHKeyImport

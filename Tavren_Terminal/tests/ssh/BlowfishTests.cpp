#include "connections/ssh/Blowfish.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/rand.h>

#include <gtest/gtest.h>

#include <vector>

using tavren::Blowfish;

namespace {

std::uint64_t encryptWithKey(const std::vector<std::uint8_t>& key, std::uint64_t block)
{
    Blowfish cipher;
    cipher.expand0State(key);
    auto left = std::uint32_t(block >> 32);
    auto right = std::uint32_t(block);
    cipher.encipher(left, right);
    return std::uint64_t(left) << 32 | right;
}

std::vector<std::uint8_t> bytesOf(std::uint64_t value)
{
    std::vector<std::uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i)
        bytes[std::size_t(i)] = std::uint8_t(value >> (56 - 8 * i));
    return bytes;
}

} // namespace

// The published ECB vectors: with the key-only expansion as the key schedule, any wrong word of the
// pi tables or a slip in the round function changes every one of them.
TEST(Blowfish, MatchesPublishedVectors)
{
    struct Case {
        std::uint64_t key, plain, cipher;
    };
    for (const Case& c : { Case { 0x0000000000000000, 0x0000000000000000, 0x4EF997456198DD78 },
             Case { 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x51866FD5B85ECB8A },
             Case { 0x3000000000000000, 0x1000000000000001, 0x7D856F9A613063F2 },
             Case { 0x1111111111111111, 0x1111111111111111, 0x2466DD878B963C9D } }) {
        EXPECT_EQ(encryptWithKey(bytesOf(c.key), c.plain), c.cipher) << std::hex << c.key;
    }
}

TEST(Blowfish, AgreesWithOpenSSLForKeysOfEveryLength)
{
    for (int length = 1; length <= 80; length += 3) {
        std::vector<std::uint8_t> key(static_cast<std::size_t>(length));
        RAND_bytes(key.data(), length);
        BF_KEY reference;
        BF_set_key(&reference, length, key.data());
        BF_LONG data[2] = { 0x01234567, 0x89ABCDEF };
        BF_encrypt(data, &reference);
        EXPECT_EQ(encryptWithKey(key, 0x0123456789ABCDEF), std::uint64_t(data[0]) << 32 | data[1]) << length;
    }
}

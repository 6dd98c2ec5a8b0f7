/*
 * Computes the 16-byte MD5 digest of a message that may arrive in pieces of any size. update()
 * counts the bytes, runs block() over each full 64 and holds the remainder in buffer_ for the next
 * call; finish() sends the padding and the length down that same path, then reads the digest out
 * of state_. Because finish() changes the state without resetting it, an object serves one message
 * and finish() comes last.
 */
#include "TavrenANSI/MD5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavren {
namespace {

constexpr uint32_t sines[64] = {
    0xd76aa478,
    0xe8c7b756,
    0x242070db,
    0xc1bdceee,
    0xf57c0faf,
    0x4787c62a,
    0xa8304613,
    0xfd469501,
    0x698098d8,
    0x8b44f7af,
    0xffff5bb1,
    0x895cd7be,
    0x6b901122,
    0xfd987193,
    0xa679438e,
    0x49b40821,
    0xf61e2562,
    0xc040b340,
    0x265e5a51,
    0xe9b6c7aa,
    0xd62f105d,
    0x02441453,
    0xd8a1e681,
    0xe7d3fbc8,
    0x21e1cde6,
    0xc33707d6,
    0xf4d50d87,
    0x455a14ed,
    0xa9e3e905,
    0xfcefa3f8,
    0x676f02d9,
    0x8d2a4c8a,
    0xfffa3942,
    0x8771f681,
    0x6d9d6122,
    0xfde5380c,
    0xa4beea44,
    0x4bdecfa9,
    0xf6bb4b60,
    0xbebfbc70,
    0x289b7ec6,
    0xeaa127fa,
    0xd4ef3085,
    0x04881d05,
    0xd9d4d039,
    0xe6db99e5,
    0x1fa27cf8,
    0xc4ac5665,
    0xf4292244,
    0x432aff97,
    0xab9423a7,
    0xfc93a039,
    0x655b59c3,
    0x8f0ccc92,
    0xffeff47d,
    0x85845dd1,
    0x6fa87e4f,
    0xfe2ce6e0,
    0xa3014314,
    0x4e0811a1,
    0xf7537e82,
    0xbd3af235,
    0x2ad7d2bb,
    0xeb86d391,
};

constexpr int shifts[64] = {
    7,
    12,
    17,
    22,
    7,
    12,
    17,
    22,
    7,
    12,
    17,
    22,
    7,
    12,
    17,
    22,
    5,
    9,
    14,
    20,
    5,
    9,
    14,
    20,
    5,
    9,
    14,
    20,
    5,
    9,
    14,
    20,
    4,
    11,
    16,
    23,
    4,
    11,
    16,
    23,
    4,
    11,
    16,
    23,
    4,
    11,
    16,
    23,
    6,
    10,
    15,
    21,
    6,
    10,
    15,
    21,
    6,
    10,
    15,
    21,
    6,
    10,
    15,
    21,
};

uint32_t loadLittleEndian(const uint8_t* p)
{
    // Each byte is widened before its shift: a plain uint8_t promotes to int, where 0x80 or more
    // shifted by 24 would reach the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

MD5::MD5()
    : state_ { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 }
{
}

void MD5::block(const uint8_t* chunk)
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = loadLittleEndian(chunk + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // The multipliers 5, 3 and 7 are odd, so each group of 16 steps reads every word once,
            // in its own order: here i = 16 gives 1 and i = 17 gives 6.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t rotated = std::rotl(a + f + sines[i] + words[g], shifts[i]);
        // The order matters: each value is copied on before it is overwritten, and `rotated`
        // already holds what was needed of the old a.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void MD5::update(std::span<const uint8_t> data)
{
    const uint8_t* p = data.data();
    size_t size = data.size();
    length_ += size;
    // Bytes kept from earlier calls precede the new ones in the message, so they are topped up to
    // a full block first.
    if (buffered_ > 0) {
        size_t take = std::min(size, buffer_.size() - buffered_);
        std::memcpy(buffer_.data() + buffered_, p, take);
        buffered_ += take;
        p += take;
        size -= take;
        if (buffered_ < buffer_.size())
            return;
        block(buffer_.data());
        buffered_ = 0;
    }
    for (; size >= 64; p += 64, size -= 64)
        block(p);
    if (size > 0)
        std::memcpy(buffer_.data(), p, size);
    buffered_ = size;
}

std::array<uint8_t, 16> MD5::finish()
{
    // Taken before the padding passes through update(), which adds to length_ as well.
    uint64_t bits = length_ * 8;
    uint8_t tail[72] = { 0x80 };
    // The padding stops 8 bytes short of a block's end. With 55 bytes buffered it is the single
    // 0x80; with 56 it is 64 bytes, which with the length fills all 72 of tail.
    size_t padLength = (buffered_ < 56 ? 56 : 120) - buffered_;
    for (int i = 0; i < 8; ++i)
        tail[padLength + i] = static_cast<uint8_t>(bits >> (8 * i));
    update(std::span<const uint8_t>(tail, padLength + 8));
    std::array<uint8_t, 16> digest {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (8 * j));
    return digest;
}

std::string MD5::hexDigest(std::span<const uint8_t> data)
{
    MD5 md5;
    md5.update(data);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (uint8_t byte : md5.finish()) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

} // namespace tavren

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tavren {

// MD5 (RFC 1321).  Only for the digests a board asks for in cache listings; never for anything that
// has to resist an attacker.
class MD5 {
public:
    MD5();
    void update(std::span<const uint8_t> data);
    std::array<uint8_t, 16> finish();

    // 32 lower-case hexadecimal digits.
    static std::string hexDigest(std::span<const uint8_t> data);

private:
    void block(const uint8_t* chunk);

    std::array<uint32_t, 4> state_;
    std::array<uint8_t, 64> buffer_ {};
    size_t buffered_ = 0;
    uint64_t length_ = 0; // bytes
};

} // namespace tavren

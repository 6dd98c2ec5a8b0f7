#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tavren {

// Blowfish as bcrypt_pbkdf uses it: the standard cipher plus the two key expansions of the
// "expensive key schedule" (eksblowfish), which OpenSSL does not offer.  Words are read from data and
// keys cyclically, four bytes big-endian at a time.
class Blowfish {
public:
    // The standard initial state: the hexadecimal digits of pi.
    Blowfish();

    void encipher(std::uint32_t& left, std::uint32_t& right) const;

    // The salted expansion: the key is folded into P, then every P and S word is replaced by the
    // encryption of the running block XORed with the next data words.
    void expandState(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);
    // The same without data; with the initial state it is the standard Blowfish key schedule.
    void expand0State(std::span<const std::uint8_t> key);

private:
    std::uint32_t f(std::uint32_t x) const
    {
        return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xff]) ^ s_[2][(x >> 8) & 0xff]) + s_[3][x & 0xff];
    }
    void foldKeyIntoP(std::span<const std::uint8_t> key);

    std::array<std::uint32_t, 18> p_;
    std::array<std::array<std::uint32_t, 256>, 4> s_;
};

} // namespace tavren

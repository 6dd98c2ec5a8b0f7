#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace tavren {

// The protocol's byte constants.  The codec and the engine use them as literals.
namespace ZConst {
inline constexpr uint8_t ZPAD = 0x2A; // '*', opens every header
inline constexpr uint8_t ZDLE = 0x18; // escape introducer, the same byte as CAN
inline constexpr uint8_t ZDLEE = 0x58; // ZDLE with bit 6 flipped
inline constexpr uint8_t ZRUB0 = 0x6C; // after ZDLE: 0x7F
inline constexpr uint8_t ZRUB1 = 0x6D; // after ZDLE: 0xFF
inline constexpr uint8_t XON = 0x11;
inline constexpr uint8_t XOFF = 0x13;
inline constexpr uint8_t CAN = 0x18;
inline constexpr int ZMAXHLEN = 16; // data bytes a variable-length header may carry
inline constexpr int ZMAXSPLEN = 8192; // largest data subpacket; larger than the classic 1024
inline constexpr int maxTimeouts = 10;
inline constexpr uint32_t CRC32_MAGIC = 0xDEBB20E3; // CRC-32 register after a block and its own CRC
} // namespace ZConst

enum class ZFrameType : uint8_t {
    ZRQINIT = 0,
    ZRINIT = 1,
    ZSINIT = 2,
    ZACK = 3,
    ZFILE = 4,
    ZSKIP = 5,
    ZNAK = 6,
    ZABORT = 7,
    ZFIN = 8,
    ZRPOS = 9,
    ZDATA = 10,
    ZEOF = 11,
    ZFERR = 12,
    ZCRC = 13,
    ZCHALLENGE = 14,
    ZCOMPL = 15,
    ZCAN = 16,
    ZFREECNT = 17,
    ZCOMMAND = 18,
    ZSTDERR = 19,
};

// The raw value is the byte that follows ZPAD and ZDLE on the wire.
enum class ZHeaderEncoding : uint8_t {
    ZBIN = 0x41,
    ZHEX = 0x42,
    ZBIN32 = 0x43,
    ZBINR32 = 0x44,
    ZVBIN = 0x61,
    ZVHEX = 0x62,
    ZVBIN32 = 0x63,
    ZVBINR32 = 0x64,
};

// The raw value is the byte that follows ZDLE at the end of a data subpacket.
enum class ZSubpacketEnd : uint8_t {
    ZCRCE = 0x68, // end of frame, a header follows
    ZCRCG = 0x69, // frame continues, no acknowledgement
    ZCRCQ = 0x6A, // frame continues, acknowledged with ZACK
    ZCRCW = 0x6B, // end of frame, acknowledged with ZACK; XON follows
};

enum class ZFileConversion : uint8_t { binary = 1, newline = 2, resume = 3 };

enum class ZFileManagement : uint8_t {
    newerOrLonger = 1,
    differentCRC = 2,
    append = 3,
    clobber = 4,
    newer = 5,
    different = 6,
    protect = 7,
};

constexpr uint8_t rawValue(ZFrameType value)
{
    return static_cast<uint8_t>(value);
}
constexpr uint8_t rawValue(ZHeaderEncoding value)
{
    return static_cast<uint8_t>(value);
}
constexpr uint8_t rawValue(ZSubpacketEnd value)
{
    return static_cast<uint8_t>(value);
}
constexpr uint8_t rawValue(ZFileConversion value)
{
    return static_cast<uint8_t>(value);
}
constexpr uint8_t rawValue(ZFileManagement value)
{
    return static_cast<uint8_t>(value);
}

constexpr std::optional<ZFrameType> frameTypeFromRaw(uint8_t raw)
{
    if (raw > rawValue(ZFrameType::ZSTDERR))
        return std::nullopt;
    return static_cast<ZFrameType>(raw);
}

constexpr std::optional<ZHeaderEncoding> headerEncodingFromRaw(uint8_t raw)
{
    if ((raw >= 0x41 && raw <= 0x44) || (raw >= 0x61 && raw <= 0x64))
        return static_cast<ZHeaderEncoding>(raw);
    return std::nullopt;
}

constexpr std::optional<ZSubpacketEnd> subpacketEndFromRaw(uint8_t raw)
{
    if (raw >= 0x68 && raw <= 0x6B)
        return static_cast<ZSubpacketEnd>(raw);
    return std::nullopt;
}

constexpr std::optional<ZFileConversion> fileConversionFromRaw(uint8_t raw)
{
    if (raw >= 1 && raw <= 3)
        return static_cast<ZFileConversion>(raw);
    return std::nullopt;
}

constexpr std::optional<ZFileManagement> fileManagementFromRaw(uint8_t raw)
{
    if (raw >= 1 && raw <= 7)
        return static_cast<ZFileManagement>(raw);
    return std::nullopt;
}

// Case names, for messages and logs ("ZRQINIT", "ZBINR32", "ZCRCW").
std::string_view name(ZFrameType value);
std::string_view name(ZHeaderEncoding value);
std::string_view name(ZSubpacketEnd value);

// A set of single-bit members over one byte.  Each flag set below derives from it and names its members.
template <typename Derived> class ZBitSet {
public:
    constexpr ZBitSet() = default;
    constexpr explicit ZBitSet(uint8_t raw)
        : raw_(raw)
    {
    }
    constexpr ZBitSet(std::initializer_list<Derived> members)
    {
        for (Derived member : members)
            raw_ |= member.rawValue();
    }

    constexpr uint8_t rawValue() const { return raw_; }
    constexpr bool isEmpty() const { return raw_ == 0; }
    constexpr bool contains(Derived member) const { return (raw_ & member.rawValue()) == member.rawValue(); }
    constexpr void insert(Derived member) { raw_ |= member.rawValue(); }
    constexpr void remove(Derived member) { raw_ &= static_cast<uint8_t>(~member.rawValue()); }

    friend constexpr Derived operator|(Derived a, Derived b) { return Derived(a.rawValue() | b.rawValue()); }
    friend constexpr Derived operator&(Derived a, Derived b) { return Derived(a.rawValue() & b.rawValue()); }
    friend constexpr Derived operator^(Derived a, Derived b) { return Derived(a.rawValue() ^ b.rawValue()); }
    friend constexpr bool operator==(Derived a, Derived b) { return a.rawValue() == b.rawValue(); }

private:
    uint8_t raw_ = 0;
};

// Capabilities a receiver announces in ZF0 of its ZRINIT.
struct ZRInitFlags : ZBitSet<ZRInitFlags> {
    using ZBitSet::ZBitSet;
    static const ZRInitFlags CANFDX; // full duplex
    static const ZRInitFlags CANOVIO; // receives while writing to disk
    static const ZRInitFlags CANBRK;
    static const ZRInitFlags CANRLE;
    static const ZRInitFlags CANLZW;
    static const ZRInitFlags CANFC32; // 32-bit CRCs
    static const ZRInitFlags ESCCTL; // wants all control characters escaped
    static const ZRInitFlags ESC8;
};
inline constexpr ZRInitFlags ZRInitFlags::CANFDX(0x01);
inline constexpr ZRInitFlags ZRInitFlags::CANOVIO(0x02);
inline constexpr ZRInitFlags ZRInitFlags::CANBRK(0x04);
inline constexpr ZRInitFlags ZRInitFlags::CANRLE(0x08);
inline constexpr ZRInitFlags ZRInitFlags::CANLZW(0x10);
inline constexpr ZRInitFlags ZRInitFlags::CANFC32(0x20);
inline constexpr ZRInitFlags ZRInitFlags::ESCCTL(0x40);
inline constexpr ZRInitFlags ZRInitFlags::ESC8(0x80);

struct ZRInitFlags1 : ZBitSet<ZRInitFlags1> {
    using ZBitSet::ZBitSet;
    static const ZRInitFlags1 CANVHDR; // variable-length headers accepted
};
inline constexpr ZRInitFlags1 ZRInitFlags1::CANVHDR(0x01);

// Wishes a sender announces in ZF0 of its ZSINIT.
struct ZSInitFlags : ZBitSet<ZSInitFlags> {
    using ZBitSet::ZBitSet;
    static const ZSInitFlags TESCCTL;
    static const ZSInitFlags TESC8;
};
inline constexpr ZSInitFlags ZSInitFlags::TESCCTL(0x40);
inline constexpr ZSInitFlags ZSInitFlags::TESC8(0x80);

// Positions of the four header data bytes.  A position is ZP0..ZP3, least significant first; the flag
// bytes count from the other end, so ZF0 is the last data byte on the wire.
namespace ZHeaderIndex {
inline constexpr int ZP0 = 0;
inline constexpr int ZP1 = 1;
inline constexpr int ZP2 = 2;
inline constexpr int ZP3 = 3;
inline constexpr int ZF0 = 3;
inline constexpr int ZF1 = 2;
inline constexpr int ZF2 = 1;
inline constexpr int ZF3 = 0;
} // namespace ZHeaderIndex

} // namespace tavren

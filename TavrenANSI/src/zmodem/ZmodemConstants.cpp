/*
 * Maps ZMODEM frame types, header encodings and subpacket ends to their protocol names as text.
 * The returned views point at string literals, so they stay valid for the whole run.
 */
#include "TavrenANSI/zmodem/ZmodemConstants.h"

#include <array>

namespace tavren {

std::string_view name(ZFrameType value)
{
    // Indexed by raw value, so the order must be that of the protocol's numbering from 0 to 19.
    // The lookup below has no range check: value must be one of these twenty.
    static constexpr std::array<std::string_view, 20> names = {
        "ZRQINIT",
        "ZRINIT",
        "ZSINIT",
        "ZACK",
        "ZFILE",
        "ZSKIP",
        "ZNAK",
        "ZABORT",
        "ZFIN",
        "ZRPOS",
        "ZDATA",
        "ZEOF",
        "ZFERR",
        "ZCRC",
        "ZCHALLENGE",
        "ZCOMPL",
        "ZCAN",
        "ZFREECNT",
        "ZCOMMAND",
        "ZSTDERR",
    };
    return names[rawValue(value)];
}

std::string_view name(ZHeaderEncoding value)
{
    switch (value) {
    case ZHeaderEncoding::ZBIN:
        return "ZBIN";
    case ZHeaderEncoding::ZHEX:
        return "ZHEX";
    case ZHeaderEncoding::ZBIN32:
        return "ZBIN32";
    case ZHeaderEncoding::ZBINR32:
        return "ZBINR32";
    case ZHeaderEncoding::ZVBIN:
        return "ZVBIN";
    case ZHeaderEncoding::ZVHEX:
        return "ZVHEX";
    case ZHeaderEncoding::ZVBIN32:
        return "ZVBIN32";
    case ZHeaderEncoding::ZVBINR32:
        return "ZVBINR32";
    }
    // Reached by a value cast from a number that matches no enumerator.
    return "?";
}

std::string_view name(ZSubpacketEnd value)
{
    switch (value) {
    case ZSubpacketEnd::ZCRCE:
        return "ZCRCE";
    case ZSubpacketEnd::ZCRCG:
        return "ZCRCG";
    case ZSubpacketEnd::ZCRCQ:
        return "ZCRCQ";
    case ZSubpacketEnd::ZCRCW:
        return "ZCRCW";
    }
    return "?";
}

} // namespace tavren

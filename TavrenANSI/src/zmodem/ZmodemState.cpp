/*
 * Maps a state kind to its enumerator's spelling, as a view of a string literal that stays valid
 * for the whole run.
 */
#include "TavrenANSI/zmodem/ZmodemState.h"

namespace tavren {

std::string_view name(ZmodemState::Kind kind)
{
    switch (kind) {
    case ZmodemState::Kind::failed:
        return "failed";
    case ZmodemState::Kind::idle:
        return "idle";
    case ZmodemState::Kind::initiating:
        return "initiating";
    case ZmodemState::Kind::fileNegotiation:
        return "fileNegotiation";
    case ZmodemState::Kind::transferring:
        return "transferring";
    case ZmodemState::Kind::finishing:
        return "finishing";
    case ZmodemState::Kind::completed:
        return "completed";
    }
    // Reached only when kind holds none of the listed values, for example after a cast.
    return {};
}

} // namespace tavren

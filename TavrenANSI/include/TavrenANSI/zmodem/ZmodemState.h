#pragma once

#include "TavrenANSI/zmodem/ZmodemError.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavren {

// Which way a transfer goes: this side offers files (send) or accepts them (receive).
enum class ZmodemRole : uint8_t { send, receive };

// Where a transfer stands.  failed carries its error; failed and completed are final.
struct ZmodemState {
    enum class Kind : uint8_t {
        failed,
        idle,
        initiating,
        fileNegotiation,
        transferring,
        finishing,
        completed
    };

    Kind kind = Kind::idle;
    std::optional<ZmodemError> error; // set exactly when kind is failed

    static ZmodemState failed(ZmodemError e) { return { Kind::failed, std::move(e) }; }
    static ZmodemState of(Kind k) { return { k, std::nullopt }; }

    bool isFinal() const { return kind == Kind::failed || kind == Kind::completed; }

    friend bool operator==(const ZmodemState&, const ZmodemState&) = default;
};

std::string_view name(ZmodemState::Kind kind);

} // namespace tavren

#pragma once

#include <cstdint>
#include <string>

namespace tavren {

// Why a transfer failed.  The engine reports every failure as a value, never by throwing.
struct ZmodemError {
    enum class Code : uint8_t {
        protocolError, // carries a sentence
        timeout,
        badCRC, // not reported by this engine; kept so that callers can name every case
        cancelled,
        remoteAborted,
        tooManyErrors,
        invalidFrame, // not reported by this engine either
    };

    Code code = Code::protocolError;
    std::string message; // protocolError only

    static ZmodemError protocolError(std::string message)
    {
        return { Code::protocolError, std::move(message) };
    }
    static ZmodemError timeout() { return { Code::timeout, {} }; }
    static ZmodemError cancelled() { return { Code::cancelled, {} }; }
    static ZmodemError remoteAborted() { return { Code::remoteAborted, {} }; }
    static ZmodemError tooManyErrors() { return { Code::tooManyErrors, {} }; }

    // The case name; for protocolError followed by the message: protocolError("Cannot send in receive mode").
    std::string text() const;

    friend bool operator==(const ZmodemError&, const ZmodemError&) = default;
};

} // namespace tavren

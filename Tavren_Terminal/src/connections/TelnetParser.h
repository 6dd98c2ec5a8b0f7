#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace tavren {

// Telnet codes (RFC 854 and the option documents) shared by the client, the probe and the tests.
namespace telnet {
inline constexpr std::uint8_t IAC = 255;
inline constexpr std::uint8_t DONT = 254;
inline constexpr std::uint8_t DO = 253;
inline constexpr std::uint8_t WONT = 252;
inline constexpr std::uint8_t WILL = 251;
inline constexpr std::uint8_t SB = 250;
inline constexpr std::uint8_t SE = 240;

inline constexpr std::uint8_t BINARY = 0;
inline constexpr std::uint8_t ECHO = 1;
inline constexpr std::uint8_t SGA = 3;
inline constexpr std::uint8_t TTYPE = 24;
inline constexpr std::uint8_t NAWS = 31;
inline constexpr std::uint8_t NEW_ENVIRON = 39;

inline constexpr std::uint8_t IS = 0;
inline constexpr std::uint8_t SEND = 1;

inline constexpr std::uint8_t VAR = 0;
inline constexpr std::uint8_t VALUE = 1;
inline constexpr std::uint8_t ESC = 2;
inline constexpr std::uint8_t USERVAR = 3;
} // namespace telnet

// One complete command taken out of the stream.  For a subnegotiation, `payload` holds the bytes between
// the option byte and IAC SE with IAC IAC already read as one 255; it is valid only during the call.
struct TelnetCommand {
    enum class Kind : std::uint8_t { Will, Wont, Do, Dont, Subnegotiation };
    Kind kind;
    std::uint8_t option;
    QByteArrayView payload;
};

// Splits a received Telnet stream into data bytes and commands.  It is a state machine, so a command may
// be split anywhere between two `feed` calls and nothing already seen is scanned again.  A subnegotiation
// is bounded: once its payload passes `maxSubnegotiation` bytes it is dropped and the bytes after it are
// data again.  A stray IAC SB in a board's art (an unescaped 0xFF 0xFA) then costs at most that much
// output instead of everything up to an IAC SE that never comes.
class TelnetParser {
public:
    static constexpr qsizetype maxSubnegotiation = 4096;

    class Listener {
    public:
        virtual void telnetCommand(const TelnetCommand& command) = 0;

    protected:
        ~Listener() = default;
    };

    // Appends the data bytes of `bytes` to `output` and reports each command, in stream order, as soon as
    // its last byte is read.  Commands are reported before `feed` returns; data is only appended.
    void feed(QByteArrayView bytes, QByteArray& output, Listener& listener);

    // Forgets an unfinished command (a new connection, or the switch to pass-through).
    void reset();

    // True when no part of a command is held back.
    bool isIdle() const { return state_ == State::Data; }
    // Bytes of an unfinished subnegotiation held back; never above maxSubnegotiation.
    qsizetype heldBytes() const { return subnegotiation_.size(); }

private:
    enum class State : std::uint8_t {
        Data,
        Iac, // after IAC
        Option, // after IAC WILL/WONT/DO/DONT
        SubOption, // after IAC SB
        SubData, // inside a subnegotiation
        SubIac, // after IAC inside a subnegotiation
    };

    void handleCommandByte(std::uint8_t byte, Listener& listener);
    // False when the byte overflowed the subnegotiation, which is dropped: the byte is then data.
    bool handleSubnegotiationByte(std::uint8_t byte, Listener& listener);
    bool appendSubnegotiationByte(std::uint8_t byte);

    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::uint8_t subOption_ = 0;
    QByteArray subnegotiation_;
};

} // namespace tavren

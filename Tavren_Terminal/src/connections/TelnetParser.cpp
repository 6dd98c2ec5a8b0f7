/*
 * Separates a Telnet byte stream into text and commands, one received chunk per call to `feed`.
 * Runs of text are copied in bulk; from an IAC on, bytes pass one at a time through the state
 * machine, first to `handleCommandByte` and, after IAC SB, to `handleSubnegotiationByte`. State,
 * verb and payload live in members, so a chunk may end inside a command and the next call resumes
 * there. A finished command reaches the listener after the text before it has been appended.
 */
#include "connections/TelnetParser.h"

#include <cstring>

namespace tavren {

using namespace telnet;

void TelnetParser::feed(QByteArrayView bytes, QByteArray& output, Listener& listener)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        if (state_ == State::Data) {
            // Text is the common case: copy whole runs up to the next IAC.
            const void* found = std::memchr(data + i, IAC, static_cast<size_t>(size - i));
            qsizetype end = found ? static_cast<const std::uint8_t*>(found) - data : size;
            if (end > i)
                output.append(reinterpret_cast<const char*>(data + i), end - i);
            if (end == size)
                return;
            // The IAC is consumed without being copied. If it was the chunk's last byte, the loop
            // ends here and the next `feed` starts in this state.
            state_ = State::Iac;
            i = end + 1;
            continue;
        }
        std::uint8_t byte = data[i++];
        switch (state_) {
        case State::Iac:
            if (byte == IAC) {
                output.append(char(IAC)); // an escaped 255 in text
                state_ = State::Data;
            } else {
                handleCommandByte(byte, listener);
            }
            break;
        case State::Option:
            handleCommandByte(byte, listener);
            break;
        default:
            // False comes only from an overflow, which has already set the state to Data, so the
            // text path copies the byte on the next pass.
            if (!handleSubnegotiationByte(byte, listener))
                --i; // read again as data
            break;
        }
    }
}

void TelnetParser::handleCommandByte(std::uint8_t byte, Listener& listener)
{
    if (state_ == State::Option) {
        // Option is entered only after one of the four verbs, so the last branch can only be DONT.
        // For 255 253 24, the 253 was kept in `verb_` and the 24 arrives here, giving Do with
        // option 24.
        TelnetCommand::Kind kind = verb_ == WILL ? TelnetCommand::Kind::Will
            : verb_ == WONT                      ? TelnetCommand::Kind::Wont
            : verb_ == DO                        ? TelnetCommand::Kind::Do
                                                 : TelnetCommand::Kind::Dont;
        // Back to Data before the listener runs, so a callback that looks at `isIdle` sees the
        // command as finished.
        state_ = State::Data;
        verb_ = 0;
        listener.telnetCommand(TelnetCommand { kind, byte, {} });
        return;
    }
    // After IAC.
    verb_ = byte;
    switch (byte) {
    case WILL:
    case WONT:
    case DO:
    case DONT:
        state_ = State::Option;
        return;
    case SB:
        state_ = State::SubOption;
        subnegotiation_.clear();
        return;
    default:
        // NOP, GA, a stray SE and the other two-byte commands carry nothing for us.
        state_ = State::Data;
        verb_ = 0;
        return;
    }
}

bool TelnetParser::handleSubnegotiationByte(std::uint8_t byte, Listener& listener)
{
    switch (state_) {
    case State::SubOption:
        subOption_ = byte;
        state_ = State::SubData;
        return true;
    case State::SubData:
        if (byte == IAC) {
            state_ = State::SubIac;
            return true;
        }
        return appendSubnegotiationByte(byte);
    case State::SubIac:
        if (byte == SE) {
            state_ = State::Data;
            listener.telnetCommand(TelnetCommand {
                TelnetCommand::Kind::Subnegotiation, subOption_, QByteArrayView(subnegotiation_) });
            // The payload is a view into this buffer, so it may be cleared only after the listener
            // has returned.
            subnegotiation_.clear();
            return true;
        }
        if (byte == IAC)
            return appendSubnegotiationByte(IAC);
        // IAC followed by anything else does not end the subnegotiation; both bytes are dropped.
        state_ = State::SubData;
        return true;
    default:
        return true;
    }
}

bool TelnetParser::appendSubnegotiationByte(std::uint8_t byte)
{
    // Tested before appending: byte 4096 still fits and byte 4097 drops the whole payload. An
    // escaped 255 counts as one byte.
    if (subnegotiation_.size() < maxSubnegotiation) {
        subnegotiation_.append(char(byte));
        state_ = State::SubData;
        return true;
    }
    subnegotiation_.clear();
    state_ = State::Data;
    // An escaped 255 that overflows goes with the dropped subnegotiation; any other byte is data again.
    return byte == IAC;
}

void TelnetParser::reset()
{
    state_ = State::Data;
    verb_ = 0;
    subOption_ = 0;
    subnegotiation_.clear();
}

} // namespace tavren

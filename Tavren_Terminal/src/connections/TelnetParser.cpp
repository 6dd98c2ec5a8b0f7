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
        if (m_state == State::Data) {
            // Text is the common case: copy whole runs up to the next IAC.
            const void* found = std::memchr(data + i, IAC, static_cast<size_t>(size - i));
            qsizetype end = found ? static_cast<const std::uint8_t*>(found) - data : size;
            if (end > i)
                output.append(reinterpret_cast<const char*>(data + i), end - i);
            if (end == size)
                return;
            m_state = State::Iac;
            i = end + 1;
            continue;
        }
        std::uint8_t byte = data[i++];
        switch (m_state) {
        case State::Iac:
            if (byte == IAC) {
                output.append(char(IAC)); // an escaped 255 in text
                m_state = State::Data;
            } else {
                handleCommandByte(byte, listener);
            }
            break;
        case State::Option:
            handleCommandByte(byte, listener);
            break;
        default:
            handleSubnegotiationByte(byte, listener);
            break;
        }
    }
}

void TelnetParser::handleCommandByte(std::uint8_t byte, Listener& listener)
{
    if (m_state == State::Option) {
        TelnetCommand::Kind kind = m_verb == WILL ? TelnetCommand::Kind::Will
            : m_verb == WONT                      ? TelnetCommand::Kind::Wont
            : m_verb == DO                        ? TelnetCommand::Kind::Do
                                                  : TelnetCommand::Kind::Dont;
        m_state = State::Data;
        m_verb = 0;
        listener.telnetCommand(TelnetCommand{kind, byte, {}});
        return;
    }
    // After IAC.
    m_verb = byte;
    switch (byte) {
    case WILL:
    case WONT:
    case DO:
    case DONT:
        m_state = State::Option;
        return;
    case SB:
        m_state = State::SubOption;
        m_subnegotiation.clear();
        return;
    default:
        // NOP, GA, a stray SE and the other two-byte commands carry nothing for us.
        m_state = State::Data;
        m_verb = 0;
        return;
    }
}

void TelnetParser::handleSubnegotiationByte(std::uint8_t byte, Listener& listener)
{
    switch (m_state) {
    case State::SubOption:
        m_subOption = byte;
        m_state = State::SubData;
        return;
    case State::SubData:
        if (byte == IAC) {
            m_state = State::SubIac;
        } else if (m_subnegotiation.size() < maxSubnegotiation) {
            m_subnegotiation.append(char(byte));
        } else {
            m_subnegotiation.clear();
            m_state = State::Discard;
        }
        return;
    case State::SubIac:
        if (byte == SE) {
            m_state = State::Data;
            listener.telnetCommand(
                TelnetCommand{TelnetCommand::Kind::Subnegotiation, m_subOption, QByteArrayView(m_subnegotiation)});
            m_subnegotiation.clear();
        } else if (byte == IAC) {
            if (m_subnegotiation.size() < maxSubnegotiation) {
                m_subnegotiation.append(char(IAC));
                m_state = State::SubData;
            } else {
                m_subnegotiation.clear();
                m_state = State::Discard;
            }
        } else {
            // IAC followed by anything else does not end the subnegotiation; both bytes are dropped.
            m_state = State::SubData;
        }
        return;
    case State::Discard:
        if (byte == IAC)
            m_state = State::DiscardIac;
        return;
    case State::DiscardIac:
        m_state = byte == SE ? State::Data : State::Discard;
        return;
    default:
        return;
    }
}

void TelnetParser::reset()
{
    m_state = State::Data;
    m_verb = 0;
    m_subOption = 0;
    m_subnegotiation.clear();
}

} // namespace tavren

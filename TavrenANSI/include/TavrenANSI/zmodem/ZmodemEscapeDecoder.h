#pragma once

#include "TavrenANSI/zmodem/ZmodemConstants.h"

#include <cstdint>

namespace tavren {

// What one received byte of a binary header or subpacket yields.
struct ZDLEDecodeResult {
    enum class Kind : uint8_t {
        byte, // a data byte, in value
        endOfPacket, // ZDLE and an end marker; the marker's raw value is in value
        cancelled, // five CAN in a row
        needMore, // taken in, no result yet
        xonXoff, // flow control or noise: ignore
    };
    Kind kind = Kind::needMore;
    uint8_t value = 0;

    static constexpr ZDLEDecodeResult byte(uint8_t b) { return { Kind::byte, b }; }
    static constexpr ZDLEDecodeResult endOfPacket(uint8_t marker) { return { Kind::endOfPacket, marker }; }
    static constexpr ZDLEDecodeResult cancelled() { return { Kind::cancelled, 0 }; }
    static constexpr ZDLEDecodeResult needMore() { return { Kind::needMore, 0 }; }
    static constexpr ZDLEDecodeResult xonXoff() { return { Kind::xonXoff, 0 }; }

    ZSubpacketEnd end() const { return static_cast<ZSubpacketEnd>(value); }

    friend constexpr bool operator==(ZDLEDecodeResult, ZDLEDecodeResult) = default;
};

// Undoes ZDLE escaping one byte at a time, and spots subpacket end markers and the five-CAN cancel.
// An unknown byte after ZDLE is data, not an error: line noise is the CRC's business.
class ZmodemEscapeDecoder {
public:
    enum class State : uint8_t { normal, afterZDLE, canCount };

    explicit ZmodemEscapeDecoder(bool escapeControlChars_ = false)
        : escapeControlChars(escapeControlChars_)
    {
    }

    // Unescaped control bytes are noise and are dropped.
    bool escapeControlChars;

    State state() const { return state_; }
    int canCount() const { return state_ == State::canCount ? canCount_ : 0; }
    void reset() { state_ = State::normal; }

    ZDLEDecodeResult decode(uint8_t b)
    {
        switch (state_) {
        case State::normal:
            return decodeNormal(b);
        case State::afterZDLE:
            return decodeAfterZDLE(b);
        case State::canCount:
            return decodeCanRun(b);
        }
        return ZDLEDecodeResult::needMore();
    }

private:
    static constexpr bool isControl(uint8_t b) { return (b & 0x60) == 0; }
    static constexpr bool isFlowControl(uint8_t b)
    {
        return (b & 0x7F) == ZConst::XON || (b & 0x7F) == ZConst::XOFF;
    }

    ZDLEDecodeResult decodeNormal(uint8_t b)
    {
        if (!isControl(b))
            return ZDLEDecodeResult::byte(b);
        if (b == ZConst::ZDLE) {
            state_ = State::afterZDLE;
            return ZDLEDecodeResult::needMore();
        }
        if (isFlowControl(b) || escapeControlChars)
            return ZDLEDecodeResult::xonXoff();
        return ZDLEDecodeResult::byte(b);
    }

    ZDLEDecodeResult decodeAfterZDLE(uint8_t b)
    {
        if (b == ZConst::CAN) {
            state_ = State::canCount;
            canCount_ = 1;
            return ZDLEDecodeResult::needMore();
        }
        // Flow control inside an escape sequence is skipped without ending it.
        if (isControl(b) && (isFlowControl(b) || escapeControlChars))
            return ZDLEDecodeResult::needMore();
        state_ = State::normal;
        if (b >= 0x68 && b <= 0x6B)
            return ZDLEDecodeResult::endOfPacket(b);
        if (b == ZConst::ZRUB0)
            return ZDLEDecodeResult::byte(0x7F);
        if (b == ZConst::ZRUB1)
            return ZDLEDecodeResult::byte(0xFF);
        if ((b & 0x60) == 0x40)
            return ZDLEDecodeResult::byte(b ^ 0x40);
        return ZDLEDecodeResult::byte(b);
    }

    ZDLEDecodeResult decodeCanRun(uint8_t b)
    {
        if (b == ZConst::CAN) {
            if (canCount_ < 3) {
                ++canCount_;
                return ZDLEDecodeResult::needMore();
            }
            state_ = State::normal;
            return ZDLEDecodeResult::cancelled();
        }
        state_ = State::normal;
        return ZDLEDecodeResult::byte(b);
    }

    State state_ = State::normal;
    uint8_t canCount_ = 0;
};

} // namespace tavren

#pragma once

#include "TavrenANSI/parser/ANSIAction.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// Turns the byte stream of a board into `ANSIAction`s: UTF-8 characters, C0 controls, ESC and CSI
// sequences, OSC board commands, DCS sixel and APC payloads.  It never fails: what it cannot use is
// dropped and the next sequence is read correctly.  State survives between calls, so a sequence may
// be split across any number of chunks.  One owner, one thread at a time.
//
// Everything the host controls is bounded: an OSC string keeps at most `maxOscBytes` (a longer one is
// dropped whole), a sixel or APC payload at most `maxPayloadBytes` (likewise), a sequence at most
// `maxParameters` parameters (further ones are read and ignored), and a parameter's value saturates
// at the largest 64-bit integer instead of overflowing.
class ANSIParser {
public:
    enum class State : std::uint8_t {
        ground,
        escape,
        csiEntry,
        csiParam,
        csiIntermediate,
        oscString,
        charsetDesignator,
        dcsParam,
        sixelData,
        apcString,
        ignoredString,
    };
    static constexpr std::size_t stateCount = 11;

    static constexpr std::size_t maxParameters = ANSIParams::maxCount;
    static constexpr std::size_t maxOscBytes = 64 * 1024;
    static constexpr std::size_t maxPayloadBytes = 16 * 1024 * 1024;
    static constexpr std::size_t sixelInitialCapacity = 64 * 1024;

    ANSIParser() = default;

    // One byte in, zero or more actions out (at most one in practice).
    std::vector<ANSIAction> feed(std::uint8_t byte);
    // Every byte in order; the concatenation of the per-byte results.
    std::vector<ANSIAction> feed(std::span<const std::uint8_t> bytes);
    // The UTF-8 bytes of the text.
    std::vector<ANSIAction> feed(std::string_view text);
    // The byte path: appends to a buffer the caller keeps, so that feeding allocates nothing per byte.
    void feed(std::span<const std::uint8_t> bytes, std::vector<ANSIAction>& out);

    // Back to the initial state; a partial sequence is discarded without output.
    void reset();

    // The shortcut past the state machine for runs of text and string payloads.  It gives the actions of
    // the byte-at-a-time path, except that printed characters come as `PrintRun`s where that path gives
    // one `Print` each (withPrintRunsExpanded turns the one into the other); turning it off leaves only
    // that reference path.
    void setFastPathEnabled(bool enabled) noexcept { fastPath_ = enabled; }
    bool fastPathEnabled() const noexcept { return fastPath_; }

    // For tests and diagnostics.
    State state() const noexcept { return state_; }
    // Bytes held by the string buffers (their capacity).
    std::size_t retainedBytes() const noexcept { return oscBuffer_.capacity() + payload_.capacity(); }

private:
    void step(std::uint8_t byte, std::vector<ANSIAction>& out);
    void continueUtf8(std::uint8_t byte, std::vector<ANSIAction>& out);
    void startUtf8(std::uint8_t lead);

    // Fast path: each handles a run from `at` and returns the index of the first byte it leaves.
    std::size_t scanRun(std::span<const std::uint8_t> bytes, std::size_t at, std::vector<ANSIAction>& out);
    std::size_t scanCsiRun(std::span<const std::uint8_t> bytes, std::size_t at, std::vector<ANSIAction>& out);
    std::size_t scanShortCsi(
        std::span<const std::uint8_t> bytes, std::size_t at, std::vector<ANSIAction>& out);
    std::size_t scanGroundRun(
        std::span<const std::uint8_t> bytes, std::size_t at, std::vector<ANSIAction>& out);
    std::size_t scanOscRun(std::span<const std::uint8_t> bytes, std::size_t at);
    std::size_t scanPayloadRun(std::span<const std::uint8_t> bytes, std::size_t at);
    std::size_t scanIgnoredRun(std::span<const std::uint8_t> bytes, std::size_t at) const;

    void clearSequence() noexcept;
    void addDigit(std::uint8_t digit) noexcept;
    void finishParameter(std::uint8_t separator = 0);
    void collectIntermediate(std::uint8_t byte) noexcept;
    bool intermediatesAre(std::uint8_t byte) const noexcept;

    void dispatchEscape(std::uint8_t final, std::vector<ANSIAction>& out);
    void dispatchEscapeWithIntermediates(std::uint8_t final, std::vector<ANSIAction>& out);
    void dispatchCsi(std::uint8_t final, std::vector<ANSIAction>& out);
    // `n` and `m` are the first two parameters (0 when absent); only SGR reads the whole list.
    void dispatchPlainCsi(std::uint8_t final, std::int64_t n, std::int64_t m, std::vector<ANSIAction>& out);

    void appendOsc(const std::uint8_t* bytes, std::size_t count);
    void dispatchOsc(std::vector<ANSIAction>& out);

    void finishSixel(std::vector<ANSIAction>& out);
    void finishApc(std::vector<ANSIAction>& out);
    void startPayload(std::size_t reserve);
    void appendPayload(const std::uint8_t* bytes, std::size_t count);
    void dropPayload();

    State state_ = State::ground;
    ANSIParams params_;
    ANSISeparators paramSeparators_;
    std::int64_t currentParam_ = 0;
    // Only whether the intermediates are one exact byte or any at all is ever asked, so the first is
    // kept and the rest only counted (saturating).
    std::uint8_t firstIntermediate_ = 0;
    std::uint8_t intermediateCount_ = 0;
    std::uint8_t privateMarker_ = 0; // 0: none
    char32_t utf8CodePoint_ = 0; // bits gathered so far
    std::uint8_t utf8Length_ = 0; // bytes of the whole character
    std::uint8_t utf8Remaining_ = 0; // continuation bytes still expected
    std::string oscBuffer_;
    bool oscOverflow_ = false;
    std::vector<std::uint8_t> payload_; // sixel or APC
    bool payloadOverflow_ = false;
    bool fastPath_ = true;
};

} // namespace tavren

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavren {

// Finds the start of a ZMODEM transfer in terminal output: a hex ZRQINIT ("**" ZDLE "B00", the board
// sends) or ZRINIT ("**" ZDLE "B01", the board receives).  Up to five bytes at the end of a chunk that
// could begin such a header are held back until the next chunk shows what they are; every byte reaches
// the terminal at most once.
//
// Nothing is copied or allocated per chunk: the results are views of the caller's chunk, preceded by at
// most five bytes held back from earlier chunks, which live in the detector and stay valid until its
// next call.
class ZmodemTriggerDetector {
public:
    enum class Kind : uint8_t { download, upload };

    // Bytes that begin with some held-back bytes and go on in the caller's chunk.
    struct Bytes {
        std::span<const uint8_t> held;
        std::span<const uint8_t> chunk;

        size_t size() const { return held.size() + chunk.size(); }
        bool empty() const { return held.empty() && chunk.empty(); }
        std::vector<uint8_t> toVector() const;
        friend bool operator==(const Bytes& a, const Bytes& b);
    };

    struct Trigger {
        Kind kind = Kind::download;
        Bytes bytes; // from the header's first '*' to the end of the chunk
        friend bool operator==(const Trigger&, const Trigger&) = default;
    };

    struct Result {
        Bytes terminal;
        std::optional<Trigger> trigger;
        friend bool operator==(const Result&, const Result&) = default;
    };

    static constexpr size_t maxHeld = 5;

    // The chunk is searched for the ZDLE of a start rather than for its '*': ZDLE is rare in terminal
    // output, while '*' fills banners and boxes, where a search stopping at every '*' runs at a small
    // fraction of memory speed.  Off, the plain '*' search is used; both find the same starts.
    bool anchorsOnZDLE = true;

    Result feed(std::span<const uint8_t> chunk);
    // The held-back bytes not yet shown; the detector is empty afterwards.
    std::span<const uint8_t> flush();
    void reset();

    std::span<const uint8_t> tail() const { return { tail_.data(), tailLength_ }; }
    size_t tailShown() const { return tailShown_; }

private:
    std::array<uint8_t, maxHeld> tail_ {};
    size_t tailLength_ = 0;
    size_t tailShown_ = 0;
    // The previous tail, copied at the start of each call so that results can point into it while the
    // new tail is written.
    std::array<uint8_t, maxHeld> held_ {};
};

} // namespace tavren

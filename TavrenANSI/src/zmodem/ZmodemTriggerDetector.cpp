#include "TavrenANSI/zmodem/ZmodemTriggerDetector.h"

#include "TavrenANSI/zmodem/ZmodemConstants.h"

#include <algorithm>
#include <cstring>

namespace tavren {
namespace {

constexpr size_t patternLength = 6;

bool isHexDigit(uint8_t b)
{
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

// The held-back bytes followed by the chunk, as one sequence that is never built.
class Joined {
public:
    Joined(std::span<const uint8_t> held, std::span<const uint8_t> chunk)
        : held_(held)
        , chunk_(chunk)
    {
    }

    size_t size() const { return held_.size() + chunk_.size(); }
    uint8_t operator[](size_t i) const { return i < held_.size() ? held_[i] : chunk_[i - held_.size()]; }

    ZmodemTriggerDetector::Bytes slice(size_t from, size_t to) const
    {
        if (from >= to)
            return {};
        size_t h = held_.size();
        ZmodemTriggerDetector::Bytes bytes;
        if (from < h)
            bytes.held = held_.subspan(from, std::min(to, h) - from);
        if (to > h) {
            size_t chunkFrom = from > h ? from - h : 0;
            bytes.chunk = chunk_.subspan(chunkFrom, to - h - chunkFrom);
        }
        return bytes;
    }

private:
    std::span<const uint8_t> held_;
    std::span<const uint8_t> chunk_;
};

// The first five places of the start pattern; the fifth accepts any hex digit.
bool matchesPrefix(const Joined& buffer, size_t at, size_t length)
{
    static constexpr uint8_t lead[4] = { ZConst::ZPAD, ZConst::ZPAD, ZConst::ZDLE, 'B' };
    for (size_t k = 0; k < length; ++k) {
        uint8_t b = buffer[at + k];
        if (k < 4 ? b != lead[k] : !isHexDigit(b))
            return false;
    }
    return true;
}

// The frame type must read 0 or 1, and only "00" and "01" do.
std::optional<ZmodemTriggerDetector::Kind> matchAt(const Joined& buffer, size_t at)
{
    if (buffer[at] != ZConst::ZPAD || buffer[at + 1] != ZConst::ZPAD || buffer[at + 2] != ZConst::ZDLE
        || buffer[at + 3] != 'B' || buffer[at + 4] != '0')
        return std::nullopt;
    if (buffer[at + 5] == '0')
        return ZmodemTriggerDetector::Kind::download;
    if (buffer[at + 5] == '1')
        return ZmodemTriggerDetector::Kind::upload;
    return std::nullopt;
}

// Starts at buffer positions first..last that lie wholly in the chunk, found by their '*'.
std::optional<size_t> findByPad(const Joined& buffer, std::span<const uint8_t> chunk, size_t heldLength,
    size_t first, size_t last, std::optional<ZmodemTriggerDetector::Kind>& kind)
{
    for (size_t i = first; i <= last;) {
        const void* star = std::memchr(chunk.data() + (i - heldLength), ZConst::ZPAD, last - i + 1);
        if (!star)
            return std::nullopt;
        i = static_cast<size_t>(static_cast<const uint8_t*>(star) - chunk.data()) + heldLength;
        if ((kind = matchAt(buffer, i)))
            return i;
        ++i;
    }
    return std::nullopt;
}

// The same starts, found by their ZDLE two bytes in.
std::optional<size_t> findByZDLE(const Joined& buffer, std::span<const uint8_t> chunk, size_t heldLength,
    size_t first, size_t last, std::optional<ZmodemTriggerDetector::Kind>& kind)
{
    for (size_t i = first; i <= last;) {
        const uint8_t* from = chunk.data() + (i + 2 - heldLength);
        const void* zdle = std::memchr(from, ZConst::ZDLE, last - i + 1);
        if (!zdle)
            return std::nullopt;
        i = static_cast<size_t>(static_cast<const uint8_t*>(zdle) - chunk.data()) + heldLength - 2;
        if ((kind = matchAt(buffer, i)))
            return i;
        ++i;
    }
    return std::nullopt;
}

} // namespace

std::vector<uint8_t> ZmodemTriggerDetector::Bytes::toVector() const
{
    std::vector<uint8_t> out(held.begin(), held.end());
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

bool operator==(const ZmodemTriggerDetector::Bytes& a, const ZmodemTriggerDetector::Bytes& b)
{
    return a.size() == b.size() && a.toVector() == b.toVector();
}

ZmodemTriggerDetector::Result ZmodemTriggerDetector::feed(std::span<const uint8_t> chunk)
{
    std::copy_n(tail_.begin(), tailLength_, held_.begin());
    const Joined buffer(std::span<const uint8_t>(held_.data(), tailLength_), chunk);
    const size_t length = buffer.size();
    const size_t heldLength = tailLength_;
    const size_t shown = tailShown_;

    std::optional<size_t> found;
    std::optional<Kind> kind;
    if (length >= patternLength) {
        const size_t lastStart = length - patternLength;
        // Starts inside the held bytes need a byte-wise look; the chunk itself is searched with memchr.
        for (size_t i = 0; i < heldLength && i <= lastStart && !found; ++i)
            if ((kind = matchAt(buffer, i)))
                found = i;
        if (!found && heldLength <= lastStart)
            found = anchorsOnZDLE ? findByZDLE(buffer, chunk, heldLength, heldLength, lastStart, kind)
                                  : findByPad(buffer, chunk, heldLength, heldLength, lastStart, kind);
    }

    Result result;
    if (found) {
        result.terminal = buffer.slice(shown, *found);
        result.trigger = Trigger { *kind, buffer.slice(*found, length) };
        tailLength_ = 0;
        tailShown_ = 0;
        return result;
    }

    size_t held = 0;
    for (size_t l = std::min(maxHeld, length); l >= 1; --l) {
        if (matchesPrefix(buffer, length - l, l)) {
            held = l;
            break;
        }
    }
    std::array<uint8_t, maxHeld> newTail {};
    for (size_t k = 0; k < held; ++k)
        newTail[k] = buffer[length - held + k];
    if (held >= 3) {
        // Long enough to be a header start that is not plain text: wait for the next chunk.
        result.terminal = buffer.slice(shown, length - held);
        tailShown_ = shown > length - held ? shown - (length - held) : 0;
    } else {
        // "*" and "**" are common in text and shown at once, but kept so that a header split right
        // after them is still found.
        result.terminal = buffer.slice(shown, length);
        tailShown_ = held;
    }
    tail_ = newTail;
    tailLength_ = held;
    return result;
}

std::span<const uint8_t> ZmodemTriggerDetector::flush()
{
    std::copy_n(tail_.begin(), tailLength_, held_.begin());
    std::span<const uint8_t> unshown(held_.data() + tailShown_, tailLength_ - tailShown_);
    reset();
    return unshown;
}

void ZmodemTriggerDetector::reset()
{
    tailLength_ = 0;
    tailShown_ = 0;
}

} // namespace tavren

#pragma once

#include "TavrenANSI/art/ANSIRenderer.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavren {

// Collects ANSI text for whatever sends or stores it; unbounded, one thread at a time.
class ANSIOutputBuffer {
public:
    ANSIOutputBuffer() = default;

    const std::string& buffer() const { return buffer_; }
    bool isEmpty() const { return buffer_.empty(); }
    // Length in UTF-8 bytes, not characters.
    std::size_t count() const { return buffer_.size(); }

    void append(std::string_view text) { buffer_.append(text); }
    // Calls the builder once, now, with a renderer and appends what it returns.
    template <typename Builder>
    requires std::invocable<Builder, const ANSIRenderer&>
    void append(Builder&& builder) { buffer_.append(std::forward<Builder>(builder)(ANSIRenderer())); }

    // The text so far as bytes, leaving the buffer empty.
    std::vector<std::uint8_t> flush();
    // The text so far, leaving the buffer empty.
    std::string flushString();
    void clear() { buffer_.clear(); }

private:
    std::string buffer_;
};

} // namespace tavren

#pragma once

#include <string>
#include <string_view>

namespace tavren::utf8 {

// Appends the UTF-8 form of a scalar; anything that is not a scalar (a surrogate, beyond U+10FFFF)
// becomes U+FFFD.
void append(std::string& out, char32_t scalar);

// Reads the scalar at `at` and moves `at` past it.  A malformed or truncated sequence yields U+FFFD
// and consumes one byte, so every input is read to its end.
char32_t next(std::string_view text, std::size_t& at);

} // namespace tavren::utf8

#pragma once

#include <concepts>
#include <limits>
#include <utility>

namespace tavren {

// The value converted to `To`, held at To's smallest or largest value when it does not fit.  Counts and
// positions from a board, sizes from a window and lengths from a file all pass through here, so that a
// wide value never wraps into a small or negative one.
template <std::integral To, std::integral From> constexpr To saturateCast(From value) noexcept
{
    if (std::cmp_less(value, std::numeric_limits<To>::min()))
        return std::numeric_limits<To>::min();
    if (std::cmp_greater(value, std::numeric_limits<To>::max()))
        return std::numeric_limits<To>::max();
    return static_cast<To>(value);
}

} // namespace tavren

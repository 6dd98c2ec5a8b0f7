#pragma once

#include <QHashFunctions>

namespace tavren {

// The answer a row asked for that waits for its message's full text.
enum class PendingCompose { reply, replyAll, forward };

inline size_t qHash(PendingCompose kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

} // namespace tavren

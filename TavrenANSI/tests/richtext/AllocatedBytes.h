#pragma once

#include <cstddef>

namespace tavren::testing_support {

// Adds up the bytes asked of operator new on any thread while it exists.
class AllocatedBytes {
public:
    AllocatedBytes();
    ~AllocatedBytes();
    AllocatedBytes(const AllocatedBytes&) = delete;
    AllocatedBytes& operator=(const AllocatedBytes&) = delete;
    std::size_t total() const;
};

} // namespace tavren::testing_support

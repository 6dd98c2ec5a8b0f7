#pragma once

#include <cstddef>

namespace tavren::testing_support {

// Counts the allocations made through operator new on any thread while it exists.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    std::size_t count() const;
};

} // namespace tavren::testing_support

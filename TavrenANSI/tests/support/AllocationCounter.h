#pragma once

#include <cstddef>

namespace tavren::testing_support {

// Counts the allocations made through operator new on any thread while it exists, and the bytes they
// asked for.  A test links support/AllocationCounter.cpp, which replaces the global operator new.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    std::size_t count() const;
    std::size_t bytes() const;
};

} // namespace tavren::testing_support

/*
 * Replaces the global operator new and delete with malloc and free, and counts allocations while
 * an AllocationCounter exists. The counters are shared by the whole process, so two live counters
 * would disturb each other: the second resets the totals and the first to end stops the counting.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting { false };
std::atomic<std::size_t> allocations { 0 };
std::atomic<std::size_t> allocatedBytes { 0 };

void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would look like exhausted memory, so one byte is requested;
    // the byte total still grows by 0.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace tavren::testing_support {

AllocationCounter::AllocationCounter()
{
    // Zeroed before counting starts, so no allocation counted from here on is wiped.
    allocations.store(0);
    allocatedBytes.store(0);
    counting.store(true);
}

AllocationCounter::~AllocationCounter()
{
    counting.store(false);
}

std::size_t AllocationCounter::count() const
{
    return allocations.load();
}

std::size_t AllocationCounter::bytes() const
{
    return allocatedBytes.load();
}

} // namespace tavren::testing_support

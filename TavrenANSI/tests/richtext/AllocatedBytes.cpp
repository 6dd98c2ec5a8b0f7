/*
 * Replaces the global allocation operators so that requested bytes can be summed while an
 * AllocatedBytes object exists. The sum and the switch are shared by the whole program, so a
 * second object would reset the first one's total.
 */
#include "AllocatedBytes.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting { false };
std::atomic<std::size_t> bytes { 0 };

void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        bytes.fetch_add(size, std::memory_order_relaxed);
    // malloc may return null for size 0, which would be mistaken for running out of memory.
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

AllocatedBytes::AllocatedBytes()
{
    bytes.store(0);
    counting.store(true);
}

AllocatedBytes::~AllocatedBytes()
{
    counting.store(false);
}

std::size_t AllocatedBytes::total() const
{
    return bytes.load();
}

} // namespace tavren::testing_support

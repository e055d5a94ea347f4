/*
 * Replaces the global operator new and delete so that each allocation comes from malloc and adds
 * its usable size to one shared atomic count, which delete subtracts again. A second atomic keeps
 * the highest count reached, and the riz::test functions read both counters or set the peak back
 * to the current count.
 */
#include "tests/support/allocationcounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_peak{0};

void* Counted(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    // The usable size is counted, not the requested one, because Uncounted has only the pointer
    // and must subtract exactly what was added here.
    const std::size_t held = g_held += malloc_usable_size(p);
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // Raises the peak only while this count is higher. A failed exchange reloads peak, so the loop
    // also ends when another thread stored a larger value.
    while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
    return p;
}

void Uncounted(void* p) noexcept
{
    if (!p)
        return;
    g_held -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(std::size_t size)
{
    return Counted(size);
}
void* operator new[](std::size_t size)
{
    return Counted(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Counted(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p) noexcept
{
    Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Uncounted(p);
}

namespace riz::test {

std::size_t AllocatedBytes()
{
    return g_held.load();
}

std::size_t AllocationPeak()
{
    return g_peak.load();
}

void ResetAllocationPeak()
{
    g_peak.store(g_held.load());
}

} // namespace riz::test

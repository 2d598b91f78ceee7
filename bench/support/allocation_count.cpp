/*
 * Replaces the global operator new and delete with malloc and free wrappers that keep process-wide
 * atomic counts. The array and sized forms funnel into the same two paths, so a block is counted
 * once. Benchmarks read a counter before and after a stretch of work and subtract.
 */
#include "bench/support/allocation_count.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#ifdef KAVREL_BENCH_LIVE_BYTES
#include <malloc.h>
#endif

namespace {

std::atomic<std::uint64_t> g_allocations{0};
#ifdef KAVREL_BENCH_LIVE_BYTES
std::atomic<std::int64_t> g_live_bytes{0};
#endif

void release(void* p) noexcept {
#ifdef KAVREL_BENCH_LIVE_BYTES
    // The size has to be read before free, while the block is still valid.
    if (p != nullptr) {
        g_live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    }
#endif
    std::free(p);
}

}  // namespace

namespace kavrel::bench {

std::uint64_t allocations() {
    return g_allocations.load();
}

#ifdef KAVREL_BENCH_LIVE_BYTES
std::int64_t live_bytes() {
    return g_live_bytes.load();
}
#endif

}  // namespace kavrel::bench

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhaustion here, so a zero size asks for
    // one byte.
    if (void* p = std::malloc(size != 0 ? size : 1)) {
#ifdef KAVREL_BENCH_LIVE_BYTES
        g_live_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
#endif
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}

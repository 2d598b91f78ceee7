/*
 * Replaces the program's global operator new and delete with malloc and free, and notes large
 * blocks in a fixed table while a counter runs. A LargeAllocations object holds no data itself: it
 * clears the shared table and sets the threshold, then reads the counts from the same globals. A
 * second one at the same time would therefore reset the first one's counts.
 */
#include "src/setup/window/tests/large_allocations.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// Plain globals, usable before main and after the counter ends: operator new runs for every
// allocation of the program.
std::atomic<std::size_t> threshold{0};  // 0: not counting
std::atomic<std::size_t> tracked{0};    // blocks in `live`
std::mutex lock;
std::array<void*, 256> live{};
std::size_t peak_count = 0;

void note_new(void* block, std::size_t bytes) {
    // Checked before the lock, so that ordinary allocations don't wait for one another.
    const std::size_t least = threshold.load(std::memory_order_relaxed);
    if (least == 0 || bytes < least) {
        return;
    }
    const std::lock_guard guard(lock);
    const auto free_slot = std::find(live.begin(), live.end(), nullptr);
    // With 256 blocks already noted, further ones go uncounted.
    if (free_slot == live.end()) {
        return;
    }
    *free_slot = block;
    const std::size_t now = tracked.fetch_add(1) + 1;
    peak_count = std::max(peak_count, now);
}

void note_delete(void* block) {
    if (block == nullptr || tracked.load(std::memory_order_relaxed) == 0) {
        return;
    }
    const std::lock_guard guard(lock);
    // The size isn't known here, so the address decides. A block from before the counter isn't
    // found and changes nothing.
    if (const auto found = std::find(live.begin(), live.end(), block); found != live.end()) {
        *found = nullptr;
        tracked.fetch_sub(1);
    }
}

void* allocate(std::size_t bytes) {
    // malloc(0) may return null, which operator new must not.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    note_new(block, bytes);
    return block;
}

void release(void* block) {
    // Before free: afterwards another thread could get the same address and note it, and this call
    // would strike out the wrong block.
    note_delete(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t bytes) {
    return allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return allocate(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}

namespace kavrel::testing {

LargeAllocations::LargeAllocations(std::size_t bytes) {
    const std::lock_guard guard(lock);
    live.fill(nullptr);
    tracked = 0;
    peak_count = 0;
    // Set last, once the table is empty. At least 1, because 0 means not counting.
    threshold = std::max<std::size_t>(bytes, 1);
}

LargeAllocations::~LargeAllocations() {
    const std::lock_guard guard(lock);
    threshold = 0;
    live.fill(nullptr);
    tracked = 0;
}

std::size_t LargeAllocations::alive() const {
    return tracked.load();
}

std::size_t LargeAllocations::peak() const {
    const std::lock_guard guard(lock);
    return peak_count;
}

}  // namespace kavrel::testing

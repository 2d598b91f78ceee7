/*
 * Hands out slots for entities and decides when a slot may be used again. An id starts in
 * allocate, is queued by release once its strong count reaches zero, leaves through take_dropped,
 * and its slot returns to the free list by way of free_locked. The mutex guards the lists,
 * versions and live flags; strong counts are atomic, because release lowers them before taking the
 * lock.
 */
#include "ui/runtime/entity_refs.hpp"

#include <limits>

#include "ui/core/contract.hpp"

namespace ui {

EntityId EntityRefs::allocate() {
    std::lock_guard lock(mutex_);
    std::uint32_t index = 0;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        expect(slot_count_ < kMaxChunks * kChunkSize, "too many live entities");
        index = slot_count_++;
        if (chunks_[index >> kChunkBits] == nullptr) {
            chunks_[index >> kChunkBits] = std::make_unique<Chunk>();
        }
    }
    Slot& s = slot(index);
    // A new slot goes from version 0 to 1, a reused one from 1 to 2, so older ids stop matching.
    s.version += 1;
    s.live = true;
    s.strong.store(1, std::memory_order_relaxed);
    return {index, s.version};
}

void EntityRefs::release(EntityId id) {
    if (slot(id.index).strong.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard lock(mutex_);
        dropped_.push_back(id);
    }
}

bool EntityRefs::try_upgrade(EntityId id) {
    std::lock_guard lock(mutex_);
    if (id.index >= slot_count_) {
        return false;
    }
    Slot& s = slot(id.index);
    if (!s.live || s.version != id.version) {
        return false;
    }
    std::uint32_t count = s.strong.load(std::memory_order_acquire);
    // A plain increment could revive a count already at zero. A failed exchange reloads `count`,
    // so a drop to zero ends the loop.
    while (count != 0) {
        if (s.strong.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
            return true;
        }
    }
    return false;
}

bool EntityRefs::exists(EntityId id) {
    std::lock_guard lock(mutex_);
    if (id.index >= slot_count_) {
        return false;
    }
    const Slot& s = slot(id.index);
    return s.live && s.version == id.version;
}

void EntityRefs::take_dropped(std::vector<EntityId>& out) {
    out.clear();
    std::lock_guard lock(mutex_);
    // The caller's emptied buffer becomes the next queue, which keeps its capacity in use.
    out.swap(dropped_);
}

bool EntityRefs::free_if_unreferenced(EntityId id) {
    std::lock_guard lock(mutex_);
    Slot& s = slot(id.index);
    if (!s.live || s.version != id.version || s.strong.load(std::memory_order_acquire) != 0) {
        return false;
    }
    free_locked(id);
    return true;
}

void EntityRefs::free_unconditionally(EntityId id) {
    std::lock_guard lock(mutex_);
    Slot& s = slot(id.index);
    if (s.live && s.version == id.version) {
        free_locked(id);
    }
}

void EntityRefs::free_locked(EntityId id) {
    Slot& s = slot(id.index);
    s.live = false;
    // A slot whose version would wrap is retired, so no id is ever seen twice.
    if (s.version != std::numeric_limits<std::uint32_t>::max()) {
        free_.push_back(id.index);
    }
}

}  // namespace ui

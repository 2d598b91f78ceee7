#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/runtime/entity_id.hpp"

namespace ui {

// The thread-safe half of the entity table: per slot a count of strong handles and the slot's
// version. Handles may be copied and dropped on any thread; the values themselves live in the App
// and are touched only on the UI thread.
//
// Dropping the last strong handle only queues the id; the App releases the value at the end of the
// current update cycle, so releasing an entity inside its own update is safe. A weak handle upgrades
// only while the slot still carries its version and has a strong handle.
//
// The table itself is kept alive by every handle (and by the App), so a handle that outlives its
// App can still be dropped.
class EntityRefs {
  public:
    EntityRefs() = default;
    EntityRefs(const EntityRefs&) = delete;
    EntityRefs& operator=(const EntityRefs&) = delete;

    // Table lifetime: one count per handle plus one for the App; the last release deletes it.
    void retain_table() noexcept { holders_.fetch_add(1, std::memory_order_relaxed); }
    void release_table() noexcept {
        if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

    // UI thread: a slot for a new entity, with one strong handle counted.
    EntityId allocate();
    // A strong handle was copied (the caller holds one already).
    void retain(EntityId id) noexcept { slot(id.index).strong.fetch_add(1, std::memory_order_relaxed); }
    // A strong handle was dropped; the last one queues the id for release.
    void release(EntityId id);
    // A new strong handle from a weak one, if the entity is still alive.
    bool try_upgrade(EntityId id);
    // The slot still holds this entity (it may be queued for release).
    bool exists(EntityId id);
    std::uint32_t strong_count(EntityId id) { return slot(id.index).strong.load(std::memory_order_acquire); }

    // UI thread: moves the ids queued for release into `out` (emptied first).
    void take_dropped(std::vector<EntityId>& out);
    // UI thread: ends the entity if it has no strong handle (one may have been made since it was
    // queued). True when the slot was freed; its version moves on.
    bool free_if_unreferenced(EntityId id);
    // UI thread, at shutdown: ends the entity whatever handles remain.
    void free_unconditionally(EntityId id);

  private:
    static constexpr std::uint32_t kChunkBits = 10;
    static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr std::uint32_t kMaxChunks = 1u << 16;

    struct Slot {
        std::atomic<std::uint32_t> strong{0};
        std::uint32_t version = 0;  // guarded by mutex_
        bool live = false;          // guarded by mutex_
    };
    using Chunk = std::array<Slot, kChunkSize>;

    Slot& slot(std::uint32_t index) { return (*chunks_[index >> kChunkBits])[index & (kChunkSize - 1)]; }
    void free_locked(EntityId id);

    std::atomic<std::uint64_t> holders_{1};
    std::mutex mutex_;
    // Chunks never move once made, so other threads reach their slots while new chunks are added.
    std::unique_ptr<std::unique_ptr<Chunk>[]> chunks_ =
        std::make_unique<std::unique_ptr<Chunk>[]>(kMaxChunks);
    std::uint32_t slot_count_ = 0;
    std::vector<std::uint32_t> free_;
    std::vector<EntityId> dropped_;
};

}  // namespace ui

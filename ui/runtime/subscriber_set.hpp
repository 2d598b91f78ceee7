#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/runtime/subscription.hpp"

namespace ui {

// Callbacks registered under keys (an entity, a window, a global's type), called in the order they
// were added. A callback answers whether it stays registered.
//
// Emitting takes the key's list out of the map (a node extraction, which allocates nothing), calls
// the callbacks and puts the list back, so callbacks may subscribe and unsubscribe freely: a callback
// added during an emission is first called by the next one; one removed during it is not called if
// its turn has not come yet. Emissions of one key never nest: the App serves them one at a time.
template <class Key, class Callback, class Hash = std::hash<Key>>
class SubscriberSet {
  public:
    SubscriberSet() : core_(std::make_shared<Core>()) {}
    SubscriberSet(const SubscriberSet&) = delete;
    SubscriberSet& operator=(const SubscriberSet&) = delete;

    Subscription insert(const Key& key, Callback callback) {
        const std::uint64_t id = core_->next_id++;
        core_->by_key[key].push_back(Entry{id, std::move(callback)});
        core_->key_of.emplace(id, key);
        return Subscription([weak = std::weak_ptr<Core>(core_), id] {
            if (auto core = weak.lock()) {
                core->remove(id);
            }
        });
    }

    // Calls `invoke(callback)` for each callback of `key`; a false answer unregisters it.
    template <class Invoke>
    void emit(const Key& key, Invoke&& invoke) {
        Core& core = *core_;
        auto node = core.by_key.extract(key);
        if (node.empty()) {
            return;
        }
        auto& entries = node.mapped();
        core.emitting.emplace_back(key);
        for (auto& entry : entries) {
            if (!entry.alive || core.removed_during_emit(entry.id)) {
                entry.alive = false;
                continue;
            }
            if (!invoke(entry.callback)) {
                entry.alive = false;
            }
        }
        core.emitting.pop_back();
        for (auto& entry : entries) {
            if (!entry.alive || core.removed_during_emit(entry.id)) {
                entry.alive = false;
                core.key_of.erase(entry.id);
                std::erase(core.removed, entry.id);
            }
        }
        std::erase_if(entries, [](const Entry& entry) { return !entry.alive; });
        if (auto added = core.by_key.find(key); added != core.by_key.end()) {
            // Subscribed during the emission: they come after the ones that were there.
            for (auto& entry : added->second) {
                if (core.removed_during_emit(entry.id)) {
                    core.key_of.erase(entry.id);
                    std::erase(core.removed, entry.id);
                    continue;
                }
                entries.push_back(std::move(entry));
            }
            core.by_key.erase(added);
        }
        if (!entries.empty()) {
            core.by_key.insert(std::move(node));
        }
    }

    // Drops every callback of `key` (its emitter is gone).
    void remove_key(const Key& key) {
        auto node = core_->by_key.extract(key);
        if (node.empty()) {
            return;
        }
        for (const auto& entry : node.mapped()) {
            core_->key_of.erase(entry.id);
        }
    }
    bool has_key(const Key& key) const { return core_->by_key.contains(key); }
    std::size_t size() const { return core_->key_of.size(); }

  private:
    struct Entry {
        std::uint64_t id;
        Callback callback;
        bool alive = true;
    };
    struct Core {
        std::unordered_map<Key, std::vector<Entry>, Hash> by_key;
        std::unordered_map<std::uint64_t, Key> key_of;
        std::vector<Key> emitting;           // keys whose lists are taken out right now
        std::vector<std::uint64_t> removed;  // ids removed while their list was out
        std::uint64_t next_id = 1;

        bool removed_during_emit(std::uint64_t id) const {
            return !removed.empty() && std::find(removed.begin(), removed.end(), id) != removed.end();
        }
        void remove(std::uint64_t id) {
            const auto found = key_of.find(id);
            if (found == key_of.end()) {
                return;
            }
            const Key key = found->second;
            if (std::find(emitting.begin(), emitting.end(), key) != emitting.end()) {
                removed.push_back(id);
                return;
            }
            key_of.erase(found);
            auto list = by_key.find(key);
            if (list == by_key.end()) {
                return;
            }
            std::erase_if(list->second, [id](const Entry& entry) { return entry.id == id; });
            if (list->second.empty()) {
                by_key.erase(list);
            }
        }
    };

    std::shared_ptr<Core> core_;
};

}  // namespace ui

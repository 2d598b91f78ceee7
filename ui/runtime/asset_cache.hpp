#pragma once

// The App's cache of loaded assets: one shared result per asset kind and key. A result is pending
// until its load completes; views that found it pending are notified (and so drawn again) then.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/core/contract.hpp"
#include "ui/core/type_id.hpp"
#include "ui/runtime/entity_id.hpp"

namespace ui {

class App;
class AssetCache;

// An asset kind: a type naming what it loads (`Output`).
template <class A>
concept Asset = requires {
    typename A::Output;
};

// A result that completes once and is shared by everyone who asked for it. UI thread.
template <class T>
class Shared {
  public:
    Shared() : state_(std::make_shared<State>()) {}

    bool is_ready() const { return state_->value.has_value(); }
    // The result, or nullptr while pending.
    const T* get() const { return state_->value ? &*state_->value : nullptr; }
    // Notify `view` when the result arrives (nothing when it is already there).
    void notify_when_ready(EntityId view) {
        if (!is_ready() && !view.is_none()) {
            state_->waiting.push_back(view);
        }
    }
    // Stores the result and notifies the waiting views. Defined with the App.
    void complete(App& app, T value);
    bool same_as(const Shared& other) const { return state_ == other.state_; }

  private:
    friend class AssetCache;
    struct State {
        std::optional<T> value;
        std::vector<EntityId> waiting;
    };
    explicit Shared(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

class AssetCache {
  public:
    template <Asset A>
    std::optional<Shared<typename A::Output>> find(std::uint64_t key) const {
        using S = Shared<typename A::Output>;
        const auto found = entries_.find(Key{TypeId::of<A>(), key});
        if (found == entries_.end()) {
            return std::nullopt;
        }
        return S(std::static_pointer_cast<typename S::State>(found->second));
    }
    template <Asset A>
    void insert(std::uint64_t key, const Shared<typename A::Output>& result) {
        entries_[Key{TypeId::of<A>(), key}] = result.state_;
    }
    // Forgets the result, so that the next request loads again. False when there was none.
    template <Asset A>
    bool remove(std::uint64_t key) {
        return entries_.erase(Key{TypeId::of<A>(), key}) != 0;
    }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

  private:
    struct Key {
        TypeId type;
        std::uint64_t key = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return key.type.hash() ^ (std::hash<std::uint64_t>{}(key.key) * 31);
        }
    };
    std::unordered_map<Key, std::shared_ptr<void>, KeyHash> entries_;
};

}  // namespace ui

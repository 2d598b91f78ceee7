#pragma once

// The App's cache of loaded assets: one shared result per asset kind and key. A result is pending
// until its load completes; views that found it pending are notified (and so drawn again) then.
// Keys are compared whole: their hash only picks a bucket, so two keys with one hash stay apart.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// An asset kind: a type naming what it loads (`Output`) and, optionally, what tells one asset of
// the kind from another (`Key`, hashed by `A::hash(key)` when it has one, else `std::hash`, and
// compared with ==); without a `Key`, a 64-bit number.
template <class A>
concept Asset = requires {
    typename A::Output;
};

namespace detail {
template <class A>
struct AssetKeyOf {
    using type = std::uint64_t;
};
template <class A>
requires requires {
    typename A::Key;
}
struct AssetKeyOf<A> {
    using type = typename A::Key;
};
}  // namespace detail

template <Asset A>
using AssetKey = typename detail::AssetKeyOf<A>::type;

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
    std::optional<Shared<typename A::Output>> find(const AssetKey<A>& key) const {
        using S = Shared<typename A::Output>;
        const auto table = tables_.find(TypeId::of<A>());
        if (table == tables_.end()) {
            return std::nullopt;
        }
        const auto& entries = static_cast<const Table<A>&>(*table->second).entries;
        const auto found = entries.find(key);
        if (found == entries.end()) {
            return std::nullopt;
        }
        return S(found->second);
    }
    template <Asset A>
    void insert(const AssetKey<A>& key, const Shared<typename A::Output>& result) {
        auto& table = tables_[TypeId::of<A>()];
        if (table == nullptr) {
            table = std::make_unique<Table<A>>();
        }
        static_cast<Table<A>&>(*table).entries.insert_or_assign(key, result.state_);
    }
    // Forgets the result, so that the next request loads again. False when there was none.
    template <Asset A>
    bool remove(const AssetKey<A>& key) {
        const auto table = tables_.find(TypeId::of<A>());
        return table != tables_.end() && static_cast<Table<A>&>(*table->second).entries.erase(key) != 0;
    }
    std::size_t size() const {
        std::size_t count = 0;
        for (const auto& [type, table] : tables_) {
            count += table->size();
        }
        return count;
    }
    void clear() { tables_.clear(); }

  private:
    struct AnyTable {
        virtual ~AnyTable() = default;
        virtual std::size_t size() const = 0;
    };
    template <class A>
    struct KeyHash {
        std::size_t operator()(const AssetKey<A>& key) const {
            if constexpr (requires { A::hash(key); }) {
                return static_cast<std::size_t>(A::hash(key));
            } else {
                return std::hash<AssetKey<A>>{}(key);
            }
        }
    };
    template <class A>
    struct Table final : AnyTable {
        using State = typename Shared<typename A::Output>::State;
        std::unordered_map<AssetKey<A>, std::shared_ptr<State>, KeyHash<A>> entries;
        std::size_t size() const override { return entries.size(); }
    };
    std::unordered_map<TypeId, std::unique_ptr<AnyTable>, TypeIdHash> tables_;
};

}  // namespace ui

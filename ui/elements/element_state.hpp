#pragma once

// Per-element state: typed values kept for an element across frames, keyed by its global id and
// the value's type. A value is created on first use and lives as long as every frame renders (and
// uses) it; after a frame that did not, it is dropped. Private to the window.
//
// The states live in one map and stay where they are from frame to frame: each entry records the
// last frame that used it, and a rendering frame erases the others only when it used fewer than all.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "ui/core/type_id.hpp"
#include "ui/elements/element_id.hpp"

namespace ui::detail {

struct ElementStateKey {
    GlobalElementId id;
    TypeId type;
    bool operator==(const ElementStateKey&) const = default;
};

// A key to look with, without making a global id: the path `prefix`, then `last` unless null;
// `id_hash` is the hash a GlobalElementId of that path has.
struct ElementStateKeyView {
    std::span<const ElementId> prefix;
    const ElementId* last = nullptr;
    std::size_t id_hash = 0;
    TypeId type;

    static ElementStateKeyView of(const GlobalElementId& id, TypeId type) {
        return {id.path(), nullptr, id.hash(), type};
    }
    bool matches(const ElementStateKey& key) const {
        const std::vector<ElementId>& path = key.id.path();
        const std::size_t length = prefix.size() + (last != nullptr ? 1 : 0);
        return key.type == type && key.id.hash() == id_hash && path.size() == length &&
               std::equal(prefix.begin(), prefix.end(), path.begin()) &&
               (last == nullptr || path.back() == *last);
    }
};

struct ElementStateKeyHash {
    using is_transparent = void;
    std::size_t operator()(const ElementStateKey& key) const {
        return key.id.hash() ^ (key.type.hash() * 31);
    }
    std::size_t operator()(const ElementStateKeyView& key) const {
        return key.id_hash ^ (key.type.hash() * 31);
    }
};

struct ElementStateKeyEqual {
    using is_transparent = void;
    bool operator()(const ElementStateKey& a, const ElementStateKey& b) const { return a == b; }
    bool operator()(const ElementStateKey& a, const ElementStateKeyView& b) const { return b.matches(a); }
    bool operator()(const ElementStateKeyView& a, const ElementStateKey& b) const { return a.matches(b); }
};

struct ElementStateValue {
    virtual ~ElementStateValue() = default;
    virtual void* get() = 0;
};

template <class S>
struct ElementStateValueOf final : ElementStateValue {
    explicit ElementStateValueOf(S v) : value(std::move(v)) {}
    void* get() override { return &value; }
    S value;
};

struct ElementStateEntry {
    std::unique_ptr<ElementStateValue> value;
    std::uint64_t used_in = 0;  // the window's state frame that last used it
    bool leased = false;
};

using ElementStateMap =
    std::unordered_map<ElementStateKey, ElementStateEntry, ElementStateKeyHash, ElementStateKeyEqual>;

}  // namespace ui::detail

#pragma once

// Per-element state: typed values kept for an element across frames, keyed by its global id and
// the value's type. A value is created on first use and lives as long as every frame renders (and
// uses) it; after a frame that did not, it is dropped. Private to the window.

#include <memory>
#include <unordered_map>

#include "ui/core/type_id.hpp"
#include "ui/elements/element_id.hpp"

namespace ui::detail {

struct ElementStateKey {
    GlobalElementId id;
    TypeId type;
    bool operator==(const ElementStateKey&) const = default;
};

// A key to look with, without copying the id.
struct ElementStateKeyView {
    const GlobalElementId& id;
    TypeId type;
};

struct ElementStateKeyHash {
    using is_transparent = void;
    std::size_t operator()(const ElementStateKey& key) const {
        return key.id.hash() ^ (key.type.hash() * 31);
    }
    std::size_t operator()(const ElementStateKeyView& key) const {
        return key.id.hash() ^ (key.type.hash() * 31);
    }
};

struct ElementStateKeyEqual {
    using is_transparent = void;
    bool operator()(const ElementStateKey& a, const ElementStateKey& b) const { return a == b; }
    bool operator()(const ElementStateKey& a, const ElementStateKeyView& b) const {
        return a.type == b.type && a.id == b.id;
    }
    bool operator()(const ElementStateKeyView& a, const ElementStateKey& b) const {
        return a.type == b.type && a.id == b.id;
    }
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
    bool leased = false;
};

using ElementStateMap =
    std::unordered_map<ElementStateKey, ElementStateEntry, ElementStateKeyHash, ElementStateKeyEqual>;

}  // namespace ui::detail

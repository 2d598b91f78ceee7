#pragma once

// Element ids: what an element is called among its siblings ("close", "focus-3", 42), and its
// GlobalElementId, the path of ids from the window's root down to it. Per-element state, focus
// and animations are keyed by global ids, so an element keeps them across frames as long as it
// renders under the same path.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/runtime/entity_id.hpp"

namespace ui {

class ElementId {
  public:
    enum class Kind : std::uint8_t { Name, Integer, NamedInteger, Entity };

    ElementId() = default;                                                      // the integer 0
    ElementId(std::string_view name) : kind_(Kind::Name), name_(name) {}        // NOLINT: implicit by design
    ElementId(const char* name) : ElementId(std::string_view(name)) {}          // NOLINT
    ElementId(std::string name) : kind_(Kind::Name), name_(std::move(name)) {}  // NOLINT
    ElementId(int number) : kind_(Kind::Integer), number_(number) {}            // NOLINT
    ElementId(std::int64_t number) : kind_(Kind::Integer), number_(number) {}   // NOLINT
    ElementId(std::size_t number)
        : kind_(Kind::Integer), number_(static_cast<std::int64_t>(number)) {}  // NOLINT
    // "focus" and 3 as one id.
    static ElementId named_integer(std::string_view name, std::int64_t number);
    // The id of a view's element.
    static ElementId entity(EntityId id);

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    std::int64_t number() const { return number_; }
    bool operator==(const ElementId&) const = default;
    std::size_t hash() const;
    // "close", "42", "focus-3", "view-7v1".
    std::string to_string() const;

  private:
    Kind kind_ = Kind::Integer;
    std::string name_;
    std::int64_t number_ = 0;
};

class GlobalElementId {
  public:
    GlobalElementId() = default;
    explicit GlobalElementId(std::vector<ElementId> path);

    const std::vector<ElementId>& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    const ElementId& last() const { return path_.back(); }
    // This id with `child` appended.
    GlobalElementId child(const ElementId& child) const;
    bool operator==(const GlobalElementId& other) const {
        return hash_ == other.hash_ && path_ == other.path_;
    }
    std::size_t hash() const { return hash_; }
    // The hash a global id of `path`, then `last` unless null, has (without making one).
    static std::size_t hash_of(std::span<const ElementId> path, const ElementId* last = nullptr);
    // The ids joined by "/".
    std::string to_string() const;

  private:
    std::vector<ElementId> path_;
    std::size_t hash_ = 0;
};

// The hash of an element's global id and the length of its path: enough to find its states while
// the window's id path is the element's (Window::current_id_key).
struct ElementIdKey {
    std::size_t hash = 0;
    std::size_t depth = 0;
};

struct GlobalElementIdHash {
    std::size_t operator()(const GlobalElementId& id) const { return id.hash(); }
};

}  // namespace ui

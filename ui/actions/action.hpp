#pragma once

// Actions: named commands that key bindings trigger and elements and the application handle.
//
// An action is a value of its own C++ type, handled as an `Action` object: through it the framework
// asks for the type's 128-bit identity, copies the action, compares it with another and reads its
// full name ("namespace::Name"). `BoxedAction` owns one.
//
// Unit actions (no fields) are declared as an empty type with a static name and, optionally,
// documentation:
//
//     namespace router {
//     struct GoBack {
//         static constexpr std::string_view name = "router::GoBack";
//         static constexpr std::string_view documentation = "Goes back one history entry.";
//     };
//     }
//
// and boxed with `boxed_action<router::GoBack>()`: every boxed unit action of one type refers to the
// one immortal object of that type, so making, copying and dropping it allocates nothing. Its
// identity is `action_type_id<T>`, a hash of the type's name fixed at compile time.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ui/core/type_id.hpp"

namespace ui {

// The identity of an action type: compared over all 128 bits, never ordered.
struct ActionTypeId {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    constexpr bool operator==(const ActionTypeId&) const = default;
};

struct ActionTypeIdHash {
    std::size_t operator()(ActionTypeId id) const {
        return static_cast<std::size_t>(id.high ^ (id.low * 0x9E3779B97F4A7C15ull));
    }
};

namespace detail {
__extension__ typedef unsigned __int128 ActionHashWord;

// FNV-1a with 128-bit state.
constexpr ActionTypeId fnv1a_128(std::string_view text) {
    ActionHashWord hash =
        (ActionHashWord{0x6c62272e07bb0142ull} << 64) | ActionHashWord{0x62b821756295c58dull};
    const ActionHashWord prime = (ActionHashWord{1} << 88) | ActionHashWord{0x13B};
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= prime;
    }
    return {static_cast<std::uint64_t>(hash >> 64), static_cast<std::uint64_t>(hash)};
}
}  // namespace detail

// The identity of action type T: a hash of the type's full C++ name, constant for the process.
template <class T>
inline constexpr ActionTypeId action_type_id = detail::fnv1a_128(type_name<T>());

class BoxedAction;

class Action {
  public:
    virtual ~Action() = default;
    virtual ActionTypeId type_id() const = 0;
    virtual BoxedAction clone_boxed() const = 0;
    // True exactly when `other` is of this action's type.
    virtual bool equals(const Action& other) const = 0;
    virtual std::string_view name() const = 0;

  protected:
    constexpr Action() = default;
    constexpr Action(const Action&) = default;
    constexpr Action& operator=(const Action&) = default;
};

// An owned action object. Actions with data are owned on the heap; unit actions refer to their
// type's immortal object and own nothing. Copying goes through clone_boxed().
class BoxedAction {
  public:
    BoxedAction() = default;  // no action
    explicit BoxedAction(std::unique_ptr<Action> owned) : action_(owned.release()), owned_(true) {}
    // An action object that lives for the whole process (a unit action's).
    static BoxedAction immortal(const Action& action) { return BoxedAction(&action); }

    BoxedAction(const BoxedAction& other)
        : BoxedAction(other.action_ ? other.action_->clone_boxed() : BoxedAction()) {}
    BoxedAction(BoxedAction&& other) noexcept
        : action_(std::exchange(other.action_, nullptr)), owned_(std::exchange(other.owned_, false)) {}
    BoxedAction& operator=(BoxedAction other) noexcept {
        std::swap(action_, other.action_);
        std::swap(owned_, other.owned_);
        return *this;
    }
    ~BoxedAction() {
        if (owned_) {
            delete action_;
        }
    }

    explicit operator bool() const { return action_ != nullptr; }
    const Action* get() const { return action_; }
    const Action& operator*() const { return *action_; }
    const Action* operator->() const { return action_; }
    // Whether this owns heap storage (false for unit actions and for no action).
    bool owns_storage() const { return owned_; }

  private:
    explicit BoxedAction(const Action* immortal) : action_(immortal) {}

    const Action* action_ = nullptr;
    bool owned_ = false;
};

// An action type without fields: empty, with a static `name`.
template <class T>
concept UnitActionType = std::is_empty_v<T> && requires {
    { T::name } -> std::convertible_to<std::string_view>;
};

// The documentation a unit action type declares, if any.
template <UnitActionType T>
constexpr std::optional<std::string_view> action_documentation() {
    if constexpr (requires { T::documentation; }) {
        return std::string_view(T::documentation);
    } else {
        return std::nullopt;
    }
}

template <UnitActionType T>
class UnitAction final : public Action {
  public:
    constexpr UnitAction() = default;
    ActionTypeId type_id() const override { return action_type_id<T>; }
    BoxedAction clone_boxed() const override;
    bool equals(const Action& other) const override { return other.type_id() == action_type_id<T>; }
    std::string_view name() const override { return T::name; }
};

// The one object of each unit action type.
template <UnitActionType T>
inline const UnitAction<T> unit_action_object{};

template <UnitActionType T>
BoxedAction boxed_action() {
    return BoxedAction::immortal(unit_action_object<T>);
}

template <UnitActionType T>
BoxedAction UnitAction<T>::clone_boxed() const {
    return boxed_action<T>();
}

// Whether `action` is of type T.
template <class T>
bool is_action(const Action& action) {
    return action.type_id() == action_type_id<T>;
}

}  // namespace ui

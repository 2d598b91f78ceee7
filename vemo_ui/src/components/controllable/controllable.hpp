#pragma once

// The value a control shows and changes, whoever owns it:
//   Local       the control keeps it in an entity of its own element state (child "value"), made
//               from the caller's default on the first render; later defaults change nothing;
//   Controlled  the caller passes it every render and changes it in its handler; nothing is kept;
//   Binding     the caller passes a ValueBinding that reads and writes it elsewhere.
// A binding wins over a controlled value, which wins over the local one.
//
// A render resolves the owner once (use_controllable) and hands its closures one shared set
// callback around one Controllable record. Setting an equal value does nothing; a different one is
// stored first (local value only) and then reported to the handler. A controlled control shows the
// new value only when its caller renders it again with it.
//
// Defined for the three values the controls use: a check state, a radio group's optional index and
// a flag. UI thread only, like everything that reaches entities.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "ui/elements/element_id.hpp"
#include "ui/runtime/entity.hpp"
#include "vemo_ui/src/components/forms/check_state.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::controllable {

// A radio group's selection: none, or the index of the selected item.
using Index = std::optional<std::uint64_t>;

template <class T>
concept ControllableValue =
    std::same_as<T, forms::CheckState> || std::same_as<T, Index> || std::same_as<T, bool>;

// A shared callback taking a new value: the caller's handler, and the set callback of a render.
template <class T>
using ValueCallback = std::shared_ptr<const std::function<void(const T&, ui::Window&, ui::App&)>>;

template <class T, class F>
ValueCallback<T> value_callback(F f) {
    return std::make_shared<const std::function<void(const T&, ui::Window&, ui::App&)>>(std::move(f));
}

// Reads and writes a value kept elsewhere. A binding without `read` is no binding (the control
// falls back to its controlled or local value); one without `write` only reports changes.
template <ControllableValue T>
struct ValueBinding {
    std::shared_ptr<const std::function<T(ui::App&)>> read;
    std::shared_ptr<const std::function<void(const T&, ui::App&)>> write;

    bool can_read() const { return read != nullptr && *read; }
};

template <ControllableValue T, class Read, class Write>
ValueBinding<T> value_binding(Read read, Write write) {
    return {std::make_shared<const std::function<T(ui::App&)>>(std::move(read)),
            std::make_shared<const std::function<void(const T&, ui::App&)>>(std::move(write))};
}

enum class Owner : std::uint8_t { Local, Controlled, Binding };

// One render's view of the value. Built at render and kept in a shared cell by the set callback
// (share) that the render's closures hold; the entity handle keeps a local value alive as long as
// any of them.
template <ControllableValue T>
struct Controllable {
    std::optional<ui::Entity<T>> entity;  // the local value; absent when controlled or bound
    ValueCallback<T> on_change;           // may be empty
    T value{};                            // the value as this render saw it

    // Compares `new_value` with the entity's current value (local) or the snapshot (otherwise);
    // when it differs, stores it in the entity and notifies it (local only), then calls on_change.
    void set(const T& new_value, ui::Window& window, ui::App& app) const;
};

// The record in its shared cell, wrapped as a callback whose body is Controllable::set.
template <ControllableValue T>
ValueCallback<T> share(Controllable<T> record);

// The local value of the control `id`: the entity kept under its child "value" (made with
// `default_value` on the first render) and its current value. Call it during render. Reading the
// entity there makes a change of it draw the window again.
template <ControllableValue T>
struct LocalValue {
    ui::Entity<T> entity;
    T value{};
};
template <ControllableValue T>
LocalValue<T> local_value(const ui::ElementId& id, const T& default_value, ui::Window& window, ui::App& app);

// The handler of a bound value: writes through `binding` (when it can), then calls `on_change`
// (when given). Built even without a handler, so that a change still reaches the binding.
template <ControllableValue T>
ValueCallback<T> write_then(const ValueBinding<T>& binding, ValueCallback<T> on_change);

// What a render of a control uses: the value to show, who owns it and the set callback for its
// closures.
template <ControllableValue T>
struct UsedValue {
    T value{};
    Owner owner = Owner::Local;
    ValueCallback<T> set;
};

// Resolves the owner (binding, else controlled `value`, else the local value of `id`) and builds
// the render's Controllable. With a binding, the handler given to the record first writes through
// the binding and then calls `on_change`.
template <ControllableValue T>
UsedValue<T> use_controllable(const ui::ElementId& id, const std::optional<ValueBinding<T>>& binding,
                              const std::optional<T>& value, const T& default_value,
                              ValueCallback<T> on_change, ui::Window& window, ui::App& app);

#define VEMO_CONTROLLABLE_DECLARE(T)                                                                     \
    extern template struct Controllable<T>;                                                              \
    extern template ValueCallback<T> share<T>(Controllable<T>);                                          \
    extern template LocalValue<T> local_value<T>(const ui::ElementId&, const T&, ui::Window&, ui::App&); \
    extern template ValueCallback<T> write_then<T>(const ValueBinding<T>&, ValueCallback<T>);            \
    extern template UsedValue<T> use_controllable<T>(                                                    \
        const ui::ElementId&, const std::optional<ValueBinding<T>>&, const std::optional<T>&, const T&,  \
        ValueCallback<T>, ui::Window&, ui::App&);
VEMO_CONTROLLABLE_DECLARE(forms::CheckState)
VEMO_CONTROLLABLE_DECLARE(Index)
VEMO_CONTROLLABLE_DECLARE(bool)
#undef VEMO_CONTROLLABLE_DECLARE

}  // namespace vemo_ui::components::controllable

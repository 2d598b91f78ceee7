/*
 * Decides for one render who owns a control's value and builds the callback that changes it.
 * use_controllable puts the chosen owner's value and handler into a Controllable record, and share
 * wraps that record as the callback. Changes then go through Controllable::set, which drops equal
 * values, updates the entity if there is one and calls the handler; for a binding, that handler is
 * the one from write_then. The templates are instantiated at the end, so a further value type
 * needs a line there as well as in the header.
 */
#include "vemo_ui/src/components/controllable/controllable.hpp"

#include "ui/runtime/app.hpp"

namespace vemo_ui::components::controllable {

template <ControllableValue T>
void Controllable<T>::set(const T& new_value, ui::Window& window, ui::App& app) const {
    if (entity) {
        // Reads the live value, so calling set(true) twice on a local false reports once. Without
        // an entity the snapshot is compared, and the same two calls within one render report
        // twice.
        if (entity->read(app) == new_value) {
            return;
        }
        entity->update(app, [&](T& stored, ui::Context<T>& cx) {
            stored = new_value;
            cx.notify();
        });
    } else if (value == new_value) {
        return;
    }
    // Runs after the entity update has finished, so a handler that reads the local value sees the
    // new one.
    if (on_change != nullptr && *on_change) {
        (*on_change)(new_value, window, app);
    }
}

template <ControllableValue T>
ValueCallback<T> share(Controllable<T> record) {
    // Copies of the callback share this one record, whichever closure holds them.
    auto cell = std::make_shared<const Controllable<T>>(std::move(record));
    return value_callback<T>(
        [cell](const T& new_value, ui::Window& window, ui::App& app) { cell->set(new_value, window, app); });
}

template <ControllableValue T>
LocalValue<T> local_value(const ui::ElementId& id, const T& default_value, ui::Window& window, ui::App& app) {
    // Scopes the key "value" under the control's id, so that controls with different ids do not
    // share state.
    ui::Entity<T> entity = window.with_element_id(&id, [&] {
        return window.use_keyed_state<T>("value", app, [&](ui::Window&, ui::App&) { return default_value; });
    });
    // Copied out before the return statement moves the entity handle away.
    const T value = entity.read(app);
    return {std::move(entity), value};
}

template <ControllableValue T>
ValueCallback<T> write_then(const ValueBinding<T>& binding, ValueCallback<T> on_change) {
    // Captures the shared write function itself, so the callback does not depend on `binding`
    // outliving this call.
    return value_callback<T>([write = binding.write, on_change = std::move(on_change)](
                                 const T& new_value, ui::Window& window, ui::App& app) {
        // Writing comes first, so on_change already finds the new value when it reads through the
        // binding.
        if (write != nullptr && *write) {
            (*write)(new_value, app);
        }
        if (on_change != nullptr && *on_change) {
            (*on_change)(new_value, window, app);
        }
    });
}

template <ControllableValue T>
UsedValue<T> use_controllable(const ui::ElementId& id, const std::optional<ValueBinding<T>>& binding,
                              const std::optional<T>& value, const T& default_value,
                              ValueCallback<T> on_change, ui::Window& window, ui::App& app) {
    if (binding && binding->can_read()) {
        const T current = (*binding->read)(app);
        return {current, Owner::Binding,
                share(Controllable<T>{std::nullopt, write_then(*binding, std::move(on_change)), current})};
    }
    // For Index this tests the outer optional: a value holding an empty Index is controlled with
    // nothing selected, while nullopt falls through to the local value.
    if (value) {
        return {*value, Owner::Controlled,
                share(Controllable<T>{std::nullopt, std::move(on_change), *value})};
    }
    // Reached only without a readable binding or a passed value, so the other owners create no
    // element state.
    LocalValue<T> local = local_value(id, default_value, window, app);
    const T current = local.value;
    return {current, Owner::Local,
            share(Controllable<T>{std::move(local.entity), std::move(on_change), current})};
}

#define VEMO_CONTROLLABLE_DEFINE(T)                                                                        \
    template struct Controllable<T>;                                                                       \
    template ValueCallback<T> share<T>(Controllable<T>);                                                   \
    template LocalValue<T> local_value<T>(const ui::ElementId&, const T&, ui::Window&, ui::App&);          \
    template ValueCallback<T> write_then<T>(const ValueBinding<T>&, ValueCallback<T>);                     \
    template UsedValue<T> use_controllable<T>(const ui::ElementId&, const std::optional<ValueBinding<T>>&, \
                                              const std::optional<T>&, const T&, ValueCallback<T>,         \
                                              ui::Window&, ui::App&);
// These must match the extern template declarations in the header, which keep other sources from
// instantiating the templates themselves.
VEMO_CONTROLLABLE_DEFINE(forms::CheckState)
VEMO_CONTROLLABLE_DEFINE(Index)
VEMO_CONTROLLABLE_DEFINE(bool)
#undef VEMO_CONTROLLABLE_DEFINE

}  // namespace vemo_ui::components::controllable

/*
 * Settles which source owns an overlay's open flag on this render, trying a readable binding, then
 * the caller's value, then a flag stored under the overlay's id, and pairs the flag with its
 * setter.
 */
#include "vemo_ui/src/components/overlay/overlay.hpp"

#include <utility>

#include "ui/runtime/app.hpp"

namespace vemo_ui::components::overlay {

ChainedCallback chain_callback(const std::optional<OpenBinding>& binding, std::optional<bool> open,
                               OpenCallback on_open_change, ui::App& app) {
    // A binding that cannot read is passed over whole: neither its value nor its writer is used,
    // and `open` decides.
    if (binding && binding->can_read()) {
        return {(*binding->read)(app), controllable::write_then(*binding, std::move(on_open_change))};
    }
    return {open, std::move(on_open_change)};
}

OpenState modal_open_state(const ui::ElementId& id, std::optional<bool> open,
                           const std::optional<OpenBinding>& binding, bool default_open,
                           OpenCallback on_open_change, ui::Window& window, ui::App& app) {
    ChainedCallback chained = chain_callback(binding, open, std::move(on_open_change), app);
    // Tests that a value is present, not that it is true: a controlled `false` also returns here,
    // without reaching the stored flag below.
    if (chained.value) {
        const bool value = *chained.value;
        return {value, controllable::share(controllable::Controllable<bool>{
                           std::nullopt, std::move(chained.callback), value})};
    }
    controllable::LocalValue<bool> local = controllable::local_value(id, default_open, window, app);
    const bool value = local.value;
    return {value, controllable::share(controllable::Controllable<bool>{std::move(local.entity),
                                                                        std::move(chained.callback), value})};
}

}  // namespace vemo_ui::components::overlay

/*
 * Turns the back and forward actions into history steps. Registration binds keys to the two
 * actions and installs one application-wide handler for each; a handler acts in the bubble phase,
 * checks the action's type and passes -1 or +1 to step_history. That function looks for a window,
 * then its router, then whether the router can move that way, and lets the action propagate at the
 * first of these that fails. The router is told to move only when all three hold.
 */
#include "vemo_ui/router/src/history.hpp"

#include <optional>
#include <vector>

#include "ui/actions/action_registration.hpp"
#include "ui/actions/key_binding.hpp"
#include "vemo_ui/router/src/router.hpp"

// The start-up registrations, here in the file that defines the bindings step, so that every
// program that installs the bindings links them. GoBack is pushed first, so the registry reads
// GoForward first.
UI_SUBMIT_ACTION(router::GoBack)
UI_SUBMIT_ACTION(router::GoForward)

namespace vemo_router {

namespace {

// With several windows open and none active, nothing tells which router is meant, so the result is
// empty. A single open window is taken even when it is not active.
std::optional<ui::AnyWindowHandle> target_window(const ui::App& app) {
    if (auto active = app.active_window()) {
        return active;
    }
    const auto windows = app.windows();
    if (windows.size() == 1) {
        return windows.front();
    }
    return std::nullopt;
}

}  // namespace

void register_router_bindings(ui::App& app) {
    std::vector<ui::KeyBinding> in_router;
    in_router.push_back(ui::new_default_binding<router::GoBack>("alt-left", kRouterContext));
    in_router.push_back(ui::new_default_binding<router::GoForward>("alt-right", kRouterContext));
    app.bind_keys(std::move(in_router));

    std::vector<ui::KeyBinding> keys;
    keys.push_back(ui::KeyBinding::make("back", ui::boxed_action<router::GoBack>()));
    keys.push_back(ui::KeyBinding::make("forward", ui::boxed_action<router::GoForward>()));
    keys.push_back(ui::new_default_binding<router::GoBack>("back", kRouterContext));
    keys.push_back(ui::new_default_binding<router::GoForward>("forward", kRouterContext));
    app.bind_keys(std::move(keys));

    app.on_action<router::GoBack>(&handle_go_back);
    app.on_action<router::GoForward>(&handle_go_forward);
}

void handle_go_back(const ui::Action& action, ui::DispatchPhase phase, ui::App& app) {
    // Acting in more than one phase could take two steps for one key press.
    if (phase != ui::DispatchPhase::Bubble) {
        return;
    }
    ui::expect(ui::is_action<router::GoBack>(action), "the router::GoBack handler was given another action");
    step_history(-1, app);
}

void handle_go_forward(const ui::Action& action, ui::DispatchPhase phase, ui::App& app) {
    if (phase != ui::DispatchPhase::Bubble) {
        return;
    }
    ui::expect(ui::is_action<router::GoForward>(action),
               "the router::GoForward handler was given another action");
    step_history(+1, app);
}

void step_history(std::int32_t delta, ui::App& app) {
    const auto window = target_window(app);
    if (!window) {
        app.propagate();
        return;
    }
    const std::shared_ptr<Router> router = router_for_window(*window, app);
    if (router == nullptr) {
        app.propagate();
        return;
    }
    // Only -1 is checked as a step back; every other delta is checked as a step forward, so
    // callers pass exactly -1 or +1.
    const bool can_step = delta == -1 ? router->can_go_back(app) : router->can_go_forward(app);
    if (!can_step) {
        app.propagate();
        return;
    }
    router->go(delta, app);
}

}  // namespace vemo_router

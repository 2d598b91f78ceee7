#include "vemo_ui/router/src/intent.hpp"

namespace vemo_router {

using intent::IntentState;

namespace {

// Waits, then preloads inside the window it was started for; a window closed by then (which
// cancels the task) or an application that ended means nothing happens.
ui::Task<void> intent_preload_task(ui::Timer delay, LinkTarget target, std::shared_ptr<Router> router,
                                   ui::AnyWindowHandle window, ui::App& app) {
    co_await std::move(delay);
    (void)window.update(app, [&](ui::Window&, ui::App& a) { router->preload(target, a); });
}

// The focus-in rule: when the link (or an element inside it) has just gained focus, its target
// preloads at once. Moves inside the link are no gain; leaving and coming back is.
ui::Subscription subscribe_focus_in(ui::Window& window, const ui::WeakEntity<IntentState>& weak,
                                    ui::FocusId link) {
    return window.on_focus_change([weak, link](const ui::FocusChange& change, ui::Window&, ui::App& app) {
        if (!change.gained(link)) {
            return true;
        }
        auto state = weak.upgrade();
        if (!state) {
            return true;  // the intent is gone; its subscription goes with it
        }
        const IntentState& s = state->read(app);
        const LinkTarget target = clone_link_target(s.target);
        const std::shared_ptr<Router> router = s.router;
        router->preload(target, app);
        return true;
    });
}

}  // namespace

std::shared_ptr<Router> intent_router(const LinkTarget& target, PreloadMode mode,
                                      std::shared_ptr<Router> router, const ui::Window& window,
                                      ui::App& app) {
    if (std::holds_alternative<LinkTarget::Url>(target.kind) ||
        std::holds_alternative<LinkTarget::History>(target.kind)) {
        return nullptr;
    }
    if (router == nullptr) {
        router = current_router(window, app);
    }
    if (router == nullptr || mode == PreloadMode::Never) {
        return nullptr;
    }
    if (mode == PreloadMode::RouterDefault && router->skip_preload(app)) {
        return nullptr;
    }
    return router;
}

void refresh_intent(IntentState& state, const LinkTarget& target, const std::shared_ptr<Router>& router) {
    if (same_link_target(state.target, target) && state.router == router) {
        return;
    }
    state.target = clone_link_target(target);
    state.router = router;
}

std::optional<LinkIntent> link_intent(const ui::ElementId& id, const LinkTarget& target, PreloadMode mode,
                                      std::shared_ptr<Router> router, ui::Window& window, ui::App& app) {
    router = intent_router(target, mode, std::move(router), window, app);
    if (router == nullptr) {
        return std::nullopt;
    }
    auto state = window.with_element_id(&id, [&] {
        return window.use_keyed_state<IntentState>("preload", app, [&](ui::Window&, ui::App&) {
            IntentState made{.target = clone_link_target(target),
                             .focus_handle = ui::FocusHandle::create(),
                             .pending = std::nullopt,
                             .router = router,
                             .focus_subscription = {}};
            made.focus_handle.tab_stop(true);
            return made;
        });
    });
    const IntentState& current = state.read(app);
    if (!current.focus_subscription.is_active()) {
        // Made just now: the focus-in rule holds the new entity only weakly.
        ui::Subscription subscription =
            subscribe_focus_in(window, state.downgrade(), current.focus_handle.id());
        state.update(app, [&](IntentState& s, ui::Context<IntentState>&) {
            s.focus_subscription = std::move(subscription);
        });
    } else if (!same_link_target(current.target, target) || current.router != router) {
        state.update(app,
                     [&](IntentState& s, ui::Context<IntentState>&) { refresh_intent(s, target, router); });
    }
    ui::FocusHandle focus_handle = state.read(app).focus_handle;
    return LinkIntent{std::move(state), std::move(focus_handle)};
}

void LinkIntent::set_hovered(bool hovered, ui::AnyWindowHandle window, ui::App& app) const {
    state.update(app, [&](IntentState& s, ui::Context<IntentState>& cx) {
        s.pending.reset();  // a preload that has not run is cancelled
        if (!hovered) {
            return;
        }
        ui::Timer delay = cx.app().timer(kPreloadDelay);
        s.pending = cx.app().spawn_in(window, [delay = std::move(delay), target = clone_link_target(s.target),
                                               router = s.router](ui::AnyWindowHandle w, ui::App& a) mutable {
            return intent_preload_task(std::move(delay), std::move(target), std::move(router), w, a);
        });
    });
}

}  // namespace vemo_router

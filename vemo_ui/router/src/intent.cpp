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

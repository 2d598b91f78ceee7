/*
 * Finds a window's router by its window id in the application's RouterRegistry global, which is
 * only read here.
 */
#include "vemo_ui/router/src/router.hpp"

namespace vemo_router {

std::shared_ptr<Router> router_for_window(ui::AnyWindowHandle window, const ui::App& app) {
    const auto* registry = app.try_global<RouterRegistry>();
    if (registry == nullptr) {
        return nullptr;
    }
    // A lookup with find adds no entry, and an entry holding null reads like a missing one.
    const auto found = registry->routers.find(window.window_id());
    return found != registry->routers.end() ? found->second : nullptr;
}

std::shared_ptr<Router> current_router(const ui::Window& window, const ui::App& app) {
    return router_for_window(window.handle(), app);
}

}  // namespace vemo_router

#pragma once

// The interface through which the package reaches a router, and the per-window registry of
// routers. The package contains no router: an application implements Router and enters its routers
// in the RouterRegistry global, one per window. Without a registry every lookup finds nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "ui/runtime/app.hpp"
#include "vemo_ui/router/src/location.hpp"

namespace vemo_router {

// Held by shared handles; the package only copies and releases them. Every operation gets the
// application.
class Router {
  public:
    virtual ~Router() = default;

    // One step (or several) through the history.
    virtual void go(std::int32_t step, ui::App& app) = 0;
    virtual Location location(ui::App& app) = 0;
    // Whether `location` counts as active; `exact` is the link's own flag.
    virtual bool is_active(const Location& location, bool exact, ui::App& app) = 0;
    virtual bool can_go_back(ui::App& app) = 0;
    virtual bool can_go_forward(ui::App& app) = 0;
    // Links that leave preloading to the router do not preload when this answers yes.
    virtual bool skip_preload(ui::App& app) = 0;
    virtual void preload(const LinkTarget& target, ui::App& app) = 0;
    // A middle or Control click; true when the router took it.
    virtual bool open_modified(const LinkTarget& target, ui::App& app) = 0;
    // True when the router took the link. This package always passes `flag` off.
    virtual bool navigate(const LinkTarget& target, bool flag, ui::App& app) = 0;
};

// An application-wide global: the router registered for each window.
struct RouterRegistry {
    std::unordered_map<ui::WindowId, std::shared_ptr<Router>, ui::WindowIdHash> routers;
};

// The router registered for `window`, as a new counted reference; nothing without one.
std::shared_ptr<Router> current_router(const ui::Window& window, const ui::App& app);
std::shared_ptr<Router> router_for_window(ui::AnyWindowHandle window, const ui::App& app);

}  // namespace vemo_router

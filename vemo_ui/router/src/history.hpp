#pragma once

// The router's two history actions, their default key bindings and the application-wide handlers
// that turn either action into one history step of the active window's router.

#include <cstdint>
#include <string_view>

#include "ui/runtime/app.hpp"

namespace router {

struct GoBack {
    static constexpr std::string_view name = "router::GoBack";
    static constexpr std::string_view documentation = "Goes back one history entry.";
};

struct GoForward {
    static constexpr std::string_view name = "router::GoForward";
    static constexpr std::string_view documentation = "Goes forward one history entry.";
};

}  // namespace router

namespace vemo_router {

// The key context inside which Alt+Left and Alt+Right step the history.
inline constexpr std::string_view kRouterContext = "Router";

// Called once, by the library's initialisation, after its other default bindings: "alt-left" and
// "alt-right" inside "Router"; then "back" and "forward" everywhere and again inside "Router"; and
// the handlers of both actions.
void register_router_bindings(ui::App& app);

// The application-wide handlers: in the bubble phase only, one history step.
void handle_go_back(const ui::Action& action, ui::DispatchPhase phase, ui::App& app);
void handle_go_forward(const ui::Action& action, ui::DispatchPhase phase, ui::App& app);

// One step of the router of the active window (else of the only open window). Without a window, a
// router, or a router that can't step that way, the action propagates and nothing changes.
void step_history(std::int32_t delta, ui::App& app);

}  // namespace vemo_router

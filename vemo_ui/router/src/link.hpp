#pragma once

// What a link-like component asks of the router of its window: whether the link points at the
// active location, and what a click on it does. Where the caller gives no router, the window's
// registered one is used.

#include <memory>
#include <optional>

#include "ui/input/interactivity.hpp"
#include "vemo_ui/router/src/router.hpp"

namespace vemo_router {

// No answer without a router, or for a URL or a history step; otherwise the router's answer for the
// link's location (an href resolved against the router's location first).
std::optional<bool> link_is_active(const LinkTarget& target, bool exact, std::shared_ptr<Router> router,
                                   const ui::Window& window, ui::App& app);

// What a click on a link does, after the link's own click handlers; true when the click was taken.
// A mouse click pressed and released with the middle button, or released with Control held, is
// modified: a router may open the location or href its own way (open_modified). Otherwise a middle
// click is not taken, and a Control click (like every other click) follows the link.
bool route_click(const LinkTarget& target, std::shared_ptr<Router> router, const ui::ClickEvent& click,
                 const ui::Window& window, ui::App& app);

// Follows the link: the router's navigate, for every kind of target; without a router, a URL is
// handed to the system's default handler and counts as followed, and nothing else is followed.
bool activate_link(const LinkTarget& target, std::shared_ptr<Router> router, const ui::Window& window,
                   ui::App& app);

}  // namespace vemo_router

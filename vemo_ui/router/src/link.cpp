/*
 * Settles which router answers for a link, then asks it whether the link is active or hands it a
 * click. Each public function takes the caller's router or, when that is null, the window's, and
 * has an answer for there being none. route_click deals with middle and Control clicks first and
 * passes the rest to activate_link.
 */
#include "vemo_ui/router/src/link.hpp"

#include "vemo_ui/router/src/href.hpp"

namespace vemo_router {

namespace {
std::shared_ptr<Router> given_or_current(std::shared_ptr<Router> router, const ui::Window& window,
                                         const ui::App& app) {
    return router != nullptr ? std::move(router) : current_router(window, app);
}
}  // namespace

std::optional<bool> link_is_active(const LinkTarget& target, bool exact, std::shared_ptr<Router> router,
                                   const ui::Window& window, ui::App& app) {
    router = given_or_current(std::move(router), window, app);
    if (router == nullptr) {
        return std::nullopt;
    }
    std::optional<Location> location;
    if (const auto* fixed = std::get_if<LinkTarget::Location>(&target.kind)) {
        location = fixed->location;
    } else if (std::holds_alternative<LinkTarget::Href>(target.kind)) {
        // The router's own location is asked for only here, since a fixed location needs no base.
        location = resolve_href(target, router->location(app));
    }
    if (!location) {
        return std::nullopt;  // a URL or a history step
    }
    return router->is_active(*location, exact, app);
}

bool route_click(const LinkTarget& target, std::shared_ptr<Router> router, const ui::ClickEvent& click,
                 const ui::Window& window, ui::App& app) {
    router = given_or_current(std::move(router), window, app);
    // Button and Control count only for a mouse click, so a keyboard click goes straight to
    // activate_link even with Control held.
    const bool mouse = !click.keyboard;
    const bool middle =
        mouse && click.down.button == ui::MouseButton::Middle && click.up.button == ui::MouseButton::Middle;
    const bool control = mouse && click.up.modifiers.control;
    if (middle || control) {
        const bool routable = std::holds_alternative<LinkTarget::Location>(target.kind) ||
                              std::holds_alternative<LinkTarget::Href>(target.kind);
        if (routable && router != nullptr && router->open_modified(target, app)) {
            return true;
        }
        // Also reached when the router declined. A Control click goes on to be followed as a plain
        // one.
        if (middle) {
            return false;  // nothing is opened
        }
    }
    return activate_link(target, std::move(router), window, app);
}

bool activate_link(const LinkTarget& target, std::shared_ptr<Router> router, const ui::Window& window,
                   ui::App& app) {
    router = given_or_current(std::move(router), window, app);
    if (router != nullptr) {
        // The router's answer is final: if it declines a URL, the system's handler is not tried.
        return router->navigate(target, /*flag=*/false, app);
    }
    if (const auto* url = std::get_if<LinkTarget::Url>(&target.kind)) {
        // Counted as followed once handed over; the system reports its own failures.
        (void)app.open_url(url->text.view());
        return true;
    }
    return false;
}

}  // namespace vemo_router

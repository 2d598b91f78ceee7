#pragma once

// Link intent: a router preloads a link's destination before the link is followed, when the
// pointer has rested on the link for 50 ms, or at once when the link gains focus.
//
// A link component calls link_intent every time it renders with a target, tracks focus on its
// element with the focus handle it gets back, and passes every hover change of the element to
// LinkIntent::set_hovered. The intent is kept as the element's state (under its child id
// "preload"), so it lasts as long as the link renders under the same id.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "ui/elements/element_id.hpp"
#include "ui/input/focus.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/router/src/router.hpp"

namespace vemo_router {

// The link's preload choice.
enum class PreloadMode : std::uint8_t {
    Always,         // register the intent
    Never,          // no intent
    RouterDefault,  // register it unless the router's skip_preload answers yes
};

// How long the pointer rests on a link before its target preloads.
inline constexpr ui::Duration kPreloadDelay = std::chrono::nanoseconds(50'000'000);

namespace intent {

// The intent of one link element, kept as that element's state.
struct IntentState {
    LinkTarget target;                      // as last seen by link_intent (an owned copy)
    ui::FocusHandle focus_handle;           // a tab stop, so that Tab reaches the link
    std::optional<ui::Task<void>> pending;  // the delayed preload a hover started
    std::shared_ptr<Router> router;         // as last seen by link_intent
    ui::Subscription focus_subscription;    // the focus-in rule; ends with the state
};

}  // namespace intent

// The router an intent would use for `target` in `mode`: the caller's, else the window's; nothing
// for a URL or history target, without a router, for Never, or for RouterDefault when the router
// skips preloading.
std::shared_ptr<Router> intent_router(const LinkTarget& target, PreloadMode mode,
                                      std::shared_ptr<Router> router, const ui::Window& window, ui::App& app);

// A render saw `target` and `router`: the state takes new copies when either differs (the target by
// sameness, the router by identity). A pending preload keeps what it copied.
void refresh_intent(intent::IntentState& state, const LinkTarget& target,
                    const std::shared_ptr<Router>& router);

// What link_intent hands back.
struct LinkIntent {
    ui::Entity<intent::IntentState> state;
    ui::FocusHandle focus_handle;  // for the link element to track

    // From the link's hover listener: entering starts the delayed preload (restarting a pending
    // one), leaving cancels a preload that has not run.
    void set_hovered(bool hovered, ui::AnyWindowHandle window, ui::App& app) const;
};

// The intent of the link element `id` for `target`, made on the first render that allows one and
// kept across renders; nothing when intent_router gives no router. `router` is the caller's
// choice; without one the window's registered router is used.
std::optional<LinkIntent> link_intent(const ui::ElementId& id, const LinkTarget& target, PreloadMode mode,
                                      std::shared_ptr<Router> router, ui::Window& window, ui::App& app);

}  // namespace vemo_router

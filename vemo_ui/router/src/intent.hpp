#pragma once

// Link intent: a router preloads a link's destination before the link is followed, when the
// pointer has rested on the link for 50 ms, or at once when the link gains focus.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "ui/app.hpp"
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
    std::optional<ui::Task<void>> pending;  // the delayed preload a hover started
    std::shared_ptr<Router> router;         // as last seen by link_intent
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

    // From the link's hover listener: entering starts the delayed preload (restarting a pending
    // one), leaving cancels a preload that has not run.
    void set_hovered(bool hovered, ui::AnyWindowHandle window, ui::App& app) const;
};

}  // namespace vemo_router

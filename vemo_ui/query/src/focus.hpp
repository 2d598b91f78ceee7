#pragma once

// Which windows of the application have focus and which are shown.
//
// Every window is registered once (subscribe_query_focus, by the root provider the first time it
// renders there); from then on the window's own activation and visibility notifications keep one
// application-wide answer current: is any window active, is any window shown. When focus returns,
// and whenever the shown state changes, the listeners of an installed QueryClient are told. A loss
// of focus is recorded only after 50 ms without any active window, and never told, so that moving
// between the application's windows never counts as a loss.

#include <optional>
#include <unordered_map>

#include "ui/runtime/app.hpp"

namespace vemo_query::focus {

// The grace before a loss of focus is recorded.
inline constexpr ui::Duration kBlurGrace = std::chrono::nanoseconds(50'000'000);

// One per registered window; dropping it ends both subscriptions.
struct WindowWatcher {
    ui::Subscription activation;
    ui::Subscription visibility;
};

struct WindowEntry {
    ui::Entity<WindowWatcher> watcher;  // the only strong handle
    bool focused = false;               // the window was active when last told
    bool visible = false;               // neither hidden nor minimised when last told
};

// The application-wide state; created with these defaults on first use.
struct Focus {
    std::optional<ui::Subscription> window_closed;
    std::optional<ui::Task<void>> pending_blur;  // the running grace; dropping it cancels it
    std::unordered_map<ui::WindowId, WindowEntry, ui::WindowIdHash> windows;
    bool focused = true;
    bool visible = true;
};

// Registers the window; a second registration changes nothing.
void subscribe_query_focus(ui::Window& window, ui::App& app);

// The layer's steps, as the framework's callbacks and the grace task reach them.
void on_window_closed(ui::App& app, ui::WindowId id);
void on_window_focus_changed(ui::App& app);
void set_focused(bool value, ui::App& app);
void set_visible(bool value, ui::App& app);
void blur_after_grace(ui::App& app);

}  // namespace vemo_query::focus

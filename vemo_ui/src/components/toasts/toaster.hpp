#pragma once

// Toaster: the region of a window where toasts appear, anchored to a corner or edge and drawn above
// everything else. A render-once record in one of two modes:
//   - application-wide (`app_wide`): draws the application's toast list through a ToastHost kept
//     under "vemo-app-toaster" (toast_host.hpp), ignoring `toasts`;
//   - ordinary: draws `toasts` itself, keeping a ToasterState under the child "toaster" of
//     `element_id`: one slot per toast on screen with its timer, motion stamps, drag and focus.
// Each ordinary render brings the slots in step with the toasts, runs their timers (paused while
// the pointer is over the region, focus is in a toast, a toast is dragged or the window is not
// active), reports toasts whose time ran out through a deferred `on_open_change`, and, for the
// earliest running deadline only, starts one wake-up task; nothing ticks. UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/core/geometry.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/runtime/entity.hpp"
#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/feedback/toast_record.hpp"
#include "vemo_ui/src/components/toasts/toast_stack.hpp"
#include "vemo_ui/src/components/toasts/toaster_state.hpp"

namespace vemo_ui::components::feedback {

struct Toaster {
    std::vector<ToastRecord> toasts;           // oldest first; ordinary mode only
    ui::ElementId element_id;                  // the region's; its state is the child "toaster" of it
    std::uint64_t limit = 5;                   // most toasts drawn at once, the newest
    std::uint64_t default_duration_ms = 5000;  // for a toast without duration_ms
    SharedOpenChange on_open_change;           // a toast closed (ran out, swiped, closed): always open false
    float swipe_threshold = 50;                // px of drag at which a released toast goes
    bool app_wide = true;                      // draw the application's toast list instead of `toasts`
    bool expand = true;                        // one below the other even without the pointer over the region
    bool show_progress = true;                 // the remaining-time bar of a toast that does not say
    bool swipe_disabled = false;
    ToasterPosition position = ToasterPosition::BottomRight;

    explicit Toaster(ui::ElementId id) : element_id(std::move(id)) {}

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

ui::AnyElement render_toaster(Toaster options, ui::Window& window, ui::App& app);

// --- The steps of an ordinary render (tests call them too) ----------------------------------------------

// The toasts drawn at `now`: the open ones and, while motion is on, those closed under 200 ms ago;
// of those the newest `limit`.
std::vector<ToastRecord> visible_toasts(std::span<const ToastRecord> toasts, std::uint64_t limit, bool motion,
                                        ui::Instant now);

// A toast's timer length: its own, else the default (saturated where it does not fit).
ui::Duration full_duration(const ToastRecord& toast, std::uint64_t default_duration_ms);

// Brings the slots in step with the visible toasts: drops the others, makes new ones, re-stamps
// the enter of toasts not laid out yet, restarts timers and starts bumps whose counters changed.
void sync_toast_slots(ToasterState& state, std::span<const ToastRecord> visible,
                      std::uint64_t default_duration_ms, ui::Instant now);

struct TimerRun {
    TimerReadings readings;
    std::vector<std::string> ran_out;         // in the order found
    std::optional<ui::Duration> next_expiry;  // from now, of the running timers
};
TimerRun run_toast_timers(ToasterState& state, std::span<const ToastRecord> visible,
                          std::uint64_t default_duration_ms, bool paused, ui::Instant now);

// Whether the timers stand: focus in a toast, a toast dragged, the pointer over the region, or the
// window not active.
bool toasts_paused(const ToasterState& state, const ui::Window& window);

// 384 px from a viewport 640 px wide; narrower, the viewport less 32 px, not below 0.
float toaster_width(float viewport_width);

// The region's anchor point in window coordinates: its top-left corner for top positions, its
// bottom-left corner for bottom ones.
ui::Point toaster_origin(ToasterPosition position, ui::Size viewport, ui::Edges insets, float width);

}  // namespace vemo_ui::components::feedback

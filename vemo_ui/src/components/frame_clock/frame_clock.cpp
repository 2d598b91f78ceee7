/*
 * Works out when the next frame will show, and wakes views at instants of the animation clock. The
 * prediction is plain arithmetic on the compositor's counters and falls back to the current
 * instant when they make no sense. For a wake-up, refresh_view_at notes the deadline in element
 * state and spawns a task of the window, which waits in drive_window_animation and then asks for a
 * render. Tasks for the same element share that noted deadline, and by it each can tell whether
 * the cell is still its own.
 */
#include "vemo_ui/src/components/frame_clock/frame_clock.hpp"

#include <cstdint>
#include <limits>
#include <memory>

namespace vemo_ui::components::frame_clock {

namespace {

// The system's counters are signed: a value past the signed range was negative there.
constexpr std::uint64_t kLargestCount = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The deadline of the wake-up pending for one element, shared with its task.
struct WakeUpCell {
    // Held by shared_ptr so that a waiting task can still read and clear it when the element state
    // itself is out of reach. Empty means that no wake-up is pending.
    std::shared_ptr<std::optional<ui::Instant>> deadline = std::make_shared<std::optional<ui::Instant>>();
};

}  // namespace

ui::Instant predict_next_frame(ui::Instant now, const std::optional<ui::CompositionTiming>& timing) {
    if (!timing) {
        return now;
    }
    const std::uint64_t counter = timing->counter;
    const std::uint64_t frequency = timing->frequency;
    const std::uint64_t period = timing->refresh_period;
    const std::uint64_t vblank = timing->vblank;
    if (counter > kLargestCount || frequency > kLargestCount || frequency == 0) {
        return now;
    }
    // A period below a millisecond is no display's.
    if (period == 0 || static_cast<double>(period) * 1000.0 < static_cast<double>(frequency)) {
        return now;
    }
    // The counts are unsigned, so the smaller is always taken from the larger. With a period of
    // 160'000, a blank 400'000 ahead leaves 80'000 ticks, and one 40'000 behind leaves 120'000. A
    // blank exactly at the counter gives a whole period, not 0.
    const std::uint64_t ticks =
        vblank > counter ? (vblank - counter) % period : period - (counter - vblank) % period;
    const double seconds = static_cast<double>(ticks) / static_cast<double>(frequency);
    const std::chrono::duration<double> ahead(seconds);
    if (ahead > kLongestFramePrediction) {
        return now;
    }
    return now + std::chrono::duration_cast<ui::Duration>(ahead);
}

ui::Instant next_frame_instant(ui::App& app) {
    const ui::Instant now = app.clock().now();
    return predict_next_frame(now, app.platform().composition_timing());
}

ui::Task<bool> drive_window_animation(ui::AnyWindowHandle window, ui::Instant deadline, ui::App& app) {
    // Measures again after every timer, since the animation clock may have been paused or slowed
    // while the timer ran.
    for (;;) {
        if (app.is_quitting()) {
            co_return false;
        }
        // Two optionals are nested here: the outer is empty when the window is gone, the inner
        // when the animation clock stands still.
        const auto remaining = window.update(app, [deadline](ui::Window&, ui::App& a) {
            return a.animation_clock().remaining_until(deadline);
        });
        if (!remaining) {
            co_return false;
        }
        if (!*remaining) {
            co_await app.timer(kPausedPollInterval);
            continue;
        }
        if (**remaining <= ui::Duration::zero()) {
            co_return true;
        }
        co_await app.timer(**remaining);
    }
}

void refresh_view_at(const ui::GlobalElementId& cell, ui::Instant deadline, ui::Window& window,
                     ui::App& app) {
    auto pending = window.with_element_state<WakeUpCell>(
        cell, [] { return WakeUpCell{}; }, [](WakeUpCell& c) { return c.deadline; });
    if (pending->has_value() && **pending <= deadline) {
        return;
    }
    *pending = deadline;
    // Read now, during the render, because the task runs later, when another view or none may be
    // current.
    const ui::EntityId view = window.current_view();
    app.spawn_in(window.handle(),
                 [pending, deadline, view](ui::AnyWindowHandle handle, ui::App& a) -> ui::Task<void> {
                     if (!co_await drive_window_animation(handle, deadline, a)) {
                         co_return;
                     }
                     // An earlier deadline that replaced this one owns the cell now.
                     if (*pending == deadline) {
                         pending->reset();
                     }
                     (void)handle.update(a, [view](ui::Window& w, ui::App& b) {
                         // Without a view to notify, the whole window is drawn again.
                         if (view.is_none()) {
                             w.refresh();
                         } else {
                             b.notify(view);
                         }
                     });
                 })
        .detach();
}

}  // namespace vemo_ui::components::frame_clock

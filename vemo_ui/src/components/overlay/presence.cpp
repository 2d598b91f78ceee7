/*
 * Keeps an overlay mounted while its exit runs. use_presence stores the last open flag and a
 * deadline under the overlay's id, updates both on each render, and derives the answer from the
 * copy it gets back. While a deadline stands, it also books the render that will end the
 * transition.
 */
#include "vemo_ui/src/components/overlay/overlay.hpp"

#include "ui/core/contract.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/frame_clock/frame_clock.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::overlay {

namespace {

ui::Instant deadline_after(ui::Instant now, ui::Duration duration) {
    // Subtracts from the maximum because the sum could overflow before it was tested. If the
    // maximum were 100 and the duration 30, a `now` of 70 would pass and 71 would stop the
    // program.
    if (now > ui::Instant::max() - duration) {
        ui::fatal("overflow when adding duration to instant");
    }
    return now + duration;
}

motion::Transition transition_for(ui::Duration duration) {
    if (duration == ui::Duration::zero()) {
        return motion::Transition::None{};
    }
    return motion::Transition::Tween{motion::Easing::Function{motion::ease_out_default}, duration};
}

// The state after this render's update, copied out of the element state.
struct Seen {
    std::optional<ui::Instant> deadline;
    bool open = false;
    bool entered = false;
};

}  // namespace

Presence use_presence(const ui::ElementId& id, bool open, ui::Duration duration, bool animate,
                      ui::Window& window, ui::App& app) {
    // Only whether motion is on matters: the overlay keeps its own duration.
    const bool moves = animate && duration > ui::Duration::zero() && theme::motion_enabled(app);
    // A negative duration also ends up as zero here, so transition_for sees only zero or a
    // positive length.
    const ui::Duration effective = moves ? duration : ui::Duration::zero();
    const ui::Instant now = app.animation_clock().now();
    const ui::GlobalElementId state_id = window.global_id(id);

    const Seen seen = window.with_element_state<PresenceState>(
        state_id,
        [open] {
            return PresenceState{std::nullopt, open};
        },
        [&](PresenceState& state) {
            const bool previous = state.open;
            if (open != previous) {
                state.open = open;
                // With 200 ms, closing at 1000 sets 1200, and reopening at 1100 replaces it with
                // 1300. With motion off, a change drops a deadline still running.
                state.deadline = moves ? std::optional(deadline_after(now, effective)) : std::nullopt;
            }
            // Reaching the deadline exactly counts as settled, so a wake-up at that instant
            // already ends the transition.
            if (state.deadline && now >= *state.deadline) {
                state.deadline.reset();
            }
            return Seen{state.deadline, state.open, open && !previous};
        });

    Presence presence;
    presence.transition = transition_for(effective);
    presence.open = seen.open;
    presence.entered = seen.entered;
    if (seen.deadline) {
        // Without this wake-up, a closed overlay would stay mounted until something else rendered
        // the view.
        frame_clock::refresh_view_at(state_id.child("settle"), *seen.deadline, window, app);
        presence.progress = 0.5f;
        presence.mounted = true;
    } else {
        presence.progress = seen.open ? 1.0f : 0.0f;
        presence.mounted = seen.open;
    }
    return presence;
}

}  // namespace vemo_ui::components::overlay

#pragma once

// What the Toaster and its toast stack share: where the region sits and which way its toasts are
// swiped away, the Toaster's per-element state (an entity under the child "toaster" of its id) and
// the state of each toast on screen, and the timer readings a render hands the stack. UI thread
// only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/core/geometry.hpp"
#include "ui/input/focus.hpp"
#include "ui/tasks/time.hpp"

namespace vemo_ui::components::feedback {

enum class ToasterPosition : std::uint8_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    BottomLeft = 3,
    BottomCenter = 4,
    BottomRight = 5,
};
inline constexpr int kToasterPositionCount = 6;

enum class SwipeDirection : std::uint8_t { Up = 0, Right = 1, Down = 2, Left = 3 };

enum class DragPhase : std::uint8_t { Pressed = 0, Dragging = 1, Idle = 2 };

// The swipe direction of a position: centred ones vertically (up at the top, down at the
// bottom), the others towards their side.
SwipeDirection swipe_direction(ToasterPosition position);
// Whether the region hangs from the window's top edge (else it stands on the bottom edge).
bool is_top_position(ToasterPosition position);

// One toast on screen. Made when the toast first becomes visible, dropped (with its focus handle
// and height cell) by the first render that no longer shows it.
struct ToastSlotState {
    ui::Instant entered_at;    // start of the enter slide
    ui::Duration remaining{};  // timer left when it last stopped; the full length when (re)started
    std::optional<ui::Instant> bumped_at;      // start of the latest attention bump
    std::optional<ui::Instant> running_since;  // none while the timer stands
    std::optional<ui::Instant> swiped_at;
    float release_offset = 0;  // px dragged when it was swiped away
    ui::FocusHandle focus_handle;
    ui::Point drag_origin;  // where the left button went down on it
    float drag_offset = 0;  // px moved from drag_origin in the swipe direction, never negative
    DragPhase drag_phase = DragPhase::Idle;
    std::shared_ptr<float> measured_height;  // px from the last layout; 0 until laid out once
    std::uint32_t seen_restart_count = 0;
    std::uint32_t seen_bump_count = 0;
    bool expired = false;  // ran out and was reported

    // A slot for a toast first seen at `now` with a timer of `full`.
    static ToastSlotState entering(ui::Instant now, ui::Duration full, std::uint32_t restart_count,
                                   std::uint32_t bump_count);
    float height() const { return measured_height ? *measured_height : 0.0f; }
};

// The Toaster's state, kept as an entity in element state.
struct ToasterState {
    std::optional<ui::Instant> wake_at;                        // the pending wake-up's deadline
    std::map<std::string, ToastSlotState, std::less<>> slots;  // by toast id, byte for byte
    bool hovered = false;                                      // the pointer is over the region

    ToastSlotState* find(std::string_view id) {
        const auto found = slots.find(id);
        return found == slots.end() ? nullptr : &found->second;
    }
};

// What a render found on a toast's timer.
struct TimerReading {
    ui::Duration left{};
    ui::Duration full{};
};
using TimerReadings = std::map<std::string, TimerReading, std::less<>>;

// --- Time arithmetic that never overflows -------------------------------------------------------------

// `ms` milliseconds, or the longest duration when that does not fit.
ui::Duration saturating_milliseconds(std::uint64_t ms);
// `at` + `d` for d ≥ 0; none when the sum is past the last instant the clock can name.
std::optional<ui::Instant> instant_after(ui::Instant at, ui::Duration d);
// The time from `from` to `to`, 0 when `to` is not later.
ui::Duration elapsed_between(ui::Instant from, ui::Instant to);

}  // namespace vemo_ui::components::feedback

/*
 * Holds the lookup and arithmetic the Toaster's steps rest on: the swipe direction and edge of
 * each position, the starting state of a toast's slot, and time sums that clamp or give none
 * instead of overflowing.
 */
#include "vemo_ui/src/components/toasts/toaster_state.hpp"

#include <array>

namespace vemo_ui::components::feedback {
namespace {

struct PositionRow {
    SwipeDirection swipe;
    bool top;
};

// One row per ToasterPosition, in value order.
constexpr std::array<PositionRow, kToasterPositionCount> kPositions{{
    {SwipeDirection::Left, true},    // TopLeft
    {SwipeDirection::Up, true},      // TopCenter
    {SwipeDirection::Right, true},   // TopRight
    {SwipeDirection::Left, false},   // BottomLeft
    {SwipeDirection::Down, false},   // BottomCenter
    {SwipeDirection::Right, false},  // BottomRight
}};
// row() indexes by enum value, so the table must end exactly at BottomRight.
static_assert(kPositions.size() == static_cast<std::size_t>(ToasterPosition::BottomRight) + 1);

// A byte outside the table counts as the last position.
const PositionRow& row(ToasterPosition position) {
    const auto index = static_cast<std::size_t>(position);
    return kPositions[index < kPositions.size() ? index : kPositions.size() - 1];
}

}  // namespace

SwipeDirection swipe_direction(ToasterPosition position) {
    return row(position).swipe;
}

bool is_top_position(ToasterPosition position) {
    return row(position).top;
}

// Each slot gets its own focus handle and height cell. The height of 0 tells sync_toast_slots to
// keep moving `entered_at` forward until a layout has measured the toast.
ToastSlotState ToastSlotState::entering(ui::Instant now, ui::Duration full, std::uint32_t restart_count,
                                        std::uint32_t bump_count) {
    ToastSlotState slot;
    slot.entered_at = now;
    slot.remaining = full;
    slot.focus_handle = ui::FocusHandle::create();
    slot.measured_height = std::make_shared<float>(0.0f);
    slot.seen_restart_count = restart_count;
    slot.seen_bump_count = bump_count;
    return slot;
}

ui::Duration saturating_milliseconds(std::uint64_t ms) {
    // The longest duration in whole milliseconds, rounded down, so the conversion below cannot
    // overflow.
    constexpr auto most = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(ui::Duration::max()).count());
    if (ms > most) {
        return ui::Duration::max();
    }
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms));
}

std::optional<ui::Instant> instant_after(ui::Instant at, ui::Duration d) {
    // Before the clock's epoch any d fits; after it, only up to the room left.
    if (at.time_since_epoch() > ui::Duration::zero() && d > ui::Instant::max() - at) {
        return std::nullopt;
    }
    return at + d;
}

ui::Duration elapsed_between(ui::Instant from, ui::Instant to) {
    return to > from ? to - from : ui::Duration::zero();
}

}  // namespace vemo_ui::components::feedback

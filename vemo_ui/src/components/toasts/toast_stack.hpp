#pragma once

// The toast stack: where each visible toast of an ordinary Toaster goes in its region and how it
// moves there. stack_layout gives every toast its target (a deck peeking out behind the newest
// toast, or one below the other when expanded); build_toast_slots draws each toast in a slot that
// follows its target through a 200 ms tween and adds the toast's own motion (enter, exit, bump,
// drag and swipe-out), each a closed-form function of a stamp in its ToastSlotState. The slots'
// pointer handlers drag and swipe toasts and run a toast's on_click. UI thread only.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/geometry.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/runtime/entity.hpp"
#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/feedback/toast_record.hpp"
#include "vemo_ui/src/components/toasts/toaster_state.hpp"

namespace vemo_ui::components::feedback {

// Told that a toast's open state changed (the Toaster only ever reports false).
using OpenChangeCallback = std::function<void(const std::string& toast_id, bool open, ui::Window&, ui::App&)>;
using SharedOpenChange = std::shared_ptr<const OpenChangeCallback>;

// Where one toast should be, relative to the region's anchored edge (the top edge for top
// positions, the bottom edge for bottom ones).
struct SlotGeometry {
    float offset = 0;  // px of the toast's anchored edge from the region's, growing into the window
    float inset = 0;   // px of its left and right edges from the region's
    float height = 0;  // px drawn
    float content_opacity = 1;
    bool operator==(const SlotGeometry&) const = default;
};

// Targets for toasts of `heights` (list order, oldest first) in a region `width` wide.
std::vector<SlotGeometry> stack_layout(std::span<const float> heights, bool expanded, float width);

// The region's height: the largest offset plus height, 0 without toasts.
float region_height(std::span<const SlotGeometry> layout);

// What the Toaster's render hands the stack.
struct StackInputs {
    std::span<const ToastRecord> toasts;  // the visible ones, in list order
    std::span<const SlotGeometry> layout;
    std::span<const float> heights;  // each toast's measured height, 0 when not yet measured
    bool expanded = false;
    float width = 0;
    bool motion = true;
    ui::Instant now;
    bool paused = false;
    const TimerReadings* readings = nullptr;
    SwipeDirection swipe = SwipeDirection::Right;
    bool top = false;
    const ui::ElementId* element_id = nullptr;  // the Toaster's
    float swipe_threshold = 50;
    bool swipe_disabled = false;
    bool show_progress = true;
    SharedOpenChange on_open_change;
    ui::Entity<ToasterState> state;
};

struct StackSlots {
    std::vector<ui::AnyElement> slots;  // in list order
    bool moving = false;                // a slot moves this frame: draw the next one too
};

StackSlots build_toast_slots(const StackInputs& inputs, ui::Window& window, ui::App& app);

// --- The slots' handlers, as updates of the state (tests call them too) --------------------------------

// The left button went down on toast `id` at `position`.
void swipe_press(ToasterState& state, std::string_view id, ui::Point position);
// The pointer moved with the left button held; true when the state must be drawn again.
bool swipe_move(ToasterState& state, std::string_view id, ui::Point position, SwipeDirection direction);
struct SwipeRelease {
    bool changed = false;  // the state must be drawn again
    bool swiped = false;   // released at or past the threshold: the toast goes
};
SwipeRelease swipe_release(ToasterState& state, std::string_view id, float threshold, ui::Instant now);
// Toast `id` was clicked: its `on_click`, unless it was swiped away (or has no slot).
void click_toast(const ToasterState& state, std::string_view id, const SharedToastCallback& on_click,
                 ui::Window& window, ui::App& app);
// A layout of the toast's content: keeps a height that moved by more than 0.5 px and marks the
// state for redraw (and the window for a render, which a change in the frame that first read the
// state would not give).
void record_toast_height(float& cell, const ui::Entity<ToasterState>& state, ui::Bounds laid_out,
                         ui::Window& window, ui::App& app);

}  // namespace vemo_ui::components::feedback

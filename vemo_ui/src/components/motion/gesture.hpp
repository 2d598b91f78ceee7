#pragma once

// Dragging an animated element: its offset channel follows the pointer along an axis within
// optional bounds, and on release glides on with the pointer's velocity, settles on a snap target
// and springs into place. The gesture writes the element's compositor layer directly, so the drag
// and the glide show without rendering the view again.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "ui/animation/compositor_layer.hpp"
#include "ui/core/geometry.hpp"
#include "ui/input/hitbox.hpp"
#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/motion/transition.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::motion::gesture {

enum class DragAxis : std::uint8_t {
    Vertical = 0,    // y only
    Horizontal = 1,  // x only
    Both = 2,
};

struct DragOptions {
    DragAxis axis = DragAxis::Both;
    InertiaSnap snap{};  // where the release glide settles
    // Per axis; a bound that is not a number is ignored. A minimum above the maximum wins.
    std::optional<ui::Point> min;
    std::optional<ui::Point> max;
};

// One pointer sample; a slot without an instant is empty.
struct DragSample {
    std::optional<ui::Instant> at;
    ui::Point position;
};

inline constexpr std::size_t kDragSamples = 8;

// Shared by the element's three listeners; made with the element's state when it has drag options.
struct DragState {
    bool dragging = false;
    ui::Point pointer_start;
    ui::Point value_start;  // the offset channel's value when the drag began
    std::array<DragSample, kDragSamples> samples{};
    std::size_t next = 0;  // the slot written next, wrapping

    void clear_samples();
    void record(ui::Instant at, ui::Point position);
    // Records only a pointer that moved since the last sample: the window repeats moves where the
    // pointer is after frames that moved content, and a release comes where the last move went;
    // neither may make a pointer held still read as moving from its last sample until now.
    void record_move(ui::Instant at, ui::Point position);
};

// Pixels per second from the newest sample back to the oldest within 100 ms of it; 0 when the
// newest is more than 50 ms before `now` (the pointer rested) or the span is below 0.1 ms.
ui::Point release_velocity(std::span<const DragSample> samples, ui::Instant now);

// `value` limited to the bounds per axis: the maximum first, then the minimum; NaN bounds ignored.
ui::Point clamp_to_bounds(ui::Point value, const std::optional<ui::Point>& min,
                          const std::optional<ui::Point>& max);

// The pointer's movement kept along the axis (the other component dropped).
ui::Point along_axis(ui::Point movement, DragAxis axis);

// Where a release with `velocity` at `position` comes to rest: projected by an inertia glide with
// the snap at a rate of 4 per second, then clamped to the bounds.
ui::Point drag_rest_point(const DragOptions& options, ui::Point position, ui::Point velocity,
                          ui::Instant now);

// Paint step: installs the press (bubble, over `hitbox`), move and release (capture, window-wide)
// listeners. They hold the layer weakly: once the element's layer is gone they do nothing.
void install_drag_listeners(ui::Window& window, const DragOptions& options, std::shared_ptr<DragState> state,
                            std::weak_ptr<ui::CompositorLayer> layer, ui::HitboxId hitbox);

}  // namespace vemo_ui::components::motion::gesture

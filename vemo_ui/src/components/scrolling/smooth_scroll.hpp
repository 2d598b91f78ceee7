#pragma once

// Smooth scrolling: a scroll container whose mouse-wheel steps glide instead of jumping. The
// framework still scrolls the container's handle (range, clipping, hit-testing); the container's
// wheel listener undoes that jump and replaces it with a short cubic Hermite glide toward the
// accumulated target, carrying the current speed over while the wheel keeps turning. The glide is
// stepped once per frame at the frame clock's predicted instant. At most one container glides at a
// time: the running glide is one record per App.

#include <cstdint>
#include <optional>

#include "ui/elements/custom_element.hpp"
#include "ui/elements/div.hpp"
#include "ui/elements/scroll_handle.hpp"
#include "ui/runtime/app.hpp"
#include "ui/tasks/time.hpp"

namespace vemo_ui::components::scrolling {

enum class ScrollAxis : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

// The running glide.
struct ScrollAnimation {
    ui::Bounds bounds;  // the container's bounds when the glide started (with the handle: its identity)
    ui::Point start;    // offset, pixels
    ui::Point target;   // offset, pixels
    ui::Point tangent;  // the Hermite start velocity, pixels per unit of progress
    ui::EntityId view;  // re-rendered at each step; none: the whole window is
    ui::ScrollHandle handle;
    ui::Instant started{};
    ui::Instant last_step{};  // the frame instant of the latest step
    ui::Duration duration{};
};

// During a render: makes `element` (which must carry an id) a scroll container along `axis` whose
// line-based wheel steps glide for the theme's scroll_duration_ms while motion is enabled. Its
// scroll handle is kept under the child id "scroll" of the element's id.
ui::CustomElement smooth_scroll(ui::Div element, ScrollAxis axis, ui::Window& window, ui::App& app);

// The per-frame step of the running glide; it asks for the next frame again while the glide runs.
void smooth_scroll_step(ui::Window& window, ui::App& app);

// The running glide, if any.
const std::optional<ScrollAnimation>& running_scroll_animation(ui::App& app);

}  // namespace vemo_ui::components::scrolling

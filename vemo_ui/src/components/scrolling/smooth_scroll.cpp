#include "vemo_ui/src/components/scrolling/smooth_scroll.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "ui/core/contract.hpp"
#include "vemo_ui/src/components/frame_clock/frame_clock.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::scrolling {

namespace {

// The 32-bit float epsilon: keeps the rescaling of a carried tangent defined for a zero duration.
constexpr float kDurationFloor = 1.1920929e-7f;

// The App's one glide record, behind a shared pointer so that changing it is no change of the global
// (which would redraw every window that read it).
struct ScrollAnimationSlot {
    std::shared_ptr<std::optional<ScrollAnimation>> record =
        std::make_shared<std::optional<ScrollAnimation>>();
};

std::optional<ScrollAnimation>& record_of(ui::App& app) {
    return *app.ensure_global<ScrollAnimationSlot>().record;
}

// What one container's listeners share; made each time the container is built.
struct Container {
    ui::ScrollHandle handle;
    ScrollAxis axis = ScrollAxis::Vertical;
    std::shared_ptr<ui::Point> previous_offset;  // the offset before the framework applied the wheel
    std::shared_ptr<ui::EntityId> view;          // the view that last painted the container
};

bool scrolls_x(ScrollAxis axis) {
    return axis != ScrollAxis::Vertical;
}
bool scrolls_y(ScrollAxis axis) {
    return axis != ScrollAxis::Horizontal;
}

float seconds(ui::Duration d) {
    return std::chrono::duration<float>(d).count();
}

// Max, then min: never undefined, whatever the bounds.
float clamp_to(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

// Whether an axis could move by `delta` from `previous` in the range [low, high].
bool could_move(float previous, float delta, float low, float high) {
    if (!(high > low) || delta == 0) {
        return false;
    }
    return delta > 0 ? previous < high : previous > low;
}

// The glide's position at progress w (0..1): a cubic Hermite from start with the tangent to the
// target with zero end velocity.
float hermite(float start, float target, float tangent, float w) {
    const float w2 = w * w;
    const float w3 = w2 * w;
    return (target - start) * (3 * w2 - 2 * w3) + start + tangent * (w3 - 2 * w2 + w);
}

// Its derivative at w, per unit of progress.
float hermite_slope(float start, float target, float tangent, float w) {
    return tangent * (3 * w * w - 4 * w + 1) + (target - start) * (6 * w - 6 * w * w);
}

// The speed a running glide carries into a new one of `duration`, per unit of the new progress.
ui::Point carried_tangent(const ScrollAnimation& glide, ui::Duration duration) {
    const float old_seconds = seconds(glide.duration);
    const float p = seconds(glide.last_step - glide.started) / old_seconds;
    if (glide.duration <= ui::Duration::zero() || !(p < 1)) {
        return {};
    }
    const float w = std::max(p, 0.0f);
    const float scale = seconds(duration) / std::max(old_seconds, kDurationFloor);
    return {hermite_slope(glide.start.x, glide.target.x, glide.tangent.x, w) * scale,
            hermite_slope(glide.start.y, glide.target.y, glide.tangent.y, w) * scale};
}

// A fresh ease-out (3·d) unless the carried speed points the same way; then the carried speed,
// kept between |d| and 3·|d|.
float start_tangent(float distance, float carried) {
    if (distance == 0) {
        return 0;
    }
    if (carried == 0 || (carried > 0) != (distance > 0)) {
        return 3 * distance;
    }
    const float magnitude = std::abs(distance);
    return std::copysign(clamp_to(std::abs(carried), magnitude, 3 * magnitude), distance);
}

bool same_bounds(const ui::Bounds& a, const ui::Bounds& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

void redraw(ui::EntityId view, ui::App& app) {
    if (view.is_none()) {
        app.refresh_windows();
    } else {
        app.notify(view);
    }
}

// The container's wheel listener (bubble phase, while its hitbox is hovered), after the framework
// scrolled the handle.
void smooth_scroll_on_wheel(const Container& c, const ui::ScrollWheelEvent& event, ui::Window& window,
                            ui::App& app) {
    const ui::Point now_offset = c.handle.offset();
    ui::Point delta = now_offset - *c.previous_offset;
    if (!scrolls_x(c.axis)) {
        delta.x = 0;
    }
    if (!scrolls_y(c.axis)) {
        delta.y = 0;
    }
    const ui::Point previous = now_offset - delta;
    const ui::Size max = c.handle.max_offset();
    const float max_x = std::max(max.width, 0.0f);
    const float max_y = std::max(max.height, 0.0f);
    const bool positive_x = c.handle.horizontal_range_positive();
    const float low_x = positive_x ? 0 : -max_x;
    const float high_x = positive_x ? max_x : 0;
    // An axis that could move takes the wheel from the containers around it.
    if ((scrolls_x(c.axis) && could_move(previous.x, delta.x, low_x, high_x)) ||
        (scrolls_y(c.axis) && could_move(previous.y, delta.y, -max_y, 0))) {
        app.stop_propagation();
    }

    if (delta.x == 0 && delta.y == 0) {
        return;
    }
    std::optional<ScrollAnimation>& slot = record_of(app);
    // Pixel deltas (touchpads) keep the framework's direct scroll. A glide of this container ends
    // on its target first, with the direct step on top: its next step would overwrite the step.
    if (event.delta.unit != ui::ScrollDelta::Unit::Lines || !theme::motion_enabled(app)) {
        if (slot && slot->handle.same_as(c.handle)) {
            const ui::Point target = slot->target;
            slot.reset();
            ui::ScrollHandle handle = c.handle;  // a copy shares the container's record
            handle.set_offset(
                {clamp_to(target.x + delta.x, low_x, high_x), clamp_to(target.y + delta.y, -max_y, 0)});
        }
        return;
    }
    const ui::Duration duration = std::chrono::milliseconds(theme::theme(app)->scroll_duration_ms);

    std::optional<ScrollAnimation> running = std::exchange(slot, std::nullopt);
    ui::Point base = previous;
    ui::Point carried;
    bool continued = false;
    if (running) {
        // Two containers may stand at one place (tabbed panes): only the same handle continues.
        if (running->handle.same_as(c.handle) && same_bounds(running->bounds, c.handle.bounds())) {
            continued = true;
            carried = carried_tangent(*running, duration);
            base = running->target;
        } else {
            running->handle.set_offset(running->target);
            redraw(running->view, app);
        }
    }
    const ui::Point target{clamp_to(base.x + delta.x, low_x, high_x), clamp_to(base.y + delta.y, -max_y, 0)};
    const ui::Instant now = app.clock().now();
    slot = ScrollAnimation{.bounds = c.handle.bounds(),
                           .start = previous,
                           .target = target,
                           .tangent = {start_tangent(target.x - previous.x, carried.x),
                                       start_tangent(target.y - previous.y, carried.y)},
                           .view = *c.view,
                           .handle = c.handle,
                           .started = now,
                           .last_step = now,
                           .duration = duration};
    ui::ScrollHandle handle = c.handle;  // a copy shares the container's record
    handle.set_offset(previous);
    if (!continued) {
        window.on_next_frame(smooth_scroll_step);
    }
}

}  // namespace

ui::CustomElement smooth_scroll(ui::Div element, ScrollAxis axis, ui::Window& window, ui::App& app) {
    const ui::ElementId* id = element.id();
    ui::expect(id != nullptr,
               "smooth_scroll needs an element with an id: its scroll handle is kept under it");
    const ui::Entity<ui::ScrollHandle> state = window.with_element_id(id, [&] {
        return window.use_keyed_state<ui::ScrollHandle>(
            "scroll", app, [](ui::Window&, ui::App&) { return ui::ScrollHandle(); });
    });
    Container c{.handle = state.read(app),
                .axis = axis,
                .previous_offset = nullptr,
                .view = std::make_shared<ui::EntityId>()};
    c.previous_offset = std::make_shared<ui::Point>(c.handle.offset());
    switch (axis) {
        case ScrollAxis::Vertical:
            element.overflow_y_scroll();
            break;
        case ScrollAxis::Horizontal:
            element.overflow_x_scroll();
            break;
        case ScrollAxis::Both:
            element.overflow_scroll();
            break;
    }
    element.restrict_scroll_to_axis().track_scroll(c.handle).on_scroll_wheel(
        [c](const ui::ScrollWheelEvent& event, ui::Window& w, ui::App& a) {
            smooth_scroll_on_wheel(c, event, w, a);
        });
    return ui::custom(std::move(element), [c](ui::ElementPhase phase, std::optional<ui::Bounds>,
                                              ui::Window& w, ui::App&, ui::FunctionRef<void()> run) {
        if (phase == ui::ElementPhase::Paint) {
            *c.view = w.current_view();
            // Every wheel event in the window, before the framework scrolls anything.
            w.on_mouse_event<ui::ScrollWheelEvent>(
                [c](const ui::ScrollWheelEvent&, ui::DispatchPhase dispatch, ui::Window&, ui::App&) {
                    if (dispatch == ui::DispatchPhase::Capture) {
                        *c.previous_offset = c.handle.offset();
                    }
                });
        }
        run();
    });
}

void smooth_scroll_step(ui::Window& window, ui::App& app) {
    const ui::Instant t = frame_clock::next_frame_instant(app);
    std::optional<ScrollAnimation>& slot = record_of(app);
    if (!slot) {
        return;
    }
    ScrollAnimation& glide = *slot;
    if (t <= glide.last_step) {
        window.on_next_frame(smooth_scroll_step);
        return;
    }
    const ui::Duration elapsed = std::max(t - glide.started, ui::Duration::zero());
    const bool done = glide.duration <= ui::Duration::zero() || elapsed >= glide.duration;
    ui::Point position = glide.target;
    if (!done) {
        const float w = std::max(seconds(elapsed) / seconds(glide.duration), 0.0f);
        position = {hermite(glide.start.x, glide.target.x, glide.tangent.x, w),
                    hermite(glide.start.y, glide.target.y, glide.tangent.y, w)};
    }
    glide.handle.set_offset(position);
    glide.last_step = t;
    const ui::EntityId view = glide.view;
    if (done) {
        slot.reset();
    }
    if (view.is_none()) {
        window.refresh();
    } else {
        app.notify(view);
    }
    if (!done) {
        window.on_next_frame(smooth_scroll_step);
    }
}

const std::optional<ScrollAnimation>& running_scroll_animation(ui::App& app) {
    return record_of(app);
}

}  // namespace vemo_ui::components::scrolling

/*
 * Press, move and release events drag a layer by writing its Offset channel, and letting go
 * springs it to a rest point. A press freezes the offset and stores the pointer and offset it
 * started from; each move derives a clamped offset from that pair and logs a pointer sample. The
 * release turns recent samples into a velocity, projects where that would carry the layer, and
 * starts the settling animation from the current offset. The three listeners share one DragState
 * and hold the layer weakly, so they don't keep it alive.
 */
#include "vemo_ui/src/components/motion/gesture.hpp"

#include <cmath>

#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/motion/animation.hpp"
#include "vemo_ui/src/components/motion/layer_channel.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::motion::gesture {

namespace {

using namespace std::chrono_literals;

constexpr float kReleaseRate = 4.0f;             // per second: how quickly the release glide decays
constexpr float kSettleResponse = 0.5f;          // seconds: the spring into the rest point
constexpr ui::Duration kRestedAfter = 50ms;      // a newest sample older than this: the pointer rested
constexpr ui::Duration kVelocityWindow = 100ms;  // samples older than this before the newest are ignored

// With min 10 and max 0, a value of 5 first drops to 0 and then rises to 10. A NaN value fails
// both comparisons and comes back unchanged.
float clamp_axis(float value, float min, float max) {
    // Maximum first, then minimum: a minimum above the maximum wins, and a NaN bound drops out.
    if (!std::isnan(max) && value > max) {
        value = max;
    }
    if (!std::isnan(min) && value < min) {
        value = min;
    }
    return value;
}

ui::Point offset_value(const ui::CompositorLayer& layer, ui::Instant now) {
    return layer.channels[ui::CompositorLayer::Offset].sample(now, {});
}

// The release: the last sample, the velocity along the axis, and the spring to the rest point.
void release(DragState& state, const DragOptions& options, ui::CompositorLayer& layer, ui::Point pointer,
             ui::Window& window, ui::App& app) {
    // One clock reading serves the last sample, the velocity, the sampled offset and the
    // animation's start, so the spring begins exactly where the layer is.
    const ui::Instant now = app.animation_clock().now();
    state.dragging = false;
    state.record_move(now, pointer);
    const ui::Point velocity = along_axis(release_velocity(state.samples, now), options.axis);
    // Must be read before the channel below is given its new animation.
    const ui::Point position = offset_value(layer, now);
    const ui::Point rest = drag_rest_point(options, position, velocity, now);
    // With motion off only the transition changes; the rest point still takes the velocity and
    // snapping into account.
    const Transition settle = theme::motion_enabled(app) ? Transition(Transition::Spring{kSettleResponse, 0})
                                                         : Transition(Transition::None{});
    animate_channel(layer.channels[ui::CompositorLayer::Offset],
                    build_animation(settle, position, rest, velocity, now));
    window.request_animation_frame();
}

}  // namespace

void DragState::clear_samples() {
    samples = {};
    next = 0;
}

// A ring: once every slot is used, a new sample overwrites the oldest.
void DragState::record(ui::Instant at, ui::Point position) {
    samples[next] = {at, position};
    next = (next + 1) % kDragSamples;
}

void DragState::record_move(ui::Instant at, ui::Point position) {
    // Adding kDragSamples - 1 instead of subtracting 1 keeps the index in range when next is 0,
    // where the previous slot is the last one.
    const DragSample& last = samples[(next + kDragSamples - 1) % kDragSamples];
    // A repeated position is dropped, so a pointer held still lets its newest sample age and
    // release_velocity can see that it rested.
    if (!last.at || last.position != position) {
        record(at, position);
    }
}

// Average velocity between the newest sample and the oldest one inside the window, found by time
// because ring order is not time order. For samples at 0, 40 and 120 ms with x 0, 10 and 50,
// released at 130 ms, the first is 120 ms old relative to the newest and is skipped, giving (50 −
// 10) / 0.08 = 500 units per second.
ui::Point release_velocity(std::span<const DragSample> samples, ui::Instant now) {
    const DragSample* newest = nullptr;
    for (const DragSample& sample : samples) {
        if (sample.at && (newest == nullptr || *sample.at >= *newest->at)) {
            newest = &sample;
        }
    }
    if (newest == nullptr || now - *newest->at > kRestedAfter) {
        return {0, 0};
    }
    const DragSample* oldest = newest;
    for (const DragSample& sample : samples) {
        if (sample.at && *newest->at - *sample.at <= kVelocityWindow && *sample.at < *oldest->at) {
            oldest = &sample;
        }
    }
    const float span = seconds_between(*oldest->at, *newest->at);
    // A lone sample is both newest and oldest, so its span is 0; this also keeps near-simultaneous
    // samples from producing a huge velocity.
    if (span < 0.0001f) {
        return {0, 0};
    }
    return {(newest->position.x - oldest->position.x) / span,
            (newest->position.y - oldest->position.y) / span};
}

ui::Point clamp_to_bounds(ui::Point value, const std::optional<ui::Point>& min,
                          const std::optional<ui::Point>& max) {
    // A missing bound becomes NaN on both axes, which clamp_axis ignores; a bound that is present
    // can leave one axis open the same way.
    const ui::Point lo = min.value_or(ui::Point{NAN, NAN});
    const ui::Point hi = max.value_or(ui::Point{NAN, NAN});
    return {clamp_axis(value.x, lo.x, hi.x), clamp_axis(value.y, lo.y, hi.y)};
}

ui::Point along_axis(ui::Point movement, DragAxis axis) {
    switch (axis) {
        case DragAxis::Vertical:
            return {0, movement.y};
        case DragAxis::Horizontal:
            return {movement.x, 0};
        case DragAxis::Both:
            break;
    }
    return movement;
}

ui::Point drag_rest_point(const DragOptions& options, ui::Point position, ui::Point velocity,
                          ui::Instant now) {
    // Built only to read the target it resolves; this record is never played. Clamping comes last,
    // so a snap position outside the bounds still ends at the bound.
    const MotionAnimation projected =
        build_animation(Transition::Inertia{options.snap, kReleaseRate}, position, position, velocity, now);
    return clamp_to_bounds(projected.to, options.min, options.max);
}

void install_drag_listeners(ui::Window& window, const DragOptions& options, std::shared_ptr<DragState> state,
                            std::weak_ptr<ui::CompositorLayer> layer, ui::HitboxId hitbox) {
    window.on_mouse_event<ui::MouseDownEvent>([state, layer, hitbox](const ui::MouseDownEvent& e,
                                                                     ui::DispatchPhase phase, ui::Window& w,
                                                                     ui::App& app) {
        // Only the press tests the hitbox; moves and releases depend on the dragging flag, so a
        // drag continues after the pointer leaves the element.
        if (phase != ui::DispatchPhase::Bubble || e.button != ui::MouseButton::Left ||
            !w.is_hitbox_hovered(hitbox)) {
            return;
        }
        const auto target = layer.lock();
        if (!target) {
            return;
        }
        const ui::Instant now = app.animation_clock().now();
        state->dragging = true;
        state->pointer_start = e.position;
        state->value_start = offset_value(*target, now);
        // A glide still running stops where it is.
        rest_channel(target->channels[ui::CompositorLayer::Offset], state->value_start);
        state->clear_samples();
        state->record(now, e.position);
        w.request_animation_frame();
        app.stop_propagation();
    });
    window.on_mouse_event<ui::MouseMoveEvent>([state, options, layer](const ui::MouseMoveEvent& e,
                                                                      ui::DispatchPhase phase, ui::Window& w,
                                                                      ui::App& app) {
        if (phase != ui::DispatchPhase::Capture || !state->dragging) {
            return;
        }
        const auto target = layer.lock();
        if (!target) {
            return;
        }
        // The button came up where the window did not see it (outside, or lost to another
        // window): the drag ends as a release there would.
        if (e.pressed_button != ui::MouseButton::Left) {
            release(*state, options, *target, e.position, w, app);
            return;
        }
        // Measured from the press, not from the previous move, so clamping leaves no lasting
        // shift. Starting at pointer 100 and offset 20 with a maximum of 40, pointer 130 gives 50,
        // held at 40, and moving back to 115 gives 35.
        const ui::Point moved = along_axis(e.position - state->pointer_start, options.axis);
        rest_channel(target->channels[ui::CompositorLayer::Offset],
                     clamp_to_bounds(state->value_start + moved, options.min, options.max));
        // Samples hold the raw pointer position, so pushing against a bound still counts as
        // movement.
        state->record_move(app.animation_clock().now(), e.position);
        w.request_animation_frame();
    });
    window.on_mouse_event<ui::MouseUpEvent>([state, options, layer](const ui::MouseUpEvent& e,
                                                                    ui::DispatchPhase phase, ui::Window& w,
                                                                    ui::App& app) {
        // release clears the dragging flag, so a drag already ended by the move listener is not
        // released a second time here.
        if (phase != ui::DispatchPhase::Capture || !state->dragging || e.button != ui::MouseButton::Left) {
            return;
        }
        if (const auto target = layer.lock()) {
            release(*state, options, *target, e.position, w, app);
        }
    });
}

}  // namespace vemo_ui::components::motion::gesture

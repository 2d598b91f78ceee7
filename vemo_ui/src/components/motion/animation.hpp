#pragma once

// A MotionAnimation: a transition resolved once (springs and inertia included) into a plain record
// that is sampled at any elapsed time without further state. Building, copying and sampling one
// never touches the heap. Values are points of 32-bit floats; a one-dimensional property uses x.

#include <cstdint>
#include <type_traits>

#include "ui/core/geometry.hpp"
#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/components/motion/transition.hpp"

namespace vemo_ui::components::motion {

// What the record's curve is.
enum class CurveKind : std::uint32_t {
    Progress = 0,    // a plain progress function, held in the parameter block's place
    Parametric = 1,  // a parametric curve over the parameter block
    Absent = 2,      // marks a slot that holds no animation; sampled, it rests at the target
};

// The parameter block, or the plain progress function that takes its place.
union CurveBlock {
    CurveParams params;
    ProgressFunction function;
};

struct MotionAnimation {
    CurveKind curve_kind = CurveKind::Progress;
    float duration = 0;  // seconds, one cycle
    CurveBlock block{.function = ease_linear};
    ParametricCurve curve = nullptr;  // with CurveKind::Parametric
    float repeat = 1;                 // cycles; a fraction ends part-way, +infinity never ends
    bool auto_reverse = false;        // every second cycle runs backwards
    ui::Instant start{};
    ui::Point from{};
    ui::Point to{};
    float delay = 0;  // seconds, subtracted from the elapsed time
};
static_assert(std::is_trivially_copyable_v<MotionAnimation>,
              "an animation record is copied into element state and compositor layers as plain data");

// Resolves `transition` from `from` to `to`, starting with `velocity` (units per second) at `start`.
// Repeat 1, no auto-reverse, no delay. Parameters that are not numbers are read as: bounce 0,
// response and rate 0.001, velocity and grid spacing 0; snap positions that are not numbers are
// passed over. A spring runs for its settle time, at most 10 s: one that would settle later is made
// stiffer (same damping, same starting velocity) and lands on its target at 10 s without a step.
MotionAnimation build_animation(const Transition& transition, ui::Point from, ui::Point to,
                                ui::Point velocity, ui::Instant start);

// The value `elapsed` seconds after the start (negative is before it; not a number reads as 0).
ui::Point sample_animation(const MotionAnimation& animation, float elapsed);

// The progress at which the animation rests once finished.
float animation_end_progress(const MotionAnimation& animation);

// Finished: a finite repeat count and elapsed ≥ repeat × max(duration, 0) + delay.
bool animation_finished(const MotionAnimation& animation, float elapsed);

// Per axis, the change over the last millisecond, per second; 0 once finished.
ui::Point animation_velocity(const MotionAnimation& animation, float elapsed);

// How long a spring (ω, ζ, vi) takes to settle, in seconds, at most 10: analytic for an
// under-damped spring, else the first 1/240 s step where |displacement| < 0.001 and
// |velocity| < 0.001·ω.
float spring_settle_time(float omega, float zeta, float initial_velocity);

}  // namespace vemo_ui::components::motion

#pragma once

// Progress curves: functions from time to the fraction of the way from a start value to a target.
// They hold no state, allocate nothing and work in 32-bit floats; times are seconds. A time that
// is not a number counts as 0, so one bad clock reading never spreads through an animation.

#include <cstdint>

namespace vemo_ui::components::motion {

// Where a stepped curve jumps (the CSS step positions jump-start, jump-end, jump-both, jump-none).
enum class StepPosition : std::uint8_t {
    Start = 0,
    End = 1,
    Both = 2,
    None = 3,
};

// The four floats a parametric curve reads, carried inside an animation record. Slots by curve:
//   steps:        0 = step count (as a float), 1 = StepPosition (as a float 0..3)
//   cubic bézier: 0..3 = x1, y1, x2, y2
//   exponential:  0 = decay rate k (per second)
//   spring:       0 = angular frequency ω (rad/s), 1 = damping ratio ζ, 2 = initial velocity vi,
//                 3 = the displacement left at the duration, eased out (0 for a spring that settles)
struct CurveParams {
    float values[4] = {0, 0, 0, 0};
};

// A parametric curve: (parameters, elapsed seconds, duration seconds) -> progress. Every one gives
// exactly 1 once elapsed reaches the duration, a zero duration included.
using ParametricCurve = float (*)(const CurveParams& params, float elapsed, float duration);

// A plain progress function: time fraction 0..1 -> progress.
using ProgressFunction = float (*)(float fraction);

// The CSS timing function cubic-bezier(x1, y1, x2, y2) at the time fraction t: 0 at or below 0,
// 1 at or above 1. Solves x(s) = t by at most eight Newton updates from s = t, stopping early when
// x is within 1e-5 of t or the slope is below 1e-6; there is no bisection fallback.
float cubic_bezier(float x1, float y1, float x2, float y2, float t);

// Stepped progress: count in slot 0, StepPosition in slot 1 (4 and above read as End).
float ease_steps(const CurveParams& params, float elapsed, float duration);

// cubic_bezier over elapsed / duration, the parameters in slots 0..3.
float ease_cubic_bezier(const CurveParams& params, float elapsed, float duration);

// (1 − e^(−k·elapsed)) / (1 − e^(−k·duration)) with k in slot 0. A rate that is not positive (or
// not a number), or one too small for the denominator to be represented, gives linear progress
// clamped to 0..1.
float ease_exponential(const CurveParams& params, float elapsed, float duration);

// 1 + the spring's displacement at elapsed (ω, ζ, vi in slots 0..2), less slot 3 × (elapsed /
// duration)². The duration is the spring's settle time, where the curve lands exactly on 1; a
// spring cut short at it carries what it has left there in slot 3, so it lands without a step.
float ease_spring(const CurveParams& params, float elapsed, float duration);

// The library's standard ease-out, cubic-bezier(0, 0, 0.2, 1), as a plain progress function.
float ease_out_default(float fraction);

// The identity progress function: linear motion.
float ease_linear(float fraction);

// A damped spring's state, in units of the whole distance: the displacement starts at −1 and
// settles at 0; the velocity is per second, positive toward the target.
struct SpringState {
    float displacement = 0;
    float velocity = 0;
};

// The oscillator x'' + 2ζω·x' + ω²·x = 0 with x(0) = −1 and x'(0) = vi, at t seconds (t below 0,
// or not a number, reads as 0). Critically damped within 0.001 of ζ = 1, under-damped below,
// over-damped above (and for a ζ that is not a number).
SpringState spring_displacement(float omega, float zeta, float initial_velocity, float t);

}  // namespace vemo_ui::components::motion

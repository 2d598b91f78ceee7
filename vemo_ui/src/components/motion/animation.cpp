#include "vemo_ui/src/components/motion/animation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/core/contract.hpp"
#include "vemo_ui/src/components/motion/curve_time.hpp"

namespace vemo_ui::components::motion {
namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kLn1000 = 6.9077554f;

// Floors for a spring's response and a glide's decay rate (also taken for values that are not
// numbers), and the range a bounce is clamped to.
constexpr float kMinimumResponse = 0.001f;
constexpr float kMinimumRate = 0.001f;
constexpr float kLowestBounce = -0.99f;
constexpr float kHighestBounce = 0.95f;

// Below this squared distance a spring's path has no direction to take a velocity along.
constexpr float kNoDistanceSquared = 1e-6f;

// A spring has settled once both its displacement and its velocity (relative to ω) are below this.
constexpr float kSettleThreshold = 0.001f;
constexpr float kSettleLimit = 10;  // seconds
constexpr int kSettleStepsPerSecond = 240;
// A spring slower than the limit is stiffened by its settle time over the limit, a few times over
// (a starting velocity makes the settle time shrink a little less than the stiffness grows).
constexpr int kStiffeningRounds = 4;
// Within this of ζ = 1 the spring is critically damped (as the solver takes it).
constexpr float kCriticallyDampedWithin = 0.001f;

// The span over which a running animation's velocity is measured.
constexpr float kVelocitySpan = 0.001f;

// The glide that inertia springs into place with: its response is 4 / rate within these bounds.
constexpr float kInertiaResponseScale = 4;
constexpr float kInertiaShortestResponse = 0.2f;
constexpr float kInertiaLongestResponse = 0.8f;

// ---- Reading transition parameters --------------------------------------------------------

float at_least(float value, float floor) {
    // The negated test also takes the floor for a value that is not a number.
    return !(value >= floor) ? floor : value;
}

float number_or_zero(float value) {
    return std::isnan(value) ? 0.0f : value;
}

ui::Point finite_velocity(ui::Point velocity) {
    return {number_or_zero(velocity.x), number_or_zero(velocity.y)};
}

float seconds(ui::Duration duration) {
    const auto nanoseconds = std::max<ui::Duration::rep>(duration.count(), 0);
    const auto whole = nanoseconds / 1'000'000'000;
    const auto rest = nanoseconds % 1'000'000'000;
    return static_cast<float>(static_cast<double>(whole) + static_cast<double>(rest) / 1e9);
}

// The velocity along the path from `from` to `to`, as a fraction of its length per second.
float velocity_along_path(ui::Point from, ui::Point to, ui::Point velocity) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length_squared = dx * dx + dy * dy;
    if (length_squared < kNoDistanceSquared) {
        return 0;
    }
    return (dx * velocity.x + dy * velocity.y) / length_squared;
}

// ---- Building ------------------------------------------------------------------------------

MotionAnimation progress_animation(ProgressFunction function, float duration) {
    ui::expect(function != nullptr, "a transition's progress function must not be null");
    MotionAnimation animation;
    animation.curve_kind = CurveKind::Progress;
    animation.duration = duration;
    animation.block.function = function;
    return animation;
}

MotionAnimation parametric_animation(ParametricCurve curve, CurveParams params, float duration) {
    MotionAnimation animation;
    animation.curve_kind = CurveKind::Parametric;
    animation.duration = duration;
    animation.block.params = params;
    animation.curve = curve;
    return animation;
}

float honest_settle_time(float omega, float zeta, float initial_velocity);

// A spring that settles within the bound runs as it is. One that would settle later is made stiffer
// by the factor that brings its settle time to the bound (the same damping, so the same shape,
// faster; its starting velocity kept), and what is left of its way at the bound is eased out over
// the whole motion (slot 3), so it arrives on the target there without a step.
MotionAnimation spring_animation(float omega, float zeta, float initial_velocity) {
    const float settle = spring_settle_time(omega, zeta, initial_velocity);
    if (settle < kSettleLimit) {
        return parametric_animation(ease_spring, {{omega, zeta, initial_velocity, 0}}, settle);
    }
    for (int round = 0; round < kStiffeningRounds; ++round) {
        const float later = honest_settle_time(omega, zeta, initial_velocity);
        if (!(later > kSettleLimit) || !std::isfinite(later) || !std::isfinite(omega * later)) {
            break;
        }
        omega *= later / kSettleLimit;
    }
    const float left = spring_displacement(omega, zeta, initial_velocity, kSettleLimit).displacement;
    return parametric_animation(
        ease_spring, {{omega, zeta, initial_velocity, std::isfinite(left) ? left : 0}}, kSettleLimit);
}

MotionAnimation tween_animation(const Transition::Tween& tween) {
    const float duration = seconds(tween.duration);
    if (const auto* f = std::get_if<Easing::Function>(&tween.easing.value)) {
        return progress_animation(f->function, duration);
    }
    if (const auto* c = std::get_if<Easing::CubicBezier>(&tween.easing.value)) {
        return parametric_animation(ease_cubic_bezier, {{c->x1, c->y1, c->x2, c->y2}}, duration);
    }
    const auto& steps = std::get<Easing::Steps>(tween.easing.value);
    return parametric_animation(
        ease_steps, {{static_cast<float>(steps.count), static_cast<float>(steps.position), 0, 0}}, duration);
}

// The position of `positions` nearest to `projected`, the earlier one winning a tie; `projected`
// itself when the list has no position that is a number.
float nearest_position(const std::vector<float>& positions, float projected) {
    bool found = false;
    float best = projected;
    float best_distance = 0;
    for (const float position : positions) {
        if (std::isnan(position)) {
            continue;
        }
        const float distance = std::fabs(position - projected);
        if (!found || distance < best_distance) {
            found = true;
            best = position;
            best_distance = distance;
        }
    }
    return best;
}

// Where a glide projected to rest at `rest` settles under the snap.
ui::Point snap_target(const InertiaSnap& snap, ui::Point rest) {
    if (const auto* grid = std::get_if<InertiaSnap::Grid>(&snap.value)) {
        const float s = grid->spacing;
        if (!(s > 0)) {
            return rest;
        }
        // std::round takes halves away from zero.
        return {std::round(rest.x / s) * s, std::round(rest.y / s) * s};
    }
    const auto* points = std::get_if<InertiaSnap::Points>(&snap.value);
    if (points == nullptr || points->positions == nullptr) {
        return rest;
    }
    return {nearest_position(*points->positions, rest.x), nearest_position(*points->positions, rest.y)};
}

MotionAnimation inertia_animation(const Transition::Inertia& inertia, ui::Point from, ui::Point velocity) {
    const float rate = at_least(inertia.rate, kMinimumRate);
    const ui::Point rest{from.x + velocity.x / rate, from.y + velocity.y / rate};
    if (std::holds_alternative<InertiaSnap::None>(inertia.snap.value)) {
        // Exponential decay that reaches the rest point exactly at the end (1 − e^(−ln 1000) = 0.999).
        MotionAnimation animation = parametric_animation(ease_exponential, {{rate, 0, 0, 0}}, kLn1000 / rate);
        animation.to = rest;
        return animation;
    }
    // With a snap target the glide becomes a critically damped spring onto it.
    const ui::Point target = snap_target(inertia.snap, rest);
    const float response =
        std::clamp(kInertiaResponseScale / rate, kInertiaShortestResponse, kInertiaLongestResponse);
    const float omega = kTwoPi / std::fmax(response, kMinimumResponse);
    MotionAnimation animation = spring_animation(omega, 1, velocity_along_path(from, target, velocity));
    animation.to = target;
    return animation;
}

// ---- Sampling ------------------------------------------------------------------------------

// The curve at `t` seconds into a cycle.
float curve_at(const MotionAnimation& animation, float t) {
    const float d = animation.duration;
    switch (animation.curve_kind) {
        case CurveKind::Progress:
            if (t <= 0) {
                return animation.block.function(0);
            }
            if (t >= d) {
                return animation.block.function(1);
            }
            return animation.block.function(t / d);
        case CurveKind::Parametric:
            if (t >= d) {
                return animation.curve(animation.block.params, d, d);
            }
            return animation.curve(animation.block.params, std::fmax(t, 0.0f), d);
        case CurveKind::Absent:
            break;
    }
    return 1;
}

// The curve at the end of a whole cycle.
float curve_at_end(const MotionAnimation& animation) {
    const float d = animation.duration;
    switch (animation.curve_kind) {
        case CurveKind::Progress:
            return animation.block.function(1);
        case CurveKind::Parametric:
            return animation.curve(animation.block.params, d, d);
        case CurveKind::Absent:
            break;
    }
    return 1;
}

bool is_odd(float whole) {
    return std::fmod(whole, 2.0f) == 1;
}

float progress_at(const MotionAnimation& animation, float elapsed) {
    const float u = elapsed - animation.delay;
    const float d = animation.duration;
    if (!(d > 0)) {
        return u >= 0 ? animation_end_progress(animation) : 0;
    }
    if (u <= 0) {
        return curve_at(animation, 0);
    }
    const float cycles = u / d;
    if (cycles >= animation.repeat) {
        return animation_end_progress(animation);
    }
    const float cycle = std::floor(cycles);
    const float progress = curve_at(animation, u - d * cycle);
    return animation.auto_reverse && is_odd(cycle) ? 1 - progress : progress;
}

// When both exponential terms of an over-damped spring, and their velocities, are each below half
// the thresholds: the sums are then below them, and they only fall from there.
float over_damped_settle_time(float omega, float zeta, float initial_velocity) {
    const double q = std::sqrt(static_cast<double>(zeta) * zeta - 1);
    const double r1 = -omega / (zeta + q);
    const double r2 = -omega * (zeta + q);
    const double c2 = (initial_velocity + r1) / (r2 - r1);
    const double c1 = -1 - c2;
    const double half = kSettleThreshold / 2.0;
    double settle = 0;
    for (const auto& [c, r] : {std::pair{c1, r1}, std::pair{c2, r2}}) {
        for (const double size : {std::fabs(c) / half, std::fabs(r * c) / (half * omega)}) {
            if (size > 1) {
                settle = std::max(settle, std::log(size) / -r);
            }
        }
    }
    return static_cast<float>(settle);
}

// When a critically damped spring has settled: the first t past which (|B|·t + 1)·e^(−ωt), the bound
// of its displacement, and the matching bound of its velocity are below the thresholds.
float critical_settle_time(float omega, float initial_velocity) {
    const double w = omega;
    const double b = std::fabs(static_cast<double>(initial_velocity) - w);
    double t = 1 / w;
    for (int i = 0; i < 32; ++i) {
        const double x = b * t + 1;
        t = std::log(std::max(x / kSettleThreshold, (b + w * x) / (kSettleThreshold * w))) / w;
    }
    return static_cast<float>(t);
}

// How long the spring takes to settle, unbounded: analytic (or a close upper bound) for each
// damping, to stiffen a slow spring with.
float honest_settle_time(float omega, float zeta, float initial_velocity) {
    if (1 - zeta >= kSettleThreshold) {
        const float zeta_omega = zeta * omega;
        const float omega_d = omega * std::sqrt(1 - zeta * zeta);
        const float ratio = (initial_velocity - zeta_omega) / omega_d;
        const float amplitude = std::sqrt(1 + ratio * ratio);
        return std::log(std::fmax(amplitude, kSettleThreshold) / kSettleThreshold) / zeta_omega;
    }
    if (std::fabs(zeta - 1) < kCriticallyDampedWithin) {
        return critical_settle_time(omega, initial_velocity);
    }
    return over_damped_settle_time(omega, zeta, initial_velocity);
}

}  // namespace

// ---- Public operations ---------------------------------------------------------------------

float spring_settle_time(float omega, float zeta, float initial_velocity) {
    if (1 - zeta >= kSettleThreshold) {
        // Under-damped: the time for the envelope A·e^(−ζωt) to fall to the threshold.
        const float zeta_omega = zeta * omega;
        const float omega_d = omega * std::sqrt(1 - zeta * zeta);
        const float ratio = (initial_velocity - zeta_omega) / omega_d;
        const float amplitude = std::sqrt(1 + ratio * ratio);
        const float t = std::log(std::fmax(amplitude, kSettleThreshold) / kSettleThreshold) / zeta_omega;
        return t < kSettleLimit ? t : kSettleLimit;
    }
    constexpr int kSteps = static_cast<int>(kSettleLimit) * kSettleStepsPerSecond;
    for (int step = 0; step < kSteps; ++step) {
        const float t = static_cast<float>(step) / kSettleStepsPerSecond;
        const SpringState state = spring_displacement(omega, zeta, initial_velocity, t);
        if (std::fabs(state.displacement) < kSettleThreshold &&
            std::fabs(state.velocity) < kSettleThreshold * omega) {
            return t;
        }
    }
    return kSettleLimit;
}

MotionAnimation build_animation(const Transition& transition, ui::Point from, ui::Point to,
                                ui::Point velocity, ui::Instant start) {
    velocity = finite_velocity(velocity);
    MotionAnimation animation;
    if (const auto* tween = std::get_if<Transition::Tween>(&transition.value)) {
        animation = tween_animation(*tween);
    } else if (const auto* spring = std::get_if<Transition::Spring>(&transition.value)) {
        const float bounce = std::clamp(number_or_zero(spring->bounce), kLowestBounce, kHighestBounce);
        const float omega = kTwoPi / at_least(spring->response, kMinimumResponse);
        const float zeta = bounce >= 0 ? 1 - bounce : 1 / (1 + bounce);
        animation = spring_animation(omega, zeta, velocity_along_path(from, to, velocity));
    } else if (const auto* additive = std::get_if<Transition::Additive>(&transition.value)) {
        animation = progress_animation(additive->curve, number_or_zero(additive->duration));
        // From the target to the target + (1, 1): the value is the target plus the progress.
        from = to;
        to = {to.x + 1, to.y + 1};
    } else if (const auto* inertia = std::get_if<Transition::Inertia>(&transition.value)) {
        animation = inertia_animation(*inertia, from, velocity);
        to = animation.to;
    } else {
        animation = progress_animation(ease_linear, 0);
    }
    animation.start = start;
    animation.from = from;
    animation.to = to;
    return animation;
}

ui::Point sample_animation(const MotionAnimation& animation, float elapsed) {
    const float progress = progress_at(animation, time_or_zero(elapsed));
    const ui::Point from = animation.from;
    const ui::Point to = animation.to;
    return {from.x + (to.x - from.x) * progress, from.y + (to.y - from.y) * progress};
}

float animation_end_progress(const MotionAnimation& animation) {
    const float cycles = std::fmax(std::ceil(animation.repeat), 1.0f);
    const float last_fraction = animation.repeat - (cycles - 1);
    // An infinite count leaves no fraction (∞ − ∞): it rests at the curve's end.
    const float progress = !(last_fraction < 1) ? curve_at_end(animation)
                                                : curve_at(animation, last_fraction * animation.duration);
    const bool last_ran_backwards = animation.auto_reverse && std::fmod(cycles, 2.0f) == 0;
    return last_ran_backwards ? 1 - progress : progress;
}

bool animation_finished(const MotionAnimation& animation, float elapsed) {
    return std::isfinite(animation.repeat) &&
           time_or_zero(elapsed) >= animation.repeat * std::fmax(animation.duration, 0.0f) + animation.delay;
}

ui::Point animation_velocity(const MotionAnimation& animation, float elapsed) {
    elapsed = time_or_zero(elapsed);
    if (animation_finished(animation, elapsed)) {
        return {0, 0};
    }
    const ui::Point now = sample_animation(animation, elapsed);
    const ui::Point before = sample_animation(animation, elapsed - kVelocitySpan);
    return {(now.x - before.x) / kVelocitySpan, (now.y - before.y) / kVelocitySpan};
}

}  // namespace vemo_ui::components::motion

#include "vemo_ui/src/components/motion/easing.hpp"

#include <algorithm>
#include <cmath>

#include "vemo_ui/src/components/motion/curve_time.hpp"

namespace vemo_ui::components::motion {
namespace {

// Newton updates of the cubic-bézier solver, and its two stop thresholds.
constexpr int kBezierUpdates = 8;
constexpr float kBezierTolerance = 1e-5f;
constexpr float kBezierFlatSlope = 1e-6f;

// Within this distance of 1 a spring counts as critically damped.
constexpr float kCriticalBand = 0.001f;

// The largest float below 2^32: anything above saturates to the largest count.
constexpr float kLargestExactCount = 4294967040.0f;

// Slot 0 read back as a count: negative and NaN give 0, anything too large the largest count.
std::uint32_t step_count(float stored) {
    if (!(stored > 0)) {
        return 0;
    }
    if (stored > kLargestExactCount) {
        return 4294967295u;
    }
    return static_cast<std::uint32_t>(stored);
}

// Slot 1 read back as a position: clamped to a byte and truncated; 4 and above mean End.
StepPosition step_position(float stored) {
    const auto byte = !(stored > 0) ? 0 : static_cast<int>(std::fmin(stored, 255.0f));
    return byte <= 3 ? static_cast<StepPosition>(byte) : StepPosition::End;
}

}  // namespace

float cubic_bezier(float x1, float y1, float x2, float y2, float t) {
    // The negated test also sends a NaN time to 0.
    if (!(t > 0)) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    float s = t;
#pragma GCC unroll 8
    for (int update = 0; update < kBezierUpdates; ++update) {
        const float u = 1 - s;
        const float x = 3 * u * u * s * x1 + 3 * u * s * s * x2 + s * s * s;
        const float error = x - t;
        if (std::fabs(error) < kBezierTolerance) {
            break;
        }
        const float slope = 3 * u * u * x1 + 6 * u * s * (x2 - x1) + 3 * s * s * (1 - x2);
        if (std::fabs(slope) < kBezierFlatSlope) {
            break;
        }
        // fmax first: a step that is not a number lands on 0, as the lower bound comes first.
        s = std::fmin(std::fmax(s - error / slope, 0.0f), 1.0f);
    }
    const float u = 1 - s;
    return 3 * u * u * s * y1 + 3 * u * s * s * y2 + s * s * s;
}

float ease_steps(const CurveParams& params, float elapsed, float duration) {
    elapsed = time_or_zero(elapsed);
    if (elapsed >= duration) {
        return 1;
    }
    const std::uint32_t count = step_count(params.values[0]);
    const float p = time_fraction(elapsed, duration);
    const auto n = static_cast<float>(std::max(count, 1u));
    switch (step_position(params.values[1])) {
        case StepPosition::Start:
            return std::ceil(p * n) / n;
        case StepPosition::End:
            return std::floor(p * n) / n;
        case StepPosition::Both:
            return (std::floor(p * n) + 1) / (n + 1);
        case StepPosition::None:
            if (count < 2) {
                return p >= 1 ? 1.0f : 0.0f;
            }
            return std::fmin(std::floor(p * n), n - 1) / (n - 1);
    }
    return std::floor(p * n) / n;
}

float ease_cubic_bezier(const CurveParams& params, float elapsed, float duration) {
    elapsed = time_or_zero(elapsed);
    if (elapsed >= duration) {
        return 1;
    }
    const float* v = params.values;
    return cubic_bezier(v[0], v[1], v[2], v[3], elapsed / std::fmax(duration, kDurationFloor));
}

float ease_exponential(const CurveParams& params, float elapsed, float duration) {
    elapsed = time_or_zero(elapsed);
    if (elapsed >= duration) {
        return 1;
    }
    // Without a positive rate the quotient is 0 / 0; move linearly instead.
    const float k = params.values[0];
    if (!(k > 0)) {
        return time_fraction(elapsed, duration);
    }
    // expm1 keeps both differences exact for a small k·t, where 1 − e^(−k·t) would round to 0.
    const float denominator = -std::expm1(-k * duration);
    if (!(denominator > 0)) {
        return time_fraction(elapsed, duration);
    }
    return -std::expm1(-k * elapsed) / denominator;
}

float ease_spring(const CurveParams& params, float elapsed, float duration) {
    elapsed = time_or_zero(elapsed);
    if (elapsed >= duration) {
        return 1;
    }
    const float* v = params.values;
    const float displacement = spring_displacement(v[0], v[1], v[2], elapsed).displacement;
    if (v[3] == 0 || !(duration > 0)) {
        return 1 + displacement;
    }
    // What the spring has left at the end, taken away gradually: nothing at the start (nor of its
    // starting velocity), all of it at the end.
    const float fraction = elapsed / duration;
    return 1 + displacement - v[3] * fraction * fraction;
}

float ease_out_default(float fraction) {
    return cubic_bezier(0, 0, 0.2f, 1, fraction);
}

float ease_linear(float fraction) {
    return fraction;
}

SpringState spring_displacement(float omega, float zeta, float initial_velocity, float t) {
    // Also sends a NaN time to 0.
    t = t > 0 ? t : 0;
    const float vi = initial_velocity;
    if (std::fabs(zeta - 1) < kCriticalBand) {
        const float b = vi - omega;
        const float decay = std::exp(-omega * t);
        return {(b * t - 1) * decay, (b - omega * (b * t - 1)) * decay};
    }
    if (zeta < 1) {
        const float zeta_omega = zeta * omega;
        const float omega_d = omega * std::sqrt(1 - zeta * zeta);
        const float c = (vi - zeta_omega) / omega_d;
        const float decay = std::exp(-zeta_omega * t);
        const float cosine = std::cos(omega_d * t);
        const float sine = std::sin(omega_d * t);
        return {decay * (c * sine - cosine),
                decay * ((c * omega_d + zeta_omega) * cosine - (c * zeta_omega - omega_d) * sine)};
    }
    const float q = std::sqrt(zeta * zeta - 1);
    // The slow root as −ω / (ζ + q): −ω·(ζ − q) loses every digit to cancellation for a large ζ.
    const float r1 = -omega / (zeta + q);
    const float r2 = -omega * (zeta + q);
    const float c2 = (vi + r1) / (r2 - r1);
    const float c1 = -1 - c2;
    const float e1 = std::exp(r1 * t);
    const float e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, r1 * c1 * e1 + r2 * c2 * e2};
}

}  // namespace vemo_ui::components::motion

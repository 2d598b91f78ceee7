#pragma once

// Time helpers shared by the curves and the animation record (private to the motion module).

#include <algorithm>
#include <cmath>

namespace vemo_ui::components::motion {

// The 32-bit float epsilon: keeps elapsed / duration defined for a zero duration.
inline constexpr float kDurationFloor = 1.1920929e-7f;

// A time that is not a number counts as 0.
inline float time_or_zero(float t) {
    return std::isnan(t) ? 0.0f : t;
}

// elapsed / duration, clamped to 0..1.
inline float time_fraction(float elapsed, float duration) {
    return std::clamp(elapsed / std::fmax(duration, kDurationFloor), 0.0f, 1.0f);
}

}  // namespace vemo_ui::components::motion

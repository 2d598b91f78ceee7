#pragma once

// The setup window's two animation steps, as the values they give the element's style at progress t
// (0 to 1, after the animation's easing), in 32-bit floating point. The view runs `pulse_opacity` on
// the current step's icon as a repeating animation with linear progress, and `enter_transition`
// once on the content of each screen, eased by `ease_out_quint`.

#include <chrono>

namespace kavrel::setup {

inline constexpr auto kPulsePeriod = std::chrono::milliseconds(1000);
inline constexpr auto kEnterDuration = std::chrono::milliseconds(240);

// π as the pulse computes with it.
inline constexpr float kPulsePi = 3.1415927f;
// How far below its resting place entering content starts, in pixels.
inline constexpr float kEnterDistance = 8.0f;

// 1 − (1 − t)^5.
float ease_out_quint(float t);

// The opacity of the pulse: 0.4 at t = 0, 1 at t = 0.5, 0.4 again at t = 1.
float pulse_opacity(float t);

// Entering content: invisible and `kEnterDistance` pixels lower at t = 0, in place and opaque at 1.
struct EnterStyle {
    float opacity = 1.0f;
    float top_offset = 0.0f;  // pixels below the resting place
};
EnterStyle enter_transition(float t);

}  // namespace kavrel::setup

#pragma once

// The setup window's two animation steps. Each is given the animation's progress t (0 to 1, after
// its easing) and changes the style of the element being drawn, in 32-bit floating point. The view
// runs `pulse_opacity` on the current step's icon as a repeating animation with linear progress, and
// `enter_transition` once on the content of each screen, eased by `ease_out_quint`.

#include <chrono>
#include <concepts>

#include "ui/style/style.hpp"

namespace kavrel::setup {

inline constexpr auto kPulsePeriod = std::chrono::milliseconds(1000);
inline constexpr auto kEnterDuration = std::chrono::milliseconds(240);

// π as the pulse computes with it.
inline constexpr float kPulsePi = 3.1415927f;
// How far below its resting place entering content starts, in pixels.
inline constexpr float kEnterDistance = 8.0f;

// 1 − (1 − t)^5.
float ease_out_quint(float t);

// --- The values ---------------------------------------------------------------------------------

// The opacity of the pulse: 0.4 at t = 0, 1 at t = 0.5, 0.4 again at t = 1.
float pulse_opacity_at(float t);

// Entering content: invisible and `kEnterDistance` pixels lower at t = 0, in place and opaque at 1.
struct EnterStyle {
    float opacity = 1.0f;
    float top_offset = 0.0f;  // pixels below the resting place
};
EnterStyle enter_transition_at(float t);

// --- The steps ----------------------------------------------------------------------------------

// Sets the pulse's opacity.
void pulse_opacity(ui::StyleRefinement& style, float t);

// Sets the opacity and draws the element the offset below its resting place: the offset is added
// to its top margin and taken from its bottom margin, so its box keeps its size and nothing around
// it moves. A margin in pixels (or none) is kept and shifted; one in percent is replaced.
void enter_transition(ui::StyleRefinement& style, float t);

// The same on an element that exposes its style refinement.
template <class E>
concept StyledElement = requires(E& element) {
    { element.style() } -> std::same_as<ui::StyleRefinement&>;
};

template <StyledElement E>
E pulse_opacity(E element, float t) {
    pulse_opacity(element.style(), t);
    return element;
}

template <StyledElement E>
E enter_transition(E element, float t) {
    enter_transition(element.style(), t);
    return element;
}

}  // namespace kavrel::setup

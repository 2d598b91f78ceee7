/*
 * Turns an animation's progress into opacity and vertical offset, and writes them into an
 * element's style.
 */
#include "src/setup/animation.hpp"

#include <cmath>
#include <optional>

namespace kavrel::setup {

namespace {

// A margin moved by `shift` pixels: one in pixels (or none, which is 0) keeps its value.
ui::Length shifted(const std::optional<ui::Length>& margin, float shift) {
    // Shifted by 8, a margin of 4 pixels becomes 12, while one in another unit counts as 0 and
    // becomes 8.
    const float base = margin && margin->unit == ui::Length::Unit::Px ? margin->value : 0.0f;
    return ui::px(base + shift);
}

}  // namespace

float ease_out_quint(float t) {
    const float rest = 1.0f - t;
    return 1.0f - rest * rest * rest * rest * rest;
}

float pulse_opacity_at(float t) {
    return 0.4f + 0.6f * std::sin(kPulsePi * t);
}

EnterStyle enter_transition_at(float t) {
    return EnterStyle{.opacity = t, .top_offset = (1.0f - t) * kEnterDistance};
}

void pulse_opacity(ui::StyleRefinement& style, float t) {
    style.opacity = pulse_opacity_at(t);
}

void enter_transition(ui::StyleRefinement& style, float t) {
    const EnterStyle enter = enter_transition_at(t);
    style.opacity = enter.opacity;
    // The shift adds to the margins already in `style`, so a second call on the same style would
    // move it further.
    style.margin_top = shifted(style.margin_top, enter.top_offset);
    style.margin_bottom = shifted(style.margin_bottom, -enter.top_offset);
}

}  // namespace kavrel::setup

#include "src/setup/animation.hpp"

#include <cmath>

namespace kavrel::setup {

float ease_out_quint(float t) {
    const float rest = 1.0f - t;
    return 1.0f - rest * rest * rest * rest * rest;
}

float pulse_opacity(float t) {
    return 0.4f + 0.6f * std::sin(kPulsePi * t);
}

EnterStyle enter_transition(float t) {
    return EnterStyle{.opacity = t, .top_offset = (1.0f - t) * kEnterDistance};
}

}  // namespace kavrel::setup

#pragma once

#include <cstdint>
#include <optional>

#include "kavrel-bundle/src/engine/install.hpp"

namespace kavrel::setup {

// A step as one byte, where it is stored or sent: the value of `bundle::Step` (0 "Getting ready" to
// 3 "Finishing up"), or 255 for none.
inline constexpr std::uint8_t kNoStep = 255;

constexpr std::uint8_t step_byte(bundle::Step step) {
    return static_cast<std::uint8_t>(step);
}
constexpr std::uint8_t step_byte(std::optional<bundle::Step> step) {
    return step ? step_byte(*step) : kNoStep;
}
// The step a byte names; nothing for 255 and for any other value past the last step.
constexpr std::optional<bundle::Step> step_of(std::uint8_t byte) {
    if (byte > step_byte(bundle::Step::FinishingUp)) {
        return std::nullopt;
    }
    return static_cast<bundle::Step>(byte);
}

// One message from a running job to the window: the fraction as reported (never clamped) and the
// step, or kNoStep.
struct Progress {
    float fraction = 0;
    std::uint8_t step = kNoStep;
    bool operator==(const Progress&) const = default;
};

}  // namespace kavrel::setup

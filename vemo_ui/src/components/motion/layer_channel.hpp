#pragma once

// Writing motion animations into compositor-layer channels and reading them back (private to the
// motion module). The channel holds the animation record by value; its end is the instant the
// animation finishes, none when it repeats for ever.

#include <chrono>
#include <optional>

#include "ui/animation/compositor_layer.hpp"
#include "vemo_ui/src/components/motion/animation.hpp"

namespace vemo_ui::components::motion {

inline float seconds_between(ui::Instant from, ui::Instant to) {
    return std::chrono::duration<float>(to - from).count();
}

// Beyond about a century an animation never ends in practice; the clock's nanoseconds would
// overflow long before a repeat count that large finishes.
inline constexpr double kLongestAnimationSeconds = 3.0e9;

// The finish instant of `animation`: start + repeat × max(duration, 0) + delay; none when it repeats
// for ever, or when that is not a number or lies beyond what the clock can hold.
std::optional<ui::Instant> animation_end(const MotionAnimation& animation);

// The channel rests at `value`.
void rest_channel(ui::LayerChannel& channel, ui::Point value);

// The channel runs `animation` (kept by value) and rests on its last value once it ends.
void animate_channel(ui::LayerChannel& channel, const MotionAnimation& animation);

// The value the channel shows at `now`, and its velocity (the change over the last millisecond,
// per second; 0 once it rests).
struct ChannelMotion {
    ui::Point value;
    ui::Point velocity;
};
ChannelMotion channel_motion(const ui::LayerChannel& channel, ui::Instant now);

}  // namespace vemo_ui::components::motion

#include "vemo_ui/src/components/motion/layer_channel.hpp"

#include <cmath>

namespace vemo_ui::components::motion {

std::optional<ui::Instant> animation_end(const MotionAnimation& animation) {
    if (!std::isfinite(animation.repeat)) {
        return std::nullopt;
    }
    const double seconds = static_cast<double>(animation.repeat) * std::fmax(animation.duration, 0.0f) +
                           static_cast<double>(animation.delay);
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    if (seconds > kLongestAnimationSeconds) {
        return std::nullopt;
    }
    // To the microsecond: a duration held as a float seconds (0.15 is 0.150000006) must not keep a
    // channel running a few nanoseconds past the instant its last frame was drawn for.
    return animation.start +
           std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(seconds));
}

void rest_channel(ui::LayerChannel& channel, ui::Point value) {
    channel.value = value;
    channel.animation = nullptr;
    channel.end.reset();
}

void animate_channel(ui::LayerChannel& channel, const MotionAnimation& animation) {
    channel.end = animation_end(animation);
    // The clock's nanoseconds round the end: within a microsecond of it the animation has arrived.
    const float total = animation.repeat * std::fmax(animation.duration, 0.0f) + animation.delay;
    const bool ends = channel.end.has_value();
    channel.animation = [animation, total, ends](ui::Instant now, ui::Size) {
        const float elapsed = seconds_between(animation.start, now);
        return sample_animation(animation, ends && elapsed >= total - 1e-6f ? total : elapsed);
    };
    // What the channel rests on once the animation has ended.
    channel.value = ends ? sample_animation(animation, total) : animation.from;
}

ChannelMotion channel_motion(const ui::LayerChannel& channel, ui::Instant now) {
    const ui::Point value = channel.sample(now, {});
    if (!channel.is_animating(now)) {
        return {value, {0, 0}};
    }
    const ui::Point before = channel.sample(now - std::chrono::milliseconds(1), {});
    return {value, {(value.x - before.x) / 0.001f, (value.y - before.y) / 0.001f}};
}

}  // namespace vemo_ui::components::motion

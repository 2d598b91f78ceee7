/*
 * Eases a list of floats as a function of the clock reading, so no step here advances from frame
 * to frame. On each render use_tween reads the clock once, retarget stores new endpoints when the
 * targets differ, and sample_animated_values computes the values to draw. A run past its duration
 * keeps its start and simply samples as its targets.
 */
#include "vemo_ui/src/components/motion/tween.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>

#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::motion {

namespace {

// Bit for bit: a NaN target equals itself, so a render that re-sends it does not restart the run
// (and ask for frames) every time.
bool same_targets(std::span<const float> a, std::span<const float> b) {
    return std::ranges::equal(a, b, [](float x, float y) {
        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
    });
}

float as_seconds(ui::Duration d) {
    return std::chrono::duration<float>(d).count();
}

}  // namespace

Tween Tween::resting_on(std::span<const float> targets, ui::Duration duration) {
    return Tween{.from = {targets.begin(), targets.end()},
                 .to = {targets.begin(), targets.end()},
                 .duration = duration,
                 .start = std::nullopt};
}

TweenSample Tween::retarget(std::span<const float> targets, ui::Duration new_duration, ui::Instant now,
                            bool enabled) {
    // A changed duration alone is ignored until the targets change.
    if (!same_targets(targets, to)) {
        // Must come before the fields are overwritten: a run from 0 to 10 at eased progress 0.6
        // restarts from 6.
        TweenSample shown = sample_animated_values(*this, now);
        if (shown.values.size() == targets.size()) {
            from = std::move(shown.values);
        } else {
            // With equal endpoints the targets show at once, though the run still counts as
            // animating.
            from.assign(targets.begin(), targets.end());
        }
        to.assign(targets.begin(), targets.end());
        duration = new_duration;
        start = enabled && new_duration > ui::Duration::zero() ? std::optional(now) : std::nullopt;
    }
    if (!enabled) {
        start.reset();
    }
    return sample_animated_values(*this, now);
}

TweenSample sample_animated_values(const Tween& tween, ui::Instant now) {
    if (!tween.start || tween.duration <= ui::Duration::zero()) {
        return {tween.to, false};
    }
    const float elapsed = now > *tween.start ? as_seconds(now - *tween.start) : 0.0f;
    const float p = elapsed / as_seconds(tween.duration);
    // Written negated so that a NaN also ends the run; returning `to` itself avoids rounding in
    // the final values.
    if (!(p < 1)) {
        return {tween.to, false};
    }
    const float e = ease_out_default(p);
    const std::size_t n = std::min(tween.from.size(), tween.to.size());
    TweenSample sample{std::vector<float>(n), true};
    for (std::size_t i = 0; i < n; ++i) {
        sample.values[i] = tween.from[i] + (tween.to[i] - tween.from[i]) * e;
    }
    return sample;
}

std::vector<float> use_tween(const ui::ElementId& child_id, std::span<const float> targets,
                             ui::Duration duration, ui::Window& window, ui::App& app) {
    const bool enabled = theme::motion_enabled(app);
    const ui::Instant now = app.animation_clock().now();
    // A newly created tween already rests on these targets, so retarget finds them equal and first
    // values appear without motion.
    ui::Entity<Tween> tween = window.use_keyed_state<Tween>(
        child_id, app, [&](ui::Window&, ui::App&) { return Tween::resting_on(targets, duration); });
    TweenSample sample = tween.update(
        app, [&](Tween& t, ui::Context<Tween>&) { return t.retarget(targets, duration, now, enabled); });
    // At speed 0 another frame would draw the same values, so none is requested.
    if (sample.animating && app.animation_clock().speed() > 0) {
        window.request_render_frame();
    }
    return std::move(sample.values);
}

}  // namespace vemo_ui::components::motion

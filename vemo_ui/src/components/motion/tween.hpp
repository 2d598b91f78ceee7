#pragma once

// Tween: a list of numbers eased toward new targets without the component keeping any animation
// state. On every render the component passes the values it wants to show and draws the values it
// gets back; the state lives in a Tween entity kept under a child id of the rendering element. A
// tween always eases with ease_out_default over the caller's duration, and a change of targets
// restarts from the values shown at that moment, so interrupted motion never jumps.

#include <optional>
#include <span>
#include <vector>

#include "ui/runtime/app.hpp"
#include "ui/tasks/time.hpp"

namespace vemo_ui::components::motion {

struct TweenSample {
    std::vector<float> values;
    bool animating = false;
};

struct Tween {
    std::vector<float> from;             // the values at the start of the current run
    std::vector<float> to;               // the current targets
    ui::Duration duration{};             // of one run; 0 or below shows the targets at once
    std::optional<ui::Instant> start{};  // none: idle, resting on `to`

    // A new tween rests on its first targets.
    static Tween resting_on(std::span<const float> targets, ui::Duration duration);

    // New targets: targets equal to `to` (bit for bit, so a NaN equals itself and re-sending it
    // restarts nothing) leave the run alone; others restart from the values shown at `now` (from
    // the targets when their number changed), running only while `enabled` and the duration is
    // positive. With motion disabled the tween rests on its targets in either case.
    TweenSample retarget(std::span<const float> targets, ui::Duration duration, ui::Instant now,
                         bool enabled);
};

// The values of `tween` at `now`, eased; whether it is still running.
TweenSample sample_animated_values(const Tween& tween, ui::Instant now);

// During a render: the values to draw now for `targets`, eased over `duration` by the Tween kept
// under `child_id` of the current element. While it runs the window renders again next frame.
std::vector<float> use_tween(const ui::ElementId& child_id, std::span<const float> targets,
                             ui::Duration duration, ui::Window& window, ui::App& app);

}  // namespace vemo_ui::components::motion

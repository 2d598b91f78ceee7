#pragma once

// The frame clock and deadline wake-ups. Animations are sampled while a window draws; between
// frames these keep them moving or finish them: the compositor's next vertical blank (so a glide can
// aim its step at the moment the frame shows), a task that waits on the animation clock, and a
// re-render of one view at a given instant. Everything here runs on the UI thread.

#include <optional>

#include "ui/platform/platform.hpp"
#include "ui/runtime/app.hpp"
#include "ui/tasks/task.hpp"
#include "ui/tasks/time.hpp"

namespace vemo_ui::components::frame_clock {

// A prediction further ahead than this is a bogus timing (a remote desktop's huge period, say):
// aiming a step that far ahead would jump a glide to its end, so it counts as unpredictable.
inline constexpr ui::Duration kLongestFramePrediction = std::chrono::milliseconds(100);

// While the animation clock stands still, a pending wake-up looks again this often.
inline constexpr ui::Duration kPausedPollInterval = std::chrono::milliseconds(100);

// The instant of the next vertical blank after `now` by the compositor's `timing`, or `now` when
// it can't be told: no timing, a count above the signed 64-bit range (negative to the system), no
// frequency, a refresh period of 0 or below one millisecond, or a blank more than
// kLongestFramePrediction ahead.
ui::Instant predict_next_frame(ui::Instant now, const std::optional<ui::CompositionTiming>& timing);

// The predicted instant of the next frame on screen: the platform's composition timing (Windows;
// none elsewhere, which gives now) applied to the App's clock.
ui::Instant next_frame_instant(ui::App& app);

// Waits until the animation clock reaches `deadline`, looking again every kPausedPollInterval while
// the clock stands still. True once it has; false, silently, when the App is quitting or `window`
// is gone (the caller's task should then end).
ui::Task<bool> drive_window_animation(ui::AnyWindowHandle window, ui::Instant deadline, ui::App& app);

// During a render: re-renders the view being rendered once the animation clock reaches `deadline`.
// The pending deadline is kept as element state under `cell`; an equal or earlier one pending makes
// this a no-op, an earlier one replaces it (the later task then leaves the cell alone). The wait is
// a task of the window, so closing the window ends it silently.
void refresh_view_at(const ui::GlobalElementId& cell, ui::Instant deadline, ui::Window& window, ui::App& app);

}  // namespace vemo_ui::components::frame_clock

#pragma once

// What Setup::render (setup_view.cpp) decides beside drawing, named so that the screens and the
// tests share it: the content area's id and spacing, the stepper's phases and the window frame's
// settings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "src/main/launch_mode.hpp"
#include "src/setup/setup.hpp"
#include "vemo_ui/src/components/window/window_frame.hpp"

namespace kavrel::setup::view {

// The product's kana, shown where no bundle names an app.
inline constexpr std::string_view kProductKana = "かれぶ";

// The content area's gap between elements and its top and bottom padding, in rem. The gap is a
// quarter rem tighter than the frame was drawn with at first: the fullest screen (the install
// choices with a tagline, the scope cards, the folder card and the shortcut row) needs 356 px at
// 1.25 rem in an area of 346 px, and fits at 1 rem with 2 px to spare.
inline constexpr float kContentGapRem = 1.0f;
inline constexpr float kContentPaddingYRem = 1.5f;

// The content area's element id: the screen's, so that its entrance plays again at each change.
const char* screen_id(Screen screen);
// The stepper's current phase: Ready 0, Working 1, Done 2, Failed 1.
std::size_t current_phase(Screen screen);
// The stepper's three labels; none without a bundle (no stepper).
std::optional<std::array<const char*, 3>> stepper_labels(const LaunchMode& mode);

// What the window frame is handed. The window always takes pointer input over all of it and draws
// an opaque background; of the Setup's style bytes only the third, the corner, is read.
struct FrameSettings {
    vemo_ui::components::window::InputRegion input_region = vemo_ui::components::window::InputRegion::Window;
    vemo_ui::components::window::CornerStyle corner = vemo_ui::components::window::CornerStyle::Default;
    vemo_ui::components::window::WindowBackground background =
        vemo_ui::components::window::WindowBackground::Opaque;
};
FrameSettings frame_settings(const std::array<std::uint8_t, 4>& style);

}  // namespace kavrel::setup::view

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

// The content area's gap between elements and its top and bottom padding, in rem. The area is
// 346 px high, and the tallest screen (Done after an install that added both shortcuts: the
// icon 44, the heading 52 and a card of three rows 184) needs 360 px at a 1 rem gap and 1.5 rem
// above and below. With a 0.75 rem gap and 1 rem below it (the footer's border closes the area)
// it needs 344 px; the fullest Ready screen keeps room to spare too.
inline constexpr float kContentGapRem = 0.75f;
inline constexpr float kContentPaddingTopRem = 1.5f;
inline constexpr float kContentPaddingBottomRem = 1.0f;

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

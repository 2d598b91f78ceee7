#pragma once

// A component scene in a real window for the screenshot tests: SDL's offscreen driver on Linux, a
// window under Xvfb and Wine for the Windows build, drawn at scale 1 with the built-in faces only,
// on a ManualClock so that the instant is the test's choice; motion on whatever the machine
// prefers, in the colour mode of the image.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/tasks/manual_clock.hpp"
#include "ui/text/system_fonts.hpp"
#include "vemo_ui/src/init/init.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback::testing {

using ui::testing::pump_until;

struct ScreenshotWindow {
    std::shared_ptr<ui::ManualClock> clock = std::make_shared<ui::ManualClock>();
    ui::SdlPlatform* platform = nullptr;
    std::unique_ptr<ui::App> app;
    ui::WindowId id;
    std::string unavailable;  // why the window could not be had here (the test skips)

    ui::Window& window() const { return *app->find_window(id); }
    // Serves the loop until the window's first frame is on screen.
    bool show() const {
        return pump_until(*platform, [&] { return platform->window(id)->last_frame().has_value(); });
    }
    const ui::ImageFrame& last_frame() const { return *platform->window(id)->last_frame(); }
};

// Opens `view` as the root view of a client-drawn, fixed window of `size`, the library initialised.
template <class View>
ScreenshotWindow open_screenshot_window(bool dark, ui::Size size, View view) {
    ScreenshotWindow shown;
    ui::SdlPlatformOptions options;
    options.video_driver = UI_TEST_VIDEO_DRIVER;
    options.scale_factor = 1;
    options.keep_frames = true;
    options.clock = shown.clock;
    options.text_system = std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
    auto created = ui::SdlPlatform::create(std::move(options));
    if (!created) {
        shown.unavailable = "no SDL video: " + created.error().message;
        return shown;
    }
    shown.platform = created->get();
    shown.app = std::make_unique<ui::App>(std::move(*created));
    shown.app->set_global(theme::ThemeSettings{theme::default_theme_config(), 0,
                                               dark ? theme::ColorMode::Dark : theme::ColorMode::Light,
                                               theme::MotionPreference::Allowed});
    init::init_component_library(*shown.app);
    ui::WindowOptions window_options;
    window_options.bounds = ui::WindowBounds::centered(size);
    window_options.decorations = ui::WindowDecorations::Client;
    window_options.is_resizable = false;
    auto handle = shown.app->open_window(
        window_options, [&](ui::Window&, ui::App& a) { return a.new_entity(std::move(view)); });
    if (!handle) {
        shown.unavailable = "no OpenGL 3.3 window: " + handle.error().message;
        return shown;
    }
    shown.id = handle->window_id();
    return shown;
}

}  // namespace vemo_ui::components::feedback::testing

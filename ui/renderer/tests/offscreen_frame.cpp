/*
 * Opens a window on a fresh SDL platform, draws the scene once and returns the frame the window
 * kept; a step that fails returns its reason as text instead. Platform, event sink and window are
 * locals, so each call starts anew. The pump loop is independent of this and serves tests that
 * wait on a running platform.
 */
#include "ui/renderer/tests/offscreen_frame.hpp"

#include <memory>
#include <thread>
#include <utility>

#include "ui/renderer/tests/no_events.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/text/freetype_text_system.hpp"

namespace ui::testing {

bool pump_until(SdlPlatform& platform, const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // Checked only after `done` has failed, so the condition is tested at least once even with
        // a zero limit.
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        platform.pump();
        std::this_thread::yield();
    }
    return true;
}

std::expected<ImageFrame, std::string> draw_offscreen(const Scene& scene, Size logical_size,
                                                      std::optional<float> scale,
                                                      std::unique_ptr<FreeTypeTextSystem> text_system) {
    SdlPlatformOptions options;
    options.video_driver = UI_TEST_VIDEO_DRIVER;
    options.scale_factor = scale;
    options.keep_frames = true;
    options.text_system =
        text_system ? std::move(text_system) : std::make_unique<FreeTypeTextSystem>(make_no_system_fonts());
    auto platform = SdlPlatform::create(std::move(options));
    if (!platform) {
        return std::unexpected("no SDL video: " + platform.error().message);
    }
    // Declared before the window, which receives it by reference, so it is destroyed after it.
    NoEvents events;
    WindowOptions window_options;
    window_options.decorations = WindowDecorations::Client;
    auto window = (*platform)->open_window(WindowId{1}, window_options, Bounds{{0, 0}, logical_size}, events);
    if (!window) {
        return std::unexpected("no OpenGL 3.3 window: " + window.error().message);
    }
    (*window)->draw(scene);
    const auto& frame = (*platform)->window(WindowId{1})->last_frame();
    if (!frame) {
        return std::unexpected(std::string("the window kept no frame"));
    }
    // Copies the frame out before the window goes.
    return *frame;
}

}  // namespace ui::testing

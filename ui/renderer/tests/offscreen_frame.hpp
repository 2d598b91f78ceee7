#pragma once

// Draws a scene once in a real SDL window (offscreen on Linux, a hidden window under Wine) and
// reads the frame back, for screenshot tests that build their scene headless.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/core/geometry.hpp"
#include "ui/scene/render_image.hpp"
#include "ui/scene/scene.hpp"
#include "ui/text/freetype_text_system.hpp"

namespace ui {
class SdlPlatform;
}

namespace ui::testing {

// Serves the platform's loop until `done` holds (frames are paced on real time, and loads finish
// on other threads as wake-ups), or gives up after `limit`: false then, a failure and not a hang.
bool pump_until(SdlPlatform& platform, const std::function<bool()>& done,
                std::chrono::seconds limit = std::chrono::seconds(30));

// The frame drawn at `scale` (none: the display's), or why no window could draw it: the test skips
// then, as a machine without SDL video or OpenGL 3.3 can't take screenshots. Glyphs are drawn from
// `text_system`, which must hold the faces the scene was laid out with, added in the same order
// (none: a text system without faces).
std::expected<ImageFrame, std::string> draw_offscreen(
    const Scene& scene, Size logical_size, std::optional<float> scale = std::nullopt,
    std::unique_ptr<FreeTypeTextSystem> text_system = nullptr);

}  // namespace ui::testing

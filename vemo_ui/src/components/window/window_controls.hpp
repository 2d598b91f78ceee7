#pragma once

// WindowControls: one group of window buttons (minimise, maximise or restore, close) for a window
// that draws its own title bar. The `Windows` drawing imitates the system's caption buttons with
// glyphs of the system's caption-icon font and only marks their areas: the framework's window input
// (or the platform's hit test) turns a click there into the window operation. The `Linux` drawing
// uses round icon buttons that act by themselves. `Mac` draws nothing: the system has its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"

namespace ui {
class App;
class Platform;
class Window;
}  // namespace ui

namespace vemo_ui::components::window {

enum class WindowControl : std::uint8_t { Minimize = 0, Maximize = 1, Close = 2 };

// The desktop convention a title bar follows.
enum class ChromeStyle : std::uint8_t { Windows = 0, Linux = 1, Mac = 2 };

// Runs in place of closing the window.
using WindowCallback = std::shared_ptr<const std::function<void(ui::Window&, ui::App&)>>;

template <class F>
WindowCallback window_callback(F f) {
    return std::make_shared<const std::function<void(ui::Window&, ui::App&)>>(std::move(f));
}

// A button's label (also its element id and accessible name), caption glyph and icon.
struct WindowControlLook {
    std::string_view label;
    std::string_view glyph;  // UTF-8
    std::string_view icon;
    float icon_size = 12;
};
// `Maximize` reads "Restore" while the window is maximised.
WindowControlLook window_control_look(WindowControl control, bool maximized);

// The caption-icon font for a system build number: "Segoe Fluent Icons" from build 22000 on,
// "Segoe MDL2 Assets" before it or when the system does not say.
std::string_view caption_glyph_font_for(std::optional<std::uint32_t> build);
// The same for this process, asked of the platform once on first use.
const std::string& caption_glyph_font(const ui::Platform& platform);

struct WindowControls {
    std::vector<WindowControl> buttons;
    ui::ElementId id;
    WindowCallback on_close;
    bool inert = false;  // no button acts
    ChromeStyle chrome = ChromeStyle::Windows;

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

}  // namespace vemo_ui::components::window

#pragma once

// open_window: the step that turns start-up's decision into the installer's one window. It prepares
// the component library and the theme, registers the window's own icons and the kana face, gives
// the window its icon and title, opens it at 640 × 540 centred on the primary display with the
// Setup as its root view, and brings the application to the front. UI thread, once, inside the
// App's start callback.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/system/system_interface.hpp"
#include "src/main/launch_mode.hpp"
#include "src/setup/setup.hpp"
#include "ui/runtime/app.hpp"
#include "ui/window/window_handle.hpp"
#include "ui/window/window_options.hpp"
#include "vemo_ui/src/components/image/image_source.hpp"

namespace kavrel::setup {

inline constexpr ui::Size kWindowSize{640, 540};
// While the window is not the active one it is drawn at most 30 times a second.
inline constexpr ui::Duration kInactiveFrameInterval = std::chrono::nanoseconds(33'333'000);

// "{name} Setup", "Uninstall {name}", or the product's name without a bundle.
std::string window_title(const LaunchMode& mode);

// How the window is opened: centred, not resizable, client-drawn and borderless (the title bar is
// the library's), movable and minimisable, with a taskbar button, focused and shown.
ui::WindowOptions setup_window_options(std::string title);

// The theme for the manifest's accent word: a built-in palette's exact name becomes the primary
// palette with 0.5 rem corners; any other word leaves the library's default theme as it is.
void apply_accent(ui::App& app, std::string_view accent);

// The in-window icon record of a mode whose bundle carries "brand/icon.png": a copy of the bytes,
// PNG, named by their hash. None otherwise.
std::optional<vemo_ui::components::image::EncodedImage> in_window_icon(const LaunchMode& mode);

// The title bar's and the native window's icon from the bundle's icon bytes; bytes that don't
// decode are passed over (no icon). Nothing without a bundle icon.
void set_brand_window_icon(const LaunchMode& mode, ui::App& app);

// Opens the window. An error when the platform can't open it (no display, no OpenGL 3.3): the
// caller reports it and ends the run. The mode and the system handle move into the Setup.
std::expected<ui::WindowHandle<Setup>, ui::PlatformError> open_window(
    ui::App& app, LaunchMode mode, std::string_view accent,
    std::shared_ptr<const bundle::SystemInterface> system);

}  // namespace kavrel::setup

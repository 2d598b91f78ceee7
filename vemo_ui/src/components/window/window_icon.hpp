#pragma once

// The application's window icon: one 128 × 128 premultiplied BGRA image shared by every window.
// The title bar shows it and the window frame hands it to the native window. Set once at start-up
// from the program's decoded brand icon; each set gives a new image id, by which the frame notices
// the change. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "ui/elements/element.hpp"
#include "ui/scene/render_image.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::window {

inline constexpr std::uint32_t kWindowIconSide = 128;

// The App global. Observers of it are told when it is set.
struct WindowIcon {
    std::shared_ptr<const ui::RenderImage> image;
};

// Straight-alpha RGBA pixels, 8 bits a channel, rows top to bottom.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

// The icon made from `image`: centred on a transparent square of its longer side, premultiplied and
// resampled to 128 × 128 with Lanczos-3 (an image of that size is only converted). None for an
// empty image, fewer pixels than its size says, or a square beyond the decoded-image limit.
std::optional<ui::RenderImage> window_icon_from_rgba(const RgbaImage& image);
// The same from a decoded image (its first frame, already premultiplied BGRA).
std::optional<ui::RenderImage> window_icon_from_image(const ui::RenderImage& image);

// Converts and stores the icon; false (and the earlier icon kept) when the image is refused.
bool set_window_icon(const RgbaImage& image, ui::App& app);
bool set_window_icon(const ui::RenderImage& image, ui::App& app);

// The window icon, when one is set. Reading it during a render makes a later set draw again.
std::shared_ptr<const ui::RenderImage> window_icon(const ui::App& app);

// A box of `size` × `size` pixels that neither grows nor shrinks, showing the icon; none without one.
std::optional<ui::AnyElement> title_bar_icon(float size, ui::App& app);

}  // namespace vemo_ui::components::window

#pragma once

// WindowFrame: the outermost element of a window's content. It fills the window, gives the content
// the theme's background and text colours, pads it by the safe-area insets, and carries the
// window-level style only the native window can show (corner preference, background material,
// input region, icon). That style is applied once per change, not once per frame: the frame keeps
// what it applied last under "vemoui-window-frame". With client-drawn decorations it also draws a
// border, rounded corners, a shadow and invisible resize handles around the content.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/elements/element.hpp"
#include "ui/style/style.hpp"

namespace vemo_ui::components::window {

// The corner the desktop rounds the window with, and the radius the frame draws its own with.
enum class CornerStyle : std::uint8_t { Default = 0, Round = 1, RoundSmall = 2, Square = 3 };

enum class WindowBackground : std::uint8_t {
    Opaque = 0,
    Transparent = 1,
    Blurred = 2,
    Mica = 3,
    MicaAlt = 4
};

// Which parts of the window take pointer input.
enum class InputRegion : std::uint8_t { Window = 0, Empty = 1, Hitboxes = 2 };

// The window-level style last applied. The bytes start at 0xFF, a value no setting has, so that
// the first render applies every setting.
struct AppliedStyle {
    std::optional<float> inset;
    std::uint64_t icon = 0;  // the applied icon's image id; 0 for none
    std::uint8_t input_region = 0xFF;
    std::uint8_t corner = 0xFF;
    std::uint8_t background = 0xFF;
};

// The desktop's corner value (DWMWCP_*) for a corner style, and the radius drawn for it.
std::uint32_t dwm_corner_preference(CornerStyle corner);
float corner_radius(CornerStyle corner);

struct WindowFrame {
    ui::StyleRefinement style;  // for the content box, over the frame's own defaults
    std::vector<ui::AnyElement> children;
    InputRegion input_region = InputRegion::Window;
    CornerStyle corner = CornerStyle::Default;
    WindowBackground background = WindowBackground::Opaque;

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

}  // namespace vemo_ui::components::window

#pragma once

// TitleBar: the strip a window draws in place of the system's title bar. It shows the window's
// controls in the arrangement of the desktop it imitates, optionally the application icon, an icon
// and a title, and the caller's content at fixed places. It is the window's drag handle: with the
// `Windows` style through the platform's hit test (the bar is marked as the drag area), with the
// other styles through its own listeners, which start a system move.

#include <optional>
#include <string>
#include <vector>

#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/style/style.hpp"
#include "vemo_ui/src/components/window/window_controls.hpp"

namespace vemo_ui::components::window {

struct TitleBar {
    explicit TitleBar(ui::ElementId bar_id) : id(std::move(bar_id)) {}

    ui::StyleRefinement style;           // applied after the bar's own layout and paddings
    std::vector<ui::AnyElement> start;   // after the title
    std::vector<ui::AnyElement> center;  // in the centred middle area
    std::vector<ui::AnyElement> end;     // before the right-hand controls
    std::vector<WindowControl> controls = {WindowControl::Minimize, WindowControl::Maximize,
                                           WindowControl::Close};
    ui::ElementId id;
    std::optional<std::string> title;
    std::optional<std::string> icon;  // an icon name
    std::optional<ui::AnyElement> leading;
    std::optional<ui::AnyElement> toolbar;
    WindowCallback on_close;  // run by the close button instead of closing
    float height = 40;
    bool show_app_icon = false;
    bool inert = false;  // no drag handle, controls do nothing
    ChromeStyle chrome = ChromeStyle::Windows;

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

// The room the `Mac` style keeps free on the left for the system's own buttons.
inline constexpr float kMacControlsWidth = 72;

}  // namespace vemo_ui::components::window

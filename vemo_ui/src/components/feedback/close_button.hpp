#pragma once

// CloseButton: the small icon-only button that dismisses an alert or a toast. A render-once record;
// its only state is the pointer state (hovered, pressed), kept under the child "pointer" of its id.
// It lights up while active (hovered or pressed), calls the caller's click handler after stopping
// the click's propagation, and takes no keyboard focus.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/core/color.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/input/interactivity.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"
#include "vemo_ui/src/components/feedback/progress.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {

// How a colour is applied: the Button's variants, shared by the close button.
enum class Variant : std::uint8_t { Solid = 0, Outline = 1, Soft = 2, Subtle = 3, Ghost = 4, Link = 5 };

struct PointerState {
    bool hovered = false;
    bool pressed = false;  // the left button went down on it and has not been released over it
    bool active() const { return hovered || pressed; }
};

// Background, icon and (outline and subtle only) border.
struct CloseButtonLook {
    ui::Hsla background;
    ui::Hsla icon;
    std::optional<ui::Hsla> border;
};

struct CloseButtonColors {
    CloseButtonLook resting;
    CloseButtonLook active;
};

CloseButtonColors close_button_colors(const theme::Theme& theme, ColorRole role, Variant variant);

struct CloseButtonSize {
    float icon = 0;     // px
    float padding = 0;  // px on each side
};
// Icon size and padding for a ButtonSize byte (0 to 4; a larger one counts as 4).
CloseButtonSize close_button_size(std::uint8_t size);

struct CloseButton {
    using ClickHandler = std::function<void(const ui::ClickEvent&, ui::Window&, ui::App&)>;

    std::shared_ptr<const ClickHandler> on_click;
    std::string_view label_key = "alert.close";  // static text
    SharedText label;                            // used instead of the translated key
    std::string icon = "i-lucide-x";
    ui::ElementId id = "close";
    std::optional<ui::Hsla> icon_color;
    std::optional<ui::Hsla> active_background;
    ColorRole color = ColorRole::Neutral;
    Variant variant = Variant::Link;
    std::uint8_t size = 2;
    bool round = false;
    bool compact = true;

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

ui::AnyElement render_close_button(CloseButton record, ui::Window& window, ui::App& app);

// The colours the button shows in `state` (the colour rules of the record's overrides applied).
CloseButtonLook close_button_look(const CloseButton& record, const CloseButtonColors& colors, PointerState state);

}  // namespace vemo_ui::components::feedback

#pragma once

// Alert: an inline message box, a tinted or filled panel with an optional leading icon or avatar,
// a title, an optional description, optional action buttons and an optional close button. A
// render-once record that keeps nothing between frames (the close button keeps its own pointer
// state); assistive technology hears it as an alert.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/color.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/style/style.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/data_display/avatar.hpp"
#include "vemo_ui/src/components/feedback/close_button.hpp"
#include "vemo_ui/src/components/feedback/progress.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {

enum class AlertVariant : std::uint8_t { Solid = 0, Outline = 1, Soft = 2, Subtle = 3 };

// What a provider scope may set for the Alerts inside it; 255 stands for absent.
struct AlertDefaults {
    std::uint8_t variant = 255;  // an AlertVariant
    std::uint8_t color = 255;    // a ColorRole
};

// Background, text and (outline and subtle only) border.
struct AlertColors {
    ui::Hsla background;
    ui::Hsla text;
    std::optional<ui::Hsla> border;
};
AlertColors alert_colors(const theme::Theme& theme, ColorRole role, AlertVariant variant);

// The accessible label: "title: description", the description alone under an empty title, or
// the title without a description.
std::string alert_label(const std::string& title, const std::optional<std::string>& description);

struct Alert {
    using CloseHandler = std::function<void(ui::Window&, ui::App&)>;

    ui::StyleRefinement style;  // applied to the root last
    std::optional<data_display::Avatar> avatar;
    std::vector<action::Button> actions;
    std::optional<CloseButton> close;
    ui::ElementId id;
    std::string title;  // empty: no title
    std::optional<std::string> description;
    std::optional<std::string> icon;        // used when there is no avatar
    std::optional<std::string> close_icon;  // replaces the close button's icon
    std::shared_ptr<const CloseHandler> on_close;  // becomes the close button's click handler
    float icon_size = 20;
    Orientation orientation = Orientation::Vertical;
    bool color_explicit = false;
    bool variant_explicit = false;
    AlertVariant variant = AlertVariant::Solid;
    ColorRole color = ColorRole::Primary;

    Alert(ui::ElementId element_id, std::string title_text)
        : id(std::move(element_id)), title(std::move(title_text)) {}

    // The two fields that provider defaults may fill: setting one marks it as the caller's.
    Alert&& set_color(ColorRole role) {
        color = role;
        color_explicit = true;
        return std::move(*this);
    }
    Alert&& set_variant(AlertVariant value) {
        variant = value;
        variant_explicit = true;
        return std::move(*this);
    }

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

ui::AnyElement render_alert(Alert record, ui::Window& window, ui::App& app);

// The corner radius: the theme's radius ÷ 1.5 × 2 (8 px at 6 px, 16 px at 12 px).
float alert_radius(const theme::Theme& theme);

}  // namespace vemo_ui::components::feedback

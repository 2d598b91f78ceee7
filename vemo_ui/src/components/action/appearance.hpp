#pragma once

// The Button's colours for every colour role and variant, and the colour arithmetic its looks use:
// the pressed background, the dimmed text of an inactive button, and the colour of a leading icon.
// Pure functions of the theme.

#include <cstdint>
#include <optional>

#include "ui/core/color.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"

namespace vemo_ui::theme {
struct Theme;
}  // namespace vemo_ui::theme

namespace vemo_ui::components::action {

enum class ButtonVariant : std::uint8_t {
    Filled = 0,
    Outlined = 1,
    Tinted = 2,
    TintedOutlined = 3,
    Transparent = 4,
    Plain = 5,
};
inline constexpr int kButtonVariantCount = 6;

struct ButtonColors {
    std::optional<ui::Hsla> border;        // the 1-pixel inset border; none: no border
    std::optional<ui::Hsla> focus_border;  // the border while focused; none: the normal border
    ui::Hsla background;
    ui::Hsla text;
    ui::Hsla hover_background;
    ui::Hsla hover_text;
    ui::Hsla ring;  // the focus ring
    bool operator==(const ButtonColors&) const = default;
};

ButtonColors button_colors(const theme::Theme& theme, ColorRole color, ButtonVariant variant);

// Mixed in straight RGB (each channel clamped to 0..1) and converted back to HSL; t is clamped to
// 0..1 and NaN counts as 0. Alpha moves linearly from `from`'s to `to`'s.
ui::Hsla mix_hsla(ui::Hsla from, ui::Hsla to, float t);

// `top` composited on `base` by top's alpha, keeping base's alpha: top when it is opaque, base
// when it is fully transparent.
ui::Hsla over(ui::Hsla base, ui::Hsla top);

// The background of a pressed button for the theme's interaction style: the hover background, or
// for styles 2 and 3 (when it is not fully transparent) that with a black or white overlay.
ui::Hsla pressed_background(const theme::Theme& theme, const ButtonColors& colors);
// 0.79 for interaction style 1, else 1.
float pressed_opacity(const theme::Theme& theme);

// A text colour as an inactive button shows it: composited on its background, that on the page
// background, and then three quarters of the way from the page background to the result.
ui::Hsla dimmed_text(const theme::Theme& theme, ui::Hsla text, ui::Hsla background);

// The colour of a leading icon drawn in a role (Neutral is the strong text colour).
ui::Hsla leading_icon_role_color(const theme::Theme& theme, ColorRole role);

}  // namespace vemo_ui::components::action

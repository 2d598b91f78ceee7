/*
 * Turns a theme, a color role and a button variant into the colors a button is drawn with, and
 * derives its pressed and dimmed looks from them. Neutral buttons take their tones from the
 * theme's own surfaces, text and borders, while other roles build nearly everything from one base
 * color at different alphas. The pressed and dimmed colors are then blended from finished colors,
 * channel by channel in RGB. Nothing is stored between calls, so colors have to be computed again
 * when the theme changes.
 */
#include "vemo_ui/src/components/action/appearance.hpp"

#include <algorithm>
#include <cmath>

#include "vemo_ui/src/components/action/role_color.hpp"
#include "vemo_ui/src/theme/design/palette.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::action {
namespace {

ui::Hsla role_base(const theme::Theme& theme, ColorRole role) {
    return role_color(theme, role, theme.text_strong());
}

// C with its alpha set to x times C's own.
ui::Hsla at(ui::Hsla c, float x) {
    return c.opacity(x);
}

// Low alphas let whatever lies behind the button show through, so one base color serves on
// different surfaces. Variants that set no border keep the value-initialized border fields.
ButtonColors role_colors(const theme::Theme& theme, ui::Hsla c, ButtonVariant variant) {
    ButtonColors colors{};
    colors.ring = at(c, 0.25f);
    switch (variant) {
        case ButtonVariant::Filled:
            colors.background = c;
            colors.text = theme.text_on_inverse();
            colors.hover_background = at(c, 0.75f);
            colors.hover_text = theme.text_on_inverse();
            break;
        case ButtonVariant::Outlined:
            colors.background = at(c, 0);
            colors.text = c;
            colors.hover_background = at(c, 0.1f);
            colors.hover_text = c;
            colors.border = at(c, 0.5f);
            colors.focus_border = c;
            break;
        case ButtonVariant::Tinted:
        case ButtonVariant::TintedOutlined:
            colors.background = at(c, 0.1f);
            colors.text = c;
            colors.hover_background = at(c, 0.15f);
            colors.hover_text = c;
            if (variant == ButtonVariant::TintedOutlined) {
                colors.border = at(c, 0.25f);
                colors.focus_border = c;
            }
            break;
        case ButtonVariant::Transparent:
            colors.background = at(c, 0);
            colors.text = c;
            colors.hover_background = at(c, 0.1f);
            colors.hover_text = c;
            break;
        case ButtonVariant::Plain:
            colors.background = at(c, 0);
            colors.text = c;
            // Stays fully transparent on hover; the text fades to 0.75 instead. pressed_background
            // then returns this color unchanged.
            colors.hover_background = at(c, 0);
            colors.hover_text = at(c, 0.75f);
            break;
    }
    return colors;
}

// Both text colors are set before the switch as defaults. Filled replaces both; Plain replaces
// only the resting one, so its text goes from soft to normal on hover.
ButtonColors neutral_colors(const theme::Theme& theme, ButtonVariant variant) {
    ButtonColors colors{};
    colors.ring = at(theme.border_inverse(), 0.25f);
    colors.text = theme.text();
    colors.hover_text = theme.text();
    switch (variant) {
        case ButtonVariant::Filled:
            colors.background = theme.background_inverse();
            colors.text = theme.text_on_inverse();
            colors.hover_background = at(theme.background_inverse(), 0.9f);
            colors.hover_text = theme.text_on_inverse();
            break;
        case ButtonVariant::Outlined:
            colors.background = theme.background();
            colors.hover_background = theme.background_raised();
            colors.border = theme.border_emphasis();
            colors.focus_border = theme.border_inverse();
            break;
        case ButtonVariant::Tinted:
        case ButtonVariant::TintedOutlined:
            colors.background = theme.background_raised();
            colors.hover_background = at(theme.background_emphasis(), 0.75f);
            if (variant == ButtonVariant::TintedOutlined) {
                colors.border = theme.border_emphasis();
                colors.focus_border = theme.border_inverse();
            }
            break;
        case ButtonVariant::Transparent:
            colors.background = at(theme.background_raised(), 0);
            colors.hover_background = theme.background_raised();
            break;
        case ButtonVariant::Plain:
            colors.background = at(theme.background_raised(), 0);
            colors.text = theme.text_soft();
            colors.hover_background = at(theme.background_raised(), 0);
            break;
    }
    return colors;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

ButtonColors button_colors(const theme::Theme& theme, ColorRole color, ButtonVariant variant) {
    if (color == ColorRole::Neutral) {
        return neutral_colors(theme, variant);
    }
    return role_colors(theme, role_base(theme, color), variant);
}

// Mixes in RGB, so the result doesn't pass through unrelated hues. With t at 0.75, a channel going
// from 0.2 to 0.6 gives 0.2 + 0.75 * 0.4 = 0.5.
ui::Hsla mix_hsla(ui::Hsla from, ui::Hsla to, float t) {
    // NaN is tested first because clamping wouldn't remove it; it counts as 0 and yields the
    // starting color.
    t = std::isnan(t) ? 0.0f : clamp01(t);
    const ui::Rgba a = ui::to_rgba(from);
    const ui::Rgba b = ui::to_rgba(to);
    const auto mix = [t](float x, float y) { return clamp01(x) + t * (clamp01(y) - clamp01(x)); };
    return theme::hsla_from_rgb(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), from.a + t * (to.a - from.a));
}

// Lays top over base but keeps the base's alpha, unless top is opaque and replaces it whole. White
// at alpha 0.1 over a channel of 0.5 gives 0.1 + 0.45 = 0.55.
ui::Hsla over(ui::Hsla base, ui::Hsla top) {
    if (top.a >= 1.0f) {
        return top;
    }
    // Written as a negation so that a NaN alpha also returns the base.
    if (!(top.a > 0.0f)) {
        return base;
    }
    const ui::Rgba b = ui::to_rgba(base);
    const ui::Rgba o = ui::to_rgba(top);
    const float alpha = top.a;
    const auto blend = [alpha](float under, float above) {
        return clamp01(above) * alpha + clamp01(under) * (1.0f - alpha);
    };
    return theme::hsla_from_rgb(blend(b.r, o.r), blend(b.g, o.g), blend(b.b, o.b), base.a);
}

ui::Hsla pressed_background(const theme::Theme& theme, const ButtonColors& colors) {
    const std::uint8_t style = theme.interaction_style;
    // A transparent hover color is returned as it is, since over keeps the base's alpha and an
    // overlay would stay invisible.
    if ((style != 2 && style != 3) || colors.hover_background.is_transparent()) {
        return colors.hover_background;
    }
    // In a light theme, style 2 darkens a channel of 0.5 to 0.5 * 0.88 = 0.44.
    const float alpha = style == 3 ? 0.1f : (theme.dark ? 0.1f : 0.12f);
    const ui::Hsla overlay = theme.dark ? ui::white().opacity(alpha) : ui::black().opacity(alpha);
    return over(colors.hover_background, overlay);
}

// Style 1 shows a press through opacity and gets no overlay from pressed_background, so the two
// effects don't add up.
float pressed_opacity(const theme::Theme& theme) {
    return theme.interaction_style == 1 ? 0.79f : 1.0f;
}

// Flattens the background onto the page and the text onto that before fading, so translucent
// colors dim by what is actually seen. Black text on a white page ends at 1 - 0.75 = 0.25 per
// channel.
ui::Hsla dimmed_text(const theme::Theme& theme, ui::Hsla text, ui::Hsla background) {
    const ui::Hsla page = theme.background();
    return mix_hsla(page, over(over(page, background), text), 0.75f);
}

// Has no separate path for Neutral, unlike button_colors: that role also goes through role_color.
ui::Hsla leading_icon_role_color(const theme::Theme& theme, ColorRole role) {
    return role_base(theme, role);
}

}  // namespace vemo_ui::components::action

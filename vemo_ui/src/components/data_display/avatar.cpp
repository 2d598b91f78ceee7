/*
 * Turns an avatar's recorded options into elements, from the inside out. Size and colour are
 * settled first: the avatar's own value, then a provider's, then the built-in one. From these come
 * the picture, or the icon or initials that stand in for it, then the tinted circle around it, and
 * last the chip around the circle if one is asked for. In the byte-sized options 0xFF means "not
 * set", so each is tested for it before it is used as a step or a role.
 */
#include "vemo_ui/src/components/data_display/avatar.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/core/utf8.hpp"
#include "ui/elements/elements.hpp"
#include "vemo_ui/src/components/action/line_height.hpp"
#include "vemo_ui/src/components/action/role_color.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/image/image_element.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::data_display {
namespace {

// Zero passes through and gives a 0 px circle; NaN, infinity and negative factors are replaced.
float usable_scale(float scale) {
    return std::isfinite(scale) && scale >= 0 ? scale : 1.0f;
}

// Applied inside both size functions as well as in render, so a step of 200 gives 16 + 4 × 8 = 48
// px from whichever caller.
AvatarSize clamped(AvatarSize step) {
    return std::min(step, kMaxAvatarSize);
}

// The role colour of the initials; none for Neutral and for no colour.
std::optional<ui::Hsla> role_color(const theme::Theme& theme, std::uint8_t role) {
    // The range check comes before the cast and also catches 0xFF, the unset colour.
    if (role >= action::kColorRoleCount || role == static_cast<std::uint8_t>(ColorRole::Neutral)) {
        return std::nullopt;
    }
    return action::role_color(theme, static_cast<ColorRole>(role), {});
}

}  // namespace

std::string avatar_initials(const std::optional<std::string>& text, const std::optional<std::string>& alt) {
    if (text && !text->empty()) {
        return *text;
    }
    std::string initials;
    if (!alt) {
        return initials;
    }
    const std::string_view words = *alt;
    int taken = 0;
    // True at the start so that text without a leading space still yields its first character.
    // Further spaces merely set it again: "ada  lovelace king" gives "a", then "l", and the loop
    // stops before "king".
    bool at_word_start = true;
    for (std::size_t at = 0; at < words.size() && taken < 2;) {
        const ui::utf8::Decoded decoded = ui::utf8::decode(words, at);
        if (decoded.code_point == U' ') {
            at_word_start = true;
        } else if (at_word_start) {
            // A malformed byte is one U+FFFD character: it is written as U+FFFD, never half a scalar.
            if (decoded.code_point == 0xFFFD && words.substr(at, decoded.length) != "\xEF\xBF\xBD") {
                // A U+FFFD really present in the input is three bytes long and is copied below
                // like any other character. Only a bad sequence gets here, and copying its bytes
                // would put invalid UTF-8 into the result.
                initials += "\xEF\xBF\xBD";
            } else {
                initials.append(words.substr(at, decoded.length));
            }
            at_word_start = false;
            ++taken;
        }
        // Steps over the whole character, so the loop relies on a length of at least 1, for
        // malformed bytes too.
        at += decoded.length;
    }
    return initials;
}

ui::AnyElement avatar_content(const AvatarContent& content) {
    if (content.icon) {
        // Scale 0 makes the font size 0; the icon is still asked for at 1 px or more.
        return icon::Icon(*content.icon).size(std::max(content.font_size, 1.0f)).color(content.text_color);
    }
    return ui::div()
        .truncate()
        .overflow_hidden()
        .text_color(content.text_color)
        .font_weight(ui::FontWeight::medium())
        .child(ui::text(content.initials.empty() ? std::string("\xC2\xA0") : content.initials));
}

float avatar_diameter(AvatarSize step, float scale) {
    return (16.0f + 4.0f * static_cast<float>(clamped(step))) * usable_scale(scale);
}

float avatar_font_size(AvatarSize step, float scale) {
    // Half the diameter at each step: step 4 at scale 1 gives 8 + 8 = 16 px in a 32 px circle.
    return (8.0f + 2.0f * static_cast<float>(clamped(step))) * usable_scale(scale);
}

ui::AnyElement Avatar::render(ui::Window&, ui::App& app) && {
    std::uint8_t default_color = 0xFF;
    std::uint8_t default_size = 0xFF;
    // Colour and size are filled separately, each by the first defaults visited that hold a valid
    // one. One provider can give the colour and another the size, and an out-of-range value is
    // passed over, not clamped.
    providers::for_each_component_defaults<Avatar, AvatarDefaults>(app, [&](const AvatarDefaults& d) {
        if (default_color == 0xFF && d.color < action::kColorRoleCount) {
            default_color = d.color;
        }
        if (default_size == 0xFF && d.size <= kMaxAvatarSize) {
            default_size = d.size;
        }
    });
    const AvatarSize step = clamped(size_ != 0xFF          ? size_
                                    : default_size != 0xFF ? default_size
                                                           : kDefaultAvatarSize);
    // An explicit Neutral counts as set: it keeps a provider's colour out and ends in the plain
    // colours below.
    const std::uint8_t role = color_ != 0xFF ? color_ : default_color;

    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    ui::Hsla text_color = current->text_soft();
    ui::Hsla background = current->background_raised();
    if (const std::optional<ui::Hsla> c = role_color(*current, role)) {
        text_color = *c;
        background = c->opacity(0.1f);
    }

    const float diameter = avatar_diameter(step, scale_);
    const float font_size = avatar_font_size(step, scale_);
    // Made before the branch because it is needed both without a source and when a source fails to
    // load.
    AvatarContent content{avatar_initials(text_, alt_), icon_, text_color, font_size};

    ui::AnyElement inside;
    if (src_) {
        image::ImageElement picture =
            image::image_element(image::ImageSource::from_text(*src_), diameter, diameter)
                .w_full()
                .h_full()
                .rounded(9999);
        if (style_) {
            picture.style([&](ui::StyleRefinement& s) {
                // The picture has its own full rounding, so a squarer corner set on the circle
                // alone would still show a round image. Only corners present in the style are
                // copied; the rest stay round.
                for (auto field :
                     {&ui::StyleRefinement::radius_top_left, &ui::StyleRefinement::radius_top_right,
                      &ui::StyleRefinement::radius_bottom_right, &ui::StyleRefinement::radius_bottom_left}) {
                    if ((*style_).*field) {
                        s.*field = (*style_).*field;
                    }
                }
            });
        }
        // The failure builder owns its copy of what it draws; the loading one needs nothing.
        picture.loading([] { return ui::AnyElement(ui::div()); }).failure([copy = content] {
            return avatar_content(copy);
        });
        inside = std::move(picture);
    } else {
        inside = avatar_content(content);
    }

    const std::string alt = alt_.value_or("");
    // Built from alt and src alone, so two avatars with the same pair get the same id.
    ui::Div circle = ui::div()
                         .id(ui::ElementId("avatar-" + alt + "-" + src_.value_or("")))
                         .flex()
                         .flex_none()
                         .flex_basis(ui::auto_length())
                         .items_center()
                         .justify_center()
                         .w(ui::px(diameter))
                         .h(ui::px(diameter))
                         .rounded(9999)
                         .overflow_hidden()
                         .bg(background)
                         .text_size(ui::px(font_size))
                         .line_height(ui::LineHeight::pixels(action::line_height_for(font_size)))
                         .child(std::move(inside));
    // Tests for presence, not content: an alt given as "" still makes an image node, with an empty
    // name.
    if (alt_) {
        ui::AccessibilityProperties properties;
        properties.role = ui::AccessibilityRole::Image;
        properties.name = alt;
        circle.accessibility(std::move(properties));
    }
    if (style_) {
        // Has to follow the circle's own settings, or they would override the caller's style.
        circle.refine(*style_);
    }
    // Hidden does not return here: it goes on into the wrapper, so switching between Hidden and
    // Shown doesn't move the circle.
    if (chip_ == AvatarChip::None) {
        return circle;
    }
    action::Chip chip(std::move(circle));
    // Takes the clamped step but not the scale, so a scaled avatar passes the same chip size as an
    // unscaled one.
    chip.size(step)
        .color(chip_color_)
        .position(chip_position_)
        .inset(chip_inset_)
        .standalone(false)
        .show(chip_ == AvatarChip::Shown);
    if (chip_text_) {
        chip.text(*chip_text_);
    }
    return chip;
}

}  // namespace vemo_ui::components::data_display

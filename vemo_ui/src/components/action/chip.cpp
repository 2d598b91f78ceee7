/*
 * Turns a Chip into elements: a round dot, alone or laid over a corner of its content. Rendering
 * first settles colour and size from the chip's own setters, then the provider defaults, then the
 * member defaults, and builds the dot from them. It then returns the dot alone, the wrapped
 * content alone, or the content with the dot placed inside or centred on a corner. Content and
 * text are moved out on the way, so a chip renders once.
 */
#include "vemo_ui/src/components/action/chip.hpp"

#include <algorithm>

#include "ui/elements/elements.hpp"
#include "vemo_ui/src/components/action/role_color.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::action {

ui::Hsla chip_dot_color(const theme::Theme& theme, ColorRole role) {
    return role_color(theme, role, theme.background_inverse());
}

ui::AnyElement Chip::render(ui::Window&, ui::App& app) && {
    std::uint8_t default_color = 0xFF;
    std::uint8_t default_size = 0xFF;
    providers::for_each_component_defaults<Chip, ChipDefaults>(app, [&](const ChipDefaults& d) {
        // The first valid value visited wins, for colour and size separately; 0xFF marks a choice
        // still open. An absent or out-of-range colour fails the bound, so the cast below stays
        // within the enum.
        if (default_color == 0xFF && d.color < kColorRoleCount) {
            default_color = d.color;
        }
        if (default_size == 0xFF && d.size <= kMaxChipSize) {
            default_size = d.size;
        }
    });
    if (default_color != 0xFF && !color_set_) {
        color_ = static_cast<ColorRole>(default_color);
    }
    if (default_size != 0xFF && !size_set_) {
        size_ = default_size;
    }

    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    // The clamp keeps a step set above 8 in range: the default step 4 gives 8 px, a step of 20
    // gives 12 px.
    const float d = 4.0f + static_cast<float>(std::min(size_, kMaxChipSize));
    ui::Div dot = ui::div()
                      .flex()
                      .flex_none()
                      .flex_basis(ui::auto_length())
                      .items_center()
                      .justify_center()
                      .h(ui::px(d))
                      .min_w(ui::px(d))
                      .rounded(9999)
                      .bg(chip_dot_color(*current, color_))
                      .shadow({ui::BoxShadow{current->background(), {0, 0}, 0, 1, false}})
                      .text_color(current->text_on_inverse())
                      .text_size(ui::px(d))
                      .line_height(ui::LineHeight::pixels(d))
                      .font_weight(ui::FontWeight::medium())
                      .whitespace_nowrap();
    if (!dot_content_.empty()) {
        dot.child(std::move(dot_content_));
    }
    if (text_) {
        dot.child(ui::text(std::move(*text_)));
    }
    if (standalone_) {
        return dot;
    }

    const bool top = position_ == ChipPosition::TopRight || position_ == ChipPosition::TopLeft;
    const bool right = position_ == ChipPosition::TopRight || position_ == ChipPosition::BottomRight;
    const auto place = [&](ui::Div& box) {
        box.absolute();
        if (top) {
            box.top(ui::px(0));
        } else {
            box.bottom(ui::px(0));
        }
        if (right) {
            box.right(ui::px(0));
        } else {
            box.left(ui::px(0));
        }
    };

    ui::Div wrapper = ui::div()
                          .relative()
                          .flex()
                          .flex_none()
                          .flex_basis(ui::auto_length())
                          .items_center()
                          .justify_center()
                          .child(std::move(content_));
    // A hidden dot still leaves the wrapper around the content, so showing it later does not
    // change how the content is laid out.
    if (!show_) {
        return wrapper;
    }
    if (inset_) {
        place(dot);
        return std::move(wrapper).child(std::move(dot));
    }
    // A 0 × 0 box on the corner with the dot centred on it: the dot's centre is the corner.
    ui::Div anchor = ui::div().w(ui::px(0)).h(ui::px(0)).flex().items_center().justify_center();
    // Only the empty anchor is positioned; the dot overflows it evenly, so an 8 px dot reaches 4
    // px beyond the corner each way.
    place(anchor);
    return std::move(wrapper).child(std::move(anchor).child(std::move(dot)));
}

}  // namespace vemo_ui::components::action

/*
 * Turns plain values and theme colours into the element trees that the setup's screens put
 * together. The text builders share `styled_text`, which gives the drawn text and its accessible
 * name the same string, and the larger pieces are composed from them. Optional parts are left out
 * of the tree when they have no value, apart from the app icon, which has a fallback. Only the
 * close button acts on the Setup, through the weak handle it is given.
 */
#include "src/setup/window/builders.hpp"

#include <algorithm>
#include <utility>

#include "ui/accessibility/accessibility.hpp"
#include "ui/elements/elements.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/image/image_element.hpp"

namespace kavrel::setup::view {

namespace {

using vemo_ui::components::icon::Icon;

ui::AccessibilityProperties text_node(std::string text) {
    ui::AccessibilityProperties properties;
    properties.role = ui::AccessibilityRole::StaticText;
    properties.name = std::move(text);
    return properties;
}

// The string is needed twice. The node gets a copy while the box is built, and only then is the
// original moved into the drawn text; moving it earlier would leave one of the two empty.
ui::Div styled_text(std::string text, TypeStep step, ui::Hsla color, ui::FontWeight weight) {
    ui::Div box = ui::div()
                      .text_size(ui::px(step.size))
                      .line_height(ui::LineHeight::pixels(step.line_height))
                      .font_weight(weight)
                      .text_color(color)
                      .accessibility(text_node(text));
    box.child(ui::text(std::move(text)));
    return box;
}

}  // namespace

ui::Div static_text(std::string text, TypeStep step, ui::Hsla color, ui::FontWeight weight) {
    return styled_text(std::move(text), step, color, weight);
}

ui::Div single_line_text(std::string text, TypeStep step, ui::Hsla color, ui::FontWeight weight) {
    // A flex item normally won't shrink below the width of its content. The minimum width of 0
    // allows it, and without that a long text would push its row wider instead of being cut.
    return styled_text(std::move(text), step, color, weight).min_w(ui::px(0)).truncate();
}

// The corner radius is far above half of the 44 px side, which makes the box a circle. It must not
// shrink, or a tight layout would turn it into an oval.
ui::AnyElement status_icon(std::string icon, ui::Hsla color) {
    return ui::div()
        .size(ui::px(44))
        .flex_shrink_0()
        .flex()
        .items_center()
        .justify_center()
        .rounded(9999)
        .bg(color.opacity(0.12f))
        .border(1)
        .border_color(color.opacity(0.25f))
        .child(Icon(std::move(icon)).size(22).color(color));
}

ui::AnyElement heading_block(std::string title, std::optional<std::string> text, const Theme& theme) {
    ui::AccessibilityProperties heading;
    heading.role = ui::AccessibilityRole::Heading;
    // The name takes a copy, because `title` is moved into the drawn text further down.
    heading.name = title;
    ui::Div block = ui::div().flex().flex_col().gap(ui::rems(0.25f));
    // This doesn't go through `static_text`, since that would give the title the StaticText role
    // and screen readers would no longer find a heading.
    block.child(ui::div()
                    .id("heading")
                    .text_size(ui::px(kTextXl.size))
                    .line_height(ui::LineHeight::pixels(kTextXl.line_height))
                    .font_weight(ui::FontWeight::semibold())
                    .text_color(theme.text_strong())
                    .accessibility(std::move(heading))
                    .child(ui::text(std::move(title))));
    // Without a text no child is added, so the column's gap leaves no blank space under the title.
    if (text) {
        block.child(static_text(std::move(*text), kTextSm, theme.text_soft()));
    }
    return block;
}

ui::AnyElement fact_row(const std::string& icon, std::string title, std::optional<std::string> description,
                        std::optional<ui::AnyElement> trailing, const Theme& theme) {
    // The column takes all the width that the icon and the trailing element leave, which keeps the
    // trailing element at the row's end. It may also shrink to 0, so long texts are cut rather
    // than pushing that element out.
    ui::Div texts = ui::div().flex().flex_col().flex_1().min_w(ui::px(0));
    texts.child(single_line_text(std::move(title), kTextSm, theme.text_strong(), ui::FontWeight::medium())
                    .id(ui::ElementId("fact-" + icon)));
    if (description) {
        texts.child(single_line_text(std::move(*description), kTextXs, theme.text_soft()));
    }
    ui::Div row = ui::div()
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(ui::rems(0.75f))
                      .p_x(ui::rems(1))
                      .p_y(ui::rems(0.75f))
                      .child(Icon(icon).size(18).color(theme.text_soft()))
                      .child(std::move(texts));
    if (trailing) {
        row.child(std::move(*trailing));
    }
    return row;
}

ui::AnyElement fact_card(std::vector<ui::AnyElement> rows, const Theme& theme) {
    ui::Div card = ui::div()
                       .flex()
                       .flex_col()
                       .rounded(8)
                       .border(1)
                       .border_color(theme.border())
                       .bg(theme.background_raised().opacity(0.5f))
                       .overflow_hidden();
    // The overflow is hidden so that the rows don't paint over the rounded corners. With no rows
    // the loop doesn't run and the card is empty.
    const std::size_t count = rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        ui::Div holder = ui::div().flex_col().child(std::move(rows[i]));
        // Every row but the last gets a line below it: three rows have two lines. Comparing `i +
        // 1` with the count avoids subtracting from an unsigned number.
        if (i + 1 < count) {
            holder.border_b(1).border_color(theme.border());
        }
        card.child(std::move(holder));
    }
    return card;
}

ui::AnyElement app_icon(ui::ElementId id, const std::optional<vemo_ui::components::image::EncodedImage>& icon,
                        float size, const Theme& theme) {
    ui::Div box = ui::div().id(std::move(id)).size(ui::px(size)).flex_shrink_0();
    if (icon) {
        return std::move(box).child(vemo_ui::components::image::image_element(*icon, size, size).size_full());
    }
    // The corners and the inner icon follow the size: 64 px gives a radius of 14.08 and an icon of
    // 32 px. The lower bound keeps the icon at 1 px or more when `size` is below 2.
    return std::move(box)
        .flex()
        .items_center()
        .justify_center()
        .rounded(0.22f * size)
        .bg(theme.primary())
        .child(Icon("i-lucide-package-open").size(std::max(1.0f, size / 2)).color(theme.text_on_inverse()));
}

std::string shown_name(const Setup& setup) {
    return std::string(setup.app_name());
}

vemo_ui::components::action::Button close_button(std::string label, ui::WeakEntity<Setup> setup) {
    using namespace vemo_ui::components::action;
    // `on_setup` makes a handler that takes a window and an app. The button also passes the click
    // event, so the lambda below drops it and forwards the rest.
    auto close = on_setup(std::move(setup), [](Setup& state, ui::Window& window, ui::Context<Setup>& cx) {
        state.close_window(window, cx);
    });
    return Button(ui::ElementId("close"), std::move(label))
        .with_color(ColorRole::Neutral)
        .with_variant(ButtonVariant::Outlined)
        .with_on_click([close = std::move(close)](const ui::ClickEvent&, ui::Window& window, ui::App& app) {
            close(window, app);
        });
}

}  // namespace kavrel::setup::view

// The Modal's panel: header (title block or the caller's header, extra header content), body,
// footer and close button, or the caller's own content in their place; its width, height limit,
// corners, shadows and border; its accessibility node.

#include "vemo_ui/src/components/overlay/modal_panel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/components/scrolling/smooth_scroll.hpp"

namespace vemo_ui::components::overlay {

float modal_panel_width(float viewport_width, float max_width) {
    // A clamp whose upper bound lies below its lower one has no answer: such a limit counts as 0.
    const float limit = std::isnan(max_width) ? 0.0f : std::max(max_width, 0.0f);
    const float air = std::isnan(viewport_width) ? 0.0f : viewport_width - 32;
    return std::clamp(air, 0.0f, limit);
}

float modal_panel_max_height(float viewport_height, ui::Edges insets) {
    // A window shorter than the air and the insets gives no room, not a negative limit.
    return std::max(viewport_height - 64 - insets.top - insets.bottom, 0.0f);
}

namespace detail {
namespace {

constexpr float kSectionGap = 0.375f;  // rem

const std::vector<ui::BoxShadow>& panel_shadows() {
    static const std::vector<ui::BoxShadow> shadows = {
        {ui::Hsla{0, 0, 0, 0.1f}, {0, 10}, 15, -3, false},
        {ui::Hsla{0, 0, 0, 0.1f}, {0, 4}, 6, -4, false},
    };
    return shadows;
}

ui::Div title_block(const Modal& modal, const theme::Theme& theme) {
    ui::Div block = ui::div().flex_col();
    if (!modal.title.empty()) {
        block.child(ui::div()
                        .text_size(ui::rems(1))
                        .line_height(ui::LineHeight::pixels(ui::rems(1.5f).value))
                        .font_weight(ui::FontWeight::semibold())
                        .text_color(theme.text_strong())
                        .child(ui::text(modal.title)));
    }
    if (modal.description) {
        block.child(ui::div()
                        .m_t(ui::rems(0.25f))
                        .text_size(ui::rems(0.875f))
                        .line_height(ui::LineHeight::pixels(ui::rems(1.25f).value))
                        .text_color(theme.text_soft())
                        .child(ui::text(*modal.description)));
    }
    return block;
}

ui::AnyElement close_button(const ModalClose& look, const std::string& label_key, const ModalClosers& closers,
                            ui::App& app) {
    const bool rtl = providers::current_locale(app).direction == providers::TextDirection::Rtl;
    ui::Div place = ui::div().absolute().top(ui::rems(1));
    if (rtl) {
        place.left(ui::rems(1));
    } else {
        place.right(ui::rems(1));
    }
    return place.child(action::Button(ui::ElementId("close"), "")
                           .with_icon(look.icon)
                           .with_color(look.color)
                           .with_variant(look.variant)
                           .with_size(look.size)
                           .with_accessible_label(providers::translate(app, label_key))
                           .with_on_click([closers](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                               close_modal(closers, w, a);
                           }));
}

// The header's and the footer's row: centred items, neither growing nor shrinking.
ui::Div section_row() {
    return ui::div()
        .flex_row()
        .items_center()
        .gap(ui::rems(kSectionGap))
        .p_y(ui::rems(1))
        .p_x(ui::rems(1.5f))
        .flex_none();
}

// Header, body, footer and close button, each under its condition.
void add_sections(ui::Div& panel, Modal& modal, const ModalClosers& closers, const theme::Theme& theme,
                  ui::Window& window, ui::App& app) {
    const bool has_header = !modal.header.empty() || !modal.title.empty() || modal.description.has_value() ||
                            modal.close.has_value();
    const bool has_body = !modal.children.empty() || modal.show_body;
    const bool own_header = !modal.header.empty();
    if (has_header) {
        ui::Div row = section_row().min_h(ui::px(64));
        if (own_header) {
            row.child(std::move(modal.header));
        } else {
            if (!modal.title.empty() || modal.description) {
                row.child(title_block(modal, theme));
            }
            if (!modal.header_extra.empty()) {
                row.child(std::move(modal.header_extra));
            }
        }
        panel.child(std::move(row));
    }
    if (has_body) {
        ui::Div body = ui::div().id("body").flex_col().flex_1().min_h(ui::px(0)).p(ui::rems(1.5f));
        if (has_header) {
            body.border_t(1).border_color(theme.border());
        }
        // The children stack at their own heights, however little room the body has: it scrolls.
        body.child(ui::div().flex_col().flex_shrink_0().children(std::move(modal.children)));
        if (modal.overlay_scroll && !modal.fullscreen) {
            panel.child(std::move(body));  // the whole overlay scrolls instead
        } else {
            panel.child(
                scrolling::smooth_scroll(std::move(body), scrolling::ScrollAxis::Vertical, window, app));
        }
    }
    if (!modal.footer.empty()) {
        ui::Div row = section_row();
        if (has_header || has_body) {
            row.border_t(1).border_color(theme.border());
        }
        if (modal.footer_end) {
            row.justify_end();
        } else {
            row.justify_start();
        }
        panel.child(row.child(std::move(modal.footer)));
    }
    if (modal.close && !own_header) {
        panel.child(close_button(*modal.close, modal.close_label, closers, app));
    }
}

}  // namespace

ui::Div modal_panel(Modal& modal, const ModalClosers& closers, const theme::Theme& theme, ui::Window& window,
                    ui::App& app) {
    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::Dialog;
    if (!modal.title.empty()) {
        node.name = modal.title;
    }
    ui::Div panel = ui::div().id("content").flex_col().bg(theme.background()).accessibility(std::move(node));
    // Presses stop at the panel; over the scrolling overlay, which holds it, the wheel goes on.
    if (modal.overlay_scroll && !modal.fullscreen) {
        panel.block_mouse_except_scroll();
    } else {
        panel.block_mouse();
    }
    if (!modal.content.empty()) {
        panel.child(std::move(modal.content));
    } else {
        add_sections(panel, modal, closers, theme, window, app);
    }

    // The window's own insets: the layer covers the whole window, whatever providers pad below.
    const ui::Edges insets = window.safe_area_insets();
    if (modal.fullscreen) {
        panel.size_full();
        if (!insets.is_zero()) {
            panel.p_t(ui::px(insets.top))
                .p_r(ui::px(insets.right))
                .p_b(ui::px(insets.bottom))
                .p_l(ui::px(insets.left));
        }
        return panel;
    }
    const ui::Size viewport = window.viewport_size();
    panel.w(ui::px(modal_panel_width(viewport.width, modal.max_width)))
        .rounded(theme.radius_px * 4 / 3)
        .shadow(panel_shadows())
        .border(1)
        .border_color(theme.border());
    if (!modal.overlay_scroll) {
        panel.max_h(ui::px(modal_panel_max_height(viewport.height, insets))).overflow_hidden();
    }
    return panel;
}

}  // namespace detail
}  // namespace vemo_ui::components::overlay

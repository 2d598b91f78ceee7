/*
 * Turns a CheckControl record into a styled div for one frame. check_control_row looks up the
 * measures and the role colour, decides once whether focus is shown and whether the row is framed,
 * and passes these on so that box, frame and text agree. The focus ring goes on the row when it is
 * framed and on the indicator otherwise. The label is moved out of the record while the text
 * column is built, so the accessibility node, which also reads it, has to be made earlier. The
 * other two public helpers supply a lasting focus handle and add form field details to a finished
 * element.
 */
#include "vemo_ui/src/components/forms/check_control.hpp"

#include <algorithm>
#include <array>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/src/components/action/line_height.hpp"
#include "vemo_ui/src/components/action/role_color.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::forms {

namespace {

// Indexed by the value of CheckSize, so the rows must stay in the enum's order. Columns follow
// CheckSizeSpec: Medium has a 16 px box, a 14 px icon, a 6 px dot, 14 px text and a 20 px row.
constexpr std::array<CheckSizeSpec, 5> kSizes = {{
    {12, 10, 4, 12, 16},
    {14, 12, 4, 12, 16},
    {16, 14, 6, 14, 20},
    {18, 16, 6, 14, 20},
    {20, 18, 8, 16, 24},
}};

ui::BoxShadow focus_ring(ui::Hsla color) {
    return ui::BoxShadow{color.opacity(0.25f), {0, 0}, 0, 3};
}

ui::AnyElement indicator(const CheckControl& o, const CheckSizeSpec& spec, ui::Hsla c, bool focus_shown,
                         bool framed, const theme::Theme& theme) {
    // The radius 9999 is far more than half of any box here, which makes a radio button round. A
    // check box takes two thirds of the theme's radius, so 6 gives 4.
    ui::Div box = ui::div()
                      .flex()
                      .items_center()
                      .justify_center()
                      .flex_shrink_0()
                      .overflow_hidden()
                      .size(ui::px(spec.box))
                      .rounded(o.radio ? 9999 : theme.radius_px * 2 / 3)
                      .border(1);
    if (o.state != CheckState::Unchecked) {
        box.border_color(c).bg(c);
        if (o.radio) {
            box.child(ui::div().size(ui::px(spec.dot)).rounded(9999).bg(theme.background()));
        } else {
            // The conditional yields a temporary string, which the reference keeps alive to the
            // end of this block. The caller's icon replaces the check mark only in the Checked
            // state.
            const std::string& name =
                o.state == CheckState::Checked ? o.icon.value_or("i-lucide-check") : o.indeterminate_icon;
            box.child(icon::Icon(name).size(std::max(spec.icon, 1.0f)).color(theme.text_on_inverse()));
        }
    } else {
        // The || binds tighter than the ?:, so either a highlight or an unframed focus selects the
        // role colour.
        box.border_color(o.highlight || (focus_shown && !framed) ? c : theme.border_emphasis());
    }
    if (focus_shown && !framed) {
        box.shadow({focus_ring(c)});
    }
    if (o.disabled) {
        box.cursor(ui::CursorStyle::NotAllowed);
    }
    // The wrapper has the fixed height of spec.row, so the box stays near the top when a
    // description makes the text taller. At Medium a 16 px box is centred in 20 px, with 2 px
    // above and below.
    return ui::div().flex_shrink_0().flex().items_center().h(ui::px(spec.row)).child(std::move(box));
}

ui::AnyElement text_column(CheckControl& o, const CheckSizeSpec& spec, const theme::Theme& theme) {
    ui::Div column = ui::div()
                         .flex()
                         .flex_col()
                         .flex_grow(1)
                         .min_w(ui::px(0))
                         .text_size(ui::px(spec.text))
                         .line_height(ui::LineHeight::pixels(action::line_height_for(spec.text)));
    // The margin goes on the side that faces the indicator. A hidden indicator needs none, and the
    // caller's icon is then drawn in the column itself, at the size of the box.
    switch (o.indicator) {
        case IndicatorPosition::Start:
            column.m_start(ui::rems(0.5f));
            break;
        case IndicatorPosition::End:
            column.m_end(ui::rems(0.5f));
            break;
        case IndicatorPosition::Hidden:
            column.items_center().text_align(ui::TextAlign::Center).gap(ui::rems(0.25f));
            if (o.icon) {
                column.child(icon::Icon(*o.icon).size(std::max(spec.box, 1.0f)).color(theme.text()));
            }
            break;
    }
    if (!o.label.empty()) {
        ui::Div label = ui::div()
                            .flex()
                            .flex_row()
                            .font_weight(ui::FontWeight{500})
                            .text_color(theme.text())
                            .child(ui::text(std::move(o.label)));
        if (o.required) {
            label.child(ui::div().m_start(ui::rems(0.125f)).text_color(theme.error()).child(ui::text("*")));
        }
        column.child(std::move(label));
    }
    if (o.description) {
        column.child(ui::div().text_color(theme.text_soft()).child(ui::text(*o.description)));
    }
    return column;
}

// The name falls back from the accessible label to the visible one and then to a generic word, so
// it is not left empty merely because the row has no label.
ui::AccessibilityProperties row_node(const CheckControl& o) {
    ui::AccessibilityProperties node;
    node.role = o.radio ? ui::AccessibilityRole::RadioButton : ui::AccessibilityRole::CheckBox;
    if (o.accessible_label) {
        node.name = *o.accessible_label;
    } else if (!o.label.empty()) {
        node.name = o.label;
    } else {
        node.name = o.radio ? "Option" : "Checkbox";
    }
    switch (o.state) {
        case CheckState::Unchecked:
            node.toggled = ui::Toggled::False;
            break;
        case CheckState::Checked:
            node.toggled = ui::Toggled::True;
            break;
        case CheckState::Indeterminate:
            node.toggled = ui::Toggled::Mixed;
            break;
    }
    node.description = o.description;
    node.disabled = o.disabled;
    if (o.position_in_set) {
        // The stored index counts from 0 and the node's position from 1: (0, 3) becomes position 1
        // of 3.
        node.position_in_set = static_cast<std::size_t>(o.position_in_set->first + 1);
        node.set_size = static_cast<std::size_t>(o.position_in_set->second);
    }
    return node;
}

// A table row's corners: the block's outer corners only, mirrored in a right-to-left horizontal one.
ui::Corners table_corners(const CheckControl& o, float radius, bool rtl) {
    // Compares with 1 rather than testing for non-zero, since kNotInTable is 2 and must not count
    // as first.
    const bool first = o.table_first == 1;
    const bool last = o.table_last;
    ui::Corners corners;
    if (!o.horizontal) {
        corners.top_left = corners.top_right = first ? radius : 0;
        corners.bottom_left = corners.bottom_right = last ? radius : 0;
        return corners;
    }
    // In a right-to-left row the first item stands at the right, so first and last swap sides. An
    // item that is both first and last gets all four corners rounded.
    const bool round_left = rtl ? last : first;
    const bool round_right = rtl ? first : last;
    corners.top_left = corners.bottom_left = round_left ? radius : 0;
    corners.top_right = corners.bottom_right = round_right ? radius : 0;
    return corners;
}

}  // namespace

CheckSizeSpec check_size_spec(CheckSize size) {
    // A value past ExtraLarge is held to the last row instead of reading beyond the table: 7 would
    // use index 4.
    return kSizes[std::min<std::size_t>(static_cast<std::size_t>(size), kSizes.size() - 1)];
}

ui::FocusHandle keyed_focus_handle(const ui::ElementId& owner, const ui::ElementId& key, ui::Window& window,
                                   ui::App& app) {
    // The key is resolved inside the owner's id, so two owners can both use "focus" and keep
    // separate handles.
    const ui::Entity<ui::FocusHandle> entity = window.with_element_id(&owner, [&] {
        return window.use_keyed_state<ui::FocusHandle>(
            key, app, [](ui::Window&, ui::App&) { return ui::FocusHandle::create(); });
    });
    return entity.read(app);
}

ui::Div apply_form_field_accessibility(ui::Div element,
                                       const std::optional<form_field::FormFieldContext>& context) {
    if (!context) {
        return element;
    }
    auto& properties = element.interactivity().accessibility;
    // Properties that are already there are kept, so the role, name and toggle state set by
    // row_node survive. Below, invalid is overwritten either way, while required and the
    // description are touched only when the context supplies them.
    if (!properties) {
        properties = std::make_unique<ui::AccessibilityProperties>();
    }
    properties->invalid = context->invalid();
    if (context->required()) {
        properties->required = true;
    }
    if (context->message) {
        properties->description = context->message;
    }
    return element;
}

ui::Div check_control_row(CheckControl o, ui::Window& window, ui::App& app) {
    // The local shared pointer keeps the theme alive for as long as the reference below is used.
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const theme::Theme& theme = *current;
    const CheckSizeSpec spec = check_size_spec(o.size);
    const ui::Hsla c = action::role_color(theme, o.color, theme.background_inverse());
    const float r = theme.radius_px;
    // Wider than boxed below: a List row with a hidden indicator is a framed tile, but it gets no
    // padding or checked fill.
    const bool framed = o.variant != CheckVariant::List || o.indicator == IndicatorPosition::Hidden;
    // Focus is drawn only if the last input came from the keyboard, so focusing with the mouse
    // shows no ring. The handle is tested before it is asked, since the record may hold an empty
    // one.
    const bool focus_shown = !o.disabled && o.focus_handle && o.focus_handle.is_focused(window) &&
                             window.last_input_was_keyboard();
    const bool checked = o.state != CheckState::Unchecked;
    const bool boxed = o.variant == CheckVariant::Card || o.variant == CheckVariant::Table;

    // The checked fill and the frame's border of a framed row.
    ui::Hsla fill;
    ui::Hsla border;
    if (o.color == ColorRole::Neutral) {
        fill = theme.background_raised();
        border = checked && boxed ? theme.border_inverse().opacity(0.5f) : theme.border();
    } else {
        fill = c.opacity(0.1f);
        border = checked && boxed ? c.opacity(0.5f) : theme.border();
    }
    // Runs after the choice above so that a highlighted tile or keyboard focus overrides the
    // softer border with the full colour.
    if ((o.highlight && o.indicator == IndicatorPosition::Hidden && !o.disabled) || (framed && focus_shown)) {
        border = c;
    }
    const ui::Hsla hover_border = o.highlight ? border : theme.border_emphasis();

    ui::Div row = ui::div().id(o.id).accessibility(row_node(o)).relative().flex().items_start();
    if (o.indicator == IndicatorPosition::End) {
        row.flex_row_reverse();
    } else {
        row.flex_row();
    }
    if (o.width) {
        row.w(ui::px(*o.width > 0 ? *o.width : 0));
    }
    if (boxed) {
        row.p(ui::px(spec.icon)).border(1).border_color(border);
        if (checked) {
            row.bg(fill);
        }
    }
    if (o.variant == CheckVariant::Card) {
        row.rounded(r * 4 / 3);
    } else if (o.variant == CheckVariant::Table && o.table_first != kNotInTable) {
        // Each table row after the first is pulled back by 1 px, the width of its border, so that
        // neighbouring borders overlap as one line instead of doubling to 2 px.
        if (o.table_first == 0) {
            if (o.horizontal) {
                row.m_start(ui::px(-1));
            } else {
                row.m_t(ui::px(-1));
            }
        }
        const bool rtl = providers::current_locale(app).direction == providers::TextDirection::Rtl;
        row.rounded_corners(table_corners(o, r * 4 / 3, rtl));
    } else if (o.variant == CheckVariant::List && o.highlight && o.indicator == IndicatorPosition::Hidden &&
               !o.disabled) {
        row.border(1).border_color(c);
    }
    if (framed && focus_shown) {
        row.shadow({focus_ring(c)});
    }
    // Left off for checked and focused rows, whose fill and border the hover colours would
    // replace.
    if (boxed && !checked && !o.disabled && !focus_shown) {
        const ui::Hsla raised = theme.background_raised();
        row.hover([&](ui::StyleRefinement& s) {
            s.background = raised.opacity(0.5f);
            s.border_color = hover_border;
        });
    }
    // A disabled row gets neither a click handler nor focus tracking, so it cannot be activated
    // through this element.
    if (o.disabled) {
        row.opacity(0.75f).cursor(ui::CursorStyle::NotAllowed);
    } else {
        row.cursor(theme::uses_pointer_cursor() ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
        if (o.on_click) {
            row.on_click([on_click = o.on_click](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                // The pointer was tested when the handler was attached; this tests the function
                // inside it, because calling an empty std::function throws.
                if (*on_click) {
                    (*on_click)(w, a);
                }
            });
        }
        if (o.focus_handle) {
            o.focus_handle.tab_stop(o.tab_stop);
            row.track_focus(o.focus_handle);
        }
    }
    if (o.indicator != IndicatorPosition::Hidden) {
        row.child(indicator(o, spec, c, focus_shown, framed, theme));
    }
    if (!o.label.empty() || o.description) {
        row.child(text_column(o, spec, theme));
    }
    return row;
}

ui::AnyElement check_control(CheckControl options, ui::Window& window, ui::App& app) {
    return check_control_row(std::move(options), window, app);
}

}  // namespace vemo_ui::components::forms

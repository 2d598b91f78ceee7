/*
 * Builds an alert's element tree from a record that the render uses up. Provider defaults are
 * merged into the record first, since its colour and variant choose the palette for everything
 * after. The leading avatar or icon, the text column and a trailing box then go into one flex row,
 * where the orientation decides whether the action buttons sit under the text or in the trailing
 * box. The close button gets the alert's icon and handler before it joins the tree.
 */
#include "vemo_ui/src/components/feedback/alert.hpp"

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/feedback/role_color.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::feedback {
namespace {

constexpr std::uint8_t kAbsent = 255;
constexpr data_display::AvatarSize kAlertAvatarSize = 7;

// Variant and colour are resolved apart, so they may come from two different scopes: for each, the
// first visited defaults that set it win. A value the caller set outranks both.
void apply_defaults(Alert& record, const ui::App& app) {
    bool found = false;
    std::optional<std::uint8_t> variant;
    std::optional<std::uint8_t> color;
    providers::for_each_component_defaults<Alert, AlertDefaults>(app, [&](const AlertDefaults& defaults) {
        found = true;
        if (!variant && defaults.variant != kAbsent) {
            variant = defaults.variant;
        }
        if (!color && defaults.color != kAbsent) {
            color = defaults.color;
        }
    });
    if (!found) {
        return;
    }
    if (color && !record.color_explicit) {
        record.color = static_cast<ColorRole>(*color);
    }
    if (variant && !record.variant_explicit) {
        record.variant = static_cast<AlertVariant>(*variant);
    }
}

// Moves every button out of `actions`, leaving used-up elements behind, so it may run once per
// record; render_alert keeps to that by calling it in exactly one orientation branch.
ui::Div actions_box(std::vector<action::Button>& actions) {
    ui::Div box = ui::div().flex().flex_wrap().gap(ui::rems(0.375f)).flex_grow(0);
    for (action::Button& button : actions) {
        // The smallest size, marked as given, so no provider default changes it.
        (void)std::move(button).with_size(action::ButtonSize::ExtraSmall);
        box.child(std::move(button));
    }
    return box;
}

}  // namespace

// An empty result from role_color selects the neutral palette in the second switch. The role
// palette derives its tints from the one role colour by opacity, so with Subtle the background is
// that colour at 0.1, the text at full strength and the border at 0.25.
AlertColors alert_colors(const theme::Theme& t, ColorRole role, AlertVariant variant) {
    if (const auto c = role_color(t, role)) {
        switch (variant) {
            case AlertVariant::Outline:
                return {c->opacity(0), *c, c->opacity(0.25f)};
            case AlertVariant::Soft:
                return {c->opacity(0.1f), *c, {}};
            case AlertVariant::Subtle:
                return {c->opacity(0.1f), *c, c->opacity(0.25f)};
            case AlertVariant::Solid:
            default:
                return {*c, t.text_on_inverse(), {}};
        }
    }
    switch (variant) {
        case AlertVariant::Outline:
            return {t.background(), t.text_strong(), t.border()};
        case AlertVariant::Soft:
            return {t.background_raised().opacity(0.5f), t.text_strong(), {}};
        case AlertVariant::Subtle:
            return {t.background_raised().opacity(0.5f), t.text_strong(), t.border_emphasis()};
        case AlertVariant::Solid:
        default:
            return {t.background_inverse(), t.text_on_inverse(), {}};
    }
}

std::string alert_label(const std::string& title, const std::optional<std::string>& description) {
    if (!description) {
        return title;
    }
    if (title.empty()) {
        return *description;
    }
    return title + ": " + *description;
}

float alert_radius(const theme::Theme& theme) {
    return theme.radius_px / 1.5f * 2.0f;
}

ui::AnyElement Alert::render(ui::Window& window, ui::App& app) && {
    return render_alert(std::move(*this), window, app);
}

ui::AnyElement render_alert(Alert record, ui::Window&, ui::App& app) {
    apply_defaults(record, app);
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const AlertColors colors = alert_colors(*current, record.color, record.variant);
    const bool vertical = record.orientation == Orientation::Vertical;
    const bool has_actions = !record.actions.empty();

    ui::Div root = ui::div()
                       .id(record.id)
                       .relative()
                       .overflow_hidden()
                       .w_full()
                       .flex()
                       .flex_row()
                       .gap(ui::rems(0.625f))
                       .p(ui::rems(1))
                       .rounded(alert_radius(*current))
                       .bg(colors.background)
                       .text_color(colors.text);
    if (vertical) {
        root.items_start();
    } else {
        root.items_center();
    }
    // alert_colors gives a border for these two variants alone. It is drawn as a shadow with no
    // offset, which takes no room in the layout, so the content keeps its place whatever the
    // variant.
    if (colors.border && (record.variant == AlertVariant::Outline || record.variant == AlertVariant::Subtle)) {
        root.shadow({ui::BoxShadow{*colors.border, {0, 0}, 0, 1, true}});
    }

    // The avatar wins when both are given. One without a size gets the alert's size; one that
    // already has a size keeps it.
    if (record.avatar) {
        if (!record.avatar->has_size()) {
            (void)std::move(*record.avatar).size(kAlertAvatarSize);
        }
        root.child(ui::div().flex().flex_grow(0).child(std::move(*record.avatar)));
    } else if (record.icon) {
        // At least 1 px (and 1 px for a size that is not a number).
        const float size = record.icon_size >= 1 ? record.icon_size : 1.0f;
        root.child(ui::div().flex().flex_grow(0).child(
            icon::Icon(std::move(*record.icon)).size(size).color(colors.text)));
    }

    // The zero minimum width lets this column shrink below the natural width of its text, so long
    // text wraps instead of pushing the trailing box out of the row.
    ui::Div content = ui::div()
                          .flex()
                          .flex_col()
                          .flex_1()
                          .min_w(ui::px(0))
                          .text_size(ui::rems(0.875f))
                          .line_height(ui::LineHeight::pixels(ui::rems(1.25f).value));
    const bool titled = !record.title.empty();
    if (titled) {
        content.child(ui::div().font_weight(ui::FontWeight{500}).child(ui::text(record.title)));
    }
    if (record.description) {
        ui::Div description = ui::div().opacity(0.9f).child(ui::text(*record.description));
        // Without a title the margin would leave an empty strip above the description.
        if (titled) {
            description.m_t(ui::rems(0.25f));
        }
        content.child(std::move(description));
    }
    const std::string label = alert_label(record.title, record.description);
    if (vertical && has_actions) {
        content.child(actions_box(record.actions).m_t(ui::rems(0.625f)).items_start());
    }
    root.child(std::move(content));

    // The alert's own icon and handler replace whatever the close button carried; when they are
    // absent, the button's stay.
    if (record.close) {
        if (record.close_icon) {
            record.close->icon = std::move(*record.close_icon);
        }
        if (record.on_close) {
            // The wrapper drops the click event, which the alert's handler does not take, and
            // holds a shared reference, so the handler outlives this record.
            record.close->on_click = std::make_shared<const CloseButton::ClickHandler>(
                [handler = record.on_close](const ui::ClickEvent&, ui::Window& w, ui::App& a) { (*handler)(w, a); });
        }
    }
    // A vertical alert with actions but no close button gets no trailing box, since its actions
    // already went into the content column.
    if ((!vertical && has_actions) || record.close) {
        ui::Div trailing =
            ui::div().flex().flex_wrap().flex_grow(0).flex_shrink(0).items_center().gap(ui::rems(0.375f));
        if (!vertical && has_actions) {
            trailing.child(actions_box(record.actions).items_center());
        }
        if (record.close) {
            trailing.child(std::move(*record.close));
        }
        root.child(std::move(trailing));
    }

    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::Alert;
    node.name = label;
    root.accessibility(std::move(node));
    root.refine(record.style);
    return root;
}

}  // namespace vemo_ui::components::feedback

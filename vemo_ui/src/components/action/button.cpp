/*
 * Turns a filled-in Button record into one row of leading content, label and trailing content,
 * with its colours, accessibility data and input handlers. The render settles its inputs first
 * (inherited defaults, busy flag, link match, colours, sizes, icons), then builds the three parts,
 * then the row around them, and wraps that row in the hover tint. Two booleans kept under the
 * button's id carry state between frames: the hover callback writes one, the click code writes the
 * other, and the next render reads both. The order of the steps matters, because later ones read
 * fields that earlier ones overwrite or move out of the record.
 */
#include "vemo_ui/src/components/action/button.hpp"

#include <algorithm>
#include <cmath>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "ui/unicode/upper_case.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/router/src/href.hpp"
#include "vemo_ui/router/src/intent.hpp"
#include "vemo_ui/router/src/link.hpp"
#include "vemo_ui/src/components/action/button_click.hpp"
#include "vemo_ui/src/components/action/line_height.hpp"
#include "vemo_ui/src/components/action/tint.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::action {
namespace {

// Whether a refinement sets anything that decides the row's height.
bool sets_height(const ui::StyleRefinement& s) {
    // Padding, borders, font size and line height count because each changes the height the
    // content asks for, and direction because a column stacks the parts. A true result makes the
    // render leave out its computed height.
    return s.height || s.min_height || s.max_height || s.padding_top || s.padding_bottom || s.border_top ||
           s.border_bottom || s.text.font_size || s.text.line_height || s.flex_direction;
}

bool sets_colors(const ui::StyleRefinement& s) {
    // A border colour or an opacity does not count. When this is true, an inactive button keeps
    // its colours and is faded as a whole row instead.
    return s.background.has_value() || s.text.color.has_value();
}

// Unset differs from false: unset leaves the choice to the router, false turns preloading off for
// this link.
vemo_router::PreloadMode preload_mode(std::optional<bool> preload) {
    if (!preload) {
        return vemo_router::PreloadMode::RouterDefault;
    }
    return *preload ? vemo_router::PreloadMode::Always : vemo_router::PreloadMode::Never;
}

// Squares the corners that touch a neighbour. With r = 8, First in a horizontal group keeps 8 on
// the left and gets 0 on the right; in a vertical group it keeps 8 at the top and gets 0 at the
// bottom. Without a group all four stay at r.
ui::Corners group_corners(float r, const std::optional<ButtonGroup>& group) {
    ui::Corners c{r, r, r, r};
    if (!group) {
        return c;
    }
    switch (group->position) {
        case GroupPosition::Single:
            break;
        case GroupPosition::First:
            if (group->vertical) {
                c.bottom_left = c.bottom_right = 0;
            } else {
                c.top_right = c.bottom_right = 0;
            }
            break;
        case GroupPosition::Middle:
            c = {0, 0, 0, 0};
            break;
        case GroupPosition::Last:
            if (group->vertical) {
                c.top_left = c.top_right = 0;
            } else {
                c.top_left = c.bottom_left = 0;
            }
            break;
    }
    return c;
}

}  // namespace

ButtonSizeValues button_size_values(ButtonSize size) {
    switch (size) {
        case ButtonSize::ExtraSmall:
            return {16, 12, 4, 8, 0};
        case ButtonSize::Small:
            return {16, 12, 6, 10, 0};
        case ButtonSize::Medium:
            return {20, 14, 6, 10, 1};
        case ButtonSize::Large:
            return {20, 14, 8, 12, 1};
        case ButtonSize::ExtraLarge:
            return {24, 16, 8, 12, 2};
    }
    // Reached for a value outside the enum, which gets the Medium row.
    return {20, 14, 6, 10, 1};
}

ComponentIcons component_icons(const std::optional<std::string>& icon,
                               const std::optional<std::string>& leading_icon,
                               const std::optional<std::string>& trailing_icon,
                               const std::optional<std::string>& loading_icon, std::optional<bool> trailing,
                               bool leading, bool busy) {
    // An unset `trailing` equals neither true nor false, so both flags are false: the generic icon
    // then leads, and a trailing icon still shows.
    const bool trailing_true = trailing == true;
    const bool trailing_false = trailing == false;
    ComponentIcons chosen;
    // Being busy is enough to claim the leading side, even with no icon given, unless `trailing`
    // is true. That is where the loader appears on a text-only button.
    chosen.is_leading = leading_icon.has_value() || (leading && icon.has_value()) ||
                        ((icon.has_value() || busy) && !trailing_true);
    // Reads is_leading, so it must come after it. The middle case gives the loader a trailing
    // place when there is no generic icon and nothing leads.
    chosen.is_trailing = (icon.has_value() && trailing_true) ||
                         (!icon.has_value() && busy && trailing_true && !chosen.is_leading) ||
                         (trailing_icon.has_value() && !trailing_false);
    const std::string loader = loading_icon.value_or(kDefaultLoadingIcon);
    if (chosen.is_leading) {
        chosen.leading = busy ? loader : leading_icon ? *leading_icon : icon;
    }
    if (chosen.is_trailing) {
        // The loader goes here just when the leading side is unused, so it never shows twice. With
        // icon "a", trailing icon "b", `trailing` unset and busy, the leading side gets the loader
        // and the trailing side keeps "b".
        chosen.trailing = busy && !chosen.is_leading ? loader : trailing_icon ? *trailing_icon : icon;
    }
    return chosen;
}

ui::AnyElement Button::render(ui::Window& window, ui::App& app) && {
    return render_button(std::move(*this), window, app);
}

ui::AnyElement render_button(Button b, ui::Window& window, ui::App& app) {
    // 1. Theme.
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    // `current` shares ownership of the theme until the render returns, which keeps this reference
    // valid.
    const theme::Theme& t = *current;

    // 2. Inherited defaults, innermost first per field.
    ButtonDefaults found;
    bool any_defaults = false;
    providers::for_each_component_defaults<Button, ButtonDefaults>(app, [&](const ButtonDefaults& d) {
        any_defaults = true;
        providers::take_if_unset(found.uppercase, d.uppercase);
        providers::take_if_unset(found.size, d.size);
        providers::take_if_unset(found.variant, d.variant);
        providers::take_if_unset(found.color, d.color);
    });
    if (any_defaults) {
        // The `_set` flags are tested, not the values, so a builder call that repeats the built-in
        // default still wins over a provider.
        if (found.color && !b.color_set) {
            b.color = *found.color;
        }
        if (found.variant && !b.variant_set) {
            b.variant = *found.variant;
        }
        if (found.size && !b.size_set) {
            b.size = *found.size;
        }
        if (found.uppercase == true) {
            // Must run before the label is replaced: the label as written becomes the accessible
            // name, so "Save" is announced while "SAVE" is drawn. A non-empty accessible label is
            // kept.
            if (!b.accessible_label || b.accessible_label->empty()) {
                b.accessible_label = b.label;
            }
            b.label = ui::upper_case_text(b.label);
        }
    }

    // 3. Configured base style.
    std::optional<ui::StyleRefinement> base_style;
    if (const ui::StyleRefinement* configured = providers::find_slot_style<Button>(app, "base")) {
        base_style = *configured;
    }

    // 4. Busy state.
    ui::Entity<bool> busy_entity;
    ui::Entity<bool> hovered_entity;
    ui::FocusHandle own_focus;
    // Scopes the three pieces of state below to this button's id, so buttons under different ids
    // do not share them.
    window.with_element_id(&b.id, [&] {
        const auto make_false = [](ui::Window&, ui::App&) { return false; };
        busy_entity = window.use_keyed_state<bool>(ui::ElementId("loading-auto"), app, make_false);
        hovered_entity = window.use_keyed_state<bool>(ui::ElementId("hovered"), app, make_false);
        // The handle is created when the id has no stored one and reused afterwards. A fresh
        // handle each frame would drop the focus.
        own_focus = window.with_element_state<ui::FocusHandle>(
            window.global_id(ui::ElementId("focus")), [] { return ui::FocusHandle::create(); },
            [](ui::FocusHandle& handle) { return handle; });
    });
    const bool pending = b.action_target && b.action_target->is_pending(window);
    // `loading` makes the button busy by itself; the click flag and a pending target count only
    // together with loading_auto.
    const bool busy = b.loading || (b.loading_auto && (busy_entity.read(app) || pending));
    // Busy implies inactive, and inactive buttons get no click handlers below, so a further click
    // cannot start the work again.
    const bool inactive = b.disabled || busy;

    // 5. Active from the link.
    if (b.link && !b.active_set) {
        // Skipped after with_active, even with_active(false). A link whose match is undecided
        // counts as not active.
        b.active = vemo_router::link_is_active(*b.link, b.exact, b.router, window, app).value_or(false);
    }

    // 6. Colours.
    const ColorRole color = b.active && b.active_color ? *b.active_color : b.color;
    const ButtonVariant variant = b.active && b.active_variant ? *b.active_variant : b.variant;
    const ButtonColors colors = button_colors(t, color, variant);

    // 7. Sizes.
    const ButtonSizeValues sizes = button_size_values(b.size);
    const bool has_label = !b.label.empty();
    // A button without text gets equal padding on all sides. A trailing slot keeps the wider
    // horizontal padding, a leading slot alone does not. The slots are moved out further down, so
    // this has to be settled here.
    const bool square_look = b.square || (!has_label && b.trailing_slot.empty());

    // 8. Icons.
    const ComponentIcons icons =
        component_icons(b.icon, b.leading_icon, b.trailing_icon, b.loading_icon, b.trailing, b.leading, busy);

    // 9. Hover and its tint.
    TintState tint;
    tint.id = b.id;
    // The stored flag can be true on an inactive button, since its hover callback stays attached;
    // masking it here keeps the hover look off.
    tint.hovered = !inactive && hovered_entity.read(app);
    ui::Hsla background = register_tint(tint, colors.background, colors.hover_background);
    ui::Hsla text_color = register_tint(tint, colors.text, colors.hover_text);

    // 10. Dimmed look, borders and focus ring.
    const ui::StyleRefinement& state_style = b.active ? b.active_style : b.inactive_style;
    const bool styled_colors =
        (base_style && sets_colors(*base_style)) || sets_colors(b.style) || sets_colors(state_style);
    const bool has_slot = !b.leading_slot.empty() || !b.trailing_slot.empty();
    // Dimming recolours just the button's own parts. Slots and caller-set colours are outside its
    // reach, so those buttons get a row opacity instead.
    const bool dimmed = inactive && !has_slot && !styled_colors;
    if (dimmed) {
        // Starts again from the role's colours, not the tinted ones. The text is mixed against the
        // undimmed background because dimmed_text does its own three-quarter blend.
        background = colors.background.opacity(0.75f);
        text_color = dimmed_text(t, colors.text, colors.background);
    }
    ui::Hsla icon_color = text_color;
    if (b.leading_icon_color) {
        icon_color = leading_icon_role_color(t, *b.leading_icon_color);
        // A role colour replaces the already dimmed text colour, so it needs the same treatment.
        // The trailing icon keeps following the text.
        if (dimmed) {
            icon_color = dimmed_text(t, icon_color, colors.background);
        }
    }
    // Drawing the border as an inset shadow takes no layout space, which is why the height
    // computed below has no border term.
    std::vector<ui::BoxShadow> border_shadows;
    if (colors.border) {
        border_shadows.push_back(
            {dimmed ? colors.border->opacity(0.75f) : *colors.border, {0, 0}, 0, 1, true});
    }
    std::vector<ui::BoxShadow> focus_shadows;
    // On focus this list replaces the normal shadows, so it repeats the border; with the ring
    // alone the border would vanish.
    if (const std::optional<ui::Hsla> focus_border =
            colors.focus_border ? colors.focus_border : colors.border) {
        focus_shadows.push_back({*focus_border, {0, 0}, 0, 1, true});
    }
    focus_shadows.push_back({colors.ring, {0, 0}, 0, 3, false});

    // 11. Leading content.
    const float icon_size = std::max(sizes.icon, 1.0f);
    // A slot wins over an icon, and an icon over an avatar. As the loader counts as a leading
    // icon, a busy button shows it in place of its avatar unless `trailing` is true.
    ui::AnyElement leading;
    if (!b.leading_slot.empty()) {
        leading = std::move(b.leading_slot);
    } else if (icons.leading) {
        icon::Icon glyph = icon::Icon(*icons.leading).size(icon_size).color(icon_color);
        if (busy) {
            (void)glyph.spin(ui::ElementId("loading-indicator"));
        }
        leading = std::move(glyph);
    } else if (b.avatar) {
        data_display::Avatar avatar = std::move(*b.avatar);
        if (!avatar.has_size()) {
            (void)avatar.size(sizes.avatar);
        }
        // A dimmed button has no row opacity and an avatar takes no text colour, so it is faded in
        // a box of its own.
        if (dimmed) {
            leading = ui::div().flex().opacity(0.75f).child(std::move(avatar));
        } else {
            leading = std::move(avatar);
        }
    }

    // 12. Trailing content.
    ui::AnyElement trailing;
    if (!b.trailing_slot.empty()) {
        trailing = std::move(b.trailing_slot);
    } else if (icons.trailing) {
        const float turns = std::isnan(b.trailing_rotation) ? 0.0f : b.trailing_rotation;
        icon::Icon glyph = icon::Icon(*icons.trailing)
                               .size(icon_size)
                               .color(text_color)
                               .rotate(turns)
                               .transition_id(ui::ElementId("trailing-turn"));
        // The same condition by which component_icons put the loader on this side; otherwise this
        // is an ordinary icon and stays still.
        if (busy && !icons.is_leading) {
            (void)glyph.spin(ui::ElementId("loading-indicator"));
        }
        trailing = std::move(glyph);
    }
    const bool has_trailing = !trailing.empty();

    // 13. Label.
    ui::AnyElement label;
    if (has_label) {
        // A flex child does not shrink below its content by default; the zero minimum lets a long
        // label be cut off instead of pushing the trailing part out.
        ui::Div box = ui::div().min_w(ui::px(0)).overflow_hidden().truncate();
        // The label takes the free width, which moves the trailing content to the far edge of a
        // full-width button.
        if (b.block && has_trailing) {
            box.flex_1();
        }
        // Replaces the zero minimum and any flex_1 set above: shorter text is centred in the given
        // width, and the box neither grows nor shrinks with the row.
        if (b.label_width && !std::isnan(*b.label_width)) {
            // The text is a content-sized child: centring it takes the box's own alignment.
            box.min_w(ui::px(*b.label_width)).flex_none().justify_center().text_align(ui::TextAlign::Center);
        }
        label = std::move(box).child(ui::text(b.label));
    }

    // 14. Accessible name.
    std::string name;
    if (b.accessible_label) {
        name = *b.accessible_label;
    } else if (has_label) {
        name = b.label;
    } else if (icons.leading) {
        name = *icons.leading;
    } else if (icons.trailing) {
        name = *icons.trailing;
    }

    // 15. The row.
    const float v_pad = sizes.gap;
    const float h_pad = square_look ? v_pad : sizes.horizontal_padding;
    ui::Div row = ui::div()
                      .id(b.id)
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(ui::px(sizes.gap))
                      .p_y(ui::px(v_pad))
                      .p_x(ui::px(h_pad))
                      .rounded_corners(group_corners(t.radius_px, b.group))
                      .bg(background)
                      .text_color(text_color)
                      .text_size(ui::px(sizes.font))
                      .line_height(ui::LineHeight::pixels(line_height_for(sizes.font)))
                      .font_weight(ui::FontWeight::medium());
    if (!border_shadows.empty()) {
        row.shadow(border_shadows);
    }
    if (b.block) {
        row.w_full().justify_center();
    }
    const bool caller_height =
        (base_style && sets_height(*base_style)) || sets_height(b.style) || sets_height(state_style);
    if (!has_slot && !caller_height) {
        // The icon size counts even when no icon shows, so buttons of one size are equally high
        // with and without one. A Medium square button is 2 * 6 + 20 = 32 pixels high.
        const float content = square_look ? sizes.icon : std::max(line_height_for(sizes.font), sizes.icon);
        row.h(ui::px(2 * v_pad + content));
    }

    ui::AccessibilityProperties properties;
    properties.role = b.link ? ui::AccessibilityRole::Link : ui::AccessibilityRole::Button;
    properties.name = name;
    properties.disabled = inactive;
    // An active link is reported as selected; an active button without a link is not, unless
    // `selected` is set.
    properties.selected = b.selected || (b.link && b.active);
    properties.expanded = b.expanded;
    if (b.link) {
        vemo_router::StringSink sink;
        (void)vemo_router::write_href(*b.link, sink);
        properties.href = sink.text();
    }
    row.accessibility(std::move(properties));

    // Stays empty for an inactive link, so hovering it tells the router nothing.
    std::optional<vemo_router::LinkIntent> intent;
    if (!inactive && b.link) {
        window.with_element_id(&b.id, [&] {
            intent = vemo_router::link_intent(b.id, *b.link, preload_mode(b.preload), b.router, window, app);
        });
    }
    // Attached to inactive buttons too, so the flag is already right when the button becomes
    // active again under the pointer. The comparison keeps a repeated report from causing another
    // notification.
    row.on_hover([hovered_entity, intent](bool hovered, ui::Window& w, ui::App& a) {
        if (hovered_entity.read(a) != hovered) {
            hovered_entity.update(a, [hovered](bool& value, ui::Context<bool>& cx) {
                value = hovered;
                cx.notify();
            });
        }
        if (intent) {
            intent->set_hovered(hovered, w.handle(), a);
        }
    });

    if (inactive) {
        row.cursor(ui::CursorStyle::NotAllowed);
        // The dimmed colours already carry the fade; adding the opacity would apply it twice.
        if (!dimmed) {
            row.opacity(0.75f);
        }
    } else {
        // The link's own handle is preferred, so keyboard focus and link intent refer to the same
        // one.
        const ui::FocusHandle& focus = intent && intent->focus_handle ? intent->focus_handle : own_focus;
        focus.tab_stop(b.tab_stop);
        row.track_focus(focus);
        row.cursor(b.link || theme::uses_pointer_cursor() ? ui::CursorStyle::PointingHand
                                                          : ui::CursorStyle::Arrow);
        const ui::Hsla pressed = pressed_background(t, colors);
        const float pressed_alpha = pressed_opacity(t);
        const ui::Hsla pressed_text = colors.hover_text;
        row.active([&](ui::StyleRefinement& s) {
            s.background = pressed;
            s.text.color = pressed_text;
            s.opacity = pressed_alpha;
        });
        row.focus_visible([&](ui::StyleRefinement& s) { s.box_shadows = focus_shadows; });
        // The listener outlives this record, so it takes shared pointers to the handlers and a
        // clone of the link, which is needed again for auxiliary clicks.
        ButtonClickListener listener;
        if (b.link) {
            listener.link = vemo_router::clone_link_target(*b.link);
        }
        listener.busy_state = busy_entity;
        listener.on_click = b.on_click;
        listener.on_click_async = b.on_click_async;
        listener.action_target = b.action_target;
        listener.router = b.router;
        listener.loading_auto = b.loading_auto;
        row.on_click([listener = std::move(listener)](const ui::ClickEvent& e, ui::Window& w, ui::App& a) {
            button_click(listener, e, w, a);
        });
        if (b.link) {
            // Auxiliary clicks go straight to the router; the click handlers and the action target
            // do not run for them.
            row.on_aux_click([link = vemo_router::clone_link_target(*b.link), router = b.router](
                                 const ui::ClickEvent& e, ui::Window& w, ui::App& a) {
                vemo_router::route_click(link, router, e, w, a);
            });
        }
    }
    // Added in visual order. Empty parts are skipped so that they do not take up a gap.
    if (!leading.empty()) {
        row.child(std::move(leading));
    }
    if (!label.empty()) {
        row.child(std::move(label));
    }
    if (!trailing.empty()) {
        row.child(std::move(trailing));
    }

    // 16. The caller's refinements, later ones winning.
    if (base_style) {
        row.refine(*base_style);
    }
    // A background set in all three ends up as the one from the active or inactive style.
    row.refine(b.style);
    row.refine(state_style);

    // 17. The hover tint around it.
    return wrap_in_tint(std::move(tint), std::move(row), app);
}

}  // namespace vemo_ui::components::action

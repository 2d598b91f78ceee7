/*
 * Draws the close button and tracks the pointer over it. Each render looks up a pair of looks,
 * resting and active, for the colour role and variant, picks one by the stored pointer state and
 * applies the record's overrides. The mouse handlers change that state through one helper, which
 * notifies only on a real change and so asks for a render with the other look. The state is kept
 * by the window under the button's id, so it outlasts the record, which each render uses up.
 */
#include "vemo_ui/src/components/feedback/close_button.hpp"

#include <algorithm>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/feedback/role_color.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::feedback {
namespace {

// Larger than half of any box the size table can give (24 + 2 × 8 = 40 px), so a round button gets
// fully rounded corners.
constexpr float kRoundCorners = 9999;

// Icon size, then padding per side. The default size 2 gives a 20 px icon, thus a 20 px box when
// compact and 20 + 2 × 6 = 32 px otherwise.
constexpr std::array<CloseButtonSize, 5> kCloseSizes{{
    {16, 4},
    {16, 6},
    {20, 6},
    {20, 8},
    {24, 8},
}};

// Each result is the resting look, then the active one, each as background, icon, border; empty
// braces mean no border. The active tints are stronger for Outline, Soft, Subtle and Ghost, while
// Solid and Link fade to 0.75 instead.
CloseButtonColors role_colors(ui::Hsla c, const theme::Theme& t, Variant variant) {
    switch (variant) {
        case Variant::Solid:
            return {{c, t.text_on_inverse(), {}}, {c.opacity(0.75f), t.text_on_inverse(), {}}};
        case Variant::Outline:
            return {{c.opacity(0), c, c.opacity(0.5f)}, {c.opacity(0.1f), c, c}};
        case Variant::Soft:
            return {{c.opacity(0.1f), c, {}}, {c.opacity(0.15f), c, {}}};
        case Variant::Subtle:
            return {{c.opacity(0.1f), c, c.opacity(0.25f)}, {c.opacity(0.15f), c, c.opacity(0.25f)}};
        case Variant::Ghost:
            return {{c.opacity(0), c, {}}, {c.opacity(0.1f), c, {}}};
        case Variant::Link:
        default:
            return {{c.opacity(0), c, {}}, {c.opacity(0), c.opacity(0.75f), {}}};
    }
}

// Serves the roles for which role_color is empty. The active look switches to other theme colours,
// except for Solid, which keeps its colours and fades its background to 0.9.
CloseButtonColors neutral_colors(const theme::Theme& t, Variant variant) {
    const ui::Hsla clear = ui::transparent_black();
    switch (variant) {
        case Variant::Solid:
            return {{t.background_inverse(), t.text_on_inverse(), {}},
                    {t.background_inverse().opacity(0.9f), t.text_on_inverse(), {}}};
        case Variant::Outline:
            return {{t.background(), t.text(), t.border_emphasis()},
                    {t.background_raised(), t.text_strong(), t.border_emphasis()}};
        case Variant::Soft:
            return {{t.background_raised(), t.text(), {}},
                    {t.background_emphasis().opacity(0.75f), t.text_strong(), {}}};
        case Variant::Subtle:
            return {{t.background_raised(), t.text(), t.border_emphasis()},
                    {t.background_emphasis().opacity(0.75f), t.text_strong(), t.border_emphasis()}};
        case Variant::Ghost:
            return {{clear, t.text(), {}}, {t.background_raised(), t.text_strong(), {}}};
        case Variant::Link:
        default:
            return {{clear, t.text_soft(), {}}, {clear, t.text(), {}}};
    }
}

}  // namespace

CloseButtonColors close_button_colors(const theme::Theme& theme, ColorRole role, Variant variant) {
    if (const auto c = role_color(theme, role)) {
        return role_colors(*c, theme, variant);
    }
    return neutral_colors(theme, variant);
}

CloseButtonSize close_button_size(std::uint8_t size) {
    return kCloseSizes[std::min<std::size_t>(size, kCloseSizes.size() - 1)];
}

CloseButtonLook close_button_look(const CloseButton& record, const CloseButtonColors& colors,
                                  PointerState state) {
    const bool active = state.active();
    const CloseButtonLook& triple = active ? colors.active : colors.resting;
    CloseButtonLook look = triple;
    if (active && record.active_background) {
        look.background = *record.active_background;
    }
    // The caller's icon colour holds at rest. While active, a Link shows it at 0.75 opacity, and
    // the other variants keep it only if an active background was given too; without one, the
    // variant's own active icon colour stays.
    if (record.icon_color) {
        if (!active) {
            look.icon = *record.icon_color;
        } else if (record.variant == Variant::Link) {
            look.icon = record.icon_color->opacity(0.75f);
        } else if (record.active_background) {
            look.icon = *record.icon_color;
        }
    }
    return look;
}

ui::AnyElement CloseButton::render(ui::Window& window, ui::App& app) && {
    return render_close_button(std::move(*this), window, app);
}

ui::AnyElement render_close_button(CloseButton record, ui::Window& window, ui::App& app) {
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const CloseButtonColors colors = close_button_colors(*current, record.color, record.variant);
    // Keyed inside the button's id: a component renders with its parent's path.
    ui::Entity<PointerState> pointer = window.with_element_id(&record.id, [&] {
        return window.use_keyed_state<PointerState>("pointer", app,
                                                    [](ui::Window&, ui::App&) { return PointerState{}; });
    });
    const CloseButtonLook look = close_button_look(record, colors, pointer.read(app));
    const CloseButtonSize size = close_button_size(record.size);

    ui::Div box =
        ui::div()
            .id(record.id)
            .flex()
            .items_center()
            .justify_center()
            .flex_grow(0)
            .flex_basis(ui::auto_length())
            .p(ui::px(record.compact ? 0 : size.padding))
            .rounded(record.round ? kRoundCorners : current->radius_px)
            .bg(look.background)
            .cursor(theme::uses_pointer_cursor() ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    if (look.border && (record.variant == Variant::Outline || record.variant == Variant::Subtle)) {
        box.shadow({ui::BoxShadow{*look.border, {0, 0}, 0, 1, true}});
    }

    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::Button;
    // A given label is used as it stands; otherwise the key is translated, so an icon-only button
    // still has a name for assistive technology.
    node.name = record.label ? *record.label : providers::translate(app, record.label_key);
    box.accessibility(std::move(node));

    // Compares the state before and after `f`, so the many mouse moves that alter nothing cause no
    // notification and no new render.
    const auto change = [](ui::Entity<PointerState>& entity, ui::App& a, auto&& f) {
        entity.update(a, [&](PointerState& state, ui::Context<PointerState>& cx) {
            const PointerState before = state;
            f(state);
            if (before.hovered != state.hovered || before.pressed != state.pressed) {
                cx.notify();
            }
        });
    };
    box.on_hover([pointer, change](bool hovered, ui::Window&, ui::App& a) mutable {
        change(pointer, a, [hovered](PointerState& state) {
            state.hovered = hovered;
            if (!hovered) {
                // Leaving must clear both flags, since either one alone keeps the look active.
                state.pressed = false;
            }
        });
    });
    // While the left button is held the window keeps the pointer captured by the button, so hover
    // does not change until the release: leaving is seen here, by the pointer's place.
    box.on_mouse_move([pointer, change, element = window.global_id(record.id)](
                          const ui::MouseMoveEvent& event, ui::Window& w, ui::App& a) mutable {
        // An element without known bounds counts as not under the pointer, which clears both
        // flags.
        const std::optional<ui::Bounds> bounds = w.element_bounds(element);
        const bool over = bounds && bounds->contains(event.position);
        change(pointer, a, [over](PointerState& state) {
            state.hovered = over;
            if (!over) {
                state.pressed = false;
            }
        });
    });
    box.on_mouse_down(ui::MouseButton::Left,
                      [pointer, change](const ui::MouseDownEvent&, ui::Window&, ui::App& a) mutable {
                          change(pointer, a, [](PointerState& state) { state.pressed = true; });
                      });
    box.on_mouse_up(ui::MouseButton::Left,
                    [pointer, change](const ui::MouseUpEvent&, ui::Window&, ui::App& a) mutable {
                        change(pointer, a, [](PointerState& state) { state.pressed = false; });
                    });
    // Without a handler no click listener is added, so the click is not stopped here. With one,
    // propagation stops before the handler runs, so elements around the button do not take the
    // same click.
    if (record.on_click) {
        box.on_click([handler = record.on_click](const ui::ClickEvent& event, ui::Window& w, ui::App& a) {
            a.stop_propagation();
            (*handler)(event, w, a);
        });
    }
    return std::move(box).child(icon::Icon(std::move(record.icon)).size(size.icon).color(look.icon));
}

}  // namespace vemo_ui::components::feedback

/*
 * Builds the outermost box of a window and keeps the native window's settings in step with it. A
 * render first compares the wanted inset, icon, background, corner and input region with those
 * kept in keyed window state and hands over just the differences. It then builds the content box
 * from the theme, the safe-area insets, the caller's style and the children. With client-drawn
 * decorations it goes on: the tiling state decides which sides are open, and that one set of flags
 * drives borders, radii, shadow, padding and resize handles.
 */
#include "vemo_ui/src/components/window/window_frame.hpp"

#include <array>
#include <memory>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/components/window/window_icon.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::window {

namespace {

// Room left around the content on each open side for the shadow and the side handles. The handles
// are equally thick, so a side handle ends where the content begins.
constexpr float kClientInset = 10;
constexpr float kHandleThickness = 10;
// Larger than the inset: a 20 px square from the outer corner reaches 10 px past the inset, over
// the content's own corner.
constexpr float kHandleCorner = 20;

struct Edges {
    bool top = false;
    bool right = false;
    bool bottom = false;
    bool left = false;
};

struct Handle {
    ui::ResizeEdge edge;
    const char* id;
    ui::CursorStyle cursor;
};

// In the order they follow the content box: the sides, then the corners.
constexpr std::array<Handle, 8> kHandles = {{
    {ui::ResizeEdge::Top, "resize-top", ui::CursorStyle::ResizeUpDown},
    {ui::ResizeEdge::Bottom, "resize-bottom", ui::CursorStyle::ResizeUpDown},
    {ui::ResizeEdge::Left, "resize-left", ui::CursorStyle::ResizeLeftRight},
    {ui::ResizeEdge::Right, "resize-right", ui::CursorStyle::ResizeLeftRight},
    {ui::ResizeEdge::TopLeft, "resize-top-left", ui::CursorStyle::ResizeUpLeftDownRight},
    {ui::ResizeEdge::TopRight, "resize-top-right", ui::CursorStyle::ResizeUpRightDownLeft},
    {ui::ResizeEdge::BottomLeft, "resize-bottom-left", ui::CursorStyle::ResizeUpRightDownLeft},
    {ui::ResizeEdge::BottomRight, "resize-bottom-right", ui::CursorStyle::ResizeUpLeftDownRight},
}};

// A corner needs both of its sides open, since dragging it moves both. With just the left side
// tiled, Left, TopLeft and BottomLeft go and five handles stay.
bool handle_enabled(ui::ResizeEdge edge, const Edges& open) {
    switch (edge) {
        case ui::ResizeEdge::Top:
            return open.top;
        case ui::ResizeEdge::Bottom:
            return open.bottom;
        case ui::ResizeEdge::Left:
            return open.left;
        case ui::ResizeEdge::Right:
            return open.right;
        case ui::ResizeEdge::TopLeft:
            return open.top && open.left;
        case ui::ResizeEdge::TopRight:
            return open.top && open.right;
        case ui::ResizeEdge::BottomLeft:
            return open.bottom && open.left;
        case ui::ResizeEdge::BottomRight:
            return open.bottom && open.right;
    }
    return false;
}

// The side strips stop kHandleCorner short of both ends, so they don't lie over the corner
// squares: in a box 800 px wide the top strip covers x from 20 to 780, and the corners take the
// first and last 20.
ui::AnyElement resize_handle(const Handle& handle) {
    ui::Div box = ui::div().id(ui::ElementId(handle.id)).absolute().cursor(handle.cursor);
    const ui::Length zero = ui::px(0);
    const ui::Length side = ui::px(kHandleCorner);
    const ui::Length thin = ui::px(kHandleThickness);
    switch (handle.edge) {
        case ui::ResizeEdge::Top:
            box.top(zero).left(side).right(side).h(thin);
            break;
        case ui::ResizeEdge::Bottom:
            box.bottom(zero).left(side).right(side).h(thin);
            break;
        case ui::ResizeEdge::Left:
            box.left(zero).top(side).bottom(side).w(thin);
            break;
        case ui::ResizeEdge::Right:
            box.right(zero).top(side).bottom(side).w(thin);
            break;
        case ui::ResizeEdge::TopLeft:
            box.top(zero).left(zero).size(side);
            break;
        case ui::ResizeEdge::TopRight:
            box.top(zero).right(zero).size(side);
            break;
        case ui::ResizeEdge::BottomLeft:
            box.bottom(zero).left(zero).size(side);
            break;
        case ui::ResizeEdge::BottomRight:
            box.bottom(zero).right(zero).size(side);
            break;
    }
    // Copied by value because the callback runs after this call has returned, when the handle
    // reference may no longer be valid.
    const ui::ResizeEdge edge = handle.edge;
    return std::move(box).on_mouse_down(ui::MouseButton::Left,
                                        [edge](const ui::MouseDownEvent&, ui::Window& window, ui::App& app) {
                                            app.stop_propagation();
                                            // Asked again at the press, since the option may have
                                            // changed after the handle was built; the press is
                                            // consumed either way.
                                            if (window.options().is_resizable) {
                                                window.start_window_resize(edge);
                                            }
                                        });
}

ui::CornerPreference to_preference(CornerStyle corner) {
    return static_cast<ui::CornerPreference>(dwm_corner_preference(corner));
}

// Steps 2 to 5 of a render: hands each changed setting to the window, then records all of them.
void apply_window_style(const WindowFrame& frame, float inset, ui::Window& window, ui::App& app) {
    // Kept across renders under this key. The initial value has no inset and 0xFF bytes, so the
    // first render passes on the inset even when it is 0.
    const ui::Entity<AppliedStyle> entity = window.use_keyed_state<AppliedStyle>(
        "vemoui-window-frame", app, [](ui::Window&, ui::App&) { return AppliedStyle{}; });
    const AppliedStyle applied = entity.read(app);
    const std::shared_ptr<const ui::RenderImage> icon = window_icon(app);
    // Icons are compared by image id, not by pixels. An id of 0 stands for no icon and equals the
    // initial stored value, so a window without an icon makes no icon call.
    const AppliedStyle desired{inset, icon ? icon->id : 0, static_cast<std::uint8_t>(frame.input_region),
                               static_cast<std::uint8_t>(frame.corner),
                               static_cast<std::uint8_t>(frame.background)};
    if (applied.inset == desired.inset && applied.icon == desired.icon &&
        applied.input_region == desired.input_region && applied.corner == desired.corner &&
        applied.background == desired.background) {
        return;
    }
    if (applied.inset != desired.inset) {
        window.set_client_inset(inset);
    }
    if (applied.background != desired.background) {
        window.set_background(static_cast<ui::WindowBackground>(frame.background));
    }
    if (applied.corner != desired.corner) {
        window.set_corner_preference(to_preference(frame.corner));
    }
    if (applied.input_region != desired.input_region) {
        window.set_input_region(static_cast<ui::InputRegion>(frame.input_region));
    }
    // A removed icon leaves the window's last one in place.
    if (icon && applied.icon != desired.icon) {
        // The new id is recorded below, which keeps the requested frame from setting the icon and
        // requesting yet another one.
        window.set_icon(icon);
        window.request_render_frame();
    }
    // Recorded without notifying: the frame reads it again on its own next render.
    entity.update(app, [&](AppliedStyle& stored, ui::Context<AppliedStyle>&) { stored = desired; });
}

}  // namespace

// CornerStyle numbers its values in another order, so a plain cast would not do: Round is 1 there,
// while 1 here means square corners.
std::uint32_t dwm_corner_preference(CornerStyle corner) {
    switch (corner) {
        case CornerStyle::Default:
            return 0;
        case CornerStyle::Round:
            return 2;
        case CornerStyle::RoundSmall:
            return 3;
        case CornerStyle::Square:
            return 1;
    }
    return 0;
}

float corner_radius(CornerStyle corner) {
    switch (corner) {
        case CornerStyle::Default:
        case CornerStyle::Round:
            return 8;
        case CornerStyle::RoundSmall:
            return 4;
        case CornerStyle::Square:
            return 0;
    }
    return 0;
}

ui::AnyElement WindowFrame::render(ui::Window& window, ui::App& app) && {
    const ui::Decorations decorations = window.decorations();
    const bool client = decorations.kind == ui::WindowDecorations::Client;
    apply_window_style(*this, client ? kClientInset : 0, window, app);

    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    // The theme's background is painted for an opaque window alone. For the other kinds the box is
    // fully transparent, so that it doesn't cover the native window's material.
    ui::Div content =
        ui::div()
            .flex()
            .flex_col()
            .relative()
            .size_full()
            .overflow_hidden()
            .bg(background == WindowBackground::Opaque ? current->background() : ui::hsla(0, 0, 0, 0))
            .text_color(current->text());
    // With all four insets at 0, neither the padding nor the tracking call happens. One non-zero
    // side is enough to track the bottom inset, even if that is 0.
    const ui::Edges insets = providers::safe_area_insets(window, app);
    if (insets.top != 0 || insets.right != 0 || insets.bottom != 0 || insets.left != 0) {
        providers::track_safe_area_bottom(insets.bottom, window, app);
        content.p_t(ui::px(insets.top))
            .p_r(ui::px(insets.right))
            .p_b(ui::px(insets.bottom))
            .p_l(ui::px(insets.left));
    }
    // Comes after the defaults and the safe-area padding so that the caller's style can override
    // them; the client decorations are set later still.
    content.refine(style);

    // One context, shared by the children, marks the safe area as already applied. The flag is set
    // even when the insets are 0.
    auto inside = std::make_shared<providers::ProviderContext>();
    inside->safe_area_applied = true;
    const providers::ContextHandle context = std::move(inside);
    for (ui::AnyElement& child : children) {
        content.child(providers::ProviderScope{context, std::move(child), nullptr});
    }

    if (!client) {
        return ui::div().size_full().child(std::move(content));
    }

    const ui::Decorations::Tiling& tiled = decorations.tiling;
    // The order must follow Edges: top, right, bottom, left. A window tiled on its left gives
    // {true, true, true, false}.
    const Edges open{!tiled.top, !tiled.right, !tiled.bottom, !tiled.left};
    const float radius = corner_radius(corner);
    const bool resizable = !window.is_maximized() && !window.is_fullscreen() && window.options().is_resizable;
    // Borders follow the open sides, and a corner is rounded when both of its sides are open. With
    // Round and the left side tiled, the radii are 0, 8, 8, 0, clockwise from the top left.
    content.cursor(ui::CursorStyle::Arrow)
        .border_color(current->border())
        .border_t(open.top ? 1 : 0)
        .border_r(open.right ? 1 : 0)
        .border_b(open.bottom ? 1 : 0)
        .border_l(open.left ? 1 : 0)
        .rounded_corners({open.top && open.left ? radius : 0, open.top && open.right ? radius : 0,
                          open.bottom && open.right ? radius : 0, open.bottom && open.left ? radius : 0});
    if (open.top && open.right && open.bottom && open.left) {
        content.shadow({ui::BoxShadow{ui::hsla(0, 0, 0, 0.35f), {0, 1}, 5, 0}});
    }
    // The outer box's resize handles must never react through the content.
    content.on_mouse_move([](const ui::MouseMoveEvent&, ui::Window&, ui::App& a) { a.stop_propagation(); })
        .on_mouse_down(ui::MouseButton::Left,
                       [](const ui::MouseDownEvent&, ui::Window&, ui::App& a) { a.stop_propagation(); });

    ui::Div outer = ui::div()
                        .id("vemoui-window-frame")
                        .relative()
                        .size_full()
                        .p_t(ui::px(open.top ? kClientInset : 0))
                        .p_r(ui::px(open.right ? kClientInset : 0))
                        .p_b(ui::px(open.bottom ? kClientInset : 0))
                        .p_l(ui::px(open.left ? kClientInset : 0))
                        .child(std::move(content));
    if (resizable) {
        for (const Handle& handle : kHandles) {
            if (handle_enabled(handle.edge, open)) {
                outer.child(resize_handle(handle));
            }
        }
    }
    return outer;
}

}  // namespace vemo_ui::components::window

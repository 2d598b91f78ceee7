/*
 * Lays out a window's title bar as one flex row and makes it draggable. The chrome style and, on
 * Linux, the desktop's button layout give a left and a right list of controls; each is filtered by
 * `controls` and becomes a group, or nothing, which in turn decides the bar's side padding.
 * Outside the `Windows` style a keyed bool links the mouse listeners: a press sets it, and the
 * next move clears it and starts the window move. Children are appended in their order on screen,
 * and rendering moves the content out, so a bar can be rendered once.
 */
#include "vemo_ui/src/components/window/title_bar.hpp"

#include <algorithm>
#include <array>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/window/window_icon.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::window {

namespace {

using Controls = std::vector<WindowControl>;

// Also the fallback for the `Linux` style when the platform reports no button layout.
constexpr std::array<WindowControl, 3> kWindowsRight = {WindowControl::Minimize, WindowControl::Maximize,
                                                        WindowControl::Close};

// The left and right lists before `controls` filters them.
std::pair<Controls, Controls> arrangement(ChromeStyle chrome, const ui::App& app) {
    const Controls windows_right(kWindowsRight.begin(), kWindowsRight.end());
    if (chrome == ChromeStyle::Windows) {
        return {{}, windows_right};
    }
    // What remains is `Mac`: both lists stay empty because the system draws its own buttons.
    if (chrome != ChromeStyle::Linux) {
        return {};
    }
    const auto layout = const_cast<ui::App&>(app).platform().window_button_layout();
    if (!layout) {
        return {{}, windows_right};
    }
    // Empty slots are skipped and the order is kept, so {Close, empty, Minimize} gives {Close,
    // Minimize}.
    auto slots = [](const std::optional<ui::WindowButtonLayout::Button>(&side)[3]) {
        Controls kinds;
        for (const auto& slot : side) {
            if (slot) {
                // The cast relies on both enums numbering their buttons alike; reordering one of
                // them would swap buttons without any compile error.
                kinds.push_back(static_cast<WindowControl>(*slot));
            }
        }
        return kinds;
    };
    return {slots(layout->left), slots(layout->right)};
}

// `shown` decides only which controls stay, not their order: {Minimize, Maximize, Close} filtered
// by {Close, Minimize} gives {Minimize, Close}.
Controls keep_shown(Controls list, const Controls& shown) {
    std::erase_if(list, [&](WindowControl kind) { return std::ranges::find(shown, kind) == shown.end(); });
    return list;
}

void set_should_move(const ui::Entity<bool>& entity, bool value, ui::App& app) {
    // Steers the listeners only: nobody is told, nothing is drawn again.
    entity.update(app, [value](bool& stored, ui::Context<bool>&) { stored = value; });
}

}  // namespace

ui::AnyElement TitleBar::render(ui::Window& window, ui::App& app) && {
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const ui::Decorations decorations = window.decorations();
    const bool fullscreen = window.is_fullscreen();
    const bool active = window.is_active();
    // The flag is kept in the window under the bar's id because it must outlive this render: if
    // the bar is drawn again between press and move, the new listeners still find the press.
    ui::Entity<bool> should_move = window.with_element_id(&id, [&] {
        return window.use_keyed_state<bool>("should-move", app, [](ui::Window&, ui::App&) { return false; });
    });

    std::optional<WindowControls> left_group;
    std::optional<WindowControls> right_group;
    // A full-screen window gets no groups on either side, whatever the style.
    if (!fullscreen) {
        auto [left, right] = arrangement(chrome, app);
        // Runs once for each side, so `on_close` is copied rather than moved. An empty list gives
        // no group at all, which lets the padding below take its place.
        auto group = [&](Controls list, const char* group_id) -> std::optional<WindowControls> {
            list = keep_shown(std::move(list), controls);
            if (list.empty()) {
                return std::nullopt;
            }
            return WindowControls{std::move(list), ui::ElementId(group_id), on_close, inert, chrome};
        };
        left_group = group(std::move(left), "window-controls-left");
        right_group = group(std::move(right), "window-controls-right");
    }

    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::TitleBar;
    // A negative height is drawn as 0.
    ui::Div bar = ui::div()
                      .id(id)
                      .accessibility(std::move(node))
                      .relative()
                      .flex()
                      .flex_row()
                      .flex_none()
                      .flex_basis(ui::auto_length())
                      .items_center()
                      .w_full()
                      .h(ui::px(height > 0 ? height : 0))
                      .gap(ui::rems(0.5f))
                      .border_b(1)
                      .border_color(current->border());
    if (!inert) {
        bar.window_control_area(ui::WindowControlArea::Drag);
    }
    // In full screen the `Mac` style reserves nothing on the left; the other styles get 0.75 rem
    // there whenever no group fills the side.
    if (chrome == ChromeStyle::Mac) {
        if (!fullscreen) {
            bar.p_l(ui::px(kMacControlsWidth));
        }
    } else if (!left_group) {
        bar.p_l(ui::rems(0.75f));
    }
    if (!right_group) {
        bar.p_r(ui::rems(0.75f));
    }
    bar.refine(style);

    if (chrome != ChromeStyle::Windows && !inert) {
        // Copied because the listeners run after this bar object is gone, so they must not reach
        // for its members.
        const ChromeStyle style_kind = chrome;
        bar.on_mouse_down(ui::MouseButton::Left, [should_move, style_kind](const ui::MouseDownEvent& event,
                                                                           ui::Window& w, ui::App& a) {
            // The first click arms the drag. The second click of a double click disarms it, so a
            // slight movement afterwards does not drag the window that was just zoomed.
            if (event.click_count <= 1) {
                set_should_move(should_move, true, a);
                return;
            }
            set_should_move(should_move, false, a);
            if (style_kind == ChromeStyle::Mac) {
                w.titlebar_double_click();
            } else if (w.options().is_resizable) {
                w.zoom();
            }
        });
        // Without this, a plain click would leave the flag set and the next move over the bar
        // would start a drag with no button held.
        bar.on_mouse_up(ui::MouseButton::Left,
                        [should_move](const ui::MouseUpEvent&, ui::Window&, ui::App& a) {
                            set_should_move(should_move, false, a);
                        });
        bar.on_mouse_move([should_move](const ui::MouseMoveEvent&, ui::Window& w, ui::App& a) {
            if (!should_move.read(a)) {
                return;
            }
            // Cleared before the move starts, so one press starts at most one move; later move
            // events return at the check above.
            set_should_move(should_move, false, a);
            w.start_window_move();
        });
        // The window menu is offered only where the window draws its own decorations and the
        // platform reports support for it.
        if (decorations.kind == ui::WindowDecorations::Client && window.window_controls().window_menu) {
            bar.on_mouse_down(ui::MouseButton::Right, [](const ui::MouseDownEvent& event, ui::Window& w,
                                                         ui::App&) { w.show_window_menu(event.position); });
        }
    }

    if (left_group) {
        bar.child(std::move(*left_group));
    }
    if (show_app_icon && chrome != ChromeStyle::Mac) {
        if (auto app_icon = title_bar_icon(16, app)) {
            bar.child(std::move(*app_icon));
        }
    }
    if (icon) {
        bar.child(icon::Icon(*icon).size(16).color(active ? current->text() : current->text_faint()));
    }
    if (title) {
        bar.child(ui::div()
                      .flex_none()
                      .text_size(ui::rems(0.875f))
                      .line_height(ui::LineHeight::pixels(ui::rems(1.25f).value))
                      .font_weight(ui::FontWeight{500})
                      .text_color(active ? current->text_strong() : current->text_faint())
                      .child(ui::text(*title)));
    }
    if (leading) {
        bar.child(std::move(*leading));
    }
    bar.children(std::move(start));
    if (toolbar) {
        bar.child(ui::div().flex().flex_none().items_center().child(std::move(*toolbar)));
    }
    // The middle takes all the space left over, and its minimum width of 0 lets it shrink below
    // its content instead of pushing the right side out. It is added even when empty, since it is
    // what keeps `end` at the right. Its content is centred in that space, not in the window: with
    // 60 px used on the left and 140 px on the right of a 1000 px bar, the centre lies at 460, not
    // 500, gaps aside.
    ui::Div middle = ui::div()
                         .flex()
                         .flex_grow(1)
                         .flex_shrink(1)
                         .flex_basis(ui::percent(0))
                         .min_w(ui::px(0))
                         .h_full()
                         .items_center()
                         .justify_center()
                         .gap(ui::rems(0.5f));
    for (ui::AnyElement& child : center) {
        // The wrapper keeps each child at its own width when the middle gets narrow.
        middle.child(ui::div().flex().flex_none().items_center().child(std::move(child)));
    }
    bar.child(std::move(middle));
    bar.children(std::move(end));
    if (right_group) {
        bar.child(std::move(*right_group));
    }
    return bar;
}

}  // namespace vemo_ui::components::window

/*
 * Draws the minimise, maximise and close buttons in one of two ways. Rendering walks the requested
 * buttons, leaves out those the platform does not support, looks up each one's label, glyph and
 * icon, and passes them to the builder for the chrome style. Glyph buttons only mark a window area
 * and leave the action to whoever reads that area, while icon buttons carry a click listener that
 * acts on the window. The caption font is chosen once and then shared by the whole process.
 */
#include "vemo_ui/src/components/window/window_controls.hpp"

#include <mutex>

#include "ui/core/utf8.hpp"
#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::window {

namespace {

constexpr std::uint32_t kFluentIconsBuild = 22000;
// The symbol sizes come out close: the middle 14 of 24 units in a 16 px box measure 14 × 16 / 24,
// about 9.3 px, against the glyph's 10 px.
constexpr float kCaptionGlyphSize = 10;
// The caption font's symbols fill their 10 px em; the icons draw theirs in about the middle 14 of
// their 24 units, so their box is that much larger for the same symbol size.
constexpr float kCaptionIconSize = 16;
// The hue is a fraction of a full turn, so 5 / 360 means 5 degrees, a red. The pressed colour is
// the same red at 90 % opacity. Both are fixed and do not follow the theme.
constexpr ui::Hsla kCloseHover = ui::hsla(5.0f / 360.0f, 0.75f, 0.44f, 1.0f);
constexpr ui::Hsla kClosePressed = ui::hsla(5.0f / 360.0f, 0.75f, 0.44f, 0.9f);

ui::AccessibilityProperties button_node(std::string_view label) {
    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::Button;
    node.name = std::string(label);
    return node;
}

// Close leaves the switch and shares the final return, so every path returns a value. With no
// default branch, a compiler that warns about unhandled enumerators can point here when a control
// is added.
ui::WindowControlArea area_of(WindowControl control) {
    switch (control) {
        case WindowControl::Minimize:
            return ui::WindowControlArea::Minimize;
        case WindowControl::Maximize:
            return ui::WindowControlArea::Maximize;
        case WindowControl::Close:
            break;
    }
    return ui::WindowControlArea::Close;
}

ui::AnyElement glyph_button(WindowControl control, const WindowControlLook& look, bool inert,
                            const theme::Theme& theme, ui::Window& window, ui::App& app) {
    // These are the window's own options, a separate question from what the platform supports: a
    // control the platform lacks is left out by the caller, while one the options forbid is still
    // drawn, but greyed. Close has no such option and stays enabled.
    const bool enabled = control == WindowControl::Close ||
                         (control == WindowControl::Minimize && window.options().is_minimizable) ||
                         (control == WindowControl::Maximize && window.options().is_resizable);
    ui::Hsla glyph = window.is_active() ? theme.text() : theme.text_faint();
    // Replaces the colour chosen above, so a disabled button looks the same in active and inactive
    // windows.
    if (!enabled) {
        glyph = theme.text_faint().opacity(0.5f);
    }
    const std::string& family = caption_glyph_font(app.platform());
    ui::Div button = ui::div()
                         .id(ui::ElementId(look.label))
                         .accessibility(button_node(look.label))
                         .flex()
                         .flex_none()
                         .flex_basis(ui::auto_length())
                         .w(ui::px(46))
                         .h_full()
                         .items_center()
                         .justify_center()
                         .font_family(family)
                         .text_size(ui::px(kCaptionGlyphSize))
                         .text_color(glyph);
    // A disabled button gets no hover or pressed look and no area, so nothing can turn a click on
    // it into a window operation.
    if (enabled) {
        const ui::Hsla text = theme.text();
        const bool close = control == WindowControl::Close;
        // Both style callbacks capture locals of this block by reference, so they must run before
        // the block ends and must not be stored.
        button.hover([&](ui::StyleRefinement& s) {
            s.background = close ? kCloseHover : text.opacity(0.06f);
            s.text.color = close ? ui::white() : text;
        });
        button.active(
            [&](ui::StyleRefinement& s) { s.background = close ? kClosePressed : text.opacity(0.04f); });
        // An inert button keeps its hover and pressed looks; it only goes without the area that
        // would make a click act.
        if (!inert) {
            button.window_control_area(area_of(control));
        }
    }
    // Off Windows (under Wine too) the caption font is absent: the same symbol from the icons, at
    // the glyph's size, in the colour the button gives its text.
    if (!app.text_system().has_glyph(ui::Font{family, ui::FontWeight::normal()},
                                     ui::utf8::decode(look.glyph, 0).code_point)) {
        // Only the first code point was tested, which is enough because each look holds a single
        // symbol.
        return std::move(button).child(
            ui::svg(icon::lookup_icon_svg(app, look.icon)).size(ui::px(kCaptionIconSize)));
    }
    return std::move(button).child(ui::text(std::string(look.glyph)));
}

// Unlike the glyph button, this one acts in its own click listener. The listener holds a copy of
// the shared `on_close`, so the callback stays alive after the group that supplied it is gone. The
// mouse-down listener also keeps presses from the bar's double-click handling, so two quick clicks
// on a button do not zoom the window as well.
ui::AnyElement icon_button(WindowControl control, const WindowControlLook& look, bool inert,
                           const WindowCallback& on_close, const theme::Theme& theme, ui::Window& window) {
    return ui::div()
        .id(ui::ElementId(look.label))
        .accessibility(button_node(look.label))
        .flex()
        .flex_none()
        .flex_basis(ui::auto_length())
        .size(ui::px(24))
        .rounded(9999)
        .items_center()
        .justify_center()
        .bg(theme.background_raised())
        .hover([&](ui::StyleRefinement& s) { s.background = theme.background_emphasis(); })
        .active([&](ui::StyleRefinement& s) { s.background = theme.border_emphasis(); })
        .cursor(theme::uses_pointer_cursor() ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow)
        // The title bar under the button must not start a drag.
        .on_mouse_down(ui::MouseButton::Left,
                       [](const ui::MouseDownEvent&, ui::Window&, ui::App& app) { app.stop_propagation(); })
        .on_click([control, inert, on_close](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
            // Comes before the inert check, so an inert button still swallows its click.
            a.stop_propagation();
            if (inert) {
                return;
            }
            switch (control) {
                case WindowControl::Minimize:
                    w.minimize();
                    break;
                case WindowControl::Maximize:
                    w.zoom();
                    break;
                case WindowControl::Close:
                    // Both a null pointer and an empty function count as no callback; calling an
                    // empty `std::function` would throw. When a callback does run, the window is
                    // not closed here, so closing is left to the callback.
                    if (on_close != nullptr && *on_close) {
                        (*on_close)(w, a);
                    } else {
                        w.close();
                    }
                    break;
            }
        })
        .child(icon::Icon(std::string(look.icon))
                   .size(look.icon_size)
                   .color(window.is_active() ? theme.text() : theme.text_faint()));
}

}  // namespace

// The views point at string literals, so a look can be kept or copied freely. The glyphs are
// spelled as UTF-8 bytes: U+E921 splits into the bits 1110, 100100 and 100001, giving EE A4 A1.
// The icon size is used by the icon buttons; the glyph buttons have their own fixed sizes.
WindowControlLook window_control_look(WindowControl control, bool maximized) {
    switch (control) {
        case WindowControl::Minimize:
            return {"Minimize", "\xEE\xA4\xA1", "i-lucide-minus", 12};  // U+E921
        case WindowControl::Maximize:
            // Since the label is also the element id, the button's id changes between "Maximize"
            // and "Restore" along with the window's state.
            if (maximized) {
                return {"Restore", "\xEE\xA4\xA3", "i-lucide-copy", 12};  // U+E923
            }
            return {"Maximize", "\xEE\xA4\xA2", "i-lucide-square", 12};  // U+E922
        case WindowControl::Close:
            break;
    }
    return {"Close", "\xEE\xA2\xBB", "i-lucide-x", 14};  // U+E8BB
}

std::string_view caption_glyph_font_for(std::optional<std::uint32_t> build) {
    // A missing build number is caught before it is read and takes the older font.
    return build && *build >= kFluentIconsBuild ? "Segoe Fluent Icons" : "Segoe MDL2 Assets";
}

// The first caller's platform decides for the rest of the process and later arguments are ignored,
// so code that needs the font of another build should use `caption_glyph_font_for`. `call_once`
// makes a simultaneous first use from several threads run the choice once, and the returned
// reference stays valid because the string is static.
const std::string& caption_glyph_font(const ui::Platform& platform) {
    static std::once_flag once;
    static std::string font;
    std::call_once(once, [&] { font = caption_glyph_font_for(platform.os_build_number()); });
    return font;
}

ui::AnyElement WindowControls::render(ui::Window& window, ui::App& app) && {
    ui::Div group =
        ui::div().id(id).flex().flex_row().flex_none().flex_basis(ui::auto_length()).items_center().h_full();
    // Other styles get the bare group, with its id and layout but no buttons.
    if (chrome != ChromeStyle::Windows && chrome != ChromeStyle::Linux) {
        return group;
    }
    // The round buttons need room between and around them, while the `Windows` buttons touch each
    // other and the group's edges.
    if (chrome == ChromeStyle::Linux) {
        group.gap(ui::rems(0.5f)).p_l(ui::rems(0.5f)).p_r(ui::rems(0.5f));
    }
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const ui::WindowControls supported = window.window_controls();
    for (const WindowControl control : buttons) {
        // Close is not checked against the platform's support, so it is drawn whenever it is
        // requested.
        if ((control == WindowControl::Minimize && !supported.minimize) ||
            (control == WindowControl::Maximize && !supported.maximize)) {
            continue;
        }
        // Looked up on each render, so the maximise button follows the window's current state.
        // Buttons appear in the order of `buttons`.
        const WindowControlLook look = window_control_look(control, window.is_maximized());
        group.child(chrome == ChromeStyle::Windows
                        ? glyph_button(control, look, inert, *current, window, app)
                        : icon_button(control, look, inert, on_close, *current, window));
    }
    return group;
}

}  // namespace vemo_ui::components::window

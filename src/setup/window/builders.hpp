#pragma once

// The small pieces every screen of the setup window is built from: texts that screen readers and
// tests can read, the status icon, the heading, fact rows and their card, the app icon and the
// footer's close button. Each is built fresh on every render from values the caller reads; none
// keeps anything between frames.

#include <optional>
#include <string>
#include <vector>

#include "src/setup/setup.hpp"
#include "ui/core/color.hpp"
#include "ui/elements/div.hpp"
#include "ui/elements/element.hpp"
#include "ui/runtime/app.hpp"
#include "ui/style/style.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/image/image_source.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace kavrel::setup::view {

using vemo_ui::theme::Theme;

// A type step: size and line height in pixels.
struct TypeStep {
    float size = 14;
    float line_height = 20;
};
inline constexpr TypeStep kTextXs{12, 16};  // 0.75 rem / 1 rem
inline constexpr TypeStep kTextSm{14, 20};  // 0.875 rem / 1.25 rem
inline constexpr TypeStep kTextLg{18, 28};  // 1.125 rem / 1.75 rem
inline constexpr TypeStep kTextXl{20, 28};  // 1.25 rem / 1.75 rem

// A box that holds one line or paragraph of text in the given step, weight and colour, and names
// it for assistive technology (role StaticText), since the screens are read through that tree.
ui::Div static_text(std::string text, TypeStep step, ui::Hsla color,
                    ui::FontWeight weight = ui::FontWeight::normal());
// The same on one line, cut with "…" when it does not fit; the node keeps the whole text.
ui::Div single_line_text(std::string text, TypeStep step, ui::Hsla color,
                         ui::FontWeight weight = ui::FontWeight::normal());

// A 44 px circle tinted with `color` (12 % fill, 25 % ring) around the icon at 22 px.
ui::AnyElement status_icon(std::string icon, ui::Hsla color);

// The screen's title ("heading", a Heading node named by it) with an optional text under it.
ui::AnyElement heading_block(std::string title, std::optional<std::string> text, const Theme& theme);

// One row of facts: an icon, the title ("fact-" and the icon's name) with an optional description
// under it, each on one line, and an optional element at the end.
ui::AnyElement fact_row(const std::string& icon, std::string title, std::optional<std::string> description,
                        std::optional<ui::AnyElement> trailing, const Theme& theme);

// A bordered, rounded card stacking `rows` with lines between them.
ui::AnyElement fact_card(std::vector<ui::AnyElement> rows, const Theme& theme);

// The app's icon at `size` px, or, without one, a rounded square in `primary` with a package icon.
ui::AnyElement app_icon(ui::ElementId id, const std::optional<vemo_ui::components::image::EncodedImage>& icon,
                        float size, const Theme& theme);

// The name shown with a bundle, else the product's.
std::string shown_name(const Setup& setup);

// The footer's "close" button (medium, outline, neutral): closes the window.
vemo_ui::components::action::Button close_button(std::string label, ui::WeakEntity<Setup> setup);

// A click handler that runs `f(Setup&, Window&, Context<Setup>&)` inside an update of the Setup;
// nothing once the Setup is gone.
template <class F>
auto on_setup(ui::WeakEntity<Setup> setup, F f) {
    return [setup = std::move(setup), f = std::move(f)](ui::Window& window, ui::App& app) {
        (void)setup.update(app, [&](Setup& state, ui::Context<Setup>& cx) { f(state, window, cx); });
    };
}

}  // namespace kavrel::setup::view

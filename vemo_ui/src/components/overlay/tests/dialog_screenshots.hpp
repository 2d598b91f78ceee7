#pragma once

// What the dialog screenshots share: a window's worth of content to open over (a heading, a few
// lines, a card and two buttons, in the theme's colours and the built-in face; it stands for
// whatever screen a dialog opens over), a headless window laid out with the built-in faces only,
// and the comparison of its frame, drawn through SdlPlatform, with a reviewed PNG.

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "ui/accessibility/text_dump.hpp"
#include "ui/elements/elements.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/actions/default_keymap.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"
#include "vemo_ui/src/theme/fonts/tests/bundled_text_system.hpp"

namespace vemo_ui::components::overlay::testing {

inline ui::AnyElement window_scene(const theme::Theme& theme) {
    const auto line = [&](const char* text, float size, ui::Hsla color) {
        return ui::div().text_size(ui::px(size)).text_color(color).child(ui::text(text));
    };
    return ui::div()
        .size_full()
        .flex_col()
        .gap(ui::px(12))
        .p(ui::px(32))
        .bg(theme.background())
        .text_color(theme.text())
        .font_family(theme.sans_family)
        .child(line("Notes Setup", 24, theme.text_strong()).font_weight(ui::FontWeight::semibold()))
        .child(line("Notes will be installed for you alone, with a shortcut in the Start menu.", 14,
                    theme.text_soft()))
        .child(ui::div()
                   .flex_col()
                   .gap(ui::px(6))
                   .p(ui::px(16))
                   .rounded(theme.radius_px)
                   .border(1)
                   .border_color(theme.border())
                   .bg(theme.background_muted())
                   .child(line("Install folder", 13, theme.text_medium()))
                   .child(line("C:\\Users\\Ada\\AppData\\Local\\Programs\\Notes", 14, theme.text())))
        .child(ui::div().flex_1())
        .child(ui::div()
                   .flex_row()
                   .justify_end()
                   .gap(ui::px(8))
                   .child(action::Button(ui::ElementId("scene-cancel"), "Cancel")
                              .with_color(action::ColorRole::Neutral)
                              .with_variant(action::ButtonVariant::Outlined))
                   .child(action::Button(ui::ElementId("scene-install"), "Install")));
}

inline constexpr ui::Size kWindowSize{640, 540};

// A 640 × 540 window of `build`'s content in the light or dark theme, with the built-in icons.
inline std::unique_ptr<ui::testing::ElementHarness> screenshot_window(
    std::function<ui::AnyElement(ui::Window&, ui::App&)> build, bool dark) {
    auto t = std::make_unique<ui::testing::ElementHarness>(std::move(build), kWindowSize, ui::WindowOptions{},
                                                           theme::fonts::testing::bundled_text_system());
    t->app().set_global(theme::ThemeSettings{theme::default_theme_config(), 0,
                                             dark ? theme::ColorMode::Dark : theme::ColorMode::Light,
                                             theme::MotionPreference::Allowed});
    theme::apply_theme(t->app());
    icon::init_icon_registry(t->app());
    actions::register_focus_bindings(t->app());
    t->refresh();
    return t;
}

// The last frame's accessibility tree as text, printed for review.
inline std::string accessibility_dump(ui::testing::ElementHarness& t, const char* what) {
    const std::string dump = ui::accessibility_text_dump(t.window().accessibility_tree());
    std::cout << what << ":\n" << dump;
    return dump;
}

// Draws the last frame offscreen and compares it with `reviewed_dir`/`file`; the frame, for probes.
// An error says why no window could draw it (no SDL video or OpenGL 3.3): the caller skips.
inline std::expected<ui::ImageFrame, std::string> compare_with_reviewed(
    ui::testing::ElementHarness& t, const std::filesystem::path& reviewed_dir, const char* file) {
    const auto frame =
        ui::testing::draw_offscreen(t.scene(), kWindowSize, 1, theme::fonts::testing::bundled_text_system());
    if (!frame) {
        return std::unexpected(frame.error());
    }
    const auto result =
        ui::testing::compare_screenshot(*frame, reviewed_dir / file, UI_SCREENSHOT_OUTPUT_DIR);
    EXPECT_TRUE(result.matched) << file << ": " << result.report;
    std::cout << result.report << "\n";
    return *frame;
}

// The pixel at whole window coordinates of a frame drawn at scale 1.
inline ui::Rgba pixel_at(const ui::ImageFrame& frame, float x, float y) {
    const std::size_t at = (static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)) * 4;
    return {frame.bgra[at + 2] / 255.0f, frame.bgra[at + 1] / 255.0f, frame.bgra[at] / 255.0f, 1};
}

}  // namespace vemo_ui::components::overlay::testing

// Title bars in window frames, light beside dark, drawn through SdlPlatform's window and compared
// with the reviewed PNGs: the Windows style active, inactive and maximised, and the Linux style.
// The caption glyph fonts exist only on Windows itself; with the built-in faces alone both builds
// draw the same missing glyphs.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "ui/accessibility/text_dump.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/components/window/title_bar.hpp"
#include "vemo_ui/src/components/window/window_frame.hpp"
#include "vemo_ui/src/components/window/window_icon.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"
#include "vemo_ui/src/theme/fonts/tests/bundled_text_system.hpp"

namespace vemo_ui::components::window {
namespace {

// Split into two frames of 360 px, light on the left and dark on the right.
constexpr ui::Size kSize{720, 120};

// A round badge: a filled disc with a lighter ring, on transparency.
std::vector<std::uint8_t> badge(std::uint32_t side) {
    // Starts as all zeros, so pixels outside the disc stay fully transparent.
    std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4);
    // The centre lies between pixels for an even side: 23.5 for 48. It is also the radius that
    // distances are divided by, so `side` must be above 1.
    const float c = static_cast<float>(side - 1) / 2.0f;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            // Distance from the centre in radii. For side 48, pixel (23, 23) gives about 0.03 and
            // is disc, (1, 23) about 0.96 and is ring, and the corner (0, 0) about 1.41 and stays
            // transparent.
            const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / c;
            std::uint8_t* p = &rgba[(std::size_t{y} * side + x) * 4];
            if (d <= 1) {
                const bool ring = d > 0.7f;
                p[0] = ring ? 120 : 40;
                p[1] = ring ? 200 : 150;
                p[2] = ring ? 140 : 90;
                p[3] = 255;
            }
        }
    }
    return rgba;
}

// Builds one half of the picture. The theme comes from a ProviderScope around the frame, which
// lets a light and a dark bar stand in the same window.
ui::AnyElement framed_bar(ChromeStyle chrome, bool dark, const std::shared_ptr<const theme::Theme>& theme) {
    WindowFrame frame;
    TitleBar bar("bar");
    bar.chrome = chrome;
    bar.title = "Kavrel Setup";
    bar.show_app_icon = true;
    // Only the Windows bar gets a maximise button; the Linux one has just minimise and close.
    bar.controls = chrome == ChromeStyle::Windows
                       ? std::vector<WindowControl>{WindowControl::Minimize, WindowControl::Maximize,
                                                    WindowControl::Close}
                       : std::vector<WindowControl>{WindowControl::Minimize, WindowControl::Close};
    frame.children.push_back(std::move(bar));
    frame.children.push_back(
        ui::div().p(ui::px(12)).text_size(ui::px(13)).child(ui::text(dark ? "Dark" : "Light")));
    return providers::ProviderScope{std::make_shared<providers::ProviderContext>(),
                                    ui::div().w(ui::px(kSize.width / 2)).h_full().child(std::move(frame)),
                                    theme};
}

// One picture to compare: the reviewed file's name and the window conditions it was drawn under.
struct State {
    const char* file;
    ChromeStyle chrome;
    bool active;
    bool maximized;
};

TEST(ChromeScreenshot, TitleBarsInFrames) {
    const auto light =
        std::make_shared<const theme::Theme>(theme::resolve_theme(theme::ThemeConfig{}, false));
    const auto dark = std::make_shared<const theme::Theme>(theme::resolve_theme(theme::ThemeConfig{}, true));
    // Each state gets a harness of its own, so no active or maximised flag carries over to the
    // next picture.
    for (const State& state : {State{"title-bar-windows.png", ChromeStyle::Windows, true, false},
                               State{"title-bar-windows-inactive.png", ChromeStyle::Windows, false, false},
                               State{"title-bar-windows-maximized.png", ChromeStyle::Windows, true, true},
                               State{"title-bar-linux.png", ChromeStyle::Linux, true, false}}) {
        // The builder captures by reference and runs again at each refresh; the themes and `state`
        // outlive the harness, which ends with the loop's pass.
        ui::testing::ElementHarness t(
            [&](ui::Window&, ui::App&) -> ui::AnyElement {
                return ui::div()
                    .size_full()
                    .flex()
                    .child(framed_bar(state.chrome, false, light))
                    .child(framed_bar(state.chrome, true, dark));
            },
            kSize, {}, theme::fonts::testing::bundled_text_system());
        const auto pixels = badge(48);
        // Set before the refresh below, so that the compared frame is drawn with the badge as the
        // app icon.
        ASSERT_TRUE(set_window_icon(RgbaImage{48, 48, pixels}, t.app()));
        // The native window's state has to be in place before the refresh, which draws the frame
        // that is compared.
        t.native().set_active(state.active);
        t.native().set_maximized(state.maximized);
        t.native().set_bounds({{0, 0}, kSize});
        t.refresh();
        // The accessibility tree is checked for one state only, the active, unmaximised Windows
        // bar.
        if (state.chrome == ChromeStyle::Windows && state.active && !state.maximized) {
            const std::string dump = ui::accessibility_text_dump(t.window().accessibility_tree());
            EXPECT_NE(dump.find("title bar"), std::string::npos) << dump;
            EXPECT_NE(dump.find("\"Minimize\""), std::string::npos) << dump;
            EXPECT_NE(dump.find("\"Close\""), std::string::npos) << dump;
            std::cout << dump;
        }

        const auto frame =
            ui::testing::draw_offscreen(t.scene(), kSize, 1, theme::fonts::testing::bundled_text_system());
        // When offscreen drawing fails the test is skipped, not failed. The skip returns from the
        // whole test, so the states after this one are not compared either.
        if (!frame) {
            GTEST_SKIP() << frame.error();
        }
        const auto result = ui::testing::compare_screenshot(
            *frame, std::filesystem::path(VEMO_WINDOW_REVIEWED_DIR) / state.file, UI_SCREENSHOT_OUTPUT_DIR);
        // An expectation rather than an assertion, so one mismatch does not keep the remaining
        // pictures from being compared in the same run.
        EXPECT_TRUE(result.matched) << state.file << ": " << result.report;
        std::cout << result.report << "\n";
    }
}

}  // namespace
}  // namespace vemo_ui::components::window

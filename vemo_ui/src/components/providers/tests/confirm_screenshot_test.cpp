// A confirm dialog over a window, light and dark, drawn through SdlPlatform (offscreen on Linux, a
// window under Xvfb and Wine for the Windows build) and compared with the reviewed PNGs: the
// leave-page question with its description, Stay and the error-coloured Leave with its icon.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "vemo_ui/src/components/overlay/tests/dialog_screenshots.hpp"
#include "vemo_ui/src/components/providers/confirm_dialog.hpp"
#include "vemo_ui/src/components/providers/overlay_provider.hpp"

namespace vemo_ui::components::providers {
namespace {

void draw_and_compare(bool dark, const char* file) {
    auto t = overlay::testing::screenshot_window(
        [](ui::Window&, ui::App& app) {
            OverlayProvider provider("screenshot-overlay-provider");
            provider.children.push_back(overlay::testing::window_scene(*theme::theme(app)));
            return provider;
        },
        dark);
    auto question = confirm_leave_page("Your folder choice and shortcuts will be lost.", t->app());
    t->app().spawn(std::move(question)).detach();
    t->draw();
    const std::string dump = overlay::testing::accessibility_dump(*t, file);
    EXPECT_NE(dump.find("dialog \"Leave this page?\" focused"), std::string::npos);
    EXPECT_NE(dump.find("button \"Stay\""), std::string::npos);
    EXPECT_NE(dump.find("button \"Leave\""), std::string::npos);
    const auto drawn = overlay::testing::compare_with_reviewed(*t, VEMO_CONFIRM_REVIEWED_DIR, file);
    if (!drawn) {
        GTEST_SKIP() << drawn.error();
    }
    // The centred panel's 1 px top edge lies on one whole row in the border colour, not spread
    // over two at half strength.
    const ui::Bounds panel = t->window().element_bounds(ui::ElementId("content")).value();
    EXPECT_EQ(panel.origin.y, std::round(panel.origin.y)) << "the panel's origin on a whole pixel";
    const ui::Rgba edge =
        overlay::testing::pixel_at(*drawn, panel.origin.x + panel.size.width / 2, panel.origin.y);
    const ui::Rgba border = ui::to_rgba(theme::theme(t->app())->border());
    for (const auto& [drawn_channel, wanted] :
         {std::pair{edge.r, border.r}, {edge.g, border.g}, {edge.b, border.b}}) {
        EXPECT_NEAR(drawn_channel, wanted, 3.0f / 255) << file;
    }
}

TEST(ConfirmScreenshot, Light) {
    draw_and_compare(false, "confirm-light.png");
}

TEST(ConfirmScreenshot, Dark) {
    draw_and_compare(true, "confirm-dark.png");
}

}  // namespace
}  // namespace vemo_ui::components::providers

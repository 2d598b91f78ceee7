// A confirm dialog over a window, light and dark, drawn through SdlPlatform (offscreen on Linux, a
// window under Xvfb and Wine for the Windows build) and compared with the reviewed PNGs: the
// leave-page question with its description, Stay and the error-coloured Leave with its icon.

#include <gtest/gtest.h>

#include <string>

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
    if (auto drawn = overlay::testing::compare_with_reviewed(*t, VEMO_CONFIRM_REVIEWED_DIR, file); !drawn) {
        GTEST_SKIP() << drawn.error();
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

// Icons of every built-in collection laid out by the Icon element on the headless platform, drawn
// through SdlPlatform's window and compared with reviewed/icons.png: monochrome icons tinted,
// colour images in their own colours (the logo fitted into a square box), a quarter turn.

#include <gtest/gtest.h>

#include <iostream>

#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"

namespace vemo_ui::components::icon {
namespace {

// In logical pixels, and an exact fit: across, 16 + 248 + 16 + 72 + 16 + 48 + 16 = 432; down, the
// last column needs 16 + 48 + 8 + 32 + 16 = 120. Changing an icon size or a gap means changing
// this and the reviewed image.
constexpr ui::Size kSize{432, 120};
constexpr float kScale = 2;

TEST(IconScreenshot, CollectionsTintsAndTurns) {
    const char* monochrome[] = {
        "i-lucide-x",
        "i-lucide-check",
        "i-lucide-triangle-alert",
        "i-lucide-loader-circle",
        "i-lucide-star-filled",
        "i-lucide-trash-2",
        "i-heroicons-x-mark",
        "i-bi-bootstrap",
        "i-material-symbols-folder-outline-rounded",
        "i-ph-phosphor-logo",
        "i-ri-remixicon-line",
        "i-tabler-brand-tabler",
        "i-pixelarticons-pixelarticons",
        "i-iconoir-iconoir",
        "i-simple-icons-github",
        "i-lucide-arrow-right",
    };
    ui::testing::ElementHarness t(
        [&](ui::Window&, ui::App&) -> ui::AnyElement {
            // Eight icons of 24 and seven gaps of 8 make 248, so the sixteen names wrap into two
            // rows.
            ui::Div grid = ui::div().flex().flex_wrap().gap(ui::px(8)).w(ui::px(8 * 24 + 7 * 8));
            int index = 0;
            for (const char* name : monochrome) {
                // Neighbours alternate between two tints, so a tint that leaked from one sprite to
                // the next would show in the picture.
                const ui::Hsla tint = index++ % 2 == 0 ? ui::rgb(0x212529) : ui::rgb(0x1971c2);
                grid.child(Icon(name).size(24).color(tint));
            }
            ui::Div colour = ui::div().flex().flex_wrap().gap(ui::px(8)).w(ui::px(2 * 32 + 8));
            for (const char* name : {"i-vscode-icons-file-type-json", "i-vscode-icons-file-type-cpp",
                                     "i-vscode-icons-file-type-rust", "i-vscode-icons-file-type-python"}) {
                // The red tint is there to be ignored: these icons have colours of their own, and
                // a red one in the picture would mean the tint was applied.
                colour.child(Icon(name).size(32).color(ui::rgb(0xe03131)));
            }
            return ui::div()
                .size_full()
                .bg(ui::rgb(0xf8f9fa))
                .flex()
                .gap(ui::px(16))
                .p(ui::px(16))
                .child(std::move(grid))
                .child(std::move(colour))
                .child(
                    ui::div()
                        .flex()
                        .flex_col()
                        .gap(ui::px(8))
                        .child(Icon("i-logos-vemo-icon").size(48))
                        .child(Icon("i-lucide-arrow-right").size(32).rotate(0.25f).color(ui::rgb(0x2f9e44))));
        },
        kSize);
    // The scale has to be set before this draw, so that the scene is built for the same scale that
    // draw_offscreen is given below.
    t.native().set_scale_factor(kScale);
    t.draw();
    const ui::Scene& scene = t.scene();
    // Sixteen icons of the grid and the turned arrow make 17; four file types and the logo make 5.
    // Asserted first, so an icon missing from the registry fails here and not as an unexplained
    // difference in the image.
    ASSERT_EQ(scene.monochrome_sprites().size(), 17u);
    ASSERT_EQ(scene.polychrome_sprites().size(), 5u);

    const auto frame = ui::testing::draw_offscreen(scene, kSize, kScale);
    // Without an offscreen frame the picture can't be compared, so the test is skipped with the
    // reason. The sprite counts above have been checked by then.
    if (!frame) {
        GTEST_SKIP() << frame.error();
    }
    // Device pixels: 432 by 120 at scale 2.
    EXPECT_EQ(frame->width, 864u);
    EXPECT_EQ(frame->height, 240u);
    const auto result = ui::testing::compare_screenshot(
        *frame, std::filesystem::path(VEMO_ICON_REVIEWED_DIR) / "icons.png", UI_SCREENSHOT_OUTPUT_DIR);
    EXPECT_TRUE(result.matched) << result.report;
    std::cout << result.report << "\n";
}

}  // namespace
}  // namespace vemo_ui::components::icon

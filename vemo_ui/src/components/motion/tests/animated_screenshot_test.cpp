// Animated elements as the renderer draws them, laid out by a window of the headless platform and
// drawn through SdlPlatform (offscreen on Linux, a window under Xvfb and Wine for the Windows
// build), against reviewed/animated_layers.png: a resting layer offset by (20, 10), scaled 1.5,
// turned 30° and at half opacity about its centre and about its top-left corner, and a frame in
// the middle of a caller's animation (the animation clock paused 75 ms after the animation began).
// Each box has a grey outline where it would sit untransformed.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <numbers>

#include "ui/elements/elements.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/motion/animated.hpp"

namespace vemo_ui::components::motion::animated {
namespace {

using namespace std::chrono_literals;

constexpr ui::Size kSize{400, 200};

// A 60 × 60 box with a marker in its top-left corner, so that a turn shows.
ui::AnyElement marked_box(ui::Hsla color) {
    return ui::div()
        .size(ui::px(60))
        .rounded(6)
        .bg(color)
        .p(ui::px(6))
        .child(ui::div().size(ui::px(14)).rounded(3).bg(ui::white()));
}

// The animated box over the grey outline of its untransformed place, at (left, 50).
ui::AnyElement cell(float left, AnimatedOptions options) {
    return ui::div()
        .absolute()
        .left(ui::px(left))
        .top(ui::px(50))
        .size(ui::px(60))
        .child(ui::div().absolute().size_full().border(1).border_color(ui::rgb(0x868e96)).rounded(6))
        .child(animated(std::move(options)));
}

AnimatedOptions resting(const char* id, ui::Point origin) {
    AnimatedOptions o;
    o.id = id;
    o.targets.offset = {20, 10};
    o.targets.scale = 1.5f;
    o.targets.rotation = std::numbers::pi_v<float> / 6;
    o.targets.opacity = 0.5f;
    o.transform_origin = origin;
    o.child = marked_box(ui::rgb(0x1c7ed6));
    return o;
}

TEST(AnimatedScreenshot, RestingLayersAndAFrameMidAnimation) {
    ui::testing::ElementHarness t([](ui::Window&, ui::App&) -> ui::AnyElement { return {}; }, kSize);
    // Paused: every frame after this shows the same instant.
    t.h.platform.advance_clock(1s);
    t.app().animation_clock().set_speed(0);
    const ui::Instant began = t.app().animation_clock().now() - 75ms;
    t.rebuild([began](ui::Window&, ui::App&) -> ui::AnyElement {
        AnimatedOptions moving;
        moving.id = "moving";
        const Transition linear = Transition::Tween{Easing::Function{ease_linear}, 150ms};
        moving.animations[ui::CompositorLayer::Offset] =
            build_animation(linear, {0, 0}, {0, 100}, {0, 0}, began);
        moving.animations[ui::CompositorLayer::Opacity] =
            build_animation(linear, {0.2f, 0}, {1, 0}, {0, 0}, began);
        moving.child = marked_box(ui::rgb(0xe8590c));
        return ui::div()
            .size_full()
            .bg(ui::rgb(0xf1f3f5))
            .child(cell(40, resting("centre", {0.5f, 0.5f})))
            .child(cell(170, resting("corner", {0, 0})))
            .child(cell(300, std::move(moving)));
    });
    const ui::Scene& scene = t.scene();

    const auto frame = ui::testing::draw_offscreen(scene, kSize);
    if (!frame) {
        GTEST_SKIP() << frame.error();
    }
    const auto result = ui::testing::compare_screenshot(
        *frame, std::filesystem::path(UI_REVIEWED_DIR) / "animated_layers.png", UI_SCREENSHOT_OUTPUT_DIR);
    EXPECT_TRUE(result.matched) << result.report;
    std::cout << result.report << "\n";
}

}  // namespace
}  // namespace vemo_ui::components::motion::animated

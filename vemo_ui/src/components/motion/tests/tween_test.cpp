/*
 * Tests value easing at two levels: use_tween inside a rendered view, and the Tween record sampled
 * directly. The TweenView fixture renders with its current targets and duration and stores what
 * use_tween returned; show changes the targets and renders, while frame_after moves the clock and
 * draws only a frame that was asked for. A test can thus tell a running tween from a settled one
 * both by the value and by whether frames are still requested.
 */
#include "vemo_ui/src/components/motion/tween.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::motion {
namespace {

using namespace std::chrono_literals;

// A view that draws use_tween("percent", targets, duration) and keeps what it returned.
class TweenView : public ::testing::Test {
  protected:
    TweenView()
        : harness([this](ui::Window& window, ui::Context<ui::testing::TreeView>& cx) -> ui::AnyElement {
              ++renders;
              shown = use_tween("percent", targets, duration, window, cx.app());
              return {};
          }) {}

    // Renders with new targets now.
    void show(std::vector<float> values, ui::Duration run = 200ms) {
        targets = std::move(values);
        duration = run;
        harness.refresh();
    }
    // Moves time on and draws the one frame that was asked for, if any. True when one was.
    bool frame_after(ui::Duration d) {
        // Time passes before the frame is drawn, so the render samples the tween at the new
        // instant; a false result means the view has gone idle.
        harness.h.platform.advance_clock(d);
        harness.h.platform.run_until_parked();
        return harness.h.platform.draw_frames() != 0;
    }
    float value() const { return shown.at(0); }

    std::vector<float> targets{0.4f};
    ui::Duration duration = 200ms;
    std::vector<float> shown;
    int renders = 0;
    // Declared last: building it already renders once, which reads targets and duration and writes
    // shown and renders.
    ui::testing::ElementHarness harness;
};

const float kHalfWay = ease_out_default(0.5f);

TEST_F(TweenView, TheFirstTargetsShowAtOnceWithoutFrames) {
    EXPECT_EQ(shown, std::vector<float>{0.4f});
    EXPECT_FALSE(frame_after(16ms));
}

TEST_F(TweenView, EasesTowardNewTargetsAndStopsAskingForFrames) {
    show({0.8f});
    EXPECT_EQ(value(), 0.4f);
    ASSERT_TRUE(frame_after(100ms));
    EXPECT_NEAR(value(), 0.4f + 0.4f * kHalfWay, 1e-5f);
    // A fixed number beside the formula, 0.4 + 0.4 × 0.839, so a change of the ease-out curve
    // itself is noticed too.
    EXPECT_NEAR(value(), 0.7357f, 1e-4f);
    ASSERT_TRUE(frame_after(100ms));
    EXPECT_EQ(value(), 0.8f);
    EXPECT_FALSE(frame_after(16ms));
}

TEST_F(TweenView, ANewTargetHalfWayContinuesFromTheShownValue) {
    show({0.8f});
    ASSERT_TRUE(frame_after(100ms));
    const float half = value();
    show({0.0f});
    EXPECT_EQ(value(), half);
    ASSERT_TRUE(frame_after(100ms));
    // The second run starts from half, about 0.736, and takes its full 200 ms again: at 100 ms,
    // 0.839 of the way to 0 is done.
    EXPECT_NEAR(value(), half - half * kHalfWay, 1e-5f);
    ASSERT_TRUE(frame_after(100ms));
    EXPECT_EQ(value(), 0.0f);
}

TEST_F(TweenView, ReSendingTheSameTargetsNeverRestarts) {
    show({0.8f});
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(frame_after(20ms));
        show({0.8f});  // a render of its own with equal targets
    }
    // Five rounds of 20 ms plus 50 make 150 of 200 ms, hence progress 0.75; a restart at the last
    // send would give 0.25.
    ASSERT_TRUE(frame_after(50ms));
    EXPECT_NEAR(value(), 0.4f + 0.4f * ease_out_default(0.75f), 1e-5f);
    ASSERT_TRUE(frame_after(50ms));
    EXPECT_EQ(value(), 0.8f);
}

TEST_F(TweenView, JumpsWhereItCannotEase) {
    struct Case {
        const char* what;
        std::vector<float> next;
        ui::Duration run;
    };
    const Case cases[] = {
        {"the number of values changes", {0.1f, 0.2f}, 200ms},
        {"a zero duration", {0.9f}, 0ms},
        {"a negative duration", {0.9f}, -5ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show({0.4f});
        // Lets a tween back to 0.4 from the case before finish, so each case starts at rest.
        frame_after(1s);
        show(c.next, c.run);
        EXPECT_EQ(shown, c.next);
        frame_after(50ms);
        EXPECT_EQ(shown, c.next);
    }
}

TEST_F(TweenView, WithMotionOffChangesJumpAndARunIsCut) {
    show({0.8f});
    ASSERT_TRUE(frame_after(50ms));
    harness.app().set_reduced_motion(true);
    show({0.8f});  // the same targets: the running tween is cut to them
    EXPECT_EQ(value(), 0.8f);
    show({0.1f});
    EXPECT_EQ(value(), 0.1f);
    EXPECT_FALSE(frame_after(16ms));

    harness.app().set_reduced_motion(false);
    theme::ThemeConfig config = theme::default_theme_config();
    // With reduced motion off again, a theme transition of 0 ms alone must make changes jump,
    // though show still passes 200 ms.
    config.transition_ms = 0;
    theme::set_theme_config(harness.app(), config);
    show({0.6f});
    EXPECT_EQ(value(), 0.6f);
    EXPECT_FALSE(frame_after(16ms));
}

// NaN compares unequal to itself, so a plain comparison would see a new target in each render,
// restart the tween and ask for frames without end.
TEST_F(TweenView, ANaNTargetEqualsItselfSoFramesStop) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    show({nan});
    EXPECT_TRUE(std::isnan(value()));  // the caller's NaN, shown as given
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(frame_after(50ms));
        show({nan});
    }
    // 200 ms after the one start: idle, however often the NaN is sent again.
    frame_after(50ms);
    EXPECT_TRUE(std::isnan(value()));
    show({nan});
    EXPECT_FALSE(frame_after(16ms));
}

TEST(Tween, SamplesFromTheStartAndRestsOnTheTargets) {
    const ui::Instant t0 = ui::Instant{} + 10s;
    Tween tween = Tween::resting_on(std::vector<float>{1, 2}, 100ms);
    EXPECT_FALSE(sample_animated_values(tween, t0).animating);

    const std::vector<float> targets{3, 6};
    TweenSample started = tween.retarget(targets, 100ms, t0, true);
    EXPECT_TRUE(started.animating);
    EXPECT_EQ(started.values, (std::vector<float>{1, 2}));
    // Before the start counts as the start.
    EXPECT_EQ(sample_animated_values(tween, t0 - 1s).values, (std::vector<float>{1, 2}));
    const TweenSample half = sample_animated_values(tween, t0 + 50ms);
    // At 50 of 100 ms each value has gone the same eased share of its own distance, 2 and 4.
    EXPECT_NEAR(half.values[0], 1 + 2 * kHalfWay, 1e-5f);
    EXPECT_NEAR(half.values[1], 2 + 4 * kHalfWay, 1e-5f);
    const TweenSample done = sample_animated_values(tween, t0 + 100ms);
    EXPECT_FALSE(done.animating);
    EXPECT_EQ(done.values, targets);
    EXPECT_EQ(tween.start, t0);  // kept: sampling only reports the rest
}

}  // namespace
}  // namespace vemo_ui::components::motion

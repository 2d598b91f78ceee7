/*
 * Turns the wheel over drawn scroll containers on a hand-driven clock and checks where the content
 * ends up in each frame. The fixtures wrap views that call smooth_scroll in an ElementHarness and
 * count time from t0: a wheel step draws a frame without moving the clock, then frame_at moves it
 * to a time after t0 and draws again. Offsets come from element bounds, so they are what was last
 * shown, while the running record gives the target and tangent. The expected numbers rest on 16 px
 * a line and a glide of 150 ms.
 */
#include "vemo_ui/src/components/scrolling/smooth_scroll.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::scrolling {
namespace {

using namespace std::chrono_literals;
using ui::testing::ElementHarness;

// A vertical container of 200 × 100 over content 600 high: 500 px to scroll.
ui::AnyElement scroller(const std::string& id, ui::Window& window, ui::App& app) {
    // The content's id is made from the container's, which is how offset() finds the pair again.
    return smooth_scroll(ui::div()
                             .id(id)
                             .w(ui::px(200))
                             .h(ui::px(100))
                             .child(ui::div().id(id + "-content").w(ui::px(200)).h(ui::px(600))),
                         ScrollAxis::Vertical, window, app);
}

// Three lines at 16 px each are 48 px. Scrolling down moves the content up, so offsets fall from 0
// towards −500.
constexpr ui::ScrollDelta kNotchDown{ui::ScrollDelta::Unit::Lines, {0, -3}};
constexpr ui::ScrollDelta kNotchUp{ui::ScrollDelta::Unit::Lines, {0, 3}};

// A Hermite curve that starts with a tangent of three times the distance and ends at rest reduces
// to 1 − (1 − w)³. The elapsed share w runs from 0 to 1.
float glide_of_one_notch(float w) {
    return -48 * (1 - std::pow(1 - w, 3.0f));
}

// One list inside an outer element that counts the wheel events reaching it, which shows whether
// the list kept a step or let it through.
class SmoothScroll : public ::testing::Test {
  protected:
    SmoothScroll()
        : harness([this](ui::Window& window, ui::Context<ui::testing::TreeView>& cx) -> ui::AnyElement {
              ++renders;
              return ui::div()
                  .id("outer")
                  .size_full()
                  .on_scroll_wheel(
                      [this](const ui::ScrollWheelEvent&, ui::Window&, ui::App&) { ++outer_wheels; })
                  .child(scroller("list", window, cx.app()));
          }) {
        t0 = harness.app().clock().now();
    }
    // The offset the last frame drew the list at.
    float offset(const std::string& id = "list") {
        return harness.window().element_bounds(ui::ElementId(id + "-content"))->origin.y -
               harness.window().element_bounds(ui::ElementId(id))->origin.y;
    }
    void wheel(ui::ScrollDelta delta, const std::string& id = "list") {
        // The event goes in first, then the work it queued, then the frame. The clock stands
        // still, so a glide started here is drawn at progress 0.
        harness.native().scroll(harness.center_of(ui::ElementId(id)), delta);
        harness.h.platform.run_until_parked();
        harness.h.platform.draw_frames();
    }
    // Draws the frame at t0 + `at`; true when one was asked for.
    bool frame_at(ui::Duration at) {
        harness.h.platform.advance_clock(t0 + at - harness.app().clock().now());
        harness.h.platform.run_until_parked();
        return harness.h.platform.draw_frames() != 0;
    }
    void settle() {
        // Stops at the first frame nobody asked for; the bound of 100 steps, one second in all,
        // keeps a glide that never ends from hanging the test.
        for (int i = 0; i < 100 && frame_at(harness.app().clock().now() - t0 + 10ms); ++i) {
        }
    }

    // The harness comes after the counters because its view counts into them: they must be
    // initialised before it is built and outlive it.
    int renders = 0;
    int outer_wheels = 0;
    ui::Instant t0;
    ElementHarness harness;
};

TEST_F(SmoothScroll, ANotchGlidesAsAnEaseOutAndStops) {
    wheel(kNotchDown);
    EXPECT_EQ(offset(), 0.0f);
    EXPECT_EQ(outer_wheels, 0);  // the list could move: the wheel stops there
    for (int ms = 10; ms < 150; ms += 10) {
        ASSERT_TRUE(frame_at(std::chrono::milliseconds(ms)));
        EXPECT_NEAR(offset(), glide_of_one_notch(static_cast<float>(ms) / 150.0f), 0.01f) << ms << " ms";
    }
    // The last frame must land on the target exactly and drop the record, so it is compared
    // without a tolerance.
    ASSERT_TRUE(frame_at(150ms));
    EXPECT_EQ(offset(), -48.0f);
    EXPECT_FALSE(running_scroll_animation(harness.app()).has_value());
    settle();
    EXPECT_EQ(offset(), -48.0f);
    // A finished glide must stop asking for frames, or an idle window would keep redrawing.
    EXPECT_FALSE(frame_at(1s));
}

TEST_F(SmoothScroll, ASecondNotchCarriesTheSpeedOver) {
    wheel(kNotchDown);
    for (int ms = 10; ms <= 50; ms += 10) {
        ASSERT_TRUE(frame_at(std::chrono::milliseconds(ms)));
    }
    // A third of the way: −48 × (1 − (2/3)³) = −33.78, at a speed of −48 × 3 × (2/3)² = −64 px per
    // unit of progress.
    EXPECT_NEAR(offset(), -33.78f, 0.01f);
    wheel(kNotchDown);
    // Refers to the App's own record, so it is read before more frames are drawn: the record goes
    // when the glide ends.
    const ScrollAnimation& glide = *running_scroll_animation(harness.app());
    // The second notch adds to the old target, −48 − 48, and not to the −33.78 on screen.
    EXPECT_EQ(glide.target.y, -96.0f);
    EXPECT_NEAR(glide.tangent.y, -64.0f, 0.01f);
    EXPECT_NEAR(offset(), -33.78f, 0.01f);
    for (int ms = 60; ms <= 120; ms += 10) {
        ASSERT_TRUE(frame_at(std::chrono::milliseconds(ms)));
    }
    // Halfway through the second glide, which began at 50 ms: 0.5 × −33.78 + 0.125 × −64 + 0.5 ×
    // −96 = −72.89.
    ASSERT_TRUE(frame_at(125ms));
    EXPECT_NEAR(offset(), -72.89f, 0.01f);
    settle();
    EXPECT_EQ(offset(), -96.0f);
}

TEST_F(SmoothScroll, AReversedNotchStartsAFreshEaseOut) {
    wheel(kNotchDown);
    for (int ms = 10; ms <= 50; ms += 10) {
        ASSERT_TRUE(frame_at(std::chrono::milliseconds(ms)));
    }
    const float shown = offset();
    wheel(kNotchUp);  // the framework stops at the top: it applied −shown
    const ScrollAnimation& glide = *running_scroll_animation(harness.app());
    // From −33.78 only 33.78 of the 48 px fit below the top, so the target is −48 + 33.78 =
    // −14.22. The tangent is three times the remaining 19.56 px, as from rest: the downward speed
    // is not carried into the turn.
    const float target = -48 - shown;  // from the old target
    EXPECT_FLOAT_EQ(glide.target.y, target);
    EXPECT_FLOAT_EQ(glide.tangent.y, 3 * (target - shown));
    // One frame straight at the halfway point is enough, since a step places the content by
    // elapsed time and not by the steps before it.
    ASSERT_TRUE(frame_at(125ms));
    EXPECT_NEAR(offset(), shown + (target - shown) * (1 - std::pow(0.5f, 3.0f)), 0.01f);
}

TEST_F(SmoothScroll, UpAtTheTopPropagatesAndNothingGlides) {
    wheel(kNotchUp);
    EXPECT_EQ(outer_wheels, 1);
    EXPECT_FALSE(running_scroll_animation(harness.app()).has_value());
    EXPECT_EQ(offset(), 0.0f);
}

TEST_F(SmoothScroll, ScrollsDirectlyWhereItMustNotGlide) {
    struct Case {
        const char* what;
        ui::ScrollDelta delta;
        bool reduced_motion;
        std::uint64_t transition_ms;
    };
    const Case cases[] = {
        {"pixel deltas", {ui::ScrollDelta::Unit::Pixels, {0, -48}}, false, 150},
        {"reduced motion", kNotchDown, true, 150},
        {"no transition time", kNotchDown, false, 0},
    };
    // The cases share one list, so the offsets add up: −48, −96, −144, well inside the 500 px
    // range.
    float expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theme::ThemeConfig config = theme::default_theme_config();
        config.transition_ms = c.transition_ms;
        theme::set_theme_config(harness.app(), config);
        harness.app().set_reduced_motion(c.reduced_motion);
        harness.draw();
        wheel(c.delta);
        expected -= 48;
        EXPECT_FALSE(running_scroll_animation(harness.app()).has_value());
        harness.draw();
        EXPECT_EQ(offset(), expected);
    }
}

TEST_F(SmoothScroll, TwoFramesAtOneInstantStepOnce) {
    wheel(kNotchDown);
    ASSERT_TRUE(frame_at(10ms));
    // Renders are counted apart from frames: a frame can be drawn because it was asked for,
    // without the view rendering again.
    const int after_step = renders;
    const float at_step = offset();
    // The step asked for the next frame; drawn at the same instant, it neither moves nor re-renders.
    harness.h.platform.run_until_parked();
    ASSERT_NE(harness.h.platform.draw_frames(), 0u);
    EXPECT_EQ(renders, after_step);
    EXPECT_EQ(offset(), at_step);
    ASSERT_TRUE(frame_at(20ms));
    EXPECT_EQ(renders, after_step + 1);
}

TEST_F(SmoothScroll, StepsAimAtThePredictedFrame) {
    // The blank 8 ms ahead at every ask (a recorded answer: 10'000 ticks a millisecond, 16 ms period).
    harness.h.platform.set_composition_timing(
        ui::CompositionTiming{7'000'000'000, 10'000'000, 160'000, 7'000'080'000});
    wheel(kNotchDown);
    ASSERT_TRUE(frame_at(10ms));
    // 80'000 ticks are 8 ms, so the frame at 10 ms is stepped for 18 ms: −48 × (1 − 0.88³) =
    // −15.29, where 10 ms alone would give −8.97.
    EXPECT_NEAR(offset(), glide_of_one_notch(18 / 150.0f), 0.01f);
}

// Two containers at one place, each in a view of its own (tabbed panes): one shown at a time.
class TwoPanes : public SmoothScroll {
  protected:
    struct Pane {
        std::string id;
        ui::AnyElement render(ui::Window& window, ui::Context<Pane>& cx) {
            return scroller(id, window, cx.app());
        }
    };
    TwoPanes() {
        a = harness.app().new_entity(Pane{"a"});
        b = harness.app().new_entity(Pane{"b"});
        show(*a);
    }
    void show(const ui::Entity<Pane>& pane) {
        // Replaces the base fixture's view, so the outer wheel counter plays no part here.
        harness.rebuild([pane](ui::Window&, ui::Context<ui::testing::TreeView>&) -> ui::AnyElement {
            return ui::div().size_full().child(ui::AnyView(pane));
        });
    }

    // Members of the derived class go first, so the entities are released while the harness and
    // its App still exist.
    std::optional<ui::Entity<Pane>> a;
    std::optional<ui::Entity<Pane>> b;
};

TEST_F(TwoPanes, AnotherContainerAtTheSamePlaceFinishesTheGlideAndRedrawsItsView) {
    const ui::Bounds a_bounds = *harness.window().element_bounds(ui::ElementId("a"));
    wheel(kNotchDown, "a");
    ASSERT_TRUE(frame_at(50ms));
    // A copy of the handle still reaches a's offset after b has taken over the one record.
    const ui::ScrollHandle a_handle = running_scroll_animation(harness.app())->handle;
    int a_notified = 0;
    ui::Subscription watch = harness.app().observe(*a, [&](ui::Entity<Pane>, ui::App&) { ++a_notified; });

    show(*b);
    // With equal bounds, only the handle can tell the two containers apart.
    EXPECT_EQ(*harness.window().element_bounds(ui::ElementId("b")), a_bounds);
    wheel(kNotchDown, "b");
    // b starts a glide of its own from its own offset; a jumps to its target and its view is told.
    const ScrollAnimation& glide = *running_scroll_animation(harness.app());
    EXPECT_FALSE(glide.handle.same_as(a_handle));
    EXPECT_EQ(glide.start.y, 0.0f);
    EXPECT_EQ(glide.target.y, -48.0f);
    EXPECT_EQ(a_handle.offset().y, -48.0f);
    EXPECT_EQ(a_notified, 1);
    ASSERT_TRUE(frame_at(50ms + 150ms));
    EXPECT_EQ(offset("b"), -48.0f);
}

TEST_F(SmoothScroll, ADirectScrollDuringAGlideFinishesItWithTheStepOnTop) {
    struct Case {
        const char* what;
        ui::ScrollDelta delta;
        bool reduced_motion;
    };
    const Case cases[] = {
        {"pixel deltas", {ui::ScrollDelta::Unit::Pixels, {0, -10}}, false},
        {"a notch with reduced motion", {ui::ScrollDelta::Unit::Lines, {0, -0.625f}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.app().set_reduced_motion(false);
        harness.draw();
        const float before = offset();
        wheel(kNotchDown);
        // Counts this case's times from its own glide, which has just begun.
        t0 = harness.app().clock().now();
        ASSERT_TRUE(frame_at(50ms));
        harness.app().set_reduced_motion(c.reduced_motion);
        harness.draw();
        wheel(c.delta);
        EXPECT_FALSE(running_scroll_animation(harness.app()).has_value());
        settle();
        // The first case ends at 0 − 48 − 10 = −58, the second at −58 − 48 − 10 = −116; 0.625
        // lines are 10 px. Stopping the glide where it stood would lose the rest of its 48 px.
        EXPECT_EQ(offset(), before - 48 - 10);  // the glide's target, and the direct 10 px
    }
}

// One container on the given axis, 200 × 100 over content 600 × 600; a right-to-left one has its
// horizontal range from 0 up.
class Axes : public ::testing::Test {
  protected:
    void open(ScrollAxis axis, bool right_to_left = false) {
        // A new harness for each call, so every case starts with a fresh App at offset 0.
        harness.emplace([axis, right_to_left](ui::Window& window,
                                              ui::Context<ui::testing::TreeView>& cx) -> ui::AnyElement {
            if (right_to_left) {
                const ui::ElementId id("list");
                // Makes the handle under the key smooth_scroll looks up later in the same render,
                // so the container finds it with its range already turned round.
                window.with_element_id(&id, [&] {
                    ui::ScrollHandle handle =
                        window
                            .use_keyed_state<ui::ScrollHandle>(
                                "scroll", cx.app(), [](ui::Window&, ui::App&) { return ui::ScrollHandle(); })
                            .read(cx.app());
                    handle.set_horizontal_range_positive(true);  // a copy shares the record
                });
            }
            return ui::div().size_full().child(smooth_scroll(
                ui::div()
                    .id("list")
                    .w(ui::px(200))
                    .h(ui::px(100))
                    .child(ui::div().id("content").w(ui::px(600)).h(ui::px(600)).flex_shrink_0()),
                axis, window, cx.app()));
        });
        t0 = harness->app().clock().now();
    }
    ui::Point offset() {
        return harness->window().element_bounds(ui::ElementId("content"))->origin -
               harness->window().element_bounds(ui::ElementId("list"))->origin;
    }
    void wheel(ui::Point lines) {
        harness->native().scroll(harness->center_of(ui::ElementId("list")),
                                 ui::ScrollDelta{ui::ScrollDelta::Unit::Lines, lines});
        harness->h.platform.run_until_parked();
        harness->h.platform.draw_frames();
    }
    void frame_at(ui::Duration at) {
        harness->h.platform.advance_clock(t0 + at - harness->app().clock().now());
        harness->h.platform.run_until_parked();
        harness->h.platform.draw_frames();
    }

    std::optional<ElementHarness> harness;
    ui::Instant t0;
};

TEST_F(Axes, NotchesGlideAlongTheContainersAxesOnly) {
    struct Case {
        const char* what;
        ScrollAxis axis;
        bool right_to_left;
        ui::Point lines;
        ui::Point target;
    };
    // The axis decides which deltas count: a horizontal container drops the vertical −3. With a
    // range from 0 up, 3 lines lead to +48, while −3 lines find nothing below 0 to scroll to.
    const Case cases[] = {
        {"horizontal", ScrollAxis::Horizontal, false, {-3, -3}, {-48, 0}},
        {"both", ScrollAxis::Both, false, {-3, -3}, {-48, -48}},
        {"right to left", ScrollAxis::Horizontal, true, {3, 0}, {48, 0}},
        {"right to left, toward its start", ScrollAxis::Horizontal, true, {-3, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.axis, c.right_to_left);
        wheel(c.lines);
        EXPECT_EQ(offset(), (ui::Point{0, 0}));
        if (c.target == ui::Point{0, 0}) {
            EXPECT_FALSE(running_scroll_animation(harness->app()).has_value());
            continue;
        }
        frame_at(75ms);
        // Half of the 150 ms covers 0.875 of the way, 42 of 48 px.
        const float eased = 1 - std::pow(0.5f, 3.0f);
        EXPECT_NEAR(offset().x, c.target.x * eased, 0.01f);
        EXPECT_NEAR(offset().y, c.target.y * eased, 0.01f);
        frame_at(150ms);
        EXPECT_EQ(offset(), c.target);
        EXPECT_FALSE(running_scroll_animation(harness->app()).has_value());
    }
}

}  // namespace
}  // namespace vemo_ui::components::scrolling

// Dragging an animated element: the release velocity, bounds, axes, snapping, the release glide,
// reduced motion, and a release the window never saw.

#include "vemo_ui/src/components/motion/gesture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "ui/elements/elements.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/motion/animated.hpp"

namespace vemo_ui::components::motion::gesture {
namespace {

using namespace std::chrono_literals;
using Layer = ui::CompositorLayer;

const ui::Instant t0{std::chrono::seconds(100)};

// The speed is the distance between two samples over the time between them: 200 px in 50 ms is
// 4000 px/s, and in the third case (100 − 0) / 0.05 = 2000 across and (0 − 50) / 0.05 = −1000
// down. Counting that case's sample at −1000, 150 ms back, would give about 7333 across.
TEST(ReleaseVelocity, FromTheNewestSampleBackWithinATenthOfASecond) {
    struct Case {
        const char* name;
        std::vector<DragSample> samples;
        ui::Instant now;
        ui::Point velocity;
    };
    // In the second case the earlier slot at 50 ms would give 2000. The rested pointer's newest
    // sample is 61 − 10 = 51 ms old, just past the limit, and the 0.05 ms span would otherwise
    // yield 4,000,000 px/s.
    const Case cases[] = {
        {"a flick: 200 px in the last 50 ms", {{t0, {0, 0}}, {t0 + 50ms, {200, 0}}}, t0 + 50ms, {4000, 0}},
        {"the newest of equal instants is the later slot",
         {{t0, {0, 0}}, {t0 + 50ms, {100, 0}}, {t0 + 50ms, {200, 0}}},
         t0 + 50ms,
         {4000, 0}},
        {"samples more than 100 ms before the newest are ignored",
         {{t0, {-1000, 0}}, {t0 + 100ms, {0, 50}}, {t0 + 150ms, {100, 0}}},
         t0 + 150ms,
         {2000, -1000}},
        {"the pointer rested more than 50 ms", {{t0, {0, 0}}, {t0 + 10ms, {200, 0}}}, t0 + 61ms, {0, 0}},
        {"a span below 0.1 ms", {{t0, {0, 0}}, {t0 + 50us, {200, 0}}}, t0 + 50us, {0, 0}},
        {"no samples", {}, t0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slots beyond the case's samples stay value-initialised, so release_velocity must not
        // take them for recorded positions; with no samples the whole ring is like that.
        std::array<DragSample, kDragSamples> ring{};
        std::copy(c.samples.begin(), c.samples.end(), ring.begin());
        const ui::Point v = release_velocity(ring, c.now);
        EXPECT_NEAR(v.x, c.velocity.x, 1e-2);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-2);
    }
}

TEST(ReleaseVelocity, TheRingWrapsAfterEightSamples) {
    DragState state;
    for (int i = 0; i < 12; ++i) {
        state.record(t0 + i * 10ms, {static_cast<float>(i * 10), 0});
    }
    // Twelve writes into eight slots leave the next write at 12 mod 8 = 4, the slot of the oldest
    // kept sample, so slot order is no longer time order and the velocity has to go by the
    // instants.
    EXPECT_EQ(state.next, 4u);
    // The oldest kept sample is the fifth (40 ms): 70 px over 70 ms.
    EXPECT_NEAR(release_velocity(state.samples, t0 + 110ms).x, 1000, 1e-2);
}

// The order shows where the limits cross: 50 is cut to the maximum 0, then raised to the minimum
// 100. In the last case each axis has one NaN bound and one real one, and −50 under 300 and 500
// over 0 both stay as they are.
TEST(ClampToBounds, MaximumFirstThenMinimumAndNaNBoundsIgnored) {
    struct Case {
        const char* name;
        ui::Point value;
        std::optional<ui::Point> min, max;
        ui::Point clamped;
    };
    const Case cases[] = {
        {"inside", {10, 10}, ui::Point{0, 0}, ui::Point{300, 300}, {10, 10}},
        {"past both ends", {420, -5}, ui::Point{0, 0}, ui::Point{300, 300}, {300, 0}},
        {"no bounds", {-1e6f, 1e6f}, std::nullopt, std::nullopt, {-1e6f, 1e6f}},
        {"a minimum above the maximum wins", {50, 500}, ui::Point{100, 100}, ui::Point{0, 0}, {100, 100}},
        {"a NaN bound is ignored", {-50, 500}, ui::Point{NAN, 0}, ui::Point{300, NAN}, {-50, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clamp_to_bounds(c.value, c.min, c.max), c.clamped);
    }
}

TEST(DragRestPoint, ProjectsSnapsAndClamps) {
    DragOptions options;
    EXPECT_EQ(drag_rest_point(options, {100, 0}, {4000, 0}, t0), (ui::Point{1100, 0}));  // 4000 / 4
    options.max = ui::Point{300, 300};
    options.min = ui::Point{0, 0};
    EXPECT_EQ(drag_rest_point(options, {20, 0}, {1600, 0}, t0), (ui::Point{300, 0}));  // projected 420
    // The points apply to y as well, so the list needs 0 for y to stay there; on x, 250 is 50 from
    // 200 and 150 from 400.
    options.snap = InertiaSnap::Points{0, 200, 400};
    EXPECT_EQ(drag_rest_point(options, {50, 0}, {800, 0}, t0), (ui::Point{200, 0}));  // projected 250
}

// An animated 50 × 50 box with drag options at the top left of a wide window.
struct DragFixture {
    // Read at each render: a test that changes or drops the options must call t.refresh() before
    // they count.
    std::optional<DragOptions> drag;
    bool reduced = false;
    ui::CompositorLayerHandle layer;
    // Declared last because its builder reads drag and writes layer, which must be constructed
    // before a render can run.
    ui::testing::ElementHarness t{[this](ui::Window& window, ui::App&) -> ui::AnyElement {
                                      animated::AnimatedOptions o;
                                      o.id = "knob";
                                      o.drag = drag;
                                      o.child = ui::div().size(ui::px(50)).bg(ui::white());
                                      layer = window.compositor_layer(window.global_id("knob"));
                                      return ui::div().size_full().child(animated::animated(std::move(o)));
                                  },
                                  {1600, 600}};
    explicit DragFixture(std::optional<DragOptions> options) : drag(std::move(options)) { t.refresh(); }

    ui::Point offset() { return layer->channels[Layer::Offset].sample(t.app().animation_clock().now(), {}); }
    void advance(ui::Duration by) {
        t.h.platform.advance_clock(by);
        t.draw_once();
    }
    void press(ui::Point at) {
        t.native().mouse_down(at);
        t.draw_once();
    }
    void move(ui::Point to) {
        t.native().mouse_move(to);
        t.draw_once();
    }
    void release(ui::Point at) {
        t.native().mouse_up(at);
        t.draw_once();
    }
};

DragOptions bounded(DragAxis axis) {
    DragOptions o;
    o.axis = axis;
    o.min = ui::Point{0, 0};
    o.max = ui::Point{300, 300};
    return o;
}

TEST(Drag, FollowsThePointerWithinTheBoundsWithoutARender) {
    DragFixture f(bounded(DragAxis::Both));
    // Taken before the press, so a render caused by the press or the moves would raise the count.
    const int renders = f.t.view().renders;
    f.press({25, 25});
    f.move({125, 75});
    EXPECT_EQ(f.offset(), (ui::Point{100, 50}));
    EXPECT_EQ(f.t.scene().layers()[1].world.apply({0, 0}), (ui::Point{100, 50}));
    f.move({525, 25});
    EXPECT_EQ(f.offset(), (ui::Point{300, 0}));  // stops at the maximum (and the minimum)
    EXPECT_EQ(f.t.view().renders, renders);
}

TEST(Drag, AFlickGlidesToTheProjectedPointClampedToTheBounds) {
    DragFixture f(bounded(DragAxis::Horizontal));
    f.press({25, 25});
    // Puts time between the press and the move; without it the span would be too short to give a
    // velocity.
    f.advance(50ms);
    f.move({225, 125});  // 200 px in the last 50 ms, and vertical motion that must not count
    EXPECT_EQ(f.offset(), (ui::Point{200, 0}));
    f.release({225, 125});
    EXPECT_TRUE(f.t.native().frame_requested());
    f.advance(100ms);
    EXPECT_GT(f.offset().x, 200);
    EXPECT_EQ(f.offset().y, 0);
    f.advance(2s);
    EXPECT_NEAR(f.offset().x, 300, 0.5);  // 200 + 4000 / 4 = 1200, clamped to 300
    EXPECT_EQ(f.offset().y, 0);
    f.advance(10s);
    EXPECT_FALSE(f.t.native().frame_requested());
}

TEST(Drag, HoldingStillBeforeReleaseSpringsToTheSnappedPoint) {
    DragOptions options;
    options.axis = DragAxis::Horizontal;
    options.snap = InertiaSnap::Points{0, 200, 400};
    DragFixture f(options);
    f.press({25, 25});
    f.move({275, 25});  // at 250
    EXPECT_EQ(f.offset(), (ui::Point{250, 0}));
    // Over the 50 ms limit, so the release has no velocity and the rest point is 250 itself,
    // nearest to 200.
    f.advance(60ms);  // rested
    f.release({275, 25});
    f.advance(10s);
    EXPECT_NEAR(f.offset().x, 200, 0.5);
}

TEST(Drag, VerticalIgnoresHorizontalMotion) {
    DragFixture f(bounded(DragAxis::Vertical));
    f.press({25, 25});
    f.move({225, 125});
    EXPECT_EQ(f.offset(), (ui::Point{0, 100}));
}

TEST(Drag, WithMotionOffTheReleaseJumps) {
    DragFixture f(bounded(DragAxis::Horizontal));
    f.t.app().set_reduced_motion(true);
    f.t.refresh();
    f.press({25, 25});
    f.advance(50ms);
    f.move({125, 25});
    f.release({125, 25});
    // Read with no clock advance after the release: a glide would still be at 100.
    EXPECT_EQ(f.offset(), (ui::Point{300, 0}));  // 100 + 2000 / 4, clamped
}

TEST(Drag, AMoveWithoutTheButtonEndsTheDragAsAReleaseWould) {
    DragFixture f(bounded(DragAxis::Horizontal));
    f.press({25, 25});
    f.move({125, 25});
    // The button came up outside the window: the next move has no button held.
    ui::MouseMoveEvent moved;
    moved.position = {130, 25};
    f.t.native().input(moved);
    f.t.draw_once();
    f.advance(10s);
    const ui::Point rested = f.offset();
    f.move({400, 25});
    EXPECT_EQ(f.offset(), rested);  // no longer dragging
}

TEST(Drag, APressDuringTheGlideStopsItWhereItIs) {
    DragFixture f(bounded(DragAxis::Horizontal));
    f.press({25, 25});
    f.advance(20ms);
    f.move({75, 25});
    f.release({75, 25});  // 2500 px/s: a glide toward 300
    f.advance(30ms);
    const ui::Point shown = f.offset();
    // Both limits make sure the glide is under way: at 50 it wouldn't have begun and at 300 it
    // would be over, so holding still would prove nothing.
    ASSERT_GT(shown.x, 50);
    ASSERT_LT(shown.x, 300);
    // The box has moved with the glide, so the press goes to its middle, 25 px into where it is
    // shown.
    f.press({shown.x + 25, 25});
    EXPECT_EQ(f.offset(), shown);
    // Time must pass here, since a glide still running would give the same offset at the same
    // instant.
    f.advance(200ms);
    EXPECT_EQ(f.offset(), shown);
}

TEST(Drag, DroppingTheOptionsEndsTheDragAndTheElementIsNoLongerDraggable) {
    DragFixture f(bounded(DragAxis::Both));
    f.press({25, 25});
    f.move({125, 75});
    ASSERT_EQ(f.offset(), (ui::Point{100, 50}));
    f.drag.reset();
    f.t.refresh();
    f.move({225, 175});  // the drag in progress ended with its options
    EXPECT_EQ(f.offset(), (ui::Point{100, 50}));
    f.release({225, 175});
    f.advance(10s);
    EXPECT_EQ(f.offset(), (ui::Point{100, 50}));  // no release glide either
    // Inside the box, which now covers 100 to 150 across and 50 to 100 down, so a miss can't
    // explain why it doesn't move.
    f.press({130, 80});
    f.move({330, 280});
    EXPECT_EQ(f.offset(), (ui::Point{100, 50}));
    // Given again, it drags from where it is.
    f.release({330, 280});
    f.drag = bounded(DragAxis::Both);
    f.t.refresh();
    f.press({130, 80});
    // The pointer goes 20 and 10 px from the press, added to the kept offset of 100 and 50 rather
    // than to 0.
    f.move({150, 90});
    EXPECT_EQ(f.offset(), (ui::Point{120, 60}));
}

}  // namespace
}  // namespace vemo_ui::components::motion::gesture

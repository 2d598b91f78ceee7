// Presence over the manual clock: an overlay stays drawn through its exit, the first render never
// animates, a reversal lasts the whole duration again, and without motion everything jumps.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/components/overlay/overlay.hpp"
#include "vemo_ui/src/components/overlay/tests/motion_off_cases.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::overlay {
namespace {

using namespace std::chrono_literals;
using ui::testing::ElementHarness;

// The times in the tests follow from it: an opening at 0 ms settles at 200 ms, and a reversal at
// 100 ms settles at 300 ms.
constexpr ui::Duration kDuration = 200ms;

// A view that renders an overlay (a dialog node while mounted) and records every Presence.
class PresenceTest : public ::testing::Test {
  protected:
    // The harness renders once while it is constructed, so `open` is set before it and that first
    // render already lands in `seen`. t0 is read afterwards, from the new harness's own clock.
    void open_view(bool first_open) {
        open = first_open;
        t = std::make_unique<ElementHarness>([this](ui::Window& window, ui::App& app) -> ui::AnyElement {
            seen.push_back(use_presence("presence", open, kDuration, animate, window, app));
            ui::Div root = ui::div().size_full();
            if (seen.back().mounted) {
                ui::AccessibilityProperties dialog;
                dialog.role = ui::AccessibilityRole::Dialog;
                root.child(ui::div().size_full().accessibility(std::move(dialog)));
            }
            return root;
        });
        t0 = now();
    }
    ui::Instant now() { return t->app().animation_clock().now(); }
    // Renders with `flag` at t0 + `at`.
    void render_at(ui::Duration at, bool flag) {
        // The clock moves before the flag changes: a wake-up due by then still renders with the
        // old flag, and the refresh renders with the new one.
        advance_to(at);
        open = flag;
        t->refresh();
    }
    void advance_to(ui::Duration at) {
        // `at` counts from t0, not from the previous step: after a step to 100 ms,
        // advance_to(200ms) moves the clock by 100 ms. Times within a test must therefore not go
        // backwards.
        t->h.platform.advance_clock(t0 + at - now());
        t->draw();
    }
    const Presence& last() const { return seen.back(); }
    // Asks the drawn frame rather than the Presence, so it proves what reached the tree, not just
    // what the mounted flag said.
    bool dialog_shown() {
        return t->window().accessibility_tree().find(ui::AccessibilityRole::Dialog) != nullptr;
    }
    std::size_t pending_timers() { return t->h.platform.manual_clock().pending_timers(); }

    bool open = false;
    bool animate = true;
    // One entry per render, so its size also counts the renders.
    std::vector<Presence> seen;
    ui::Instant t0;
    // Declared last and so destroyed first: its render callback uses the members above through
    // `this`.
    std::unique_ptr<ElementHarness> t;
};

bool is_none(const motion::Transition& transition) {
    return std::holds_alternative<motion::Transition::None>(transition.value);
}

TEST_F(PresenceTest, TheFirstRenderNeverAnimates) {
    for (const bool first_open : {true, false}) {
        SCOPED_TRACE(first_open ? "created open" : "created closed");
        // The record outlives a pass of the loop; without the clear, the second pass would find
        // two entries instead of one.
        seen.clear();
        open_view(first_open);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(last().mounted, first_open);
        EXPECT_EQ(last().open, first_open);
        EXPECT_EQ(last().progress, first_open ? 1.0f : 0.0f);
        EXPECT_FALSE(last().entered);
        EXPECT_EQ(pending_timers(), 0u);  // no wake-up
        EXPECT_EQ(dialog_shown(), first_open);
    }
}

TEST_F(PresenceTest, OpeningRunsUntilTheDeadlineAndTheSettleWakeUpRendersThen) {
    open_view(false);
    render_at(0ms, true);
    EXPECT_TRUE(last().mounted);
    // 0.5 marks a running transition, not the share of time elapsed: it is the same here at 0 ms
    // and below at 100 ms.
    EXPECT_EQ(last().progress, 0.5f);
    EXPECT_TRUE(last().entered);
    const auto* tween = std::get_if<motion::Transition::Tween>(&last().transition.value);
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->duration, kDuration);
    const auto* easing = std::get_if<motion::Easing::Function>(&tween->easing.value);
    ASSERT_NE(easing, nullptr);
    EXPECT_EQ(easing->function, &motion::ease_out_default);

    // A frame that renders no view keeps the state: the next render is still mid-way, not a
    // fresh one created open.
    (void)t->handle.update(t->app(),
                           [](auto&, ui::Window& window, auto&) { window.request_animation_frame(); });
    t->draw();
    render_at(100ms, true);
    EXPECT_EQ(last().progress, 0.5f);
    EXPECT_FALSE(last().entered);  // only on the render that saw the change

    // The checks bracket the deadline: 1 ns before 200 ms nothing has rendered, at 200 ms exactly
    // one render is added, and running on to 2 s adds none, so the wake-up does not repeat.
    const std::size_t renders = seen.size();
    advance_to(kDuration - 1ns);
    EXPECT_EQ(seen.size(), renders);
    advance_to(kDuration);
    ASSERT_EQ(seen.size(), renders + 1);  // the wake-up
    EXPECT_EQ(last().progress, 1.0f);
    EXPECT_TRUE(last().mounted);
    EXPECT_FALSE(last().entered);
    advance_to(2s);
    EXPECT_EQ(seen.size(), renders + 1);
}

// The new deadline is 100 + 200 = 300 ms. Playing back just the elapsed half would settle at 200
// ms, which the check at that time rules out.
TEST_F(PresenceTest, AReversalHalfWayLastsTheWholeDurationFromIt) {
    open_view(true);
    render_at(0ms, false);
    EXPECT_EQ(last().progress, 0.5f);
    EXPECT_FALSE(last().open);
    EXPECT_TRUE(last().mounted);
    render_at(100ms, true);
    EXPECT_TRUE(last().entered);  // the caller's motion starts again from its hidden values
    EXPECT_EQ(last().progress, 0.5f);

    // The closing's own wake-up renders at 200 ms, still running; the reopening settles at 300.
    advance_to(200ms);
    EXPECT_EQ(last().progress, 0.5f);
    EXPECT_FALSE(last().entered);
    // Counted after the render at 200 ms, so the one added below can only come from the
    // reopening's wake-up.
    const std::size_t renders = seen.size();
    advance_to(300ms - 1ns);
    EXPECT_EQ(seen.size(), renders);
    advance_to(300ms);
    ASSERT_EQ(seen.size(), renders + 1);
    EXPECT_EQ(last().progress, 1.0f);
}

TEST_F(PresenceTest, TheDialogStaysInTheAccessibilityTreeThroughItsExitOnly) {
    open_view(true);
    render_at(0ms, false);
    EXPECT_TRUE(dialog_shown());
    // The flag is not touched from here on: `open` stays false, and the wake-up at 200 ms brings
    // the render that unmounts the dialog.
    advance_to(150ms);
    EXPECT_TRUE(dialog_shown());
    advance_to(kDuration);
    EXPECT_FALSE(last().mounted);
    EXPECT_EQ(last().progress, 0.0f);
    EXPECT_FALSE(dialog_shown());
}

// Each way of turning motion off: values jump, closing unmounts on the render that sees it,
// opening mounts at once (entered) and nothing waits.
TEST_F(PresenceTest, WithoutMotionEveryChangeJumps) {
    for (const testing::MotionOffCase& c : testing::kMotionOffCases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        // `animate` has to be set before the first render reads it, while apply needs the App,
        // which exists only once the view is open.
        animate = c.animate;
        open_view(true);
        c.apply(t->app());

        render_at(0ms, false);
        EXPECT_TRUE(is_none(last().transition));
        EXPECT_FALSE(last().mounted);
        EXPECT_EQ(last().progress, 0.0f);
        EXPECT_FALSE(dialog_shown());
        render_at(10ms, true);
        EXPECT_TRUE(last().mounted);
        EXPECT_TRUE(last().entered);
        EXPECT_EQ(last().progress, 1.0f);
        EXPECT_EQ(pending_timers(), 0u);
        EXPECT_TRUE(dialog_shown());
    }
}

TEST_F(PresenceTest, AZeroOrNegativeDurationIsNoneNotAZeroLengthTween) {
    // Zero is the edge and -5 ms lies past it. open_view can't serve here because it passes
    // kDuration, so the test builds its own view.
    for (const ui::Duration duration : {ui::Duration::zero(), ui::Duration(-5ms)}) {
        open = false;
        t = std::make_unique<ElementHarness>([&](ui::Window& window, ui::App& app) -> ui::AnyElement {
            seen.push_back(use_presence("presence", open, duration, true, window, app));
            return {};
        });
        open = true;
        t->refresh();
        EXPECT_TRUE(is_none(last().transition));
        EXPECT_TRUE(last().mounted);
        EXPECT_TRUE(last().entered);
        EXPECT_EQ(last().progress, 1.0f);
    }
}

TEST(PresenceDeathTest, ADeadlinePastTheClocksRangeStopsTheProgram) {
    // This style runs the statement in a newly started process of the test binary, so the harness
    // is built inside the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first render is closed and already settled; the flip to open is what adds
    // Duration::max() to the current instant and overflows. The message is matched against the
    // child's error output.
    EXPECT_DEATH(
        {
            bool open = false;
            ElementHarness t([&](ui::Window& window, ui::App& app) -> ui::AnyElement {
                (void)use_presence("presence", open, ui::Duration::max(), true, window, app);
                return {};
            });
            open = true;
            t.refresh();
        },
        "overflow when adding duration to instant");
}

}  // namespace
}  // namespace vemo_ui::components::overlay

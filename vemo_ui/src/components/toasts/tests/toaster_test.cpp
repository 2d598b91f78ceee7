/*
 * Drives a drawn Toaster through a headless window with a manual clock, and checks where it sits,
 * which toasts it draws, when their timers report and what assistive technology is told. Changed
 * options reach the Toaster only when the window is refreshed, so a test that wants reports calls
 * record_reports and refreshes before it moves the clock. Time passes through advance, which fires
 * due timers and then draws. An expiry is only reported: the record in the list stays open until a
 * test edits it, so a toast that has run out can be examined, restarted or left standing.
 */
#include "vemo_ui/src/components/toasts/toaster.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ui/accessibility/text_dump.hpp"
#include "vemo_ui/src/components/feedback/tests/scene_probe.hpp"
#include "vemo_ui/src/components/toasts/tests/toaster_fixture.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {
namespace {

using namespace std::chrono_literals;
using testing::ordinary_toaster;
using testing::toast;
using testing::ToasterHarness;

// Puts a toast in its leaving phase as of `at`. Both fields matter: a closed record without a
// stamp isn't drawn at all, as the visibility test shows.
ToastRecord closed_at(ToastRecord record, ui::Instant at) {
    record.open = false;
    record.dismissed_at = at;
    return record;
}

// Pins a swipe direction for each of the six positions. Only the two centred ones swipe
// vertically, up at the top and down at the bottom, towards the nearer edge.
TEST(ToasterPositions, EachPositionSwipesTowardsItsSideOrVerticallyWhenCentred) {
    const std::pair<ToasterPosition, SwipeDirection> cases[] = {
        {ToasterPosition::TopLeft, SwipeDirection::Left},
        {ToasterPosition::TopCenter, SwipeDirection::Up},
        {ToasterPosition::TopRight, SwipeDirection::Right},
        {ToasterPosition::BottomLeft, SwipeDirection::Left},
        {ToasterPosition::BottomCenter, SwipeDirection::Down},
        {ToasterPosition::BottomRight, SwipeDirection::Right},
    };
    for (const auto& [position, direction] : cases) {
        SCOPED_TRACE(static_cast<int>(position));
        EXPECT_EQ(swipe_direction(position), direction);
        // Relies on the order of the enum: the three top positions have the values 0 to 2.
        // Reordering ToasterPosition breaks this check even if is_top_position is still right.
        EXPECT_EQ(is_top_position(position), static_cast<int>(position) < 3);
    }
}

TEST(ToasterGeometry, TheWidthFollowsTheViewport) {
    // From 640 up the width is fixed at 384. Below that it is the viewport less a 16 margin on
    // each side, so 639 gives 607, and it stops at 0 where the margins leave nothing: 20 - 32
    // would be negative.
    const std::pair<float, float> cases[] = {{639, 607}, {640, 384}, {1200, 384}, {32, 0}, {20, 0}, {0, 0}};
    for (const auto& [viewport, width] : cases) {
        SCOPED_TRACE(viewport);
        EXPECT_EQ(toaster_width(viewport), width);
    }
    ToasterHarness narrow(ordinary_toaster(), {639, 400});
    ASSERT_TRUE(narrow.region().has_value());
    EXPECT_EQ(narrow.region()->size.width, 607);
}

// For a bottom position the origin is the region's bottom edge, not its top. With a width of 384,
// bottom right is x = 640 - 16 - 384 = 240 and y = 540 - 16 = 524; a right inset of 20 and a
// bottom inset of 30 move it to 220 and 494. A centred region has x = (640 - 384) / 2 = 128 with
// or without insets.
TEST(ToasterGeometry, TheRegionSitsAtItsCornerInsideTheSafeArea) {
    const ui::Size viewport{640, 540};
    const ui::Edges insets{10, 20, 30, 40};  // top, right, bottom, left
    struct Case {
        ToasterPosition position;
        ui::Point bare;
        ui::Point inset;  // the centred ones ignore the side insets
    };
    const Case cases[] = {
        {ToasterPosition::TopLeft, {16, 16}, {56, 26}},
        {ToasterPosition::TopCenter, {128, 16}, {128, 26}},
        {ToasterPosition::TopRight, {240, 16}, {220, 26}},
        {ToasterPosition::BottomLeft, {16, 524}, {56, 494}},
        {ToasterPosition::BottomCenter, {128, 524}, {128, 494}},
        {ToasterPosition::BottomRight, {240, 524}, {220, 494}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        EXPECT_EQ(toaster_origin(c.position, viewport, {}, 384), c.bare);
        EXPECT_EQ(toaster_origin(c.position, viewport, insets, 384), c.inset);
    }

    // Drawn, empty: a region of height 0 whose bottom-left corner is that point.
    ToasterHarness shown(ordinary_toaster());
    ASSERT_TRUE(shown.region().has_value());
    EXPECT_EQ(*shown.region(), (ui::Bounds{{240, 524}, {384, 0}}));
    shown.native().set_safe_area_insets(insets);
    // At a top position the origin stays at the inset corner and the region grows downwards as
    // toasts are added. The duration of 0 keeps a timer out of the check.
    shown.change([](Toaster& o) {
        o.position = ToasterPosition::TopLeft;
        o.toasts = {toast("a", 0)};
    });
    EXPECT_EQ(shown.region()->origin, (ui::Point{56, 26}));
    EXPECT_GT(shown.region()->size.height, 0);
}

// The list is ordered oldest first, so a limit of 3 out of five keeps c, d and e. The hidden a and
// b get no slot, and therefore no timer: after their full 1000 ms they are not reported.
TEST(ToasterVisibility, TheNewestUpToTheLimitAreDrawnAndOnlyTheirTimersRun) {
    std::vector<ToastRecord> five;
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        five.push_back(toast(id, 1000));
    }
    Toaster options = ordinary_toaster(five);
    options.limit = 3;
    ToasterHarness shown(std::move(options));
    shown.record_reports();
    // Hands the listener to the drawn Toaster, which holds its own copy of the options. The clock
    // hasn't moved since the first draw, so the timers still have their whole second.
    shown.harness.refresh();
    EXPECT_EQ(shown.status_nodes(), 3u);
    EXPECT_EQ(shown.slot("a"), nullptr);
    EXPECT_EQ(shown.slot("b"), nullptr);
    ASSERT_NE(shown.slot("e"), nullptr);
    shown.advance(1000ms);
    EXPECT_EQ(shown.reported, (std::vector<std::string>{"c closed", "d closed", "e closed"}));
    // A limit of 0 draws nothing.
    shown.change([](Toaster& o) { o.limit = 0; });
    EXPECT_EQ(shown.status_nodes(), 0u);
    EXPECT_EQ(shown.region()->size.height, 0);
}

TEST(ToasterVisibility, AClosedToastLeavesFor200MsAndAtOnceWithoutMotion) {
    ToasterHarness shown(ordinary_toaster());
    const ui::Instant now = shown.app().clock().now();
    shown.change([&](Toaster& o) {
        o.toasts = {closed_at(toast("gone"), now), toast("kept", 0), closed_at(toast("never-stamped"), now)};
        // Takes the stamp off again, leaving a record that is closed but has no moment from which
        // its 200 ms could be counted.
        o.toasts[2].dismissed_at.reset();
    });
    EXPECT_NE(shown.slot("gone"), nullptr);
    EXPECT_EQ(shown.slot("never-stamped"), nullptr) << "closed without a stamp: not drawn";
    shown.advance(199ms);
    // Renders anew at the advanced time, so the check sees what the Toaster decides at 199 ms and
    // then at exactly 200 ms, where the toast is already gone.
    shown.harness.refresh();
    EXPECT_NE(shown.slot("gone"), nullptr);
    shown.advance(1ms);
    shown.harness.refresh();
    EXPECT_EQ(shown.slot("gone"), nullptr);

    shown.app().set_reduced_motion(true);
    // Dismissed this very instant, the toast would have its whole 200 ms ahead of it if motion
    // were allowed. The one status node left is "kept".
    shown.change([&](Toaster& o) { o.toasts[0].dismissed_at = shown.app().clock().now(); });
    EXPECT_EQ(shown.slot("gone"), nullptr);
    EXPECT_EQ(shown.status_nodes(), 1u);
}

TEST(ToasterTimers, ZeroNeverRunsOutAndAbsentTakesTheDefault) {
    ToasterHarness shown(ordinary_toaster({toast("forever", 0), toast("default")}));
    shown.record_reports();
    shown.harness.refresh();
    // The default duration is 5000 ms, checked one millisecond before it ends and on it. The hour
    // that follows shows that the zero toast stays and that the default one is not reported twice.
    shown.advance(4999ms);
    EXPECT_TRUE(shown.reported.empty());
    shown.advance(1ms);
    EXPECT_EQ(shown.reported, std::vector<std::string>{"default closed"});
    shown.advance(1h);
    EXPECT_EQ(shown.reported, std::vector<std::string>{"default closed"});
    EXPECT_FALSE(shown.slot("forever")->expired);
    EXPECT_FALSE(shown.slot("forever")->running_since.has_value()) << "its timer is never touched";
}

// Each case runs the same sum: 1 s before the pause, 2 s paused, then 4 s more. The 5000 ms toast
// thus expires 7 s after it started, and at 6.999 s nothing may have been reported, which a timer
// that ran on or lost its progress would fail.
TEST(ToasterTimers, EachPauseDelaysTheExpiryByItsLength) {
    struct Pause {
        const char* name;
        std::function<void(ToasterHarness&)> start;
        std::function<void(ToasterHarness&)> end;
    };
    const Pause pauses[] = {
        {"hover", [](ToasterHarness& t) { t.native().mouse_move(t.region()->center()); },
         [](ToasterHarness& t) {
             // A point outside the region, which starts at x = 240 in the bottom right corner.
             t.native().mouse_move({4, 4});
         }},
        {"keyboard focus in a toast",
         [](ToasterHarness& t) {
             // Focus alone isn't enough to pause: the click test below has a focused toast whose
             // timers run. The key press has to follow for the focus to count as keyboard focus.
             t.slot("a")->focus_handle.focus(t.window());
             t.native().keystrokes("a");  // the last input came from the keyboard
         },
         [](ToasterHarness& t) { t.window().blur(); }},
        {"drag",
         [](ToasterHarness& t) {
             const ui::Point at = t.slot_bounds("a")->center();
             t.native().mouse_down(at);
             t.native().mouse_move({at.x + 10, at.y});
         },
         // The press also focused the toast, and the pointer is over the region: both go too.
         [](ToasterHarness& t) {
             // The release must not dismiss the toast, or the later check that nothing was
             // reported before the deadline would fail.
             t.native().mouse_up(t.slot_bounds("a")->center());
             t.native().mouse_move({4, 4});
             t.window().blur();
         }},
        {"inactive window", [](ToasterHarness& t) { t.native().set_active(false); },
         [](ToasterHarness& t) { t.native().set_active(true); }},
    };
    for (const Pause& pause : pauses) {
        SCOPED_TRACE(pause.name);
        ToasterHarness shown(ordinary_toaster({toast("a", 5000)}));
        shown.record_reports();
        shown.harness.refresh();
        shown.advance(1s);  // in place after its 200 ms slide
        pause.start(shown);
        shown.harness.draw();
        EXPECT_TRUE(toasts_paused(shown.read(), shown.window()));
        shown.advance(2s);
        pause.end(shown);
        shown.harness.draw();
        EXPECT_FALSE(toasts_paused(shown.read(), shown.window()));
        shown.advance(3999ms);
        EXPECT_TRUE(shown.reported.empty());
        shown.advance(1ms);
        EXPECT_EQ(shown.reported, std::vector<std::string>{"a closed"});
    }
}

// The press and release take no clock time, so the hover costs the timers nothing. Both toasts
// have 4 s left when the pointer leaves, and the 5 s advance covers them although "a" still holds
// the focus.
TEST(ToasterTimers, AClickThatFocusesAToastPausesOnlyWhileThePointerIsOver) {
    ToasterHarness shown(ordinary_toaster({toast("a", 5000), toast("b", 5000)}));
    shown.record_reports();
    shown.harness.refresh();
    shown.advance(1s);
    const ui::Point at = shown.slot_bounds("a")->center();
    shown.native().mouse_down(at);
    shown.native().mouse_up(at);
    shown.native().mouse_move({4, 4});
    shown.harness.draw();
    ASSERT_TRUE(shown.slot("a")->focus_handle.contains_focused(shown.window()));  // the press focused it
    EXPECT_FALSE(toasts_paused(shown.read(), shown.window()));
    shown.advance(5s);
    EXPECT_EQ(shown.reported, (std::vector<std::string>{"a closed", "b closed"}));
}

TEST(ToasterTimers, ARestartGivesAFreshTimerAndABumpLeavesItAlone) {
    ToasterHarness shown(ordinary_toaster({toast("a", 1000)}));
    shown.record_reports();
    shown.harness.refresh();
    shown.advance(500ms);
    // A bump comes halfway through the 1000 ms and only stamps bumped_at; the timer still ends 500
    // ms later.
    shown.change([](Toaster& o) { o.toasts[0].bump_count = 1; });
    EXPECT_EQ(shown.slot("a")->bumped_at, shown.app().clock().now());
    shown.advance(500ms);
    EXPECT_EQ(shown.reported, std::vector<std::string>{"a closed"}) << "the bump did not touch the timer";
    EXPECT_TRUE(shown.slot("a")->expired);
    shown.advance(5s);
    EXPECT_EQ(shown.reported.size(), 1u) << "reported once";
    // The record is still open and its slot expired, so a changed restart_count clears that mark
    // and starts the full 1000 ms again, which allows a second report.
    shown.change([](Toaster& o) { o.toasts[0].restart_count = 1; });
    EXPECT_FALSE(shown.slot("a")->expired);
    shown.advance(999ms);
    EXPECT_EQ(shown.reported.size(), 1u);
    shown.advance(1ms);
    EXPECT_EQ(shown.reported, (std::vector<std::string>{"a closed", "a closed"}));
}

// The Toaster keeps a single timer for all its toasts, set for the nearest deadline. When it fires
// at 3 s it reports "a" and is set again for "b" at 5 s; once nothing is left to wait for, wake_at
// is empty and no timer remains.
TEST(ToasterTimers, OneWakeUpWaitsForTheEarliestDeadlineOnly) {
    ToasterHarness shown(ordinary_toaster({toast("a", 3000), toast("b", 5000)}));
    shown.record_reports();
    shown.harness.refresh();
    ui::ManualClock& clock = shown.harness.h.platform.manual_clock();
    const ui::Instant start = clock.now();
    EXPECT_EQ(clock.pending_timers(), 1u);
    EXPECT_EQ(clock.next_deadline(), start + 3s);
    // Renders in between start nothing new.
    shown.harness.refresh();
    shown.advance(1s);
    shown.harness.refresh();
    EXPECT_EQ(clock.pending_timers(), 1u);
    shown.advance(2s);
    EXPECT_EQ(shown.reported, std::vector<std::string>{"a closed"});
    EXPECT_EQ(clock.pending_timers(), 1u);
    EXPECT_EQ(clock.next_deadline(), start + 5s);
    shown.advance(2s);
    EXPECT_EQ(shown.reported, (std::vector<std::string>{"a closed", "b closed"}));
    EXPECT_EQ(clock.pending_timers(), 0u);
    EXPECT_FALSE(shown.read().wake_at.has_value());
}

TEST(ToasterTimers, WithoutAListenerAnExpiredToastStaysAndIsNotReportedAgain) {
    ToasterHarness shown(ordinary_toaster({toast("a", 1000)}));
    shown.advance(1000ms);
    ASSERT_TRUE(shown.slot("a")->expired);
    EXPECT_EQ(shown.status_nodes(), 1u);
    shown.advance(10s);
    EXPECT_EQ(shown.harness.h.platform.manual_clock().pending_timers(), 0u);
    EXPECT_EQ(shown.status_nodes(), 1u);
    // The count jumps from 0 to 7 and still starts one fresh timer: what matters is that it
    // differs from the last one seen, not that it grew by one.
    shown.change([](Toaster& o) { o.toasts[0].restart_count = 7; });
    EXPECT_FALSE(shown.slot("a")->expired);
    EXPECT_EQ(shown.harness.h.platform.manual_clock().pending_timers(), 1u);
}

TEST(ToasterTimers, ADurationTooLongForTheClockWaitsForeverWithoutStopping) {
    // Neither value fits a signed 64-bit count, whose largest value is 2^63 - 1. Converted without
    // a limit they would turn negative and the toast would expire at once, so they saturate to the
    // longest Duration instead.
    const std::uint64_t forever[] = {std::numeric_limits<std::uint64_t>::max(), std::uint64_t{1} << 63};
    for (const std::uint64_t ms : forever) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(saturating_milliseconds(ms), ui::Duration::max());
        ToasterHarness shown(ordinary_toaster({toast("long", ms), toast("short", 1000)}));
        shown.record_reports();
        shown.harness.refresh();
        ui::ManualClock& clock = shown.harness.h.platform.manual_clock();
        EXPECT_EQ(clock.pending_timers(), 1u) << "only the short toast's";
        shown.advance(1000ms);
        EXPECT_EQ(shown.reported, std::vector<std::string>{"short closed"});
        EXPECT_EQ(clock.pending_timers(), 0u) << "no deadline the clock can't name";
        EXPECT_FALSE(shown.read().wake_at.has_value());
        // Its bar is full and stands still: a countdown that long moves nothing anyone can see.
        const ui::Hsla bar = theme::theme(shown.app())->primary();
        const auto before = testing::visible_extent(shown.window().last_scene(), bar);
        shown.advance(1h);
        shown.harness.refresh();
        const auto after = testing::visible_extent(shown.window().last_scene(), bar);
        EXPECT_FALSE(before.empty());
        EXPECT_NEAR(after.start, before.start, 0.01);
        EXPECT_NEAR(after.end, before.end, 0.01);
        EXPECT_FALSE(shown.slot("long")->expired);
    }
    // The sum is refused when it would pass the last instant: one second before the end, 2 s more
    // has no answer. An ordinary sum, 1 s + 2 s, is unaffected.
    EXPECT_EQ(instant_after(ui::Instant::max() - 1s, 2s), std::nullopt);
    EXPECT_EQ(instant_after(ui::Instant(1s), 2s), ui::Instant(3s));
}

TEST(ToasterAccessibility, AnEmptyRegionAndToastsAsStatusNodes) {
    ToasterHarness shown(ordinary_toaster());
    const std::string empty = ui::accessibility_text_dump(shown.window().accessibility_tree());
    EXPECT_NE(empty.find("region \"Notifications\""), std::string::npos) << empty;
    EXPECT_NE(empty.find("(240,524 384x0)"), std::string::npos) << empty;
    shown.change([](Toaster& o) { o.toasts = {toast("a", 0, "Your changes are kept."), toast("b", 0)}; });
    // Lets the slide in finish before the tree is read. With a duration of 0 neither toast can run
    // out meanwhile.
    shown.advance(1s);
    const std::string full = ui::accessibility_text_dump(shown.window().accessibility_tree());
    EXPECT_NE(full.find("status \"Toast a\""), std::string::npos) << full;
    EXPECT_NE(full.find("Your changes are kept."), std::string::npos) << full;
    EXPECT_NE(full.find("status \"Toast b\""), std::string::npos) << full;
}

}  // namespace
}  // namespace vemo_ui::components::feedback

/*
 * Checks the frame prediction against fixed counter values, and the wake-ups against a clock that
 * moves only when a test advances it. The wake-up tests count renders: a script says which render
 * asks for which deadline, and the number of renders after each advance shows which tasks have
 * fired. The last test awaits drive_window_animation directly, without a view.
 */
#include "vemo_ui/src/components/frame_clock/frame_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "ui/testing/element_harness.hpp"

namespace vemo_ui::components::frame_clock {
namespace {

using namespace std::chrono_literals;
using ui::testing::ElementHarness;

// --- The next frame -------------------------------------------------------------------------------

constexpr std::uint64_t kFrequency = 10'000'000;  // ticks a second: 10'000 a millisecond
// In ticks: 160'000 at 10'000 a millisecond.
constexpr std::uint64_t kPeriod = 160'000;        // 16 ms
constexpr std::uint64_t kCounter = 7'000'000'000;

// Cases with 0ms expect the current instant back. The negative values wrap to huge unsigned ones,
// -5 to 2^64 - 5, which is above the signed range. A blank 400'000 ticks ahead is two periods and
// 80'000 ticks, hence 8 ms. The limits themselves are still accepted: a period of exactly 1 ms and
// a blank exactly 100 ms ahead.
TEST(NextFrame, RecordedTimingAnswers) {
    const ui::Instant now = ui::Instant{} + 5s;
    struct Case {
        const char* what;
        std::optional<ui::CompositionTiming> timing;
        ui::Duration ahead;
    };
    const Case cases[] = {
        {"the query fails", std::nullopt, 0ms},
        {"a negative counter",
         ui::CompositionTiming{static_cast<std::uint64_t>(-5), kFrequency, kPeriod, kCounter}, 0ms},
        {"a negative frequency",
         ui::CompositionTiming{kCounter, static_cast<std::uint64_t>(-kFrequency), kPeriod, kCounter}, 0ms},
        {"no frequency", ui::CompositionTiming{kCounter, 0, kPeriod, kCounter + 10}, 0ms},
        {"a period of 0", ui::CompositionTiming{kCounter, kFrequency, 0, kCounter + 10}, 0ms},
        {"a period of 0.5 ms", ui::CompositionTiming{kCounter, kFrequency, 5'000, kCounter + 1'000}, 0ms},
        // More than 100 ms ahead is a bogus timing (as over a remote desktop).
        {"a period of 1 s, the blank 0.5 s ahead",
         ui::CompositionTiming{kCounter, kFrequency, kFrequency, kCounter + kFrequency / 2}, 0ms},
        {"the blank 2.5 periods ahead",
         ui::CompositionTiming{kCounter, kFrequency, kPeriod, kCounter + 400'000}, 8ms},
        {"the blank 0.25 periods behind",
         ui::CompositionTiming{kCounter, kFrequency, kPeriod, kCounter - 40'000}, 12ms},
        {"the blank now: a whole period", ui::CompositionTiming{kCounter, kFrequency, kPeriod, kCounter},
         16ms},
        {"a period of exactly 1 ms", ui::CompositionTiming{kCounter, kFrequency, 10'000, kCounter + 2'500},
         250us},
        {"exactly 100 ms ahead", ui::CompositionTiming{kCounter, kFrequency, 2'000'000, kCounter + 1'000'000},
         100ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(predict_next_frame(now, c.timing), now + c.ahead);
    }
}

TEST(NextFrame, AsksThePlatformAndCountsFromTheAppsClock) {
    ui::testing::HeadlessApp h;
    // Moves off the starting instant, so that an answer counted from the clock's start would show.
    h.platform.advance_clock(1s);
    EXPECT_EQ(next_frame_instant(h.app), h.app.clock().now());
    h.platform.set_composition_timing(
        ui::CompositionTiming{kCounter, kFrequency, kPeriod, kCounter + 400'000});
    EXPECT_EQ(next_frame_instant(h.app), h.app.clock().now() + 8ms);
    // One query for each call: the timing is not kept from one call to the next.
    EXPECT_EQ(h.platform.composition_timing_asks(), 2u);
}

// --- Deadline wake-ups ----------------------------------------------------------------------------

// A view that, on the renders listed in `script`, asks to be rendered again at t0 + the offset.
class WakeUp : public ::testing::Test {
  protected:
    // The counter goes up before the lookup, so the script's keys count renders from 1. The
    // harness already renders once while it is being built, before t0 is set, which is why the
    // scripts start at 2.
    WakeUp()
        : harness([this](ui::Window& window, ui::Context<ui::testing::TreeView>& cx) -> ui::AnyElement {
              ++renders;
              if (const auto found = script.find(renders); found != script.end()) {
                  refresh_view_at(window.global_id("settle"), t0 + found->second, window, cx.app());
              }
              return {};
          }) {
        t0 = harness.app().animation_clock().now();
    }
    ui::HeadlessPlatform& platform() { return harness.h.platform; }
    // Goes to an offset from t0, not by an amount: 300ms after 200ms advances by 100. It compares
    // an animation instant with the App's clock, so it fits only while the two run together.
    void advance_to(ui::Duration since_t0) {
        platform().advance_clock(t0 + since_t0 - harness.app().clock().now());
        harness.draw();
    }

    // These members stand before the harness because its first render already uses them, and
    // members are initialised in declaration order.
    int renders = 0;
    std::map<int, ui::Duration> script;
    ui::Instant t0;
    ElementHarness harness;
};

TEST_F(WakeUp, TheEarliestDeadlineWinsAndOnlyItsTaskEmptiesTheCell) {
    ASSERT_EQ(renders, 1);
    script = {{2, 300ms}, {3, 200ms}, {4, 500ms}, {5, 600ms}};
    harness.refresh();  // render 2 asks for 300 ms
    harness.refresh();  // render 3 asks for 200 ms: earlier, so a second task
    ASSERT_EQ(renders, 3);

    advance_to(199ms);
    EXPECT_EQ(renders, 3);
    // The 200 ms task empties the cell: render 4's 500 ms is scheduled.
    advance_to(200ms);
    EXPECT_EQ(renders, 4);
    // The 300 ms task renders too but leaves the cell (500 ms) alone: render 5's 600 ms is later,
    // so nothing more is scheduled for it.
    advance_to(300ms);
    EXPECT_EQ(renders, 5);
    advance_to(500ms);
    EXPECT_EQ(renders, 6);
    // Render 5's request for 600 ms would have shown as a seventh render by now.
    advance_to(2s);
    EXPECT_EQ(renders, 6);
}

// One render at the start, three refreshes and a single wake-up make 5. A task for each request
// would have made more.
TEST_F(WakeUp, AnEqualOrLaterDeadlineAddsNoTask) {
    script = {{2, 200ms}, {3, 200ms}, {4, 250ms}};
    harness.refresh();
    harness.refresh();
    harness.refresh();
    advance_to(2s);
    EXPECT_EQ(renders, 5);  // one wake-up render
}

TEST_F(WakeUp, WhilePausedPollsEvery100msAndFiresOnceTheClockPassesTheDeadline) {
    script = {{2, 200ms}};
    harness.refresh();
    harness.app().animation_clock().set_speed(0);
    for (int i = 0; i < 10; ++i) {
        platform().advance_clock(100ms);
        harness.draw();
        // A timer always 100 ms away shows that the wait goes on in poll-sized steps and doesn't
        // spin.
        ASSERT_EQ(platform().manual_clock().next_deadline(), harness.app().clock().now() + 100ms);
    }
    EXPECT_EQ(renders, 2);

    // Animation time went on from where it stood: 200 ms of it are still to run.
    harness.app().animation_clock().set_speed(1);
    // The poll at 100 ms finds 100 ms still to go and sets a timer for the rest, so nothing has
    // rendered at 150 ms. The next advance passes the 200 ms mark.
    platform().advance_clock(150ms);
    harness.draw();
    EXPECT_EQ(renders, 2);
    platform().advance_clock(100ms);
    harness.draw();
    EXPECT_EQ(renders, 3);
    platform().advance_clock(1s);
    harness.draw();
    EXPECT_EQ(renders, 3);
}

TEST_F(WakeUp, ClosingTheWindowEndsTheWaitSilently) {
    script = {{2, 300ms}};
    harness.refresh();
    harness.window().close();
    // Lets the closing finish before the window is looked up.
    platform().run_until_parked();
    ASSERT_EQ(harness.app().find_window(harness.handle.window_id()), nullptr);
    // Well past the 300 ms deadline: a wait that had survived would render now or leave a timer
    // behind.
    platform().advance_clock(1s);
    platform().run_until_parked();
    EXPECT_EQ(platform().manual_clock().pending_timers(), 0u);
    EXPECT_EQ(renders, 2);
}

TEST(DriveWindowAnimation, ResolvesAtTheDeadlineAndEndsWithTheWindow) {
    ElementHarness harness(
        [](ui::Window&, ui::Context<ui::testing::TreeView>&) -> ui::AnyElement { return {}; });
    ui::App& app = harness.app();
    const ui::Instant deadline = app.animation_clock().now() + 50ms;
    std::optional<bool> result;
    app.spawn([&](ui::App& a) -> ui::Task<void> {
           result = co_await drive_window_animation(harness.handle, deadline, a);
       })
        .detach();
    // One millisecond short of the deadline, so the next advance lands exactly on it.
    harness.h.platform.advance_clock(49ms);
    EXPECT_FALSE(result.has_value());
    harness.h.platform.advance_clock(1ms);
    EXPECT_EQ(result, true);

    // A plain task (not bound to the window) learns that the window has gone.
    result.reset();
    app.spawn([&](ui::App& a) -> ui::Task<void> {
           result = co_await drive_window_animation(harness.handle, deadline + 1s, a);
       })
        .detach();
    // Lets the task reach its timer before the window closes. It finds the window gone only when
    // that timer wakes it, so the result comes after the full second.
    harness.h.platform.run_until_parked();
    harness.window().close();
    harness.h.platform.advance_clock(1s);
    EXPECT_EQ(result, false);
}

}  // namespace
}  // namespace vemo_ui::components::frame_clock

/*
 * Takes transactions through their life on a manually advanced clock: being current, having an end
 * scheduled, ending, and running their completion callbacks. The cases with callbacks open a
 * window, start a transaction, add callbacks, push the end instant out where one is wanted, end it
 * and then see when the callbacks run. No element here adopts a transaction, so the tests call
 * schedule_end, extend_end and end_transaction themselves, except in the last case, where a drawn
 * frame does the ending.
 */
#include "vemo_ui/src/components/motion/transaction.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ui/testing/element_harness.hpp"

namespace vemo_ui::components::motion {
namespace {

using namespace std::chrono_literals;
using ui::testing::ElementHarness;

// Draws nothing, so no element can adopt a transaction; the tests need it for an open window,
// which end_transaction takes.
ElementHarness blank_harness() {
    return ElementHarness(
        [](ui::Window&, ui::Context<ui::testing::TreeView>&) -> ui::AnyElement { return {}; });
}

const Transition kTween = Transition::Tween{Easing::Function{ease_out_default}, 200ms};

TEST(Transaction, StartingMakesItCurrentAndEndingClearsIt) {
    ElementHarness harness = blank_harness();
    ui::App& app = harness.app();
    EXPECT_FALSE(current_transaction(app).has_value());

    Transaction first = start_transaction(kTween, app);
    ASSERT_TRUE(current_transaction(app).has_value());
    EXPECT_TRUE(current_transaction(app)->same_as(first));
    EXPECT_TRUE(std::holds_alternative<Transition::Tween>(first.transition().value));

    // A newer transaction replaces it as current; ending the older one leaves the newer alone.
    Transaction second = start_transaction(Transition::None{}, app);
    end_transaction(first, harness.window());
    EXPECT_TRUE(first.ended());
    ASSERT_TRUE(current_transaction(app).has_value());
    EXPECT_TRUE(current_transaction(app)->same_as(second));

    end_transaction(second, harness.window());
    EXPECT_FALSE(current_transaction(app).has_value());
}

TEST(Transaction, TheFirstAdopterSchedulesTheEndAndTheLatestEndCounts) {
    ui::testing::HeadlessApp h;
    Transaction transaction(kTween);
    EXPECT_FALSE(transaction.end_scheduled());
    // Only the first caller gets true, so when several elements adopt in one frame just one of
    // them defers the end.
    EXPECT_TRUE(transaction.schedule_end());
    EXPECT_FALSE(transaction.schedule_end());
    EXPECT_TRUE(transaction.end_scheduled());

    const ui::Instant t0 = h.app.animation_clock().now();
    EXPECT_FALSE(transaction.end().has_value());
    transaction.extend_end(t0 + 300ms);
    // Earlier than the 300 ms already set, so it changes nothing.
    transaction.extend_end(t0 + 100ms);
    EXPECT_EQ(transaction.end(), t0 + 300ms);
    // Copies are handles to the same transaction.
    Transaction copy = transaction;
    copy.extend_end(t0 + 400ms);
    EXPECT_EQ(transaction.end(), t0 + 400ms);
}

TEST(Transaction, CallbacksRunInOrderOnceTheEndHasPassed) {
    ElementHarness harness = blank_harness();
    ui::App& app = harness.app();
    const ui::WindowId window_id = harness.handle.window_id();
    std::vector<std::string> calls;
    Transaction transaction = start_transaction(kTween, app);
    transaction.on_complete([&](ui::Window& window, ui::App&) {
        EXPECT_EQ(window.id(), window_id);
        calls.push_back("first");
    });
    transaction.on_complete([&](ui::Window&, ui::App&) { calls.push_back("second"); });
    transaction.extend_end(app.animation_clock().now() + 300ms);

    end_transaction(transaction, harness.window());
    EXPECT_FALSE(transaction.end().has_value());  // taken by the end
    // One short of the end instant; the next millisecond reaches it exactly, which is enough.
    harness.h.platform.advance_clock(299ms);
    EXPECT_TRUE(calls.empty());
    harness.h.platform.advance_clock(1ms);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    // Ending twice does nothing.
    end_transaction(transaction, harness.window());
    // The ended flag makes the second call return before it spawns a task, so a further second
    // brings no new calls.
    harness.h.platform.advance_clock(1s);
    EXPECT_EQ(calls.size(), 2u);
}

TEST(Transaction, WithoutAnEndInstantTheCallbacksRunAtOnce) {
    ElementHarness harness = blank_harness();
    int calls = 0;
    Transaction transaction = start_transaction(kTween, harness.app());
    transaction.on_complete([&](ui::Window&, ui::App&) { ++calls; });
    end_transaction(transaction, harness.window());
    // No clock advance is needed, but the callbacks still run in a spawned task, so that task has
    // to be given its turn first.
    harness.h.platform.run_until_parked();
    EXPECT_EQ(calls, 1);
}

TEST(Transaction, ClosingTheWindowDropsTheCallbacks) {
    ElementHarness harness = blank_harness();
    ui::App& app = harness.app();
    int calls = 0;
    Transaction transaction = start_transaction(kTween, app);
    transaction.on_complete([&](ui::Window&, ui::App&) { ++calls; });
    transaction.extend_end(app.animation_clock().now() + 300ms);
    end_transaction(transaction, harness.window());
    harness.window().close();
    harness.h.platform.advance_clock(1s);
    EXPECT_EQ(calls, 0);
    // Closing also ends the wait for the end instant, so no timer stays behind to wake the task.
    EXPECT_EQ(harness.h.platform.manual_clock().pending_timers(), 0u);
}

TEST(Transaction, WhilePausedTheCallbacksWaitForTheClock) {
    ElementHarness harness = blank_harness();
    ui::App& app = harness.app();
    int calls = 0;
    Transaction transaction = start_transaction(kTween, app);
    transaction.on_complete([&](ui::Window&, ui::App&) { ++calls; });
    transaction.extend_end(app.animation_clock().now() + 100ms);
    // Stopped before the end, so the task begins its wait on a stopped clock; the end instant is
    // animation time, which a second of platform time doesn't bring closer.
    app.animation_clock().set_speed(0);
    end_transaction(transaction, harness.window());
    harness.h.platform.advance_clock(1s);
    EXPECT_EQ(calls, 0);
    app.animation_clock().set_speed(1);
    // More than the 100 ms of animation time still to go.
    harness.h.platform.advance_clock(200ms);
    EXPECT_EQ(calls, 1);
}

// Nothing in the window adopts it: the first frame drawn after it opened ends it, and its callbacks
// run then with nothing else looking at it. Until a frame is drawn it stays open.
TEST(Transaction, OneNothingAdoptsEndsWithTheNextFrame) {
    ElementHarness harness = blank_harness();
    ui::App& app = harness.app();
    int calls = 0;
    Transaction transaction = start_transaction(kTween, app);
    transaction.on_complete([&](ui::Window&, ui::App&) { ++calls; });
    // Time alone doesn't end it: advancing the clock draws no frame.
    harness.h.platform.advance_clock(1s);
    EXPECT_FALSE(transaction.ended());
    EXPECT_EQ(calls, 0);

    harness.refresh();
    EXPECT_TRUE(transaction.ended());
    EXPECT_FALSE(current_transaction(app).has_value());
    // No end instant was set, so the callback runs without a wait once the frame has ended the
    // transaction.
    EXPECT_EQ(calls, 1);
    harness.refresh();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vemo_ui::components::motion

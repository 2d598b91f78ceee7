// Tasks, executors, timers and channels, on a ManualClock: nothing here sleeps.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ui/tasks/channel.hpp"
#include "ui/tasks/oneshot.hpp"
#include "ui/tasks/real_clock.hpp"
#include "ui/testing/headless_app.hpp"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessApp;

Task<int> add(int a, int b) {
    co_return a + b;
}

// Awaits `depth` children one after another, not nested. Each adds i + 1, so the total is depth *
// (depth + 1) / 2, which is 500500 for a depth of 1000.
Task<long long> sum_chain(int depth) {
    long long total = 0;
    for (int i = 0; i < depth; ++i) {
        total += co_await add(i, 1);
    }
    co_return total;
}

TEST(Task, LazyChildrenRunInlineAndSpawnedTasksAreAwaitable) {
    HeadlessApp h;
    auto total = h.app.spawn([](App&) -> Task<int> {
        const long long inline_result = co_await sum_chain(1000);
        auto background = co_await add(20, 22);
        co_return static_cast<int>(inline_result) + background;
    });
    EXPECT_FALSE(total.is_ready());  // spawning queues; nothing runs inline
    h.platform.run_until_parked();
    ASSERT_TRUE(total.is_ready());

    int seen = 0;
    // The handle moves into the second task's callable, which spawn() keeps alive, so the awaited
    // handle outlives the await. The first task has already completed, so await_ready() is true
    // and the result is taken without suspending.
    h.app.spawn([&, t = std::move(total)](App&) mutable -> Task<void> { seen = co_await std::move(t); })
        .detach();
    h.platform.run_until_parked();
    // 500500 from the chain plus 20 + 22 gives 500542.
    EXPECT_EQ(seen, 1000 * 1001 / 2 + 42);
}

TEST(Task, ALongLoopOfQuickAwaitsRunsInConstantStack) {
    // Each await completes at once; in an unoptimised build this overflowed the stack while lazy
    // children were started by symmetric transfer.
    HeadlessApp h;
    // Passes the lazy task itself to spawn(); its only input is a parameter stored in the frame,
    // so no callable has to be kept alive. The sum is 20000100000, beyond a 32-bit int, hence the
    // long long result.
    auto total = h.app.spawn(sum_chain(200'000));
    h.platform.run_until_parked();
    EXPECT_TRUE(total.is_ready());
}

TEST(Task, ForegroundAwaitsBackgroundResult) {
    HeadlessApp h;
    std::thread::id worker;
    int result = 0;
    auto task = h.app.spawn([&](App& app) -> Task<void> {
        // The background task is a temporary handle that lives in the awaiting frame until the
        // await ends. Its completion wakes this task through the foreground scheduler, so `result`
        // is written on the UI thread.
        result = co_await app.background_spawn([&]() -> Task<int> {
            worker = std::this_thread::get_id();
            co_return 7;
        });
    });
    h.platform.run_until_parked();
    EXPECT_TRUE(task.is_ready());
    EXPECT_EQ(result, 7);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(Task, TimerResumesExactlyWhenTheClockPassesItsDeadline) {
    HeadlessApp h;
    const Instant start = h.app.clock().now();
    std::optional<Instant> resumed;
    auto task = h.app.spawn([&](App& app) -> Task<void> {
        co_await app.timer(300ms);
        resumed = app.clock().now();
    });
    // Runs the task as far as its timer, so the wait is registered before the clock moves.
    h.platform.run_until_parked();
    h.platform.advance_clock(299ms);
    EXPECT_FALSE(resumed.has_value());
    // This brings the total to 301 ms, past the deadline, so a task resumed only at the end of the
    // advance would record 301 ms instead of 300 ms.
    h.platform.advance_clock(2ms);
    ASSERT_TRUE(resumed.has_value());
    EXPECT_EQ(*resumed - start, 300ms);  // it saw its own deadline, not the end of the advance
}

TEST(Task, TimersFireInDeadlineOrderAndTimersAddedWhileAdvancingStillFire) {
    HeadlessApp h;
    std::vector<std::string> order;
    // The inner lambda copies `d` and `name` because both parameters are gone by the time the
    // queued task first runs.
    auto spawn_sleeper = [&](Duration d, std::string name) {
        h.app
            .spawn([&order, d, name](App& app) -> Task<void> {
                co_await app.timer(d);
                order.push_back(name);
                if (name == "a") {
                    co_await app.timer(15ms);  // due at 25 ms, inside the same advance
                    order.push_back("a-again");
                }
            })
            .detach();
    };
    // Spawned out of deadline order, so the result cannot come from the order of spawning.
    spawn_sleeper(30ms, "c");
    spawn_sleeper(10ms, "a");
    spawn_sleeper(20ms, "b");
    h.platform.run_until_parked();
    h.platform.advance_clock(40ms);
    // The wake-ups fall at 10, 20, 25 and 30 ms; the one at 25 ms did not exist when the advance
    // began.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a-again", "c"}));
}

TEST(Task, TimersOfOneDeadlineFireInTheOrderAddedAndACancelledOneNever) {
    HeadlessApp h;
    std::vector<std::string> order;
    auto sleeper = [&](std::string name) {
        return h.app.spawn([&order, name](App& app) -> Task<void> {
            co_await app.timer(10ms);
            order.push_back(name);
        });
    };
    auto x = sleeper("x");
    auto y = sleeper("y");
    auto z = sleeper("z");
    // Without this the three tasks would still be queued and no timer would be pending.
    h.platform.run_until_parked();
    ASSERT_EQ(h.platform.manual_clock().pending_timers(), 3u);
    y.reset();  // its timer leaves the clock
    EXPECT_EQ(h.platform.manual_clock().pending_timers(), 2u);
    h.platform.advance_clock(10ms);
    // x and z share one deadline, so only the order of adding separates them; y's frame is already
    // gone.
    EXPECT_EQ(order, (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(h.platform.manual_clock().pending_timers(), 0u);
}

TEST(Task, DroppingATaskStopsItAtItsNextSuspensionPoint) {
    HeadlessApp h;
    int steps = 0;
    bool frame_destroyed = false;
    struct Flag {
        // Lives in the coroutine frame as a local, so its destructor running shows that the frame
        // was destroyed.
        bool* flag;
        ~Flag() { *flag = true; }
    };
    auto task = h.app.spawn([&](App& app) -> Task<void> {
        Flag flag{&frame_destroyed};
        // The loop has no exit, so only cancellation can end this task.
        for (;;) {
            ++steps;
            co_await app.timer(10ms);
        }
    });
    h.platform.run_until_parked();
    h.platform.advance_clock(10ms);
    // One step comes from the first run and one from the timer at 10 ms; the task now waits for 20
    // ms.
    EXPECT_EQ(steps, 2);
    task.reset();
    EXPECT_TRUE(frame_destroyed);  // a suspended task's frame goes at once
    EXPECT_EQ(h.platform.manual_clock().pending_timers(), 0u);
    h.platform.advance_clock(100ms);
    EXPECT_EQ(steps, 2);
}

TEST(Task, ATaskThatDropsItsOwnHandleEndsAtItsNextSuspension) {
    HeadlessApp h;
    std::optional<Task<void>> slot;
    int after_drop = 0;
    // spawn() only queues the task, so `slot` is filled before the body can run and reset it.
    slot = h.app.spawn([&](App& app) -> Task<void> {
        co_await yield_now();
        // cancel() finds the task in the Running phase and only sets a flag, so the frame stays
        // valid for the following line. stop_running() destroys it when the timer await suspends.
        slot.reset();  // drops the handle of the running task itself
        ++after_drop;  // runs on until the next suspension
        co_await app.timer(1ms);
        ++after_drop;
    });
    h.platform.run_until_parked();
    // Moves well past the 1 ms timer; a resumed task would raise the count to 2.
    h.platform.advance_clock(5ms);
    EXPECT_EQ(after_drop, 1);
    EXPECT_FALSE(slot.has_value());
}

TEST(Task, DroppingABusyBackgroundTaskStopsItOnItsWorker) {
    HeadlessApp h;
    // Atomic because a worker writes them while the test thread reads them.
    std::atomic<int> rounds{0};
    std::atomic<bool> destroyed{false};
    struct Flag {
        std::atomic<bool>* flag;
        ~Flag() { *flag = true; }
    };
    auto task = h.app.background_spawn([&]() -> Task<void> {
        Flag flag{&destroyed};
        for (;;) {
            ++rounds;
            // Gives the endless loop a suspension point each round; without one, a cancellation
            // request would have nowhere to take effect.
            co_await yield_now();
        }
    });
    // Makes sure the task has really been running on a worker before its handle is dropped.
    while (rounds < 100) {
        std::this_thread::yield();
    }
    task.reset();  // from the UI thread, while a worker runs it
    h.platform.run_until_parked();
    EXPECT_TRUE(destroyed);
    // Taken once the pool has run dry; any further round in the second run would change the count.
    const int after = rounds;
    h.platform.run_until_parked();
    EXPECT_EQ(rounds, after);
}

TEST(Task, DetachedTasksRunToTheirEnd) {
    HeadlessApp h;
    bool done = false;
    h.app
        .spawn([&](App& app) -> Task<void> {
            co_await app.timer(50ms);
            done = true;
        })
        .detach();
    // The task has only been queued so far, so the advance itself has to run it up to its timer as
    // well as past it.
    h.platform.advance_clock(50ms);
    EXPECT_TRUE(done);
}

TEST(Task, AwaitingACancelledTaskCancelsTheAwaiter) {
    HeadlessApp h;
    bool after_await = false;
    auto window =
        h.app.open_window({}, [](Window&, App& app) { return app.new_entity(testing::CountingView{}); });
    ASSERT_TRUE(window);
    auto bound = h.app.spawn_in(*window, [](AnyWindowHandle, App& app) -> Task<int> {
        // Keeps the bound task suspended: the test never moves the clock, so only cancellation can
        // end it.
        co_await app.timer(1h);
        co_return 1;
    });
    // Takes over the only handle to the bound task, so the cancellation must come from the window
    // and not from a dropped handle.
    auto waiter = h.app.spawn([&, b = std::move(bound)](App&) mutable -> Task<void> {
        co_await std::move(b);
        after_await = true;
    });
    h.platform.run_until_parked();
    window->update(h.app,
                   [](testing::CountingView&, Window& w, Context<testing::CountingView>&) { w.close(); });
    h.platform.run_until_parked();
    // Destroying the bound task passes the cancellation on through the waiter's waker, so the
    // waiter ends without resuming.
    EXPECT_TRUE(waiter.is_cancelled());
    EXPECT_FALSE(after_await);
}

// Registers with the clock directly, so even a deadline that has passed goes through its timer thread.
struct ClockWait {
    Clock& clock;
    Instant deadline;
    // Never ready, so the task suspends even when the deadline lies in the past.
    bool await_ready() const { return false; }
    template <detail::TaskPromiseType P>
    void await_suspend(std::coroutine_handle<P> awaiting) {
        TaskCore& task = awaiting.promise().core();
        // begin_suspend() runs before the timer is added, so the waker carries the new epoch. The
        // timer thread may fire before this function returns; wake() then finds the task running
        // and leaves the re-queuing to stop_running().
        clock.add_timer(deadline, task.waker_for(task.begin_suspend(awaiting)));
    }
    void await_resume() const {}
};

TEST(RealClock, ItsTimerThreadWakesTasksAndForgetsCancelledTimers) {
    auto clock = std::make_shared<RealClock>();
    auto owned = std::make_unique<HeadlessPlatform>(clock);
    HeadlessPlatform& platform = *owned;
    App app(std::move(owned));
    bool resumed = false;
    // Declared after `app`, so the handle is destroyed before the app whose executor its task
    // uses.
    Task<void> far_away;
    app.run([&](App& a) {
        auto window =
            a.open_window({}, [](Window&, App& b) { return b.new_entity(testing::CountingView{}); });
        far_away = a.spawn([](App& b) -> Task<void> { co_await b.timer(std::chrono::hours(1)); });
        a.spawn_in(*window, [&](AnyWindowHandle w, App& b) -> Task<void> {
             co_await ClockWait{b.clock(), b.clock().now() - 1ms};  // due: the timer thread wakes it at once
             resumed = true;
             far_away.reset();  // takes its timer off the clock
             (void)w.update(b, [](Window& win, App&) { win.close(); });
         }).detach();
    });
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(platform.stalled());
    // reset() leaves the handle empty, so it is the second condition that holds after the task
    // above has run.
    EXPECT_TRUE(far_away.is_cancelled() || !far_away.valid());
}

TEST(Channel, ABackgroundJobsThousandMessagesArriveInOrder) {
    HeadlessApp h;
    auto [sender, receiver] = channel<int>();
    std::vector<int> received;
    bool ended = false;
    auto pump = h.app.spawn([&, rx = std::move(receiver)](App&) mutable -> Task<void> {
        // The loop ends when recv() yields an empty value, which requires the sending side to be
        // gone and not merely idle.
        while (auto message = co_await rx.recv()) {
            received.push_back(*message);
        }
        ended = true;
    });
    auto job = h.app.background_spawn([tx = std::move(sender)]() mutable -> Task<void> {
        // Captures live as long as the task's handle; a local ends with the body.
        auto local = std::move(tx);
        for (int i = 0; i < 1000; ++i) {
            local.send(i);
        }
        co_return;
    });
    h.platform.run_until_parked();
    ASSERT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
    }
    EXPECT_TRUE(ended);
}

TEST(Channel, ManyProducersOneConsumer) {
    HeadlessApp h;
    auto [sender, receiver] = channel<std::pair<int, int>>();
    constexpr int kProducers = 4;
    constexpr int kEach = 500;
    // Starting at -1 makes 0 the expected first number from each producer.
    std::vector<int> last(kProducers, -1);
    int count = 0;
    bool in_order = true;
    auto pump = h.app.spawn([&, rx = std::move(receiver)](App&) mutable -> Task<void> {
        while (auto message = co_await rx.recv()) {
            // Checks order within one producer only, as messages of different producers may
            // interleave freely. A lost, repeated or swapped message breaks the last + 1 step and
            // leaves the flag false.
            in_order = in_order && message->second == last[static_cast<std::size_t>(message->first)] + 1;
            last[static_cast<std::size_t>(message->first)] = message->second;
            ++count;
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // Each thread owns a copy of the sender. The original is dropped below, so the channel
        // closes once the threads are done and the pump can finish.
        producers.emplace_back([p, tx = sender] {
            for (int i = 0; i < kEach; ++i) {
                tx.send({p, i});
            }
        });
    }
    { auto drop = std::move(sender); }
    for (auto& producer : producers) {
        producer.join();
    }
    // The pump takes its first step here, with all 4 * 500 = 2000 messages already sent.
    h.platform.run_until_parked();
    EXPECT_EQ(count, kProducers * kEach);
    EXPECT_TRUE(in_order);
}

TEST(Channel, SendingAfterTheReceiverIsGoneDropsTheMessage) {
    auto [sender, receiver] = channel<std::string>();
    EXPECT_TRUE(sender.send("kept"));
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send("dropped"));
}

TEST(Oneshot, CompletesWithTheValueOrWithDropped) {
    HeadlessApp h;
    auto [sender, receiver] = oneshot<int>();
    auto [lost_sender, lost_receiver] = oneshot<int>();
    // The outer optional tells a task that has not resumed yet from one that received either
    // outcome.
    std::optional<std::expected<int, Dropped>> value, dropped;
    auto t1 = h.app.spawn([&, rx = std::move(receiver)](App&) mutable -> Task<void> { value = co_await rx; });
    auto t2 = h.app.spawn(
        [&, rx = std::move(lost_receiver)](App&) mutable -> Task<void> { dropped = co_await rx; });
    // Lets both tasks reach their await, so the send and the drop below each have to wake a
    // suspended task.
    h.platform.run_until_parked();
    EXPECT_FALSE(value.has_value());
    auto worker = std::thread([tx = std::move(sender)]() mutable { std::move(tx).send(5); });
    worker.join();
    { auto gone = std::move(lost_sender); }
    h.platform.run_until_parked();
    EXPECT_EQ(value, (std::expected<int, Dropped>(5)));
    EXPECT_EQ(dropped, (std::expected<int, Dropped>(std::unexpected(Dropped{}))));
}

TEST(Executor, BackgroundPoolHasTheMachinesSize) {
    HeadlessApp h;
    // hardware_concurrency() may return 0 when the count is unknown, hence the minimum of one
    // thread.
    EXPECT_EQ(h.app.background_executor().thread_count(), std::max(1u, std::thread::hardware_concurrency()));
}

TEST(Executor, ForegroundTasksRunOnTheUiThreadWhenWokenFromAnother) {
    HeadlessApp h;
    auto [sender, receiver] = oneshot<int>();
    std::thread::id ran_on;
    auto task = h.app.spawn([&, rx = std::move(receiver)](App&) mutable -> Task<void> {
        co_await rx;
        ran_on = std::this_thread::get_id();
    });
    h.platform.run_until_parked();
    // Joined at once, so the wake-up has already come from the other thread when the UI thread
    // runs the task.
    std::thread([tx = std::move(sender)]() mutable { std::move(tx).send(1); }).join();
    h.platform.run_until_parked();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(Executor, DestroyingTheAppEndsEveryTaskIncludingDetachedOnes) {
    int destroyed = 0;
    struct Count {
        int* n;
        ~Count() { ++*n; }
    };
    {
        HeadlessApp h;
        auto [sender, receiver] = channel<int>();
        h.app
            .spawn([&, rx = std::move(receiver)](App&) mutable -> Task<void> {
                Count c{&destroyed};
                // The local `sender` keeps the channel open, so this task is still waiting when
                // the app is destroyed.
                co_await rx.recv();
            })
            .detach();
        h.app
            .background_spawn([&, tx = sender]() -> Task<void> {
                Count c{&destroyed};
                co_await yield_now();
                co_await yield_now();
            })
            .detach();
        h.app
            .spawn([&](App& app) -> Task<void> {
                Count c{&destroyed};
                co_await app.timer(1h);
            })
            .detach();
        h.platform.run_until_parked();
    }
    // Read after the inner scope has destroyed the app. One count comes from the channel wait, one
    // from the background task and one from the hour-long timer.
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
}  // namespace ui

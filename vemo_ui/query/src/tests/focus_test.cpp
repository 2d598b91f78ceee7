// The window-focus layer driven by scripted activation and visibility on the headless platform,
// with a test client counting what its listeners are told.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/testing/headless_app.hpp"
#include "vemo_ui/query/src/client.hpp"
#include "vemo_ui/query/src/focus.hpp"

namespace vemo_query::focus {
namespace {

using namespace std::chrono_literals;

// Keeps the visibility values in the order they arrive, so a test can check how many calls came
// and in which direction each went.
struct CountingListener final : QueryListener {
    int focus_calls = 0;
    std::vector<bool> visibility_calls;
    void on_window_focus(const std::shared_ptr<QueryClientState>&, ui::App&) override { ++focus_calls; }
    void on_visibility_change(const std::shared_ptr<QueryClientState>&, bool visible, ui::App&) override {
        visibility_calls.push_back(visible);
    }
};

// `h` is declared before `app` because the reference is bound to its member. Members are destroyed
// in reverse order, so the application outlives the fixture's own handles to the client and
// listeners.
struct FocusTest : ::testing::Test {
    ui::testing::HeadlessApp h;
    ui::App& app = h.app;
    std::shared_ptr<QueryClientState> client = std::make_shared<QueryClientState>();
    std::shared_ptr<CountingListener> first = std::make_shared<CountingListener>();
    std::shared_ptr<CountingListener> second = std::make_shared<CountingListener>();

    // `first` takes slot 0 and `second` slot 1, which the test that changes listeners during a
    // call relies on.
    FocusTest() {
        app.set_global(QueryClient{client});
        client->add_listener(first);
        client->add_listener(second);
    }

    // Opens a window (it takes the focus) and registers it.
    ui::WindowId open(bool register_it = true) {
        const ui::WindowId window = ui::testing::open_blank_window(app);
        // An unregistered window is unknown to the layer, so a test can open several windows
        // without their activation changes being recorded, then enroll them.
        if (register_it) {
            enroll(window);
        }
        return window;
    }
    // Registration needs a live Window reference, so it runs inside an update of the window's
    // handle.
    void enroll(ui::WindowId id) {
        (void)ui::AnyWindowHandle(id).update(app,
                                             [](ui::Window& w, ui::App& a) { subscribe_query_focus(w, a); });
    }
    ui::HeadlessWindow& native(ui::WindowId id) { return *h.platform.window(id); }
    void close(ui::WindowId id) {
        (void)ui::AnyWindowHandle(id).update(app, [](ui::Window& w, ui::App&) { w.close(); });
    }
    // The state exists only once the layer has been used, so the tests read it after registering a
    // window.
    const Focus& focus() { return app.global<Focus>(); }
    bool grace_running() { return focus().pending_blur.has_value(); }
    // Takes totals since the fixture was built, not since the previous check, because the counters
    // are never reset. Both listeners must agree, which shows that a notification reaches more
    // than the first.
    void expect_told(int focus_calls, std::vector<bool> visibility_calls) {
        for (const auto& listener : {first, second}) {
            EXPECT_EQ(listener->focus_calls, focus_calls);
            EXPECT_EQ(listener->visibility_calls, visibility_calls);
        }
    }
};

TEST_F(FocusTest, TheLastDeactivationStartsTheGraceAndFiftyMillisecondsRecordTheLossSilently) {
    const auto w = open();
    native(w).set_active(false);
    EXPECT_TRUE(grace_running());
    EXPECT_TRUE(focus().focused);
    // 49 ms is one short of the grace, so the focus must still stand; the next 1 ms reaches
    // exactly 50 and records the loss.
    h.platform.advance_clock(49ms);
    EXPECT_TRUE(focus().focused);
    h.platform.advance_clock(1ms);
    EXPECT_FALSE(focus().focused);
    EXPECT_FALSE(grace_running());
    expect_told(0, {});

    // Not focused: a change with no window active starts no timer.
    native(w).set_hidden(true);
    EXPECT_FALSE(grace_running());
    EXPECT_EQ(h.platform.manual_clock().pending_timers(), 0u);

    // Focus returns: every listener once.
    native(w).set_hidden(false);
    native(w).set_active(true);
    EXPECT_TRUE(focus().focused);
    // The single focus call is the return. The two visibility values come from hiding and showing
    // the only window; the recorded loss added no call.
    expect_told(1, {false, true});
}

// Both windows are opened before either is registered, so the layer starts with b active, a
// inactive and no grace running.
TEST_F(FocusTest, MovingBetweenWindowsOrReactivatingWithinTheGraceCountsAsNoLoss) {
    const auto a = open(/*register_it=*/false);
    const auto b = open(/*register_it=*/false);  // takes the focus from a
    enroll(a);
    enroll(b);
    native(b).set_active(false);
    ASSERT_TRUE(grace_running());
    h.platform.advance_clock(20ms);
    native(a).set_active(true);  // moves to the other window
    EXPECT_FALSE(grace_running());
    // Dropping the pending task must also remove its timer from the clock, not just make its
    // result ignored.
    EXPECT_EQ(h.platform.manual_clock().pending_timers(), 0u) << "the cancelled grace left its timer";

    native(a).set_active(false);  // and the only active one deactivates and comes back
    h.platform.advance_clock(49ms);
    native(a).set_active(true);
    // Runs well past the 50 ms at which the second grace would have ended, so a cancelled task
    // that still fired would show here.
    h.platform.advance_clock(100ms);
    EXPECT_TRUE(focus().focused);
    // The recorded focus never became false, so the reactivations are not returns and nobody is
    // told.
    expect_told(0, {});
}

TEST_F(FocusTest, ASecondChangeDuringTheGraceKeepsTheFirstDeadline) {
    const auto a = open(/*register_it=*/false);
    const auto b = open(/*register_it=*/false);
    enroll(a);
    enroll(b);
    native(b).set_active(false);
    ASSERT_TRUE(grace_running());
    h.platform.advance_clock(30ms);
    close(a);  // another change with no window active
    // Still one timer: the running grace is neither joined by a second nor replaced. It has used
    // 30 ms, so 19 more make 49 and the last 1 makes 50; a restarted grace would have lasted until
    // 80 ms.
    EXPECT_EQ(h.platform.manual_clock().pending_timers(), 1u);
    h.platform.advance_clock(19ms);
    EXPECT_TRUE(focus().focused);
    h.platform.advance_clock(1ms);
    EXPECT_FALSE(focus().focused) << "the loss is recorded 50 ms after the first change";
    expect_told(0, {});
}

// Registering a window only records its entry and does not cancel a running grace. The grace must
// therefore look at the windows again when it ends, or it would record a loss while b is active.
TEST_F(FocusTest, AWindowRegisteredActiveDuringTheGraceKeepsTheFocus) {
    const auto a = open();
    native(a).set_active(false);
    ASSERT_TRUE(grace_running());
    const auto b = open(/*register_it=*/false);  // takes the focus, unregistered
    enroll(b);                                   // registered active: nothing is recomputed
    EXPECT_TRUE(grace_running());
    h.platform.advance_clock(50ms);
    EXPECT_TRUE(focus().focused) << "the grace ended with a window active";
    EXPECT_FALSE(grace_running());
    expect_told(0, {});
}

TEST_F(FocusTest, VisibilityIsToldAtOnceEitherWay) {
    const auto a = open();
    native(a).minimize();
    EXPECT_FALSE(focus().visible);
    // The clock has not moved: unlike a loss of focus, a visibility change has no grace.
    expect_told(0, {false});
    native(a).set_hidden(true);  // hidden as well: no change
    expect_told(0, {false});
    // A window counts as shown only when it is neither minimised nor hidden. Activation clears the
    // first condition and set_hidden(false) the second, so `true` is told once, after both.
    native(a).set_active(true);  // activating restores the minimised window, still hidden
    native(a).set_hidden(false);
    EXPECT_TRUE(focus().visible);
    expect_told(0, {false, true});
}

// The application is visible while at least one registered window is, so a's own entry turns false
// without changing the shared answer or causing a call.
TEST_F(FocusTest, MinimisingOneOfTwoShownWindowsChangesNothing) {
    const auto a = open();
    const auto b = open();
    native(a).minimize();
    EXPECT_TRUE(focus().visible);
    expect_told(0, {});
    EXPECT_TRUE(focus().windows.at(b).visible);
    EXPECT_FALSE(focus().windows.at(a).visible);
}

TEST_F(FocusTest, ClosingTheLastWindowHidesAtOnceAndLosesFocusLaterUntold) {
    const auto a = open();
    close(a);
    // Closing removes the entry. With no entries left nothing is shown, which is told at once,
    // while the focus still waits out its 50 ms.
    EXPECT_TRUE(focus().windows.empty());
    EXPECT_FALSE(focus().visible);
    expect_told(0, {false});
    EXPECT_TRUE(focus().focused);
    h.platform.advance_clock(50ms);
    EXPECT_FALSE(focus().focused);
    expect_told(0, {false});
}

TEST_F(FocusTest, ASecondRegistrationChangesNothing) {
    const auto a = open();
    const auto watcher = focus().windows.at(a).watcher.id();
    enroll(a);
    ASSERT_EQ(focus().windows.size(), 1u);
    // The same watcher id shows that the first subscriptions were kept, not replaced by a new
    // pair.
    EXPECT_EQ(focus().windows.at(a).watcher.id(), watcher);
    native(a).set_active(false);
    native(a).set_active(true);
    h.platform.advance_clock(100ms);
    expect_told(0, {});
    EXPECT_EQ(h.platform.manual_clock().pending_timers(), 0u);
}

// The shared state starts as focused, and registration does not recompute it. An inactive window
// therefore records false in its own entry while the application stays focused, with no grace to
// end that.
TEST_F(FocusTest, AWindowRegisteredInactiveLeavesTheFocusUntilAChange) {
    const auto a = open(/*register_it=*/false);
    native(a).set_active(false);
    enroll(a);
    EXPECT_TRUE(focus().focused);
    EXPECT_FALSE(focus().windows.at(a).focused);
    EXPECT_FALSE(grace_running());
    h.platform.advance_clock(100ms);
    EXPECT_TRUE(focus().focused);
    native(a).set_hidden(true);  // a visibility change does not look at focus
    EXPECT_TRUE(focus().focused);
}

TEST_F(FocusTest, WithoutAClientTheStateChangesAndNobodyIsTold) {
    // The fixture still holds the client and its listeners, so the final check would notice a call
    // that reached them without the installed global.
    app.remove_global<QueryClient>();
    const auto a = open();
    native(a).minimize();
    // Minimising also deactivates the window, so a grace is running and these 50 ms complete it.
    h.platform.advance_clock(50ms);
    EXPECT_FALSE(focus().visible);
    EXPECT_FALSE(focus().focused);
    native(a).set_active(true);
    EXPECT_TRUE(focus().focused);
    expect_told(0, {});
}

TEST_F(FocusTest, ListenersChangedByAHookTakeEffectAtTheNextNotification) {
    struct Rewiring final : QueryListener {
        // A raw pointer, because a shared one would form a cycle with the client's handle to this
        // listener and neither would be freed.
        QueryClientState* client = nullptr;  // the client holds this listener
        std::shared_ptr<CountingListener> added = std::make_shared<CountingListener>();
        std::size_t remove_slot = 0;
        int calls = 0;
        void on_window_focus(const std::shared_ptr<QueryClientState>&, ui::App&) override {}
        void on_visibility_change(const std::shared_ptr<QueryClientState>&, bool, ui::App&) override {
            // Rewires on the first call only; later calls would otherwise remove whatever had
            // since taken the slot.
            if (++calls == 1) {
                client->remove_listener(remove_slot);
                client->add_listener(added);
            }
        }
    };
    auto rewiring = std::make_shared<Rewiring>();
    rewiring->client = client.get();
    // Frees the slot of `first`, which the next add_listener reuses; this puts the rewiring
    // listener ahead of the one it removes.
    client->remove_listener(0);
    client->add_listener(rewiring);  // slot 0, before `second` in slot 1
    rewiring->remove_slot = 1;
    const auto a = open();
    // The first notification, `false`, goes to the listeners present when it began: `second` still
    // gets it and `added` does not.
    native(a).minimize();
    EXPECT_EQ(second->visibility_calls, std::vector<bool>{false}) << "removed during the call, still told";
    EXPECT_TRUE(rewiring->added->visibility_calls.empty()) << "added during the call, told already";
    native(a).set_active(true);  // shown again
    native(a).set_hidden(true);
    native(a).set_hidden(false);
    EXPECT_EQ(second->visibility_calls, std::vector<bool>{false});
    // The three later changes are shown, hidden and shown again, hence true, false, true for
    // `added`, while `second` stays at its single false.
    EXPECT_EQ(rewiring->added->visibility_calls, (std::vector<bool>{true, false, true}));
}

TEST_F(FocusTest, TheApplicationsEndCancelsTheGraceAndTellsNobody) {
    auto listener = std::make_shared<CountingListener>();
    {
        // The application lives in an inner scope so that it ends before the checks; the listener
        // is declared outside to survive it.
        ui::testing::HeadlessApp other;
        auto state = std::make_shared<QueryClientState>();
        state->add_listener(listener);
        other.app.set_global(QueryClient{state});
        const ui::WindowId w = ui::testing::open_blank_window(other.app);
        (void)ui::AnyWindowHandle(w).update(
            other.app, [](ui::Window& win, ui::App& a) { subscribe_query_focus(win, a); });
        other.platform.window(w)->set_active(false);
        // Without a grace running at the end of the scope, the test would show nothing about
        // cancelling one.
        ASSERT_TRUE(other.app.global<Focus>().pending_blur.has_value());
    }
    EXPECT_EQ(listener->focus_calls, 0);
    EXPECT_TRUE(listener->visibility_calls.empty());
}

TEST(QueryClientTest, NotifyingAnEmptyListenerListCallsNothing) {
    ui::testing::HeadlessApp h;
    auto client = std::make_shared<QueryClientState>();
    auto listener = std::make_shared<CountingListener>();
    const std::size_t slot = client->add_listener(listener);
    // Removal leaves an empty slot behind, so both notifications below have to pass over it.
    client->remove_listener(slot);
    notify_listeners(client, h.app, FocusHook{});
    notify_listeners(client, h.app, VisibilityHook{true});
    EXPECT_EQ(listener->focus_calls, 0);
    EXPECT_TRUE(listener->visibility_calls.empty());
    EXPECT_EQ(client->add_listener(listener), slot) << "an empty slot is reused";
}

}  // namespace
}  // namespace vemo_query::focus

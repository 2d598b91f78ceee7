// Entities, their handles and subscriptions, globals and deferred work.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ui/testing/headless_app.hpp"

namespace ui {
namespace {

using testing::CountingView;
using testing::HeadlessApp;

struct Model {
    int value = 0;
};

// Event payload; `to` ends up in the log, so a test can tell which event arrived.
struct Changed {
    int to = 0;
};

// Observes and subscribes to a model through its Context.
struct Watcher {
    // Borrowed: the test's log must outlive the watcher, whose callbacks write through this
    // pointer.
    std::vector<std::string>* log;
    // Held as members, so destroying the watcher's value ends both subscriptions.
    Subscription observation;
    Subscription subscription;
};

TEST(Entity, ReadUpdateAndWeakUpgrade) {
    HeadlessApp h;
    auto model = h.app.new_entity(Model{1});
    // The lambda's result comes back through update: 1 + 41 gives 42, both returned and stored.
    const int returned = model.update(h.app, [](Model& m, Context<Model>&) { return m.value += 41; });
    EXPECT_EQ(returned, 42);
    EXPECT_EQ(model.read(h.app).value, 42);

    auto weak = model.downgrade();
    EXPECT_TRUE(weak.upgrade().has_value());
    auto via_weak = weak.update(h.app, [](Model& m, Context<Model>&) { return m.value; });
    // Access through a weak handle answers with std::expected, because the entity may be gone by
    // the time of the call.
    EXPECT_EQ(via_weak, (std::expected<int, EntityReleased>(42)));

    // Drops the only strong handle. A zero count is enough for an upgrade to be refused, whether
    // or not the slot has been freed yet.
    model = {};
    EXPECT_FALSE(weak.upgrade().has_value());
    EXPECT_FALSE(weak.update(h.app, [](Model&, Context<Model>&) {}).has_value());
}

TEST(Entity, AStaleWeakHandleNeverReachesTheSlotsNextOccupant) {
    HeadlessApp h;
    auto first = h.app.new_entity(Model{1});
    // The id is plain data and holds no count, so keeping this copy does not keep the entity
    // alive.
    const EntityId first_id = first.id();
    auto weak = first.downgrade();
    h.app.update([&](App&) { first = {}; });  // released as the update ends: the slot is free
    EXPECT_FALSE(h.app.entity_exists(first_id));

    // The free list is a stack, so the next allocation takes the slot freed last. A first id with
    // version 1 would be followed here by one with version 2.
    auto second = h.app.new_entity(Model{2});
    EXPECT_EQ(second.id().index, first_id.index);  // the slot was reused...
    EXPECT_GT(second.id().version, first_id.version);
    EXPECT_FALSE(weak.upgrade().has_value());  // ...but not by the old handle
    EXPECT_FALSE(weak.is_alive());
    EXPECT_GE(first_id.version, 1u);
}

TEST(Entity, ReleasingTheLastHandleInsideItsOwnUpdateIsSafe) {
    HeadlessApp h;
    struct Holder {
        std::optional<Entity<Model>> self;
        // Points outside the value, so the destructor's run can still be seen once the value is
        // gone.
        bool* destroyed;
        // Destroying a temporary Holder would set the flag too, so the check inside the update
        // also relies on the builder's result being constructed in place.
        ~Holder() { *destroyed = true; }
    };
    bool destroyed = false;
    std::optional<Entity<Holder>> outside = h.app.new_entity<Holder>([&](Context<Holder>&) {
        return Holder{std::nullopt, &destroyed};
    });
    auto weak = outside->downgrade();
    // Leaves `only` as the single strong handle, so dropping it inside the update brings the count
    // to zero.
    Entity<Holder> only = std::move(*outside);
    outside.reset();
    // The callback empties the very handle that update was called on, so the update has to get
    // through its end without it.
    only.update(h.app, [&](Holder& holder, Context<Holder>& cx) {
        auto dropping = std::move(only);  // the last strong handle goes, inside the update
        dropping = {};
        holder.self = std::nullopt;  // the value is still here to use
        cx.notify();
        EXPECT_FALSE(destroyed);
    });
    EXPECT_TRUE(destroyed);  // released once the update returned
    EXPECT_FALSE(weak.upgrade().has_value());
}

TEST(Entity, HandlesDroppedOnAnotherThreadAreReleasedOnTheUiThread) {
    HeadlessApp h;
    auto model = h.app.new_entity(Model{});
    const EntityId id = model.id();
    // The init-capture moves the only strong handle into the thread, and join makes sure it has
    // been dropped before the checks run.
    std::thread([m = std::move(model)]() mutable { m = {}; }).join();
    EXPECT_TRUE(h.app.entity_exists(id));  // queued, not yet released
    // The body is empty on purpose: the end of an update cycle is what releases queued entities.
    h.app.update([](App&) {});
    EXPECT_FALSE(h.app.entity_exists(id));
}

TEST(Entity, WeakHandlesUpgradeSafelyOnAnotherThreadWhileTheEntityIsReleased) {
    HeadlessApp h;
    auto model = h.app.new_entity(Model{});
    auto weak = model.downgrade();
    std::atomic<bool> saw_it_gone{false};
    std::thread upgrader([weak, &saw_it_gone] {
        // The limit of 20000 tries ends the thread even if it does not see the entity gone;
        // otherwise the first failed upgrade stops it.
        for (int i = 0; i < 20000 && !saw_it_gone; ++i) {
            auto strong = weak.upgrade();  // dropped at once, off the UI thread
            saw_it_gone = !strong.has_value();
        }
    });
    // Races with the upgrader on purpose. If a temporary strong handle exists when this cycle
    // ends, the entity outlives it and is queued again when that handle drops.
    h.app.update([&](App&) { model = {}; });
    upgrader.join();
    h.app.update([](App&) {});  // a handle the upgrader held last is released here
    EXPECT_FALSE(weak.upgrade().has_value());
    EXPECT_FALSE(h.app.entity_exists(weak.id()));
}

TEST(Entity, CallbacksMaySubscribeAndUnsubscribeWhileBeingTold) {
    HeadlessApp h;
    auto model = h.app.new_entity(Model{});
    std::vector<std::string> log;
    // Both are declared before `first`, so they still exist for as long as its callback, which
    // captures them by reference, is registered.
    Subscription second;
    Subscription added;
    auto first = h.app.observe(model, [&](Entity<Model>, App& app) {
        log.push_back("first");
        second.end();  // its turn has not come: it is not told
        // Without this check the second poke would replace `added`, ending the old subscription
        // before its turn, and "added" would not be logged.
        if (!added.is_active()) {
            added = app.observe(model, [&](Entity<Model>, App&) { log.push_back("added"); });
        }
    });
    second = h.app.observe(model, [&](Entity<Model>, App&) { log.push_back("second"); });
    auto poke = [&] { model.update(h.app, [](Model&, Context<Model>& cx) { cx.notify(); }); };
    poke();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));  // the added one is first told next time
    poke();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "added"}));
}

TEST(Entity, ObserveAndSubscribeAreToldAfterTheUpdateInOrder) {
    HeadlessApp h;
    auto model = h.app.new_entity(Model{});
    std::vector<std::string> log;
    // The value is read when the callback runs, not when notify is called, so the log shows the
    // state the update left behind.
    auto observation = h.app.observe(model, [&](Entity<Model> m, App& app) {
        log.push_back("observed " + std::to_string(m.read(app).value));
    });
    auto subscription = h.app.subscribe<Changed>(model, [&](Entity<Model>, const Changed& e, App&) {
        log.push_back("changed to " + std::to_string(e.to));
    });
    // The body finishes first and logs "update ends"; the two notify calls then give one "observed
    // 1", and the event queued after them comes last.
    model.update(h.app, [&](Model& m, Context<Model>& cx) {
        m.value = 1;
        cx.notify();
        cx.notify();  // one notification per update cycle
        cx.emit(Changed{1});
        log.push_back("update ends");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"update ends", "observed 1", "changed to 1"}));
    // With the observation ended, another notification must leave the log at its three entries.
    observation.end();
    model.update(h.app, [](Model&, Context<Model>& cx) { cx.notify(); });
    EXPECT_EQ(log.size(), 3u);
}

TEST(Entity, SubscriptionsEndWhenEitherSideIsReleased) {
    HeadlessApp h;
    std::vector<std::string> log;
    auto model = h.app.new_entity(Model{});
    auto make_watcher = [&] {
        // The builder gets the Context before the value exists, so the subscriptions can be made
        // for this watcher and moved into it.
        return h.app.new_entity<Watcher>([&](Context<Watcher>& cx) {
            Watcher w{&log, {}, {}};
            w.observation = cx.observe(model, [](Watcher& self, Entity<Model>, Context<Watcher>&) {
                self.log->push_back("observed");
            });
            w.subscription = cx.template subscribe<Changed>(
                model, [](Watcher& self, Entity<Model>, const Changed&, Context<Watcher>&) {
                    self.log->push_back("event");
                });
            return w;
        });
    };
    // Sends one notification and one event, so a live watcher adds two log entries for each touch.
    auto touch = [&](Entity<Model>& m) {
        m.update(h.app, [](Model&, Context<Model>& cx) {
            cx.notify();
            cx.emit(Changed{});
        });
    };

    // The subscriber side goes.
    auto watcher = make_watcher();
    touch(model);
    EXPECT_EQ(log, (std::vector<std::string>{"observed", "event"}));
    // These subscriptions were not detached, so they end with the watcher's value. The model stays
    // alive and is touched again, yet the log must stay at two entries.
    watcher = {};
    touch(model);
    EXPECT_EQ(log.size(), 2u);

    // The observed side goes: the detached subscription of a live watcher ends with it.
    auto other = h.app.new_entity(Model{});
    bool told = false;
    // A Model serves here just to own a subscription. Its handle is kept to the end of the test,
    // so the observed entity is the one side that goes away.
    auto keeper = h.app.new_entity<Model>([&](Context<Model>& cx) {
        cx.observe(other, [&](Model&, Entity<Model>, Context<Model>&) { told = true; }).detach();
        return Model{};
    });
    const auto other_weak = other.downgrade();
    other = {};
    h.app.update([](App&) {});
    EXPECT_FALSE(other_weak.upgrade().has_value());
    // Being released does not count as a notification, so the observer must not have been told.
    EXPECT_FALSE(told);
    (void)keeper;
}

TEST(Entity, ADetachedContextSubscriptionEndsWithItsOwner) {
    HeadlessApp h;
    auto model = h.app.new_entity(Model{});
    int calls = 0;
    auto owner = h.app.new_entity<Model>([&](Context<Model>& cx) {
        // After detach no Subscription object is left to end this, so it lasts until the model or
        // the owner is released.
        cx.observe(model, [&](Model&, Entity<Model>, Context<Model>&) { ++calls; }).detach();
        return Model{};
    });
    model.update(h.app, [](Model&, Context<Model>& cx) { cx.notify(); });
    EXPECT_EQ(calls, 1);
    // The model stays alive, so it is the owner's release that must keep the count at 1 after the
    // next notification.
    owner = {};
    model.update(h.app, [](Model&, Context<Model>& cx) { cx.notify(); });
    EXPECT_EQ(calls, 1);
}

TEST(Entity, NotifyMarksExactlyTheWindowsWhoseViewsDependOnIt) {
    HeadlessApp h;
    auto shared = h.app.new_entity(Model{});
    auto unrelated = h.app.new_entity(Model{});
    auto open = [&](bool reads_shared) {
        return *h.app.open_window({}, [&](Window&, App& app) {
            CountingView view;
            if (reads_shared) {
                // Captures its own strong handle by copy, because the closure is stored in the
                // view and outlives this builder call.
                view.reads.push_back([shared](App& a) { (void)shared.read(a); });
            }
            return app.new_entity(std::move(view));
        });
    };
    auto reader = open(true);
    auto other = open(false);
    // Both windows have to draw once before the checks: what a view reads while rendering decides
    // which notifications concern its window.
    EXPECT_EQ(h.platform.draw_frames(), 2u);

    auto dirty = [&](AnyWindowHandle w) { return h.app.find_window(w.window_id())->is_dirty(); };
    unrelated.update(h.app, [](Model&, Context<Model>& cx) { cx.notify(); });
    EXPECT_FALSE(dirty(reader));
    EXPECT_FALSE(dirty(other));

    shared.update(h.app, [](Model&, Context<Model>& cx) { cx.notify(); });
    EXPECT_TRUE(dirty(reader));
    EXPECT_FALSE(dirty(other));
    // One frame, not two: the window that does not read `shared` has nothing to redraw.
    EXPECT_EQ(h.platform.draw_frames(), 1u);

    // The root view itself.
    other.update(h.app, [](CountingView&, Window&, Context<CountingView>& cx) { cx.notify(); });
    EXPECT_TRUE(dirty(other));
    EXPECT_FALSE(dirty(reader));
    EXPECT_EQ(h.platform.draw_frames(), 1u);
    // Two renders: the first draw of both windows and the draw after its own notification. The
    // frame drawn for `shared` left this view out.
    EXPECT_EQ(other.update(h.app, [](CountingView& v, Window&, Context<CountingView>&) { return v.renders; }),
              (std::expected<int, WindowGone>(2)));
}

TEST(Entity, RenderKnowsTheCurrentViewAndEachDrawPassCounts) {
    HeadlessApp h;
    // Stores what render saw, so the test can compare it after the draw, when no view is current
    // any more.
    struct Probe {
        EntityId seen;
        std::uint64_t pass = 0;
        AnyElement render(Window&, Context<Probe>&) {
            seen = current_view();
            pass = current_draw_pass();
            return {};
        }
    };
    auto window = *h.app.open_window({}, [](Window&, App& app) { return app.new_entity(Probe{}); });
    EXPECT_TRUE(current_view().is_none());
    h.platform.draw_frames();
    auto root = *window.root_view(h.app);
    EXPECT_EQ(root.read(h.app).seen, root.id());
    const auto first = root.read(h.app).pass;
    // No entity has changed since the first draw, so the redraw has to be asked for.
    h.app.refresh_windows();
    h.platform.draw_frames();
    // One window drawn once more moves the count by exactly one, for instance from 1 to 2.
    EXPECT_EQ(root.read(h.app).pass, first + 1);
    EXPECT_TRUE(current_view().is_none());
}

// The default name tells a Theme made by ensure_global from the ones the test sets itself.
struct Theme {
    std::string name = "light";
};

TEST(Globals, SetReplaceUpdateObserveRemove) {
    HeadlessApp h;
    EXPECT_FALSE(h.app.has_global<Theme>());
    int told = 0;
    auto observation = h.app.observe_global<Theme>([&](App&) { ++told; });

    // There is no earlier value to hand back, but the observer is told all the same: this call and
    // the next make `told` 2.
    EXPECT_EQ(h.app.set_global(Theme{"dark"}), std::nullopt);
    auto previous = h.app.set_global(Theme{"blue"});
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(previous->name, "dark");
    EXPECT_EQ(told, 2);

    // Changing the value in place also counts as a change, which brings `told` to 3.
    h.app.update_global<Theme>([](Theme& t, App&) { t.name += "!"; });
    EXPECT_EQ(h.app.global<Theme>().name, "blue!");
    EXPECT_EQ(told, 3);

    auto removed = h.app.remove_global<Theme>();
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->name, "blue!");
    EXPECT_EQ(h.app.try_global<Theme>(), nullptr);
    // After the removal a new default Theme is made, so the name is "light" and not the removed
    // "blue!".
    EXPECT_EQ(h.app.ensure_global<Theme>().name, "light");
}

TEST(Defer, RunsAfterTheCurrentUpdateInOrder) {
    HeadlessApp h;
    std::vector<int> order;
    auto model = h.app.new_entity(Model{});
    model.update(h.app, [&](Model&, Context<Model>& cx) {
        // Work deferred through the App and through the Context must share one queue, or 2 and 3
        // could change places. The body itself pushes 1 before either of them runs.
        cx.app().defer([&](App& app) {
            order.push_back(2);
            app.defer([&](App&) { order.push_back(4); });  // queued behind 3
        });
        cx.defer([&](Model&, Context<Model>&) { order.push_back(3); });
        order.push_back(1);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Defer, WindowBoundWorkIsDroppedForAClosedWindow) {
    HeadlessApp h;
    std::vector<std::string> ran;
    auto first = *h.app.open_window({}, [](Window&, App& app) { return app.new_entity(CountingView{}); });
    auto second = *h.app.open_window({}, [](Window&, App& app) { return app.new_entity(CountingView{}); });
    // One update holds both deferrals and the close, so the first window's work is already queued
    // when that window goes away.
    h.app.update([&](App& app) {
        app.find_window(first.window_id())->defer([&](Window&, App&) { ran.push_back("first"); });
        app.find_window(second.window_id())->defer([&](Window&, App&) { ran.push_back("second"); });
        app.find_window(first.window_id())->close();
    });
    // Closing one window drops its own queued work and leaves the other window's in place.
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
    EXPECT_EQ(h.app.find_window(first.window_id()), nullptr);
}

}  // namespace
}  // namespace ui

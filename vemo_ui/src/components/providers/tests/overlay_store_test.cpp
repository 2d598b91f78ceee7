// The overlay store's operations on entries that are there and on ids that are not: results,
// notifications, the entry states, waiters and their values, and removal.

#include "vemo_ui/src/components/providers/overlay_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/runtime/app.hpp"
#include "ui/testing/headless_app.hpp"

namespace vemo_ui::components::providers {
namespace {

// Runs the overlay store's free functions against a headless app and checks their results, how
// often an observer is told, and what state each entry is left in. The fixture ties the app, its
// store handle and a counting subscription together, and its helpers read entries back through the
// same app that the operations were given. Member order matters: the store handle and the
// subscription are both initialised from the app declared before them. The observer captures this,
// so a fixture has to stay where it was built.
struct StoreFixture {
    ui::testing::HeadlessApp h;
    OverlayStoreHandle store = overlay_store(h.app);
    int notified = 0;
    ui::Subscription observing =
        h.app.observe(store, [this](const OverlayStoreHandle&, ui::App&) { ++notified; });

    ui::App& app() { return h.app; }
    OverlayId create(bool open = false, bool remove_on_unmount = false,
                     OverlayValue props = overlay_value(0)) {
        return create_overlay(store, std::make_shared<const OverlayRender>(), std::move(props), open,
                              remove_on_unmount, h.app);
    }
    // Looked up afresh on each call, so a test never holds an entry pointer across an operation
    // that may change the store.
    const OverlayEntry* entry(OverlayId id) { return store.read(h.app).find(id); }
    // The id must name an entry that is present: the pointer is dereferenced without a check.
    std::pair<bool, bool> state(OverlayId id) { return {entry(id)->open, entry(id)->mounted}; }
    std::vector<std::uint64_t> ids() {
        std::vector<std::uint64_t> out;
        for (const OverlayEntry& e : store.read(h.app).entries) {
            out.push_back(e.id.value);
        }
        return out;
    }
};

// A null value gives -1, which none of these tests uses as a real value. A value holding something
// other than an int makes any_cast throw.
int int_of(const OverlayValue& value) {
    return value ? std::any_cast<int>(*value) : -1;
}

TEST(OverlayStore, OneStoreAnAppAndIdsCountFromOne) {
    StoreFixture f;
    EXPECT_EQ(overlay_store(f.app()), f.store);
    EXPECT_EQ(f.create().value, 1u);
    EXPECT_EQ(f.create().value, 2u);
    EXPECT_EQ((OverlayId{12}).debug_text(), "OverlayId(12)");
}

TEST(OverlayStore, EachOperationOnAPresentAndAMissingIdNotifiesButWaiting) {
    StoreFixture f;
    const OverlayId id = f.create();
    EXPECT_EQ(f.notified, 1);
    const OverlayId missing{99};

    EXPECT_TRUE(open_overlay(f.store, id, std::nullopt, f.app()));
    EXPECT_FALSE(open_overlay(f.store, missing, std::nullopt, f.app()));
    // One notification from creating, one from opening the entry, and one from opening the missing
    // id, although that call returned false.
    EXPECT_EQ(f.notified, 3);

    int told = 0;
    // The same callable serves both waits, so the counter moves whether the store runs it or the
    // test does.
    const auto waiter = [&told](const OverlayValue&, ui::App&) { ++told; };
    EXPECT_FALSE(wait_for_close(f.store, id, waiter, f.app()).has_value());
    std::optional<OverlayWaiter> back = wait_for_close(f.store, missing, waiter, f.app());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(f.notified, 3) << "waiting notifies no one";
    (*back)(nullptr, f.app());
    EXPECT_EQ(told, 1) << "the waiter handed back is the one given";

    close_overlay(f.store, missing, nullptr, f.app());
    // Closing a missing id leaves the other entry open, yet still adds a notification.
    EXPECT_TRUE(f.entry(id)->open);
    EXPECT_EQ(f.notified, 4);
    close_overlay(f.store, id, nullptr, f.app());
    // One count comes from the direct call above, the second from the waiter the store held for
    // this entry.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(f.notified, 5);

    // The result is true for the missing id as well, so it does not tell whether an entry was
    // there.
    EXPECT_TRUE(unmount_overlay(f.store, missing, f.app()));
    EXPECT_TRUE(unmount_overlay(f.store, id, f.app()));
    EXPECT_EQ(f.notified, 7);
    EXPECT_EQ(f.ids(), std::vector<std::uint64_t>{1}) << "kept: it was not made to go on unmounting";
}

TEST(OverlayStore, EntryStatesThroughOpenCloseUnmount) {
    StoreFixture f;
    using S = std::pair<bool, bool>;  // (open, mounted)
    const OverlayId id = f.create(false, false, overlay_value(1));
    EXPECT_EQ(f.state(id), (S{false, false})) << "created closed";
    open_overlay(f.store, id, overlay_value(7), f.app());
    EXPECT_EQ(f.state(id), (S{true, true})) << "shown";
    EXPECT_EQ(int_of(f.entry(id)->props), 7) << "with the props of this opening";
    close_overlay(f.store, id, nullptr, f.app());
    EXPECT_EQ(f.state(id), (S{false, true})) << "closing: still drawn for its exit";
    // Passing no props does not keep the 7 of the last opening: the entry returns to the 1 it was
    // created with.
    open_overlay(f.store, id, std::nullopt, f.app());
    EXPECT_EQ(f.state(id), (S{true, true})) << "reopened while closing";
    EXPECT_EQ(int_of(f.entry(id)->props), 1) << "back to the default props";
    close_overlay(f.store, id, nullptr, f.app());
    unmount_overlay(f.store, id, f.app());
    EXPECT_EQ(f.state(id), (S{false, false})) << "unmounted, kept";
    open_overlay(f.store, id, std::nullopt, f.app());
    EXPECT_EQ(f.state(id), (S{true, true}));

    const OverlayId shown = f.create(true);
    EXPECT_EQ(f.state(shown), (S{true, true})) << "created open";
}

TEST(OverlayStore, WaitersHearTheValueInOrderOnceAndOnlyWhileShown) {
    StoreFixture f;
    const OverlayId id = f.create();
    std::vector<std::string> heard;
    const auto waiter = [&heard](std::string name) {
        // The name is captured by value because the factory's parameter is gone by the time the
        // store runs the waiter.
        return OverlayWaiter([&heard, name](const OverlayValue& value, ui::App&) {
            heard.push_back(name + "=" + std::to_string(int_of(value)));
        });
    };
    // A returned waiter was not registered, which is why "early" is missing from the values heard
    // below.
    EXPECT_TRUE(wait_for_close(f.store, id, waiter("early"), f.app()).has_value()) << "not open yet";
    open_overlay(f.store, id, std::nullopt, f.app());
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_FALSE(wait_for_close(f.store, id, waiter(name), f.app()).has_value());
    }
    OverlayValue value = overlay_value(5);
    close_overlay(f.store, id, value, f.app());
    EXPECT_EQ(heard, (std::vector<std::string>{"a=5", "b=5", "c=5"}));
    close_overlay(f.store, id, overlay_value(6), f.app());
    EXPECT_EQ(heard.size(), 3u) << "a second close finds no waiters";
    EXPECT_TRUE(wait_for_close(f.store, id, waiter("late"), f.app()).has_value()) << "closing: not shown";
}

TEST(OverlayStore, RemovalOnUnmountKeepsTheOthersInOrder) {
    StoreFixture f;
    // All three are created open and marked for removal on unmounting, so unmounting erases the
    // entry instead of keeping it unmounted.
    const OverlayId a = f.create(true, true);
    const OverlayId b = f.create(true, true);
    const OverlayId c = f.create(true, true);
    // The middle entry goes first, then the front one, so both kinds of gap are checked for order.
    unmount_overlay(f.store, b, f.app());
    EXPECT_EQ(f.ids(), (std::vector<std::uint64_t>{a.value, c.value}));
    unmount_overlay(f.store, a, f.app());
    EXPECT_EQ(f.ids(), (std::vector<std::uint64_t>{c.value}));
    // Only one entry is left here, so the next id cannot come from the number of entries: 1 to 3
    // were given out, and 4 follows.
    EXPECT_EQ(f.create().value, 4u) << "ids are never reused";
}

}  // namespace
}  // namespace vemo_ui::components::providers

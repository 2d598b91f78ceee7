// Handles, disposal and slot reuse; the one signal per type; tables that stop growing.

#include <string>
#include <vector>

#include "vemo_ui/use/src/tests/graph_fixture.hpp"

namespace vemo_reactive {
namespace {

using testing::GraphTest;

// Serves as both key and value: the signal is looked up by this type and starts out default
// constructed.
struct Toasts {
    std::vector<std::string> texts;
};

TEST_F(GraphTest, SignalForTypeGivesOneNodePerTypeKeptByTheApplication) {
    auto first = signal_for_type<Toasts>(app);
    auto second = signal_for_type<Toasts>(app);
    EXPECT_EQ(first.any().node(), second.any().node());
    EXPECT_EQ(rt->node(first.any().node()).handles, 3u);  // two here, one stored
    EXPECT_TRUE(first.get(app).texts.empty());

    first.update(app, [](Toasts& t) { t.texts.push_back("Saved"); });
    // Releasing both local handles leaves the stored one, so the node and its text must survive
    // until the type is asked for again.
    first = {};
    second = {};
    auto again = signal_for_type<Toasts>(app);
    EXPECT_EQ(again.get(app).texts, std::vector<std::string>{"Saved"});
    // The handle in again and the stored one.
    EXPECT_EQ(rt->node(again.any().node()).handles, 2u);
    EXPECT_NE(signal_for_type<int>(app).any().node(), again.any().node());
}

// A release that brings the count to zero only queues the node; the slot is emptied at a later
// flush, which here comes with the next new signal.
TEST_F(GraphTest, CopiesCountUpAndTheLastReleaseDisposesAtTheNextFlush) {
    auto a = new_signal(app, std::string("kept"));
    const std::uint32_t node = a.any().node();
    {
        auto copy = a;
        EXPECT_EQ(rt->node(node).handles, 2u);
    }
    EXPECT_EQ(rt->node(node).handles, 1u);
    a = {};
    EXPECT_FALSE(rt->node(node).is_vacant()) << "a release disposed at once";
    ASSERT_EQ(rt->disposal_queue.peek().size(), 1u);
    auto b = new_signal(app, 0);  // a new signal flushes first, then takes the freed slot
    EXPECT_EQ(b.any().node(), node);
    // The slot index is the same as before, so only the generation, raised by the disposal, tells
    // handles of the old occupant from those of the new one.
    EXPECT_EQ(b.any().generation(), 1u);
}

// Being in the disposal queue is not final: the flush looks at the handle count again and passes
// over a node that has one.
TEST_F(GraphTest, ANodeQueuedForDisposalThatRegainedAHandleSurvives) {
    auto a = new_signal(app, std::string("survivor"));
    const std::uint32_t node = a.any().node();
    a = {};
    ASSERT_EQ(rt->node(node).handles, 0u);
    // Takes a new handle straight from the slot index, which works only because no flush has
    // emptied the slot yet.
    Signal<std::string> regained(AnySignal::retain(rt, node));
    auto other = new_signal(app, 0);  // flushes
    EXPECT_FALSE(rt->node(node).is_vacant());
    EXPECT_EQ(regained.get(app), "survivor");
    EXPECT_TRUE(rt->disposal_queue.peek().empty());
}

// The queue holds maker and then doomed. The flush frees doomed's slot, maker's new signal moves
// in, and the second entry now points at a signal; it has to be skipped because it was queued for
// the earlier occupant.
TEST_F(GraphTest, AStaleQueueEntryOnAReusedSlotIsSkipped) {
    auto a = new_signal(app, 0);
    // Keeps the new signal alive after the effect returns, so the slot is still occupied when the
    // stale entry is reached.
    std::vector<Signal<int>> made;
    int doomed_runs = 0;
    // Queued first: makes a signal, which takes the slot the doomed effect left.
    auto maker = new_effect(app, [&](ui::App& x) {
        if (a.get(x) > 0) {
            made.push_back(new_signal(x, 7));
        }
    });
    auto doomed = new_effect(app, [&](ui::App& x) {
        (void)a.get(x);
        ++doomed_runs;
    });
    const std::uint32_t slot = doomed.node();
    app.update([&](ui::App&) {
        set(a, 1);    // queues both
        doomed = {};  // its last handle: disposed by the run's first flush
    });
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].any().node(), slot);
    // The single run is the one at creation.
    EXPECT_EQ(doomed_runs, 1) << "the stale entry ran on the reused slot";
    EXPECT_EQ(made[0].get(app), 7);
}

// A handle stays bound to the generation it was made for. Once the slot is reused, copying or
// releasing the old handle must leave the new occupant's count alone.
TEST_F(GraphTest, AStaleHandleOnlyLetsGoOfTheGraph) {
    auto a = new_signal(app, 0);
    auto ended = new_effect(app, [&](ui::App& x) { return a.get(x) == 0; });
    EffectHandle stale_copy = ended;
    set(a, 1);  // the effect answers false and is disposed under its handles
    ASSERT_FALSE(ended.is_live());
    const std::uint32_t slot = ended.node();
    auto reuse = new_signal(app, 42);
    ASSERT_EQ(reuse.any().node(), slot);

    EffectHandle copy_of_stale = stale_copy;
    stale_copy = {};
    copy_of_stale = {};
    ended = {};
    EXPECT_EQ(rt->node(slot).handles, 1u) << "a stale handle released the slot's new occupant";
    // Flushes again: had a stale release brought the count to zero, this would dispose the signal
    // that reuse still holds.
    auto flush = new_signal(app, 0);
    EXPECT_EQ(reuse.get(app), 42);
}

// The callback drops the last handle to its own node and forces a flush. The node and its callback
// must last until the computation returns, since value is still used after that.
TEST_F(GraphTest, AComputedReleasedWhileItComputesIsDisposedAfterItsRun) {
    auto a = new_signal(app, 1);
    std::optional<Computed<int>> holder;
    holder = new_computed(app, [&](ui::App& x) {
        const int value = a.get(x);
        if (value == 2) {
            holder.reset();                           // its own last handle
            new_signal(x, 0).update(x, [](int&) {});  // and a flush while it computes
        }
        return value * 3;
    });
    const std::uint32_t node = holder->any().node();
    std::vector<int> seen;
    auto effect = new_effect(app, [&](ui::App& x) { seen.push_back(holder ? holder->get(x) : -a.get(x)); });
    set(a, 2);  // the effect checks the computed, which recomputes
    // The first run reads 1 * 3 = 3. The write makes the computed go from 3 to 6, so the effect
    // runs, finds holder empty and reads a directly, giving -2.
    EXPECT_EQ(seen, (std::vector<int>{3, -2}));
    EXPECT_TRUE(rt->node(node).is_vacant()) << "disposed at the run's next flush";
    EXPECT_EQ(testing::sources_of(*rt, effect.node()), std::vector<std::uint32_t>{a.node()});
}

// Slots, edges and queue buffers must be recycled: after a few warm-up rounds the same work may
// not enlarge a table.
TEST_F(GraphTest, TablesStopGrowingAfterWarmUp) {
    struct Sizes {
        // All but keyed are capacities, which show a reallocation even after the contents have
        // shrunk again; keyed counts the view observers.
        std::size_t nodes, edges, free_nodes, free_edges, scratch, queue, spare, keyed;
        bool operator==(const Sizes&) const = default;
    };
    auto sizes = [&] {
        return Sizes{rt->nodes.capacity(),        rt->edges.capacity(),
                     rt->free_nodes.capacity(),   rt->free_edges.capacity(),
                     rt->scratch.capacity(),      rt->effect_queue.peek().capacity(),
                     rt->effect_spare.capacity(), rt->keyed_nodes.peek().size()};
    };
    // Two layers of a diamond under one signal, an effect at the bottom, and a view reading both.
    auto a = new_signal(app, 0);
    auto b = new_signal(app, 0);
    std::vector<Computed<int>> layer1, layer2;
    for (int i = 0; i < 8; ++i) {
        // i is captured by value because the callback is run again long after the loop variable is
        // gone.
        layer1.push_back(new_computed(app, [&, i](ui::App& x) { return a.get(x) + i; }));
    }
    for (int i = 0; i < 8; ++i) {
        layer2.push_back(
            new_computed(app, [&, i](ui::App& x) { return layer1[i].get(x) + layer1[(i + 1) % 8].get(x); }));
    }
    int total = 0;
    auto sink = new_effect(app, [&](ui::App& x) {
        total = b.get(x);
        for (auto& c : layer2) {
            total += c.get(x);
        }
    });
    struct View {
        Signal<int>* a;
        Signal<int>* b;
        ui::AnyElement render(ui::Window&, ui::Context<View>& cx) {
            (void)(a->get(cx) + b->get(cx));
            return {};
        }
    };
    ASSERT_TRUE(app.open_window({}, [&](ui::Window&, ui::App& x) { return x.new_entity(View{&a, &b}); }));
    // Each write is an update of its own, so the sink can run twice per cycle before the view is
    // drawn.
    auto cycle = [&](int i) {
        set(a, i);
        set(b, i);
        h.platform.draw_frames();
    };
    for (int i = 0; i < 3; ++i) {
        cycle(i);
    }
    const Sizes warm = sizes();
    for (int i = 3; i < 103; ++i) {
        cycle(i);
    }
    EXPECT_EQ(sizes(), warm);
    // Each of the 8 lower nodes adds 2a, making 16a, and the offsets i and (i + 1) % 8 add up to
    // 28 each: 102 + 1632 + 56 = 1790.
    EXPECT_EQ(total, 102 + 16 * 102 + 56);  // b + the sum of 2a + i + (i + 1) % 8
}

TEST(GraphLifetime, TheApplicationsEndReleasesCallbacksAndHandlesMayOutliveIt) {
    std::optional<Signal<int>> outliving;
    std::weak_ptr<ReactiveRuntime> graph;
    {
        // Declared first in the scope and so destroyed last, after a, c and e have let go of their
        // handles.
        ui::testing::HeadlessApp h;
        auto a = new_signal(h.app, 1);
        // The callbacks hold handles, which hold the graph: only the application's end breaks that.
        auto c = new_computed(h.app, [a](ui::App& x) { return a.get(x) + 1; });
        auto e = new_effect(h.app, [a, c](ui::App& x) { (void)(a.get(x) + c.get(x)); });
        outliving = a;
        graph = a.any().runtime();
    }
    // The copy in outliving still holds the runtime although the application is gone; releasing it
    // must be enough to free the graph.
    EXPECT_FALSE(graph.expired());
    outliving.reset();
    EXPECT_TRUE(graph.expired()) << "the graph outlived its last handle";
}

}  // namespace
}  // namespace vemo_reactive

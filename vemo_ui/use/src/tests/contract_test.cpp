// Broken contracts of the calling code stop the program with a message naming the mistake.

#include "ui/testing/misuse_cases.hpp"
#include "vemo_ui/use/src/tests/graph_fixture.hpp"

namespace vemo_reactive {
namespace {

using ui::testing::HeadlessApp;

// Each case pairs a name and a body with the message expected. Every body builds its own
// HeadlessApp, so no case depends on the graph another one left behind.
TEST(GraphContract, MisuseStopsWithAClearMessage) {
    const ui::testing::MisuseCase cases[] = {
        {"a write with another App",
         [] {
             HeadlessApp first;
             HeadlessApp second;
             auto a = new_signal(first.app, 0);
             // The handle is live and writable, so begin_write gets as far as comparing the
             // graph's owner with second.app, and stops before the increment runs.
             a.update(second.app, [](int& v) { ++v; });
         },
         "a signal was used with an App it does not belong to"},
        {"a disposal flush with another App",
         [] {
             HeadlessApp first;
             HeadlessApp second;
             auto a = new_signal(first.app, 0);
             // Dropping the only handle takes the count from 1 to 0 and queues the node, so the
             // flush below has an entry waiting.
             a = {};
             flush_disposals(*reactive_runtime(first.app), second.app);
         },
         "a signal was used with an App it does not belong to"},
        {"a computed that reads itself",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             Computed<int>* self = nullptr;
             // While a is 0 the condition is false and self is not followed, so c can be made
             // before self points to it. Once a is 1, computing c reads c again.
             auto c =
                 new_computed(h.app, [&](ui::App& x) { return a.get(x) > 0 && self ? self->get(x) : 0; });
             self = &c;
             a.update(h.app, [](int& v) { v = 1; });
             (void)c.get(h.app);
         },
         "a computed signal read itself while computing"},
        {"a cycle through a computed that is checked while the other computes",
         [] {
             HeadlessApp h;
             auto s = new_signal(h.app, 1);
             auto on = new_signal(h.app, false);
             Computed<int>* y_handle = nullptr;
             // x is made before y exists, so y_handle is null at first; on being false keeps it
             // from being followed. With s at 1, x gives 1 and y gives 10. Once on is true, x
             // reads y and y reads x.
             auto x = new_computed(h.app,
                                   [&](ui::App& a) { return s.get(a) + (on.get(a) ? y_handle->get(a) : 0); });
             auto y = new_computed(h.app, [&](ui::App& a) { return 10 * x.get(a); });
             y_handle = &y;
             // The outer update holds both writes together, so the deferred run can't come between
             // them.
             h.app.update([&](ui::App& a) {
                 on.update(a, [](bool& v) { v = true; });
                 s.update(a, [](int& v) { v = 2; });
             });
             (void)x.get(h.app);  // would give 12 and leave y at 10 for ever
         },
         "a computed signal read itself while computing"},
        {"two effects that write each other's sources",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             auto b = new_signal(h.app, 0);
             // Each effect writes one more than it read, so the values never settle: a at 5 gives
             // b 6, then a 7, then b 8. Only the limit on runs ends this.
             auto to_b = new_effect(h.app, [&](ui::App& x) {
                 const int v = a.get(x);
                 b.update(x, [&](int& w) { w = v + 1; });
             });
             auto to_a = new_effect(h.app, [&](ui::App& x) {
                 const int v = b.get(x);
                 a.update(x, [&](int& w) { w = v + 1; });
             });
             a.update(h.app, [](int& v) { v = 5; });
         },
         "effect node .+ still ran after 10000 effect runs in one deferred run"},
        {"a write through a computed",
         [] {
             HeadlessApp h;
             auto c = new_computed(h.app, [](ui::App&) { return 1; });
             // This compiles because Computed<int> is the same type as Signal<int>; the refusal
             // comes at run time from begin_write, before the callback can store 2.
             c.update(h.app, [](int& v) { v = 2; });
         },
         "a computed signal can't be set"},
        {"a computed whose value is absent",
         [] {
             HeadlessApp h;
             auto c = new_computed(h.app, [](ui::App&) { return 1; });
             // The handle still keeps the pointer it took in retain, so it can't tell that the box
             // is gone. record_read looks at the node itself, and stops before get follows that
             // pointer.
             c.any().runtime()->node(c.node()).value.reset();
             (void)c.get(h.app);
         },
         "computed value"},
        {"recompute of a node that is not computed",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             (void)recompute(*a.any().runtime(), h.app, a.node());
         },
         "not a computed node"},
        {"a signal handle on a node without a value",
         [] {
             HeadlessApp h;
             auto rt = reactive_runtime(h.app);
             // retain accepts a node with no value box and keeps a null pointer. The typed
             // constructor then stops on the missing box, before it asks the box for its type.
             const NodeRef node = alloc_node(*rt, 0, nullptr, node_kind::Writable{});
             Signal<int> handle(AnySignal::retain(rt, node.node));
         },
         "node without a value"},
        {"a write while the effect queue is in use",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             // Reading a makes the effect depend on it, which gives the write below an effect to
             // queue.
             auto e = new_effect(h.app, [&](ui::App& x) { (void)a.get(x); });
             auto lease = a.any().runtime()->effect_queue.take("effect queue");
             a.update(h.app, [](int& v) { ++v; });
         },
         "the reactive graph's effect queue was used while already in use"},
        {"a release while the disposal queue is in use",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             // A copy of the shared pointer, so the graph and the leased queue don't depend on a,
             // which is about to let go of them.
             auto rt = a.any().runtime();
             auto lease = rt->disposal_queue.take("disposal queue");
             // The old handle is destroyed within this statement. Its count goes from 1 to 0, and
             // release_node_handle tries to take the queue while the lease is still held.
             a = {};
         },
         "the reactive graph's disposal queue was used while already in use"},
        {"a view read while the keyed map is in use",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             auto rt = a.any().runtime();
             auto lease = rt->keyed_nodes.take("keyed view map");
             // With a current view and no computed or effect running, record_read takes its view
             // branch, and keyed_node needs the leased map.
             ui::RenderingView rendering(ui::EntityId{3, 1});
             (void)a.get(h.app);
         },
         "the reactive graph's keyed view map was used while already in use"},
        {"a node index out of range",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             // The first index is valid; only the observer's index, 4096, lies outside this small
             // graph.
             track_dependency(*a.any().runtime(), a.node(), 4096);
         },
         "reactive node index 4096 is out of range"},
        {"an edge index out of range",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             (void)unlink_edge(*a.any().runtime(), 77);
         },
         "reactive edge index 77 is out of range"},
        {"a read through a handle whose node was disposed",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             // Disposes the node directly, although a still counts as a handle on it. After the
             // slot is taken again it is neither out of range nor vacant, so only the generation
             // shows that a is stale.
             dispose_node(*a.any().runtime(), a.node());
             (void)new_signal(h.app, 0);  // takes the slot
             (void)a.get(h.app);
         },
         "a signal handle was read after its node was disposed"},
        {"a write through a handle whose node was disposed",
         [] {
             HeadlessApp h;
             auto a = new_signal(h.app, 0);
             // Here no new signal takes the slot, so the write must be stopped without a newer
             // occupant to compare with. expect_live does this before the flush and the callback.
             dispose_node(*a.any().runtime(), a.node());
             a.update(h.app, [](int& v) { ++v; });
         },
         "a signal handle was written after its node was disposed"},
    };
    ui::testing::expect_each_stops(cases);
}

TEST(GraphContract, AStaleHandleIsReleasedWithoutTouchingTheSlotsNewOccupant) {
    HeadlessApp h;
    auto a = new_signal(h.app, 0);
    auto rt = a.any().runtime();
    dispose_node(*rt, a.node());
    auto reuse = new_signal(h.app, 5);
    // The rest of the test means something only if the new signal took the same slot, so it ends
    // here otherwise.
    ASSERT_EQ(reuse.node(), a.node());
    // The old generation no longer matches, so the release skips the count and the queue and only
    // lets go of the graph.
    a = {};
    // Had the stale release been counted, this would be 0 and the queue would hold an entry for a
    // node that reuse still needs.
    EXPECT_EQ(rt->node(reuse.node()).handles, 1u);
    EXPECT_TRUE(rt->disposal_queue.peek().empty());
    EXPECT_EQ(reuse.get(h.app), 5);
}

}  // namespace
}  // namespace vemo_reactive

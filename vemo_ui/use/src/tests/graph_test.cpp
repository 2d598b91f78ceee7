// Propagation and the deferred run: what a write marks, what is recomputed, and when effects run.

#include <string>
#include <vector>

#include "vemo_ui/use/src/tests/graph_fixture.hpp"

namespace vemo_reactive {
namespace {

using namespace NodeFlags;
using testing::GraphTest;
using testing::sources_of;

// An enclosing update holds back the deferred run, so both writes end in one effect run that sees
// only the final value.
TEST_F(GraphTest, TwoWritesInOneUpdateRunTheEffectOnceAfterTheUpdate) {
    auto a = new_signal(app, 0);
    std::vector<int> seen;
    auto effect = new_effect(app, [&](ui::App& x) { seen.push_back(a.get(x)); });
    ASSERT_EQ(seen, std::vector<int>{0});  // the first run, at creation

    app.update([&](ui::App&) {
        set(a, 1);
        EXPECT_EQ(seen.size(), 1u) << "the effect ran inside the first write";
        set(a, 2);
        EXPECT_EQ(seen.size(), 1u) << "the effect ran inside the second write";
        // The second write finds the effect already queued and adds no second entry.
        EXPECT_EQ(rt->effect_queue.peek().size(), 1u);
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_FALSE(rt->effects_scheduled);
    EXPECT_EQ(flags(effect.any()) & (DIRTY | CHECK | QUEUED | RUNNING), 0);
}

// A lone write opens an update of its own: the effect waits until the callback has finished, yet
// has run by the time the call returns.
TEST_F(GraphTest, AWriteOutsideAnUpdateRunsEffectsAfterItNotWithinIt) {
    auto a = new_signal(app, 0);
    int runs = 0;
    auto effect = new_effect(app, [&](ui::App& x) {
        (void)a.get(x);
        ++runs;
    });
    a.update(app, [&](int& v) {
        ++v;
        EXPECT_EQ(runs, 1);
    });
    EXPECT_EQ(runs, 2) << "the write returned before its deferred run";
}

// A write does not compare old and new values; it marks subscribers even when the callback leaves
// the value alone. Equality only cuts propagation short at computed nodes.
TEST_F(GraphTest, AWriteThatChangesNothingStillMarksAndRuns) {
    auto a = new_signal(app, 5);
    auto doubled = new_computed(app, [&](ui::App& x) { return a.get(x) * 2; });
    int runs = 0;
    auto effect = new_effect(app, [&](ui::App& x) {
        (void)a.get(x);
        ++runs;
    });
    a.update(app, [](int&) {});
    EXPECT_EQ(runs, 2);
    app.update([&](ui::App&) {
        a.update(app, [](int&) {});
        EXPECT_TRUE(flags(doubled.any()) & DIRTY);
    });
}

TEST_F(GraphTest, ComputedValuesAreRecomputedOnlyWhenRead) {
    auto a = new_signal(app, 1);
    int computes = 0;
    auto c = new_computed(app, [&](ui::App& x) {
        ++computes;
        return a.get(x) + 100;
    });
    // Creation computes once, and the two writes that follow only mark the node.
    EXPECT_EQ(computes, 1);
    set(a, 2);
    set(a, 3);
    EXPECT_EQ(computes, 1) << "a write recomputed a computed value nobody read";
    EXPECT_EQ(c.get(app), 103);
    // The first read recomputes 3 + 100 and the second is answered from the stored value, so the
    // total rises by one only.
    EXPECT_EQ(c.get(app), 103);
    EXPECT_EQ(computes, 2);
}

// A read by computed B and C, both read by effect E.
struct Diamond {
    Signal<int> a;
    Computed<int> b;
    Computed<int> c;
    EffectHandle e;
    int b_runs = 0;
    int c_runs = 0;
    std::vector<int> e_seen;
};

// With A at 1 the sink sees 1 + 10 = 11, and at -4 it sees -1 - 10 = -11. Going on to -7
// recomputes B and C to the same -1 and -10, so the sink is checked but not run.
TEST_F(GraphTest, DiamondRecomputesEachNodeOnceAndSkipsTheSinkWhenBothSidesAreEqual) {
    Diamond d;
    d.a = new_signal(app, 1);
    // B and C change with the sign of A only.
    d.b = new_computed(app, [&](ui::App& x) {
        ++d.b_runs;
        return d.a.get(x) > 0 ? 1 : -1;
    });
    d.c = new_computed(app, [&](ui::App& x) {
        ++d.c_runs;
        return d.a.get(x) > 0 ? 10 : -10;
    });
    d.e = new_effect(app, [&](ui::App& x) { d.e_seen.push_back(d.b.get(x) + d.c.get(x)); });
    ASSERT_EQ(d.e_seen, std::vector<int>{11});

    set(d.a, -4);  // both sides change
    EXPECT_EQ(d.b_runs, 2);
    EXPECT_EQ(d.c_runs, 2);
    EXPECT_EQ(d.e_seen, (std::vector<int>{11, -11}));

    set(d.a, -7);  // both sides recompute to what they were
    EXPECT_EQ(d.b_runs, 3);
    EXPECT_EQ(d.c_runs, 3);
    EXPECT_EQ(d.e_seen, (std::vector<int>{11, -11})) << "the sink ran though neither side changed";
    // Checking a node clears its marks even when its value stays the same; a mark left behind
    // would make the next read do the work again.
    EXPECT_EQ(flags(d.b.any()) & (DIRTY | CHECK), 0);
    EXPECT_EQ(flags(d.c.any()) & (DIRTY | CHECK), 0);
}

// The integer division hides small changes: 1 / 10 and 2 / 10 are both 0, so label has no reason
// to recompute, while 25 / 10 is 2.
TEST_F(GraphTest, ACheckNodeWhoseSourcesAreUnchangedIsNotRecomputed) {
    auto a = new_signal(app, 1);
    int tens_runs = 0;
    int label_runs = 0;
    auto tens = new_computed(app, [&](ui::App& x) {
        ++tens_runs;
        return a.get(x) / 10;
    });
    auto label = new_computed(app, [&](ui::App& x) {
        ++label_runs;
        return std::to_string(tens.get(x));
    });
    int effect_runs = 0;
    auto effect = new_effect(app, [&](ui::App& x) {
        (void)label.get(x);
        ++effect_runs;
    });

    app.update([&](ui::App&) {
        set(a, 2);
        // Only direct subscribers of the written signal become DIRTY. Those further down get
        // CHECK, meaning that a source may have changed and has to be asked first. The flags are
        // read inside the update because the deferred run clears them.
        EXPECT_TRUE(flags(tens.any()) & DIRTY);
        EXPECT_TRUE(flags(label.any()) & CHECK);
        EXPECT_FALSE(flags(label.any()) & DIRTY);
    });
    // The effect's check goes up through label to tens, which recomputes to 0 and so stops the
    // propagation there.
    EXPECT_EQ(tens_runs, 2);
    EXPECT_EQ(label_runs, 1) << "the CHECK node was recomputed";
    EXPECT_EQ(effect_runs, 1);
    EXPECT_EQ(flags(label.any()) & CHECK, 0);

    set(a, 25);  // now it changes all the way down
    EXPECT_EQ(label.get(app), "2");
    EXPECT_EQ(label_runs, 2);
    EXPECT_EQ(effect_runs, 2);
}

// The run for 1 writes 2 to the signal it has just read. Requeueing the running effect would give
// a third run; the expected two are the one at creation and the one for the write of 1.
TEST_F(GraphTest, AnEffectWritingItsOwnSourceDoesNotRequeueItself) {
    auto a = new_signal(app, 0);
    int runs = 0;
    auto effect = new_effect(app, [&](ui::App& x) {
        ++runs;
        if (a.get(x) % 2 == 1) {
            a.update(x, [](int& v) { ++v; });  // back to even
        }
    });
    set(a, 1);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(a.get(app), 2);
    EXPECT_FALSE(rt->effects_scheduled);
    EXPECT_TRUE(rt->effect_queue.peek().empty());
}

// The reader does not subscribe to a, so the outer write queues only the copier. The copier's own
// write then queues the reader while the run is under way, and the same run goes on to serve it.
TEST_F(GraphTest, AWriteInsideAnEffectIsServedInTheNextSweepOfTheSameRun) {
    auto a = new_signal(app, 0);
    auto b = new_signal(app, 0);
    std::vector<std::string> log;
    auto copier = new_effect(app, [&](ui::App& x) {
        const int value = a.get(x);
        log.push_back("copy " + std::to_string(value));
        b.update(x, [&](int& v) { v = value * 10; });
    });
    auto reader = new_effect(app, [&](ui::App& x) { log.push_back("read " + std::to_string(b.get(x))); });
    // Drops the entries of the two creation runs, which logged the initial zeros.
    log.clear();

    app.update([&](ui::App&) { set(a, 3); });
    EXPECT_EQ(log, (std::vector<std::string>{"copy 3", "read 30"}));
}

// A read of a after b matches neither the cursor nor the edge after it. It is recognised by the
// last subscriber edge of a, which names the same subscriber and the current epoch, so no second
// edge is made.
TEST_F(GraphTest, RepeatedReadsAddOneEdgeAndUnchangedDependenciesAddNone) {
    auto a = new_signal(app, 1);
    auto b = new_signal(app, 2);
    auto sum = new_computed(app, [&](ui::App& x) { return a.get(x) + a.get(x) + b.get(x) + a.get(x); });
    EXPECT_EQ(sources_of(*rt, sum.node()), (std::vector<std::uint32_t>{a.node(), b.node()}));
    const std::size_t edges = rt->edges.size();
    for (int i = 0; i < 10; ++i) {
        set(a, i);
        // Three reads of a and one of b, which stays 2: for i = 4 the sum is 14.
        EXPECT_EQ(sum.get(app), 3 * i + 2);
    }
    EXPECT_EQ(rt->edges.size(), edges);
    EXPECT_EQ(rt->free_edges.size(), 0u);
}

// In the second run use_a is confirmed in place. b does not match the next edge, which belongs to
// a, so a new edge goes in after the cursor, and finish_tracking unlinks the edge of a left behind
// it.
TEST_F(GraphTest, DependenciesFollowWhatTheLastRunRead) {
    auto use_a = new_signal(app, true);
    auto a = new_signal(app, 1);
    auto b = new_signal(app, 2);
    int runs = 0;
    auto pick = new_computed(app, [&](ui::App& x) {
        ++runs;
        return use_a.get(x) ? a.get(x) : b.get(x);
    });
    EXPECT_EQ(sources_of(*rt, pick.node()), (std::vector<std::uint32_t>{use_a.node(), a.node()}));
    set(use_a, false);
    EXPECT_EQ(pick.get(app), 2);
    EXPECT_EQ(sources_of(*rt, pick.node()), (std::vector<std::uint32_t>{use_a.node(), b.node()}));
    set(a, 50);
    EXPECT_EQ(flags(pick.any()) & (DIRTY | CHECK), 0) << "a dropped source still marks";
    EXPECT_EQ(pick.get(app), 2);
    // One run at creation and one for the switch; the write to a caused none.
    EXPECT_EQ(runs, 2);
}

TEST_F(GraphTest, AnEffectEndsWhenItAnswersFalseOrReadsNothing) {
    auto a = new_signal(app, 0);
    int runs = 0;
    auto until_three = new_effect(app, [&](ui::App& x) {
        ++runs;
        return a.get(x) < 3;
    });
    auto reads_nothing = new_effect(app, [](ui::App&) {});
    EXPECT_FALSE(reads_nothing.is_live());
    for (int i = 1; i <= 5; ++i) {
        set(a, i);
    }
    EXPECT_EQ(runs, 4);  // at creation, then 1, 2 and 3, where it ended
    EXPECT_FALSE(until_three.is_live());
    // Ending an effect also unlinks it from its sources, so later writes to a find nobody to mark.
    EXPECT_TRUE(rt->node(a.node()).subscribers_head == kNone);
}

// An effect left without sources could never be woken again, so it is disposed even though only_a
// still holds a handle to it.
TEST_F(GraphTest, DisposingASourceTakesTheEffectsThatHaveNoOtherSource) {
    auto a = new_signal(app, 0);
    auto b = new_signal(app, 0);
    auto only_a = new_effect(app, [&](ui::App& x) { (void)a.get(x); });
    // The callback refers to the variable a, which is empty by the time the write to b runs this
    // effect, hence the test before the read.
    auto a_and_b = new_effect(app, [&](ui::App& x) { (void)((a ? a.get(x) : 0) + b.get(x)); });
    a = Signal<int>();  // the last handle: disposed at the next flush
    set(b, 1);
    EXPECT_FALSE(only_a.is_live());
    EXPECT_TRUE(a_and_b.is_live());
    EXPECT_EQ(sources_of(*rt, a_and_b.node()), std::vector<std::uint32_t>{b.node()});
}

TEST_F(GraphTest, ARunningEffectIsNotDisposedWithItsLastSource) {
    auto trigger = new_signal(app, 0);
    // Optional, so that the effect can release the signal's last handle in the middle of its own
    // run.
    auto doomed = std::make_optional(new_signal(app, 0));
    int runs = 0;
    EffectHandle effect;
    effect = new_effect(app, [&](ui::App& x) {
        ++runs;
        if (!doomed) {
            (void)trigger.get(x);
            return;
        }
        (void)doomed->get(x);
        if (trigger.get(x) == 1) {
            // Drops the other source and flushes it from inside the run.
            doomed.reset();
            // Creating a signal flushes pending disposals, so the dropped source is unlinked while
            // this effect is still RUNNING.
            auto other = new_signal(x, 0);
            other.update(x, [](int&) {});
        }
    });
    set(trigger, 1);
    EXPECT_TRUE(effect.is_live()) << "the effect was disposed while it ran";
    EXPECT_EQ(sources_of(*rt, effect.node()), std::vector<std::uint32_t>{trigger.node()});
    set(trigger, 2);
    // One run at creation and one for each of the two writes to trigger, which shows that the
    // effect kept its subscription.
    EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace vemo_reactive

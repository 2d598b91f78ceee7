/*
 * Walks the runtime's raw tables to report broken links as text, and wraps that walk in a fixture
 * that repeats it when each test ends. The walk follows the sources and subscribers lists of the
 * occupied nodes and compares what it reached with the number of edges not on the free list. The
 * fixture owns one headless App and shares the runtime that belongs to it. Tests write through
 * set, then read back through flags and sources_of what the write left in the graph.
 */
#pragma once

// What the graph's tests share: an App on the headless platform, its graph, and a check that the
// graph's lists are consistent (every linked edge reachable from both ends exactly once, cursors on
// linked edges, free slots unlinked).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/testing/headless_app.hpp"
#include "vemo_ui/use/src/computed.hpp"
#include "vemo_ui/use/src/effect.hpp"
#include "vemo_ui/use/src/signal.hpp"
#include "vemo_ui/use/src/signal_for_type.hpp"

namespace vemo_reactive::testing {

// Returns an empty string for a consistent graph, otherwise the findings joined by "; ", so a
// failed comparison with "" prints them together.
inline std::string graph_problems(ReactiveRuntime& rt) {
    std::string problems;
    auto problem = [&](const std::string& text) { problems += text + "; "; };
    // Sets drop duplicates: a free list of {3, 3} has size 2 but gives a set of size 1, which is
    // how a double release shows.
    const std::set<std::uint32_t> free_edges(rt.free_edges.begin(), rt.free_edges.end());
    const std::set<std::uint32_t> free_nodes(rt.free_nodes.begin(), rt.free_nodes.end());
    if (free_edges.size() != rt.free_edges.size()) {
        problem("an edge is free twice");
    }
    if (free_nodes.size() != rt.free_nodes.size()) {
        problem("a node is free twice");
    }
    std::size_t in_source_lists = 0;
    std::size_t in_subscriber_lists = 0;
    for (std::uint32_t n = 0; n < rt.nodes.size(); ++n) {
        const ReactiveNode& node = rt.nodes[n];
        const std::string name = "node " + std::to_string(n);
        if (node.is_vacant()) {
            if (!free_nodes.contains(n)) {
                problem(name + " is vacant but not free");
            }
            if (node.sources_head != kNone || node.subscribers_head != kNone) {
                problem(name + " is vacant but linked");
            }
            continue;
        }
        if (free_nodes.contains(n)) {
            problem(name + " is free but not vacant");
        }
        // A cursor of kNone is valid: it is what begin_tracking sets before the first source is
        // confirmed.
        bool cursor_found = node.sources_cursor == kNone;
        std::uint32_t prev = kNone;
        for (std::uint32_t e = node.sources_head; e != kNone; e = rt.edges[e].next_source) {
            ++in_source_lists;
            if (free_edges.contains(e)) {
                problem(name + " lists free edge " + std::to_string(e));
            }
            if (rt.edges[e].subscriber != n || rt.edges[e].prev_source != prev) {
                problem(name + " has a broken sources list at edge " + std::to_string(e));
            }
            cursor_found = cursor_found || e == node.sources_cursor;
            prev = e;
            // The count runs over all nodes, and an edge belongs to one sources list, so passing
            // the table size means a cycle. Without this return the loop would not end.
            if (in_source_lists > rt.edges.size()) {
                return problems + "a sources list loops";
            }
        }
        if (!cursor_found) {
            problem(name + "'s cursor is not in its sources list");
        }
        prev = kNone;
        for (std::uint32_t e = node.subscribers_head; e != kNone; e = rt.edges[e].next_subscriber) {
            ++in_subscriber_lists;
            if (rt.edges[e].source != n || rt.edges[e].prev_subscriber != prev) {
                problem(name + " has a broken subscribers list at edge " + std::to_string(e));
            }
            prev = e;
            if (in_subscriber_lists > rt.edges.size()) {
                return problems + "a subscribers list loops";
            }
        }
        // After the walk prev is the last edge reached, or kNone for an empty list, and the tail
        // must say the same.
        if (node.subscribers_tail != prev) {
            problem(name + "'s subscribers tail is wrong");
        }
    }
    // With 5 slots and 2 of them free, both walks must count 3: fewer means an edge no node
    // reaches, more means one reached twice.
    const std::size_t linked = rt.edges.size() - rt.free_edges.size();
    if (in_source_lists != linked || in_subscriber_lists != linked) {
        problem("linked edges " + std::to_string(linked) + ", in source lists " +
                std::to_string(in_source_lists) + ", in subscriber lists " +
                std::to_string(in_subscriber_lists));
    }
    return problems;
}

// Live sources of a node, in list order.
inline std::vector<std::uint32_t> sources_of(ReactiveRuntime& rt, std::uint32_t node) {
    std::vector<std::uint32_t> sources;
    for (std::uint32_t e = rt.node(node).sources_head; e != kNone; e = rt.edge(e).next_source) {
        sources.push_back(rt.edge(e).source);
    }
    return sources;
}

struct GraphTest : ::testing::Test {
    // Declaration order matters: app refers into h, and rt is obtained from app.
    ui::testing::HeadlessApp h;
    ui::App& app = h.app;
    std::shared_ptr<ReactiveRuntime> rt = reactive_runtime(app);

    // Runs after the test body has returned, so the handles local to the test are already released
    // when the graph is checked.
    void TearDown() override { EXPECT_EQ(graph_problems(*rt), ""); }

    template <class T>
    void set(const Signal<T>& signal, T value) {
        signal.update(app, [&](T& v) { v = std::move(value); });
    }
    // Reads by slot index without comparing generations, so the handle should still be live.
    std::uint16_t flags(const AnySignal& handle) { return rt->node(handle.node()).flags; }
};

}  // namespace vemo_reactive::testing

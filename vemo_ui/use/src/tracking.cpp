// Recording dependencies: edges confirmed in place, added after the cursor, and unlinked when a run
// did not read them again; the view observers that stand for views being rendered.

#include "vemo_ui/use/src/reactive.hpp"

namespace vemo_reactive {

using namespace NodeFlags;

void begin_tracking(ReactiveRuntime& rt, std::uint32_t node) {
    ++rt.epoch_counter;  // wraps
    ReactiveNode& n = rt.node(node);
    n.sources_cursor = kNone;
    n.epoch = rt.epoch_counter;
    n.flags = static_cast<std::uint16_t>((n.flags & ~(DIRTY | CHECK | RUNNING)) | RUNNING);
}

void track_dependency(ReactiveRuntime& rt, std::uint32_t source, std::uint32_t subscriber) {
    const ReactiveNode& sub = rt.node(subscriber);
    const std::uint32_t cursor = sub.sources_cursor;
    const std::uint32_t epoch = sub.epoch;
    // The same source read twice in a row.
    if (cursor != kNone && rt.edge(cursor).source == source) {
        return;
    }
    // A dependency of the last run, confirmed where it stands.
    const std::uint32_t next = cursor != kNone ? rt.edge(cursor).next_source : sub.sources_head;
    if (next != kNone && rt.edge(next).source == source) {
        rt.edge(next).epoch = epoch;
        rt.node(subscriber).sources_cursor = next;
        return;
    }
    // Already recorded in this run.
    const std::uint32_t tail = rt.node(source).subscribers_tail;
    if (tail != kNone && rt.edge(tail).subscriber == subscriber && rt.edge(tail).epoch == epoch) {
        return;
    }

    std::uint32_t e = 0;
    if (!rt.free_edges.empty()) {
        e = rt.free_edges.back();
        rt.free_edges.pop_back();
    } else {
        e = static_cast<std::uint32_t>(rt.edges.size());
        ui::expect(e != kNone, "the reactive edge table is full");
        rt.edges.emplace_back();
    }
    rt.edge(e) = ReactiveEdge{
        .source = source,
        .subscriber = subscriber,
        .prev_source = cursor,
        .next_source = next,
        .prev_subscriber = tail,
        .next_subscriber = kNone,
        .epoch = epoch,
    };
    // Into the subscriber's sources, right after the cursor.
    if (cursor != kNone) {
        rt.edge(cursor).next_source = e;
    } else {
        rt.node(subscriber).sources_head = e;
    }
    if (next != kNone) {
        rt.edge(next).prev_source = e;
    }
    rt.node(subscriber).sources_cursor = e;
    // At the end of the source's subscribers.
    if (tail != kNone) {
        rt.edge(tail).next_subscriber = e;
    } else {
        rt.node(source).subscribers_head = e;
    }
    rt.node(source).subscribers_tail = e;
}

std::uint32_t unlink_edge(ReactiveRuntime& rt, std::uint32_t edge) {
    const ReactiveEdge e = rt.edge(edge);

    ReactiveNode& sub = rt.node(e.subscriber);
    // The cursor never names an unlinked edge: it steps back when its own edge goes, as it does
    // when the last edge of the list goes.
    if (e.next_source == kNone || sub.sources_cursor == edge) {
        sub.sources_cursor = e.prev_source;
    }
    if (e.next_source != kNone) {
        rt.edge(e.next_source).prev_source = e.prev_source;
    }
    if (e.prev_source == kNone) {
        sub.sources_head = e.next_source;
    } else {
        rt.edge(e.prev_source).next_source = e.next_source;
    }

    ReactiveNode& src = rt.node(e.source);
    if (e.next_subscriber == kNone) {
        src.subscribers_tail = e.prev_subscriber;
    } else {
        rt.edge(e.next_subscriber).prev_subscriber = e.prev_subscriber;
    }
    if (e.prev_subscriber == kNone) {
        src.subscribers_head = e.next_subscriber;
    } else {
        rt.edge(e.prev_subscriber).next_subscriber = e.next_subscriber;
    }

    rt.free_edges.push_back(edge);
    return e.next_source;
}

namespace {
// Unlinks the sources after the cursor: those not confirmed in the run that ends.
void drop_unconfirmed_sources(ReactiveRuntime& rt, std::uint32_t node) {
    const ReactiveNode& n = rt.node(node);
    std::uint32_t e = n.sources_cursor != kNone ? rt.edge(n.sources_cursor).next_source : n.sources_head;
    while (e != kNone) {
        e = unlink_edge(rt, e);
    }
}
}  // namespace

void finish_tracking(ReactiveRuntime& rt, std::uint32_t node) {
    drop_unconfirmed_sources(rt, node);
    rt.node(node).flags &= static_cast<std::uint16_t>(~RUNNING);
}

std::uint32_t keyed_node(ReactiveRuntime& rt, std::uint32_t version, std::uint32_t index,
                         std::uint64_t draw_pass) {
    const std::uint64_t key = (std::uint64_t{version} << 32) | index;
    std::uint32_t node = kNone;
    if (key == rt.keyed_cache_key) {
        node = rt.keyed_cache_node;
    } else {
        auto map = rt.keyed_nodes.take("keyed view map");
        auto found = map->find(key);
        if (found != map->end()) {
            node = found->second;
        } else {
            node = alloc_node(rt, EFFECT | VERSIONED, nullptr,
                              node_kind::ViewObserver{.version = version, .index = index})
                       .node;
            map->emplace(key, node);
        }
        rt.keyed_cache_key = key;
        rt.keyed_cache_node = node;
    }

    auto* observer = std::get_if<node_kind::ViewObserver>(&rt.node(node).kind);
    ui::expect(observer != nullptr, "the keyed view map names a node that is not a view observer");
    if (observer->draw_pass != draw_pass) {
        // A new draw pass: the reads of the last one that were not confirmed go now; only edges
        // confirmed in this pass will make the view render again.
        observer->draw_pass = draw_pass;
        drop_unconfirmed_sources(rt, node);
        begin_tracking(rt, node);
        rt.node(node).flags &= static_cast<std::uint16_t>(~RUNNING);
    }
    return node;
}

}  // namespace vemo_reactive

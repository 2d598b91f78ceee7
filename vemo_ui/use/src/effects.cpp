// The deferred run of effects and views, and disposal of nodes.

#include "vemo_ui/use/src/reactive.hpp"

#include <string>

#include "ui/runtime/app.hpp"

namespace vemo_reactive {

using namespace NodeFlags;

namespace {

constexpr const char* kForeignApp = "a signal was used with an App it does not belong to";
// Far above any real use: effects that keep writing each other's sources would hold the UI thread for ever.
constexpr std::size_t kMaxEffectRuns = 10000;

// Slots are reused, so an index alone does not identify a node. An entry {7, 2} stops matching
// once node 7 is disposed, since its generation becomes 3 and alloc_node keeps that number for the
// next occupant.
bool is_live(ReactiveRuntime& rt, QueuedNode entry) {
    const ReactiveNode& n = rt.node(entry.node);
    return !n.is_vacant() && n.generation == entry.generation;
}

void serve_view(ReactiveRuntime& rt, ui::App& app, std::uint32_t node) {
    const auto& observer = std::get<node_kind::ViewObserver>(rt.node(node).kind);
    const ui::EntityId view{observer.index, observer.version};
    if (app.entity_exists(view)) {
        app.notify(view);
    } else {
        dispose_node(rt, node);
    }
}

}  // namespace

// The callback is moved into this frame for the run, so it survives the node table growing or the
// node being disposed under it. The empty slot also turns a nested call for the same node into a
// no-op.
void run_effect_node(ReactiveRuntime& rt, ui::App& app, std::uint32_t node) {
    auto* effect = std::get_if<node_kind::Effect>(&rt.node(node).kind);
    if (effect == nullptr || !effect->callback) {
        return;  // already out: the effect is running
    }
    EffectFn callback = std::exchange(effect->callback, {});
    const std::uint32_t generation = rt.node(node).generation;
    const bool tracks = rt.node(node).has(TRACKS);
    std::uint32_t previous = 0;
    if (tracks) {
        begin_tracking(rt, node);
        previous = std::exchange(rt.observer, node);
    } else {
        rt.node(node).flags |= RUNNING;
        // With no observer, reads made by an untracked callback are not recorded as its sources.
        previous = std::exchange(rt.observer, kNone);
    }
    const bool keep = callback(app, rt);
    // Restored before the liveness test, so that an effect which disposed itself still leaves the
    // outer observer in place.
    rt.observer = previous;

    if (!is_live(rt, {node, generation})) {
        return;  // disposed while it ran; the callback goes with this frame
    }
    if (tracks) {
        finish_tracking(rt, node);
    } else {
        rt.node(node).flags &= static_cast<std::uint16_t>(~RUNNING);
    }
    // Put the callback back; one put there meanwhile is released after the graph is consistent.
    EffectFn replaced;
    if (auto* slot = std::get_if<node_kind::Effect>(&rt.node(node).kind)) {
        replaced = std::exchange(slot->callback, std::move(callback));
    }
    // For a tracked effect, finish_tracking has just dropped the sources this run did not read, so
    // an empty list means that it read none.
    if (!keep || rt.node(node).sources_head == kNone) {
        dispose_node(rt, node);
    }
}

// Sweeps until the queue stays empty, because effects may write signals and queue further nodes.
void run_effects(const std::shared_ptr<ReactiveRuntime>& handle, ui::App& app) {
    ReactiveRuntime& rt = *handle;
    std::vector<QueuedNode> taken = std::move(rt.effect_spare);
    std::size_t runs = 0;
    for (;;) {
        flush_disposals(rt, app);
        taken.clear();
        {
            // The lease must end before any callback runs: a write inside an effect takes the same
            // queue in propagate_changes, and a second lease is fatal.
            auto queue = rt.effect_queue.take("effect queue");
            std::swap(*queue, taken);
        }
        if (taken.empty()) {
            break;
        }
        for (const QueuedNode entry : taken) {
            if (!is_live(rt, entry)) {
                continue;  // disposed, perhaps reused, since it was queued
            }
            rt.node(entry.node).flags &= static_cast<std::uint16_t>(~QUEUED);
            const ReactiveNode& n = rt.node(entry.node);
            // CHECK alone is only a suspicion. If a computed `n > 10` is the sole source and n
            // goes from 3 to 4, sources_changed recomputes it, finds false again, and the effect
            // is skipped.
            const bool must_run = n.has(DIRTY) || (n.has(CHECK) && sources_changed(rt, app, entry.node));
            // Marks are cleared before the run, since mark_subscribers does not queue a node that
            // is already marked. Liveness is tested again because sources_changed can run compute
            // callbacks.
            rt.node(entry.node).flags &= static_cast<std::uint16_t>(~(DIRTY | CHECK));
            if (!must_run || !is_live(rt, entry)) {
                continue;
            }
            const NodeKind& kind = rt.node(entry.node).kind;
            if (std::holds_alternative<node_kind::Effect>(kind)) {
                // The count spans all sweeps and leaves views out; the 10001st effect run is the
                // one that stops the program.
                if (++runs > kMaxEffectRuns) {
                    ui::fatal("effect node " + std::to_string(entry.node) + " still ran after " +
                              std::to_string(kMaxEffectRuns) +
                              " effect runs in one deferred run: effects that write each other's "
                              "sources never settle");
                }
                run_effect_node(rt, app, entry.node);
            } else if (std::holds_alternative<node_kind::ViewObserver>(kind)) {
                serve_view(rt, app, entry.node);
            }
        }
    }
    // Until here the flag stays set, so writes made by effects join this loop and schedule no
    // second deferred run.
    rt.effects_scheduled = false;
    rt.effect_spare = std::move(taken);
}

// Works in two phases: nodes are unlinked and vacated first, and their values and callbacks are
// destroyed last. Effects left without a source go on an explicit stack instead of recursing.
void dispose_node(ReactiveRuntime& rt, std::uint32_t node) {
    struct Taken {
        NodeKind kind;
        std::unique_ptr<ValueBox> value;
    };
    std::vector<Taken> taken;
    std::vector<std::uint32_t> stack{node};
    while (!stack.empty()) {
        const std::uint32_t n = stack.back();
        stack.pop_back();
        // Disposing a vacant slot again would put its index on the free list twice.
        if (rt.node(n).is_vacant()) {
            continue;
        }
        while (rt.node(n).sources_head != kNone) {
            unlink_edge(rt, rt.node(n).sources_head);
        }
        while (rt.node(n).subscribers_head != kNone) {
            const std::uint32_t e = rt.node(n).subscribers_head;
            const std::uint32_t sub = rt.edge(e).subscriber;
            unlink_edge(rt, e);
            const ReactiveNode& s = rt.node(sub);
            // A running effect is left alone; run_effect_node disposes it at the end if it still
            // has no source.
            if (s.has(EFFECT) && !s.has(RUNNING) && s.sources_head == kNone) {
                stack.push_back(sub);  // an effect that loses its last source dies with it
            }
        }
        if (const auto* observer = std::get_if<node_kind::ViewObserver>(&rt.node(n).kind)) {
            // The version fills the high half of the key: version 2 with index 5 gives
            // 0x0000000200000005.
            const std::uint64_t key = (std::uint64_t{observer->version} << 32) | observer->index;
            auto map = rt.keyed_nodes.take("keyed view map");
            map->erase(key);
            // The one-entry cache must not go on naming a slot that is about to be reused.
            if (rt.keyed_cache_node == n) {
                rt.keyed_cache_key = ~std::uint64_t{0};
                rt.keyed_cache_node = kNone;
            }
        }
        ReactiveNode& slot = rt.node(n);
        taken.push_back({std::exchange(slot.kind, node_kind::Vacant{}), std::move(slot.value)});
        slot.flags = 0;
        slot.handles = 0;
        slot.sources_cursor = kNone;
        ++slot.generation;  // wraps
        rt.free_nodes.push_back(n);
    }
    // Release code runs against a consistent graph, in the order taken.
    for (Taken& t : taken) {
        t.value.reset();
        t.kind = node_kind::Vacant{};
    }
}

void flush_disposals(ReactiveRuntime& rt, ui::App& app) {
    {
        auto queue = rt.disposal_queue.take("disposal queue");
        if (queue->empty()) {
            return;
        }
    }
    if (rt.owner != &app) {
        ui::fatal(kForeignApp);
    }
    // A node being computed or run is disposed at a later flush: its value and callback are in use.
    std::vector<QueuedNode> later;
    std::vector<QueuedNode> batch;
    // Disposing a node can release handles held by its value or callback, which may queue more
    // nodes, so batches are taken until none is left.
    for (;;) {
        {
            auto queue = rt.disposal_queue.take("disposal queue");
            std::swap(*queue, batch);
        }
        if (batch.empty()) {
            break;
        }
        for (const QueuedNode entry : batch) {
            if (!is_live(rt, entry) || rt.node(entry.node).handles != 0) {
                continue;  // gone already, or it has a handle again
            }
            if (rt.node(entry.node).has(RUNNING)) {
                later.push_back(entry);
                continue;
            }
            dispose_node(rt, entry.node);
        }
        batch.clear();
    }
    // Put back only after the loop; returned earlier, a running node would be taken again at once
    // and the loop would not end.
    if (!later.empty()) {
        auto queue = rt.disposal_queue.take("disposal queue");
        queue->insert(queue->end(), later.begin(), later.end());
    }
}

}  // namespace vemo_reactive

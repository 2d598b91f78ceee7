// Change propagation: a write marks its direct subscribers DIRTY and the rest of its cone CHECK;
// computed values are brought up to date when read, and only as far as a source really changed.

#include "vemo_ui/use/src/reactive.hpp"

#include "ui/runtime/app.hpp"

namespace vemo_reactive {

using namespace NodeFlags;

namespace {

constexpr const char* kCycle = "a computed signal read itself while computing";

// Subscribers that were only told "maybe" learn that a source really changed.
void mark_check_subscribers_dirty(ReactiveRuntime& rt, std::uint32_t node) {
    for (std::uint32_t e = rt.node(node).subscribers_head; e != kNone; e = rt.edge(e).next_subscriber) {
        ReactiveNode& sub = rt.node(rt.edge(e).subscriber);
        if (sub.has(CHECK) && !sub.has(DIRTY)) {
            sub.flags |= DIRTY;
        }
    }
}

// Marks the subscribers from `edge` on with `mark` (DIRTY or CHECK), queueing effects and pushing
// the subscriber lists of computed values that were clean.
void mark_subscribers(ReactiveRuntime& rt, std::vector<QueuedNode>& queue, std::vector<std::uint32_t>& stack,
                      std::uint32_t edge, std::uint16_t mark) {
    for (std::uint32_t e = edge; e != kNone; e = rt.edge(e).next_subscriber) {
        const ReactiveEdge& link = rt.edge(e);
        ReactiveNode& sub = rt.node(link.subscriber);
        if (sub.has(VERSIONED) && link.epoch != sub.epoch) {
            continue;  // a read from an earlier draw pass
        }
        if (sub.has(EFFECT) && sub.has(RUNNING)) {
            continue;  // an effect never marks itself while it runs
        }
        const bool was_marked = sub.has(DIRTY) || sub.has(CHECK);
        sub.flags |= mark;
        if (was_marked) {
            continue;
        }
        if (sub.has(EFFECT) && !sub.has(QUEUED)) {
            sub.flags |= QUEUED;
            queue.push_back({link.subscriber, sub.generation});
        } else if (sub.has(COMPUTED) && sub.subscribers_head != kNone) {
            stack.push_back(sub.subscribers_head);
        }
    }
}

}  // namespace

bool recompute(ReactiveRuntime& rt, ui::App& app, std::uint32_t node) {
    begin_tracking(rt, node);
    ReactiveNode& n = rt.node(node);
    auto* computed = std::get_if<node_kind::Computed>(&n.kind);
    ui::expect(computed != nullptr, "not a computed node");
    ui::expect(n.value != nullptr, "a computed node has no value to recompute");
    ui::expect(computed->compute != nullptr, "a computed value was read after its application ended");

    // The callback may grow the tables: nothing of the node is held across it but these two,
    // which live outside the tables.
    std::shared_ptr<ComputeFn> compute = computed->compute;
    ValueBox& value = *n.value;
    const std::uint32_t previous = std::exchange(rt.observer, node);
    const bool changed = (*compute)(app, value);
    rt.observer = previous;

    finish_tracking(rt, node);
    return changed;
}

bool sources_changed(ReactiveRuntime& rt, ui::App& app, std::uint32_t node) {
    for (std::uint32_t e = rt.node(node).sources_head; e != kNone; e = rt.edge(e).next_source) {
        if (rt.node(node).has(DIRTY)) {
            return true;
        }
        const std::uint32_t src = rt.edge(e).source;
        const ReactiveNode& s = rt.node(src);
        // Its marks were cleared when it started: passing over it would keep this node stale.
        if (s.has(COMPUTED) && s.has(RUNNING)) {
            ui::fatal(kCycle);
        }
        if (!s.has(COMPUTED) || !(s.has(DIRTY) || s.has(CHECK))) {
            continue;
        }
        if (!s.has(DIRTY) && !sources_changed(rt, app, src)) {
            rt.node(src).flags &= static_cast<std::uint16_t>(~CHECK);
            continue;
        }
        if (recompute(rt, app, src)) {
            mark_check_subscribers_dirty(rt, src);
            return true;
        }
    }
    return rt.node(node).has(DIRTY);
}

void update_if_needed(ReactiveRuntime& rt, ui::App& app, std::uint32_t node) {
    const ReactiveNode& n = rt.node(node);
    if (n.has(RUNNING)) {
        ui::fatal(kCycle);
    }
    if (!n.has(DIRTY)) {
        if (!n.has(CHECK)) {
            return;
        }
        if (!sources_changed(rt, app, node)) {
            rt.node(node).flags &= static_cast<std::uint16_t>(~CHECK);
            return;
        }
    }
    if (recompute(rt, app, node)) {
        mark_check_subscribers_dirty(rt, node);
    }
}

void propagate_changes(const std::shared_ptr<ReactiveRuntime>& handle, std::uint32_t node, ui::App& app) {
    ReactiveRuntime& rt = *handle;
    bool queued_more = false;
    {
        auto queue = rt.effect_queue.take("effect queue");
        const std::size_t before = queue->size();
        std::vector<std::uint32_t> stack;
        std::swap(stack, rt.scratch);
        stack.clear();
        mark_subscribers(rt, *queue, stack, rt.node(node).subscribers_head, DIRTY);
        while (!stack.empty()) {
            const std::uint32_t edge = stack.back();
            stack.pop_back();
            mark_subscribers(rt, *queue, stack, edge, CHECK);
        }
        std::swap(stack, rt.scratch);
        queued_more = queue->size() > before;
    }
    if (queued_more && !rt.effects_scheduled) {
        rt.effects_scheduled = true;
        rt.scheduled_run = handle;
        app.defer([runtime = &rt](ui::App& a) {
            const std::shared_ptr<ReactiveRuntime> owned = std::move(runtime->scheduled_run);
            run_effects(owned, a);
        });
    }
}

}  // namespace vemo_reactive

/*
 * Keeps the count of handles on reactive graph nodes and surrounds reads and writes with the
 * checks they need. A node's count rises in retain and in the copy constructor and falls in
 * release_node_handle; copying and releasing match the generation first, so a stale handle changes
 * no count. A read passes through record_read before the value is fetched. A write runs
 * begin_write, the change in place, then end_write, in that order.
 */
#include "vemo_ui/use/src/signal.hpp"

#include <string>

#include "ui/runtime/render_state.hpp"

namespace vemo_reactive {

namespace {
bool handle_matches(ReactiveRuntime& rt, std::uint32_t node, std::uint32_t generation) {
    if (node >= rt.nodes.size()) {
        return false;
    }
    const ReactiveNode& n = rt.nodes[node];
    return !n.is_vacant() && n.generation == generation;
}
}  // namespace

AnySignal::AnySignal(const AnySignal& other)
    : runtime_(other.runtime_),
      value_(other.value_),
      node_(other.node_),
      generation_(other.generation_),
      computed_(other.computed_) {
    // A copy of a stale handle is stale too and adds no count. Its release meets the same mismatch
    // and takes none away, so the count stays balanced.
    if (runtime_ != nullptr && handle_matches(*runtime_, node_, generation_)) {
        ++runtime_->nodes[node_].handles;
    }
}

void AnySignal::not_live(const char* what) const {
    if (runtime_ == nullptr) {
        ui::fatal(std::string("an empty signal handle ") + what);
    }
    ui::fatal(std::string("a signal handle ") + what + " after its node was disposed (node " +
              std::to_string(node_) + ", generation " + std::to_string(generation_) + ")");
}

void release_node_handle(AnySignal& handle) {
    if (handle.runtime_ == nullptr) {
        return;
    }
    ReactiveRuntime& rt = *handle.runtime_;
    if (handle_matches(rt, handle.node_, handle.generation_)) {
        ReactiveNode& node = rt.nodes[handle.node_];
        ui::expect(node.handles > 0, "a reactive node lost more handles than it had");
        if (--node.handles == 0) {
            // The index alone can't name a node, since slots are reused, so the generation is
            // queued with it.
            auto queue = rt.disposal_queue.take("disposal queue");
            queue->push_back({handle.node_, handle.generation_});
        }
    }
    handle.value_ = nullptr;
    handle.node_ = kNone;
    // Comes after all use of rt, which refers into the graph; the lease on the queue has already
    // ended with its block.
    handle.runtime_.reset();  // the last one releases the whole graph
}

AnySignal AnySignal::retain(const std::shared_ptr<ReactiveRuntime>& runtime, std::uint32_t node) {
    ReactiveNode& n = runtime->node(node);
    ui::expect(!n.is_vacant(), "a signal handle was made for a vacant node");
    ++n.handles;
    AnySignal handle;
    handle.runtime_ = runtime;
    handle.value_ = n.value != nullptr ? n.value->get() : nullptr;
    handle.node_ = node;
    handle.generation_ = n.generation;
    handle.computed_ = n.has(NodeFlags::COMPUTED);
    return handle;
}

void record_read(const AnySignal& handle, ui::App& app) {
    handle.expect_live("was read");
    ReactiveRuntime& rt = *handle.runtime();
    const std::uint32_t node = handle.node();
    if (handle.is_computed()) {
        update_if_needed(rt, app, node);
    }
    // A running observer takes the read even while a view is rendering. With neither, no
    // dependency is recorded.
    if (rt.observer != kNone) {
        track_dependency(rt, node, rt.observer);
    } else if (const ui::EntityId view = ui::current_view(); !view.is_none()) {
        track_dependency(rt, node, keyed_node(rt, view.version, view.index, ui::current_draw_pass()));
    }
    if (handle.is_computed() && rt.node(node).value == nullptr) {
        ui::fatal("computed value");
    }
}

void begin_write(const AnySignal& handle, ui::App& app) {
    // Tested before liveness, so a stale handle to a computed stops with this message as well.
    if (handle.is_computed()) {
        ui::fatal("a computed signal can't be set");
    }
    handle.expect_live("was written");
    ReactiveRuntime& rt = *handle.runtime();
    if (rt.owner != &app) {
        ui::fatal("a signal was used with an App it does not belong to");
    }
    flush_disposals(rt, app);
}

void end_write(const AnySignal& handle, ui::App& app) {
    propagate_changes(handle.runtime(), handle.node(), app);
}

}  // namespace vemo_reactive

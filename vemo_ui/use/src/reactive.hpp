#pragma once

// The reactive graph: one ReactiveRuntime per application, holding writable signals, computed
// values, effects and one observer node per view that reads a signal while it renders.
//
// A write marks what depends on it (DIRTY for direct subscribers, CHECK further down); computed
// values are brought up to date lazily when read; effects and views are served in one deferred run
// per batch of writes, after the update that wrote. Nodes and edges live in two flat tables
// addressed by u32 indices with free stacks, and a node's dependencies are re-recorded in place
// on every run, so an unchanged graph costs no allocation.
//
// Everything here runs on the UI thread. Table entries are reached by index, never by a reference
// held across a compute or effect callback: callbacks allocate nodes and edges and grow the tables.
//
// Sections: flags and kinds · node and edge · the runtime · graph operations

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "ui/runtime/entity_id.hpp"
#include "vemo_ui/use/src/exclusive_use.hpp"
#include "vemo_ui/use/src/value_box.hpp"

namespace ui {
class App;
}

namespace vemo_reactive {

class ReactiveRuntime;

// All ones: no node, no edge, no key.
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// --- Flags and kinds -------------------------------------------------------------------------------

namespace NodeFlags {
inline constexpr std::uint16_t COMPUTED = 0x01;   // recomputed when read; passes CHECK on
inline constexpr std::uint16_t EFFECT = 0x02;     // served by the deferred run (effects, views)
inline constexpr std::uint16_t RUNNING = 0x04;    // being computed, or its effect callback runs
inline constexpr std::uint16_t DIRTY = 0x08;      // a direct source changed
inline constexpr std::uint16_t CHECK = 0x10;      // a source further up changed
inline constexpr std::uint16_t QUEUED = 0x20;     // has an entry in the effect queue
inline constexpr std::uint16_t TRACKS = 0x40;     // an effect re-recording its sources each run
inline constexpr std::uint16_t VERSIONED = 0x80;  // only edges of the current epoch propagate
}  // namespace NodeFlags

// Updates the value in place and answers whether it changed.
using ComputeFn = std::function<bool(ui::App&, ValueBox&)>;
// Answers whether the effect stays alive.
using EffectFn = std::function<bool(ui::App&, ReactiveRuntime&)>;

namespace node_kind {
struct Vacant {};
struct Writable {};
struct Computed {
    std::shared_ptr<ComputeFn> compute;
};
struct Effect {
    EffectFn callback;  // empty while the effect runs
};
struct ViewObserver {
    std::uint64_t draw_pass = ~std::uint64_t{0};  // the pass it last started recording in
    std::uint32_t version = 0;                    // the view's entity id
    std::uint32_t index = 0;
};
}  // namespace node_kind

using NodeKind = std::variant<node_kind::Vacant, node_kind::Writable, node_kind::Computed, node_kind::Effect,
                              node_kind::ViewObserver>;

// --- Node and edge ---------------------------------------------------------------------------------

struct ReactiveNode {
    NodeKind kind;
    std::unique_ptr<ValueBox> value;  // absent for effects and view observers
    std::uint32_t handles = 0;        // live Signal handles
    std::uint32_t generation = 0;     // + 1 at each disposal, kept across reuse of the slot
    std::uint32_t sources_head = kNone;
    std::uint32_t sources_cursor = kNone;  // last source edge confirmed in this (or the last) run
    std::uint32_t subscribers_head = kNone;
    std::uint32_t subscribers_tail = kNone;
    std::uint32_t epoch = 0;
    std::uint16_t flags = 0;

    bool is_vacant() const { return std::holds_alternative<node_kind::Vacant>(kind); }
    bool has(std::uint16_t flag) const { return (flags & flag) != 0; }
};

// One dependency: `subscriber` read `source`. Linked into the subscriber's sources list and the
// source's subscribers list. An unlinked edge keeps its stale fields; only its index is freed.
struct ReactiveEdge {
    std::uint32_t source = kNone;
    std::uint32_t subscriber = kNone;
    std::uint32_t prev_source = kNone;
    std::uint32_t next_source = kNone;
    std::uint32_t prev_subscriber = kNone;
    std::uint32_t next_subscriber = kNone;
    std::uint32_t epoch = 0;
};

struct QueuedNode {
    std::uint32_t node = kNone;
    std::uint32_t generation = 0;
};

// --- The runtime -----------------------------------------------------------------------------------

// Owned through shared handles: the application's global and every Signal hold one. When the last
// goes, every node's value and callback is released in index order.
class ReactiveRuntime {
  public:
    explicit ReactiveRuntime(ui::App& app) : owner(&app) {}
    ~ReactiveRuntime();
    ReactiveRuntime(const ReactiveRuntime&) = delete;
    ReactiveRuntime& operator=(const ReactiveRuntime&) = delete;

    // Bounds-checked access: an index outside its table stops the program.
    ReactiveNode& node(std::uint32_t index) {
        if (index >= nodes.size()) [[unlikely]] {
            index_out_of_range("node", index, nodes.size());
        }
        return nodes[index];
    }
    ReactiveEdge& edge(std::uint32_t index) {
        if (index >= edges.size()) [[unlikely]] {
            index_out_of_range("edge", index, edges.size());
        }
        return edges[index];
    }

    std::vector<ReactiveNode> nodes;
    std::vector<std::uint32_t> free_nodes;  // a stack: the last freed is reused first
    std::vector<ReactiveEdge> edges;
    std::vector<std::uint32_t> free_edges;
    std::vector<std::uint32_t> scratch;  // the propagation's work stack, kept between writes
    std::uint32_t epoch_counter = 0;
    ExclusiveUse<std::vector<QueuedNode>> effect_queue;
    // Nodes whose last handle went, with the generation they had then, so that an entry left over
    // for a slot that was disposed and reused meanwhile is recognised.
    ExclusiveUse<std::vector<QueuedNode>> disposal_queue;
    std::uint64_t keyed_cache_key = ~std::uint64_t{0};
    std::uint32_t keyed_cache_node = kNone;
    ExclusiveUse<std::unordered_map<std::uint64_t, std::uint32_t>> keyed_nodes;
    ui::App* owner;
    std::uint32_t observer = kNone;  // the node recording dependencies right now
    bool effects_scheduled = false;

    // The runtime reference that a scheduled deferred run owns. Kept here rather than in the
    // deferred callback so that the callback fits the framework's small-callback buffer and a
    // batch of writes allocates nothing.
    std::shared_ptr<ReactiveRuntime> scheduled_run;
    // The deferred run's second queue buffer, swapped with `effect_queue` at every sweep so that
    // no sweep allocates once both have grown.
    std::vector<QueuedNode> effect_spare;

  private:
    [[noreturn]] static void index_out_of_range(const char* table, std::uint32_t index, std::size_t size);
};

// --- Graph operations ------------------------------------------------------------------------------

// The application's graph, created (and registered as its global) on first use.
std::shared_ptr<ReactiveRuntime> reactive_runtime(ui::App& app);

struct NodeRef {
    std::uint32_t node = kNone;
    std::uint32_t generation = 0;
};
NodeRef alloc_node(ReactiveRuntime& rt, std::uint16_t flags, std::unique_ptr<ValueBox> value, NodeKind kind);

// Records that `subscriber` read `source` in its current run.
void track_dependency(ReactiveRuntime& rt, std::uint32_t source, std::uint32_t subscriber);
// Unlinks an edge from both lists; returns its next_source.
std::uint32_t unlink_edge(ReactiveRuntime& rt, std::uint32_t edge);
// Drops the sources not confirmed in the run that ends, and clears RUNNING.
void finish_tracking(ReactiveRuntime& rt, std::uint32_t node);
// The subscriber's recording run begins: new epoch, cursor reset.
void begin_tracking(ReactiveRuntime& rt, std::uint32_t node);

bool recompute(ReactiveRuntime& rt, ui::App& app, std::uint32_t node);
void update_if_needed(ReactiveRuntime& rt, ui::App& app, std::uint32_t node);
bool sources_changed(ReactiveRuntime& rt, ui::App& app, std::uint32_t node);
void propagate_changes(const std::shared_ptr<ReactiveRuntime>& rt, std::uint32_t node, ui::App& app);

// The deferred run: served once per batch of writes, after the update that wrote.
void run_effects(const std::shared_ptr<ReactiveRuntime>& rt, ui::App& app);
// Runs one effect node's callback (tracked when it has TRACKS) and disposes it unless it answered
// to stay and still has a source.
void run_effect_node(ReactiveRuntime& rt, ui::App& app, std::uint32_t node);
void dispose_node(ReactiveRuntime& rt, std::uint32_t node);
void flush_disposals(ReactiveRuntime& rt, ui::App& app);

// The view observer node of the view {version, index}; starts a new recording run at the first read
// of each draw pass.
std::uint32_t keyed_node(ReactiveRuntime& rt, std::uint32_t version, std::uint32_t index,
                         std::uint64_t draw_pass);

}  // namespace vemo_reactive

#include "vemo_ui/use/src/reactive.hpp"

#include <string>

#include "ui/runtime/app.hpp"

namespace vemo_reactive {

namespace {

// The application's global: one shared handle to its graph. When the application ends, so does
// every callback in the graph: they take the application and can never run again, and they often
// hold Signal handles, which hold the graph; releasing them breaks that cycle. Values stay until
// the last handle goes.
class RuntimeGlobal {
  public:
    explicit RuntimeGlobal(std::shared_ptr<ReactiveRuntime> runtime) : runtime_(std::move(runtime)) {}
    RuntimeGlobal(RuntimeGlobal&&) noexcept = default;
    RuntimeGlobal& operator=(RuntimeGlobal&&) noexcept = default;
    RuntimeGlobal(const RuntimeGlobal&) = delete;
    RuntimeGlobal& operator=(const RuntimeGlobal&) = delete;
    ~RuntimeGlobal() {
        if (runtime_ != nullptr) {
            release_callbacks(*runtime_);
        }
    }

    const std::shared_ptr<ReactiveRuntime>& runtime() const { return runtime_; }

  private:
    static void release_callbacks(ReactiveRuntime& rt) {
        rt.owner = nullptr;
        std::vector<std::shared_ptr<ComputeFn>> computes;
        std::vector<EffectFn> effects;
        for (ReactiveNode& node : rt.nodes) {
            if (auto* computed = std::get_if<node_kind::Computed>(&node.kind)) {
                computes.push_back(std::move(computed->compute));
            } else if (auto* effect = std::get_if<node_kind::Effect>(&node.kind)) {
                effects.push_back(std::exchange(effect->callback, {}));
            }
        }
        // Released once the tables are consistent: their release may give handles back.
        computes.clear();
        effects.clear();
        // A deferred run that was scheduled will never be served now.
        auto scheduled = std::move(rt.scheduled_run);
    }

    std::shared_ptr<ReactiveRuntime> runtime_;
};

}  // namespace

ReactiveRuntime::~ReactiveRuntime() {
    // Values and callbacks go in index order; the tables go after them.
    for (ReactiveNode& node : nodes) {
        auto value = std::move(node.value);
        auto kind = std::exchange(node.kind, node_kind::Vacant{});
        value.reset();
    }
}

void ReactiveRuntime::index_out_of_range(const char* table, std::uint32_t index, std::size_t size) {
    ui::fatal(std::string("reactive ") + table + " index " + std::to_string(index) +
              " is out of range (the table holds " + std::to_string(size) + ")");
}

std::shared_ptr<ReactiveRuntime> reactive_runtime(ui::App& app) {
    if (const auto* global = app.try_global<RuntimeGlobal>()) {
        return global->runtime();
    }
    auto runtime = std::make_shared<ReactiveRuntime>(app);
    app.set_global(RuntimeGlobal(runtime));
    return runtime;
}

NodeRef alloc_node(ReactiveRuntime& rt, std::uint16_t flags, std::unique_ptr<ValueBox> value, NodeKind kind) {
    std::uint32_t index = 0;
    if (!rt.free_nodes.empty()) {
        index = rt.free_nodes.back();
        rt.free_nodes.pop_back();
        // Whatever the old slot still holds goes first (value, then callback); its release code may
        // use the graph, so the slot is looked up again afterwards.
        {
            auto old_value = std::move(rt.node(index).value);
            old_value.reset();
            auto old_kind = std::exchange(rt.node(index).kind, node_kind::Vacant{});
        }
        ReactiveNode& slot = rt.node(index);
        const std::uint32_t generation = slot.generation;
        slot = ReactiveNode{};
        slot.generation = generation;
    } else {
        index = static_cast<std::uint32_t>(rt.nodes.size());
        ui::expect(index != kNone, "the reactive node table is full");
        rt.nodes.emplace_back();
    }
    ReactiveNode& node = rt.node(index);
    node.kind = std::move(kind);
    node.value = std::move(value);
    node.flags = flags;
    return {index, node.generation};
}

}  // namespace vemo_reactive

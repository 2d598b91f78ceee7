#pragma once

// new_effect: a callback run again, in the deferred run after an update, whenever a signal it read
// in its last run changed. It runs once at once, when it is made, to learn what it reads.
//
// An effect ends when its callback answers false, when a run reads no signal, when the last signal
// it read is disposed, or when its last handle goes. A handle of an effect that ended is stale.

#include <concepts>
#include <utility>

#include "ui/core/callback.hpp"
#include "vemo_ui/use/src/signal.hpp"

namespace vemo_reactive {

class EffectHandle {
  public:
    EffectHandle() = default;
    explicit EffectHandle(AnySignal any) : any_(std::move(any)) {}

    // The effect has not ended.
    bool is_live() const { return any_.is_live(); }
    std::uint32_t node() const { return any_.node(); }
    const AnySignal& any() const { return any_; }

  private:
    AnySignal any_;
};

// `run(ui::App&)` returns nothing (stay) or a bool (false ends the effect).
template <class F>
requires std::invocable<F&, ui::App&> EffectHandle new_effect(ui::App& app, F run) {
    auto runtime = reactive_runtime(app);
    flush_disposals(*runtime, app);
    EffectFn callback = [run = std::move(run)](ui::App& a, ReactiveRuntime&) mutable -> bool {
        return ui::detail::invoke_keep(run, a);
    };
    const NodeRef node = alloc_node(*runtime, NodeFlags::EFFECT | NodeFlags::TRACKS, nullptr,
                                    node_kind::Effect{std::move(callback)});
    EffectHandle handle(AnySignal::retain(runtime, node.node));
    app.update([&](ui::App& a) { run_effect_node(*runtime, a, node.node); });
    return handle;
}

}  // namespace vemo_reactive

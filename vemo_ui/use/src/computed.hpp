#pragma once

// new_computed: a value derived from other signals, recomputed lazily when read after one of the
// signals it read last time changed. Its first value is computed at once, when it is made.

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

#include "vemo_ui/use/src/signal.hpp"

namespace vemo_reactive {

// `compute(ui::App&) -> T` reads other signals; the value counts as changed when it differs from
// the last one (always, for a type without ==), and only then are readers further down recomputed.
template <class F>
requires std::invocable<F&, ui::App&>
auto new_computed(ui::App& app, F compute)
    -> Computed<std::remove_cvref_t<std::invoke_result_t<F&, ui::App&>>> {
    using T = std::remove_cvref_t<std::invoke_result_t<F&, ui::App&>>;
    auto runtime = reactive_runtime(app);
    flush_disposals(*runtime, app);

    auto shared = std::make_shared<F>(std::move(compute));
    auto update = std::make_shared<ComputeFn>([shared](ui::App& a, ValueBox& box) -> bool {
        T next = (*shared)(a);
        T& current = box.as<T>();
        if constexpr (std::equality_comparable<T>) {
            if (current == next) {
                return false;
            }
        }
        current = std::move(next);
        return true;
    });
    const NodeRef node =
        alloc_node(*runtime, NodeFlags::COMPUTED, nullptr, node_kind::Computed{std::move(update)});

    // The first value, recorded like any later run.
    begin_tracking(*runtime, node.node);
    const std::uint32_t previous = std::exchange(runtime->observer, node.node);
    T first = (*shared)(app);
    runtime->observer = previous;
    finish_tracking(*runtime, node.node);
    runtime->node(node.node).value = make_value<T>(std::move(first));

    return Computed<T>(AnySignal::retain(runtime, node.node));
}

}  // namespace vemo_reactive

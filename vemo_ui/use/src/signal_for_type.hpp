#pragma once

// signal_for_type<T>: the application's one signal holding a T, made with T's default value on
// first use and kept, in the SignalsByType global, as long as the application.

#include <unordered_map>

#include "ui/runtime/app.hpp"
#include "vemo_ui/use/src/signal.hpp"

namespace vemo_reactive {

// An application-wide global: a value type's identity to its stored signal.
struct SignalsByType {
    std::unordered_map<ui::TypeId, AnySignal, ui::TypeIdHash> signals;
};

template <class T>
Signal<T> signal_for_type(ui::App& app) {
    const ui::TypeId type = ui::TypeId::of<T>();
    if (const auto* stored = app.try_global<SignalsByType>()) {
        if (auto found = stored->signals.find(type);
            found != stored->signals.end() && found->second.is_live()) {
            return Signal<T>(found->second);
        }
    }
    auto runtime = reactive_runtime(app);
    flush_disposals(*runtime, app);
    const NodeRef node = alloc_node(*runtime, 0, make_value<T>(), node_kind::Writable{});
    Signal<T> handle(AnySignal::retain(runtime, node.node));
    app.ensure_global<SignalsByType>();
    app.update_global<SignalsByType>(
        [&](SignalsByType& stored, ui::App&) { stored.signals.insert_or_assign(type, handle.any()); });
    return handle;
}

}  // namespace vemo_reactive

#pragma once

// Signal<T>: a counted handle to one node of the application's reactive graph.
//
//   get(app)          a copy of the value; the read is recorded as a dependency of the running
//                     computed value or effect, else of the view being rendered
//   update(app, f)    f(T&) changes the value in place; what depends on it is marked, and effects
//                     and views are served in one deferred run after the current update
//
// A Signal whose node is a computed value is a Computed: it can be read but not set. Copying a
// handle counts up the node's handles; dropping the last queues the node for disposal at the next
// flush (every write, every new signal, every sweep of the deferred run).
//
// A handle remembers its node's generation. When the node was disposed under it (an effect that
// ended, for instance), the handle is stale: releasing it only lets go of the graph, and reading or
// writing through it stops the program. A reused slot is never reached through an old handle.

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "ui/runtime/app.hpp"
#include "vemo_ui/use/src/reactive.hpp"

namespace vemo_reactive {

// The untyped handle.
class AnySignal {
  public:
    AnySignal() = default;
    AnySignal(const AnySignal& other);
    AnySignal(AnySignal&& other) noexcept
        : runtime_(std::move(other.runtime_)),
          value_(std::exchange(other.value_, nullptr)),
          node_(std::exchange(other.node_, kNone)),
          generation_(other.generation_),
          computed_(other.computed_) {}
    AnySignal& operator=(AnySignal other) noexcept {
        swap(other);
        return *this;
    }
    ~AnySignal() { release_node_handle(*this); }

    explicit operator bool() const { return runtime_ != nullptr; }
    std::uint32_t node() const { return node_; }
    std::uint32_t generation() const { return generation_; }
    bool is_computed() const { return computed_; }
    const std::shared_ptr<ReactiveRuntime>& runtime() const { return runtime_; }
    // The node is still the one this handle was made for.
    bool is_live() const {
        if (runtime_ == nullptr || node_ >= runtime_->nodes.size()) {
            return false;
        }
        const ReactiveNode& n = runtime_->nodes[node_];
        return !n.is_vacant() && n.generation == generation_;
    }

    // Gives this handle's count back (the node is queued for disposal when it was the last) and
    // lets go of the graph. A stale handle only lets go of the graph.
    friend void release_node_handle(AnySignal& handle);

    // --- For the graph's constructors ---------------------------------------------------------
    // Takes one more handle on a live node.
    static AnySignal retain(const std::shared_ptr<ReactiveRuntime>& runtime, std::uint32_t node);
    // Stops the program unless the handle is live; `what` says what was attempted.
    void expect_live(const char* what) const {
        if (runtime_ == nullptr || !is_live()) [[unlikely]] {
            not_live(what);
        }
    }
    void* value() const { return value_; }

  private:
    [[noreturn]] void not_live(const char* what) const;
    void swap(AnySignal& other) noexcept {
        std::swap(runtime_, other.runtime_);
        std::swap(value_, other.value_);
        std::swap(node_, other.node_);
        std::swap(generation_, other.generation_);
        std::swap(computed_, other.computed_);
    }

    std::shared_ptr<ReactiveRuntime> runtime_;
    void* value_ = nullptr;  // the node's value, at a fixed place while the node lives
    std::uint32_t node_ = kNone;
    std::uint32_t generation_ = 0;
    bool computed_ = false;
};

// Records a read of `handle`'s node (bringing a computed up to date first).
void record_read(const AnySignal& handle, ui::App& app);
// A write, in two halves around the change: the checks and the disposal flush before it, the
// propagation after it. Signal::update runs all three inside one update of the application, so
// that the deferred run comes after the write, never within it.
void begin_write(const AnySignal& handle, ui::App& app);
void end_write(const AnySignal& handle, ui::App& app);

template <class T>
class Signal {
  public:
    using value_type = T;

    Signal() = default;
    // Stops the program when the handle's node holds another type.
    explicit Signal(AnySignal any) : any_(std::move(any)) {
        if (any_) {
            any_.expect_live("made a typed handle");
            const ValueBox* box = any_.runtime()->node(any_.node()).value.get();
            ui::expect(box != nullptr, "node without a value");
            ui::expect(box->type() == ui::TypeId::of<T>(),
                       "a signal handle was cast to a type it does not hold");
        }
    }

    explicit operator bool() const { return static_cast<bool>(any_); }
    bool is_computed() const { return any_.is_computed(); }
    std::uint32_t node() const { return any_.node(); }
    const AnySignal& any() const { return any_; }

    T get(ui::App& app) const {
        record_read(any_, app);
        return *static_cast<const T*>(any_.value());
    }

    // f(T&) changes the value in place. Subscribers are marked whether or not it changed.
    template <class F>
    requires std::invocable<F&, T&>
    void update(ui::App& app, F&& f) const {
        app.update([&](ui::App& a) {
            begin_write(any_, a);
            std::invoke(f, *static_cast<T*>(any_.value()));
            end_write(any_, a);
        });
    }

  private:
    AnySignal any_;
};

// A Signal whose node is a computed value.
template <class T>
using Computed = Signal<T>;

// A new writable signal holding `initial`, with this one handle.
template <class T>
Signal<T> new_signal(ui::App& app, T initial) {
    auto runtime = reactive_runtime(app);
    flush_disposals(*runtime, app);
    const NodeRef node = alloc_node(*runtime, 0, make_value<T>(std::move(initial)), node_kind::Writable{});
    return Signal<T>(AnySignal::retain(runtime, node.node));
}

}  // namespace vemo_reactive

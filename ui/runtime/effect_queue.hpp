#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ui/core/type_id.hpp"
#include "ui/runtime/entity_id.hpp"
#include "ui/window/window_options.hpp"

namespace ui {

class App;

// An event emitted by an entity, boxed until its subscribers have seen it.
class EventBox {
  public:
    virtual ~EventBox() = default;
    virtual const void* get() const = 0;
};

template <class E>
class EventBoxOf final : public EventBox {
  public:
    explicit EventBoxOf(E event) : event_(std::move(event)) {}
    const void* get() const override { return &event_; }

  private:
    E event_;
};

// Something to do at the end of the current update, in the order it was queued.
struct Effect {
    enum class Kind : std::uint8_t {
        Notify,            // entity: tell its observers
        Emit,              // entity, type, event: tell its subscribers of that event type
        Defer,             // callback
        GlobalChanged,     // type: tell the global's observers
        WindowActivation,  // window
        WindowVisibility,  // window
        WindowAppearance,  // window
        WindowBounds,      // window
        WindowClosed,      // window
    };
    Kind kind = Kind::Defer;
    EntityId entity;
    TypeId type;
    WindowId window;
    std::unique_ptr<EventBox> event;
    std::function<void(App&)> callback;
};

// A first-in first-out ring of effects; once it has grown, queuing allocates nothing.
class EffectQueue {
  public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    void push(Effect effect) {
        if (count_ == ring_.size()) {
            grow();
        }
        ring_[(head_ + count_) % ring_.size()] = std::move(effect);
        ++count_;
    }
    Effect pop() {
        Effect effect = std::move(ring_[head_]);
        ring_[head_] = Effect{};
        head_ = (head_ + 1) % ring_.size();
        --count_;
        return effect;
    }
    void clear() {
        while (!empty()) {
            pop();
        }
    }

  private:
    void grow() {
        std::vector<Effect> bigger(ring_.empty() ? 64 : ring_.size() * 2);
        for (std::size_t i = 0; i < count_; ++i) {
            bigger[i] = std::move(ring_[(head_ + i) % ring_.size()]);
        }
        ring_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<Effect> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace ui

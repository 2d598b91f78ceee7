#pragma once

#include <functional>
#include <utility>

#include "ui/runtime/entity_id.hpp"

namespace ui {

class App;

// Keeps a callback registered. Dropping it ends the subscription; detach() lets the subscription
// run until either side is released (the entity observed, or the entity that subscribed through
// its Context).
class [[nodiscard]] Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
    Subscription(Subscription&& other) noexcept
        : unsubscribe_(std::exchange(other.unsubscribe_, {})), app_(other.app_), owner_(other.owner_) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            end();
            unsubscribe_ = std::exchange(other.unsubscribe_, {});
            app_ = other.app_;
            owner_ = other.owner_;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { end(); }

    // Ends the subscription now.
    void end() {
        if (auto unsubscribe = std::exchange(unsubscribe_, {})) {
            unsubscribe();
        }
    }
    // Keeps the subscription without a handle; it ends when either side is released.
    void detach() &&;
    bool is_active() const { return static_cast<bool>(unsubscribe_); }

    // The entity whose Context made the subscription; it ends with that entity once detached.
    Subscription&& owned_by(App& app, EntityId owner) && {
        app_ = &app;
        owner_ = owner;
        return std::move(*this);
    }

  private:
    std::function<void()> unsubscribe_;
    App* app_ = nullptr;
    EntityId owner_;
};

}  // namespace ui

#pragma once

// ui::Context<T>: what an entity's update, render or callback gets besides the value itself: the
// App (a Context converts to App&), and operations on behalf of the entity: notify, emit, observe,
// subscribe, defer and spawn. Part of "ui/runtime/app.hpp"; the bodies are defined there.

#include "ui/runtime/entity.hpp"
#include "ui/runtime/subscription.hpp"
#include "ui/window/window_handle.hpp"

namespace ui {

class App;

template <class T>
class Context {
  public:
    Context(App& app, EntityId id) : app_(app), id_(id) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    App& app() const { return app_; }
    operator App&() const { return app_; }
    EntityId entity_id() const { return id_; }
    WeakEntity<T> weak_entity() const;
    // A strong handle to this entity; stops the program once its last handle is gone.
    Entity<T> entity() const;

    // Tells the entity's observers (at the end of the update) and marks windows showing it dirty.
    void notify();
    // Tells the subscribers of this entity's events of type Event (at the end of the update).
    template <class Event>
    void emit(Event event);

    // `f(T&, Entity<E>, Context<T>&)` after each notify of `entity`, while both are alive.
    template <class E, class F>
    Subscription observe(const Entity<E>& entity, F f);
    // `f(T&, Entity<E>, const Event&, Context<T>&)` for each Event that `entity` emits.
    template <class Event, class E, class F>
    Subscription subscribe(const Entity<E>& entity, F f);
    // `f(T&, Context<T>&)` after each change of the global G, while this entity is alive.
    template <class G, class F>
    Subscription observe_global(F f);

    // `f(T&, Context<T>&)` at the end of the current update cycle, if the entity is still alive.
    template <class F>
    void defer(F f);

    // A foreground task `f(WeakEntity<T>, App&) -> Task<R>`.
    template <class F>
    auto spawn(F f);
    // A foreground task bound to a window: `f(WeakEntity<T>, AnyWindowHandle, App&) -> Task<R>`; it is
    // cancelled when the window closes.
    template <class F>
    auto spawn_in(AnyWindowHandle window, F f);

  private:
    App& app_;
    EntityId id_;
};

}  // namespace ui

/*
 * Gives callers' functions access to values the App owns and puts those values back when the
 * function returns. Direct changes run inside an UpdateScope, with an entity's value held by a
 * Lease and a global taken out of its table meanwhile. Callbacks kept for later hold weak handles
 * or window ids, look their target up when they fire, and do nothing if it is gone. Context<T>
 * forwards to the App with its own entity id filled in. Rendering and asset loading meet in
 * current_view(), which decides which view is notified when a pending asset arrives.
 */
#pragma once

// The template bodies of the App, its handles and Context<T>. Included at the end of "ui/runtime/app.hpp";
// include that header, not this one.
//
// Sections: updates · entities · Context · globals · tasks · windows · views · assets

#include "ui/runtime/app.hpp"

namespace ui {

// --- Updates ---------------------------------------------------------------------------------------

template <class F>
decltype(auto) App::update(F&& f) {
    UpdateScope scope(*this);
    return std::invoke(std::forward<F>(f), *this);
}

// --- Entities --------------------------------------------------------------------------------------

template <class T, class Build>
requires std::invocable < Build&, Context<T>
& > Entity<T> App::new_entity(Build&& build) {
    UpdateScope scope(*this);
    const TypeId type = TypeId::of<T>();
    // The id and a strong handle exist before the value does, so build can already take weak
    // handles or subscribe through cx. The value itself exists only once place_entity has run.
    const EntityId id = reserve_entity(type);
    // adopt() takes over the strong count that comes with the reserved id. Retaining again here
    // would leave a count that no handle ever releases.
    Entity<T> handle = Entity<T>::from_any(AnyEntity::adopt(*refs_, id, type));
    Context<T> cx(*this, id);
    place_entity(id, std::make_unique<EntityValueOf<T>>(build, cx));
    return handle;
}

template <class T>
Entity<std::remove_cvref_t<T>> App::new_entity(T&& value) {
    using V = std::remove_cvref_t<T>;
    // Capturing value by reference is enough because the builder runs before this call returns.
    // Passing a named Counter deduces T as Counter& and copies it; passing a temporary deduces
    // Counter and moves it.
    return new_entity<V>([&value](Context<V>&) -> V { return std::forward<T>(value); });
}

template <class T>
const T& Entity<T>::read(App& app) const {
    // The cast is unchecked, so the TypeId passed along is what ties the stored value to T. The
    // result refers to the App's own value, not a copy.
    return *static_cast<const T*>(app.read_entity(any_, TypeId::of<T>()));
}

template <class T>
template <class F>
decltype(auto) Entity<T>::update(App& app, F&& f) const {
    // The scope must be declared before the lease: destructors run in reverse, so the value is
    // handed back first, and effects run at the end of the scope find it in place.
    App::UpdateScope scope(app);
    App::Lease lease(app, any_, TypeId::of<T>());
    Context<T> cx(app, any_.id());
    return std::invoke(std::forward<F>(f), *static_cast<T*>(lease.get()), cx);
}

template <class T>
template <class F>
auto WeakEntity<T>::update(App& app, F&& f) const {
    using R = std::invoke_result_t<F&, T&, Context<T>&>;
    // The upgraded handle lives until the return, so the entity cannot be released while f runs,
    // even if f drops the last other handle.
    auto entity = upgrade();
    if (!entity) {
        return std::expected<R, EntityReleased>(std::unexpected(EntityReleased{}));
    }
    // A void result cannot be passed to the expected's constructor, so that case makes the call
    // first and returns an empty success. F may not return a reference, since std::expected cannot
    // hold one.
    if constexpr (std::is_void_v<R>) {
        entity->update(app, std::forward<F>(f));
        return std::expected<void, EntityReleased>();
    } else {
        return std::expected<R, EntityReleased>(entity->update(app, std::forward<F>(f)));
    }
}

template <class E, class F>
Subscription App::observe(const Entity<E>& entity, F f) {
    check_handle(entity.any());
    // The callback keeps only a weak handle, so observing an entity does not keep it alive. The
    // upgrade on each call then holds it for the length of that call.
    return insert_observer(entity.id(),
                           [weak = entity.downgrade(), f = std::move(f)](App& app) mutable -> bool {
                               auto observed = weak.upgrade();
                               if (!observed) {
                                   return false;
                               }
                               return detail::invoke_keep(f, *observed, app);
                           });
}

template <class Event, class E, class F>
Subscription App::subscribe(const Entity<E>& entity, F f) {
    check_handle(entity.any());
    return insert_event_subscriber(
        entity.id(), TypeId::of<Event>(),
        [weak = entity.downgrade(), f = std::move(f)](const void* event, App& app) mutable -> bool {
            auto emitter = weak.upgrade();
            if (!emitter) {
                return false;
            }
            // The void pointer can be cast back because emit() queues the box under the same
            // TypeId::of<Event>() that this subscriber was registered with.
            return detail::invoke_keep(f, *emitter, *static_cast<const Event*>(event), app);
        });
}

template <class Event>
void App::emit(EntityId emitter, Event event) {
    // The event is moved into a box because its subscribers see it only after this call, and the
    // caller's variable, may be gone.
    queue_event(emitter, TypeId::of<Event>(), std::make_unique<EventBoxOf<Event>>(std::move(event)));
}

// --- Context ---------------------------------------------------------------------------------------

template <class T>
WeakEntity<T> Context<T>::weak_entity() const {
    return WeakEntity<T>(app_.weak_handle(id_, TypeId::of<T>()));
}

template <class T>
Entity<T> Context<T>::entity() const {
    // The upgrade fails once the strong count has reached zero, which can happen while code of the
    // entity is still running, for instance during its release.
    auto strong = weak_entity().upgrade();
    expect(strong.has_value(), "Context::entity() of an entity whose last handle is gone; use weak_entity()");
    return std::move(*strong);
}

template <class T>
void Context<T>::notify() {
    app_.notify(id_);
}

template <class T>
template <class Event>
void Context<T>::emit(Event event) {
    app_.emit(id_, std::move(event));
}

template <class T>
template <class E, class F>
Subscription Context<T>::observe(const Entity<E>& entity, F f) {
    // Two weak handles guard this callback: App::observe checks the observed entity and the lambda
    // checks this one. Whichever is gone first, the callback answers false.
    return app_
        .observe(entity,
                 [me = weak_entity(), f = std::move(f)](Entity<E> observed, App& app) mutable -> bool {
                     auto self = me.upgrade();
                     if (!self) {
                         return false;
                     }
                     // This entity is leased while f runs. If it observes itself, observed names
                     // that same leased value, so f must use its T& and not observed.read().
                     self->update(app, [&](T& value, Context<T>& cx) { f(value, std::move(observed), cx); });
                     return true;
                 })
        .owned_by(app_, id_);
}

template <class T>
template <class Event, class E, class F>
Subscription Context<T>::subscribe(const Entity<E>& entity, F f) {
    return app_
        .template subscribe<Event>(
            entity,
            [me = weak_entity(), f = std::move(f)](Entity<E> emitter, const Event& event,
                                                   App& app) mutable -> bool {
                auto self = me.upgrade();
                if (!self) {
                    return false;
                }
                // The event is passed by reference to the queued box, so f must copy whatever it
                // wants to keep after returning.
                self->update(app, [&](T& value, Context<T>& cx) { f(value, std::move(emitter), event, cx); });
                return true;
            })
        .owned_by(app_, id_);
}

template <class T>
template <class G, class F>
Subscription Context<T>::observe_global(F f) {
    return app_
        .template observe_global<G>([me = weak_entity(), f = std::move(f)](App& app) mutable -> bool {
            auto self = me.upgrade();
            if (!self) {
                return false;
            }
            // f is not given the global; it reads the new value through cx when it needs it.
            self->update(app, [&](T& value, Context<T>& cx) { f(value, cx); });
            return true;
        })
        .owned_by(app_, id_);
}

template <class T>
template <class F>
void Context<T>::defer(F f) {
    // The weak handle keeps a queued callback from prolonging the entity's life. If the entity is
    // released first, f is silently skipped.
    app_.defer([me = weak_entity(), f = std::move(f)](App& app) mutable {
        if (auto self = me.upgrade()) {
            self->update(app, [&](T& value, Context<T>& cx) { f(value, cx); });
        }
    });
}

template <class T>
template <class F>
auto Context<T>::spawn(F f) {
    // The task gets a weak handle rather than a T& because it can resume long after this call.
    // Each access goes through me.update(), which reports EntityReleased when the entity is gone.
    return app_.spawn([me = weak_entity(), f = std::move(f)](App& app) mutable { return f(me, app); });
}

template <class T>
template <class F>
auto Context<T>::spawn_in(AnyWindowHandle window, F f) {
    return app_.spawn_in(window, [me = weak_entity(), f = std::move(f)](AnyWindowHandle w, App& app) mutable {
        return f(me, w, app);
    });
}

// --- Globals ---------------------------------------------------------------------------------------

template <class G>
std::optional<G> App::set_global(G value) {
    UpdateScope scope(*this);
    const TypeId type = TypeId::of<G>();
    std::optional<G> previous;
    // The old value is taken out first so that it can be returned; the result is empty when there
    // was none.
    if (auto old = take_global(type, /*for_update=*/false)) {
        previous.emplace(std::move(static_cast<GlobalValueOf<G>*>(old.get())->value));
    }
    put_global(type, std::make_unique<GlobalValueOf<G>>(std::move(value)), /*after_update=*/true);
    return previous;
}

template <class G>
const G* App::try_global() const {
    // While update_global() has the value out, this lookup finds nothing, so null can mean either
    // absent or being updated.
    GlobalValue* value = find_global(TypeId::of<G>());
    return value != nullptr ? static_cast<const G*>(value->get()) : nullptr;
}

template <class G>
const G& App::global() const {
    const G* value = try_global<G>();
    if (value == nullptr) {
        fatal(std::string("there is no global of type ").append(type_name<G>()) +
              " (or it is being updated)");
    }
    return *value;
}

template <class G>
bool App::has_global() const {
    return try_global<G>() != nullptr;
}

template <class G>
const G& App::ensure_global() {
    if (const G* value = try_global<G>()) {
        return *value;
    }
    set_global<G>(G{});
    return global<G>();
}

template <class G, class F>
decltype(auto) App::update_global(F&& f) {
    UpdateScope scope(*this);
    const TypeId type = TypeId::of<G>();
    // The destructor puts the global back even when f throws, and before the outer scope ends.
    // Only the owning pointer moves, so the G keeps its address throughout.
    struct Restore {
        App& app;
        TypeId type;
        std::unique_ptr<GlobalValue> value;
        ~Restore() { app.put_global(type, std::move(value), /*after_update=*/true); }
    } lease{*this, type, take_global(type, /*for_update=*/true)};
    return std::invoke(std::forward<F>(f), *static_cast<G*>(lease.value->get()), *this);
}

template <class G>
std::optional<G> App::remove_global() {
    auto value = take_global(TypeId::of<G>(), /*for_update=*/false);
    if (!value) {
        return std::nullopt;
    }
    // Nothing is put back after a removal, so the change is announced here directly. Removing a
    // global that was absent returns earlier and announces nothing.
    global_changed(TypeId::of<G>());
    return std::optional<G>(std::move(static_cast<GlobalValueOf<G>*>(value.get())->value));
}

template <class G, class F>
Subscription App::observe_global(F f) {
    return insert_global_observer(TypeId::of<G>(), [f = std::move(f)](App& app) mutable -> bool {
        return detail::invoke_keep(f, app);
    });
}

// --- Tasks -----------------------------------------------------------------------------------------

template <class F>
requires TaskType<std::invoke_result_t<F&, App&>>
auto App::spawn(F f) {
    return foreground_.spawn([this, f = std::move(f)]() mutable { return f(*this); });
}

template <class F>
auto App::spawn_in(AnyWindowHandle window, F f) {
    auto task = foreground_.spawn([this, window, f = std::move(f)]() mutable { return f(window, *this); });
    // If the window is already gone or closing, this cancels the task, but the caller still
    // receives its handle.
    add_window_task(window.window_id(), *task.core());
    return task;
}

// --- Windows ---------------------------------------------------------------------------------------

template <class F>
auto App::open_window(const WindowOptions& options, F build_root_view) {
    using V = typename std::invoke_result_t<F&, Window&, App&>::value_type;
    using Result = std::expected<WindowHandle<V>, PlatformError>;
    UpdateScope scope(*this);
    auto window = create_window(options);
    if (!window) {
        return Result(std::unexpected(std::move(window.error())));
    }
    // The window is already in the App's list here, so the builder can look it up by id. The
    // enclosing scope holds queued effects back until the root view is installed.
    Entity<V> root = std::invoke(build_root_view, **window, *this);
    expect(static_cast<bool>(root), "open_window's builder returned no root view");
    (*window)->root_view_ = AnyView(std::move(root));
    (*window)->refresh();
    return Result(WindowHandle<V>((*window)->id()));
}

template <class F>
Subscription App::on_window_closed(F f) {
    return window_closed_.insert(0, [f = std::move(f)](App& app, WindowId id) mutable -> bool {
        return detail::invoke_keep(f, app, id);
    });
}

template <class F>
void Window::defer(F f) {
    // The id is captured instead of this because the Window may be destroyed before the callback
    // runs. A window that is closing but still listed is skipped too.
    app_.defer([id = id_, f = std::move(f)](App& app) mutable {
        Window* window = app.find_window(id);
        if (window != nullptr && !window->is_closing()) {
            f(*window, app);
        }
    });
}

template <class F>
auto AnyWindowHandle::update(App& app, F&& f) const {
    using R = std::invoke_result_t<F&, Window&, App&>;
    // The return type is spelled out because the branches return different things: an unexpected,
    // an empty success or f's own result.
    return app.update([&](App& a) -> std::expected<R, WindowGone> {
        Window* window = a.find_window(id_);
        if (window == nullptr) {
            return std::unexpected(WindowGone{});
        }
        if constexpr (std::is_void_v<R>) {
            std::invoke(f, *window, a);
            return {};
        } else {
            return std::invoke(f, *window, a);
        }
    });
}

template <class V>
template <class F>
auto WindowHandle<V>::update(App& app, F&& f) const {
    using R = std::invoke_result_t<F&, V&, Window&, Context<V>&>;
    return AnyWindowHandle::update(app, [&](Window& window, App& a) -> R {
        // The downcast stops the program if the root view is not a V. The local handle keeps the
        // view alive even if f replaces the window's root.
        Entity<V> root = window.root_view().entity().template downcast<V>();
        return root.update(a, [&](V& view, Context<V>& cx) -> R { return std::invoke(f, view, window, cx); });
    });
}

template <class V>
std::expected<Entity<V>, WindowGone> WindowHandle<V>::root_view(App& app) const {
    Window* window = app.find_window(window_id());
    if (window == nullptr) {
        return std::unexpected(WindowGone{});
    }
    return window->root_view().entity().template downcast<V>();
}

// --- Views -----------------------------------------------------------------------------------------

template <class V>
AnyView::AnyView(Entity<V> entity) : entity_(std::move(entity).into_any()) {
    static_assert(View<V>, "a root view needs `AnyElement render(Window&, Context<V>&)`");
    // V is fixed inside this lambda, which captures nothing, so render_ can turn an untyped entity
    // back into the right view.
    render_ = [](const AnyEntity& any, Window& window, App& app) -> AnyElement {
        // This must be a named object: it marks the view as the one being rendered until the
        // lambda returns, and a temporary would end at once.
        RenderingView rendering(any.id());
        return any.downcast<V>().update(
            app, [&](V& view, Context<V>& cx) -> AnyElement { return AnyElement(view.render(window, cx)); });
    };
}

// --- Assets ----------------------------------------------------------------------------------------

template <class T>
void Shared<T>::complete(App& app, T value) {
    expect(!state_->value.has_value(), "a shared result was completed twice");
    // The value is stored before anyone is notified, so a view drawn again because of it finds the
    // result ready.
    state_->value.emplace(std::move(value));
    auto waiting = std::move(state_->waiting);
    state_->waiting.clear();
    app.update([&](App& a) {
        // A view that asked twice while the result was pending is listed twice and notified twice,
        // all within this one update.
        for (EntityId view : waiting) {
            a.notify(view);
        }
    });
}

template <Asset A, class Start>
Shared<typename A::Output> App::load_asset(const AssetKey<A>& key, Start start) {
    using Output = typename A::Output;
    auto existing = asset_cache_.find<A>(key);
    Shared<Output> result = existing ? std::move(*existing) : Shared<Output>();
    if (!existing) {
        // The pending result is cached before the load starts. If views A and B ask for one key, A
        // misses and starts the load, B finds the pending entry and starts none, and completion
        // notifies both.
        asset_cache_.insert<A>(key, result);
        // The task's copy shares the same state, so completion still reaches every holder even if
        // the cache has dropped the entry meanwhile.
        spawn([result, start = std::move(start)](App& app) mutable -> Task<void> {
            Output value = co_await start(app);
            result.complete(app, std::move(value));
        }).detach();
    }
    result.notify_when_ready(current_view());
    return result;
}

}  // namespace ui

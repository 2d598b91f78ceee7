#pragma once

// ui::App: the application object. Created and run on the main thread, which becomes the UI thread:
// every entity update, every render and every foreground task runs there.
//
// Sections:
//   running           run, quit, the update cycle and deferred work
//   entities          new_entity, notify, observe, subscribe, emit
//   globals           one value per type, with observers
//   tasks and time    the executors, spawn, timers, the clock
//   windows           open_window, the window list, window-closed subscriptions
//   platform services displays, appearance, URLs, the path chooser, reduced motion
//   assets            the asset cache
//   actions           the action registry, the keymap and application-wide action handlers
//   text              the platform's text system
//
// The update cycle: every change goes through an update (an entity's, a window's, a global's, or
// update() itself). Effects of the change (observers and subscribers told, deferred work, released
// entities, closed windows) are served when the outermost update returns, in the order queued.

#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "ui/actions/action.hpp"
#include "ui/actions/action_registry.hpp"
#include "ui/actions/keymap.hpp"
#include "ui/animation/animation_clock.hpp"
#include "ui/core/callback.hpp"
#include "ui/core/type_id.hpp"
#include "ui/input/dispatch_phase.hpp"
#include "ui/platform/platform.hpp"
#include "ui/runtime/asset_cache.hpp"
#include "ui/runtime/asset_source.hpp"
#include "ui/runtime/context.hpp"
#include "ui/runtime/effect_queue.hpp"
#include "ui/runtime/entity.hpp"
#include "ui/runtime/render_state.hpp"
#include "ui/runtime/subscriber_set.hpp"
#include "ui/runtime/subscription.hpp"
#include "ui/runtime/view.hpp"
#include "ui/tasks/background_executor.hpp"
#include "ui/tasks/foreground_executor.hpp"
#include "ui/tasks/parker.hpp"
#include "ui/tasks/task.hpp"
#include "ui/tasks/timer.hpp"
#include "ui/window/window.hpp"
#include "ui/window/window_handle.hpp"

namespace ui {

class App final : private PlatformHandler {
  public:
    // The calling thread becomes the UI thread.
    explicit App(std::unique_ptr<Platform> platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // --- Running -----------------------------------------------------------------------------
    // Runs the platform's loop; `on_started` opens the first windows. Returns when the last window
    // has closed, or after quit().
    void run(std::function<void(App&)> on_started);
    void quit();
    // After quit(), and while the App is being destroyed.
    bool is_quitting() const { return quitting_; }
    bool is_ui_thread() const { return foreground_.is_ui_thread(); }

    // Runs `f(App&)` as one update; its effects are served when the outermost update returns.
    template <class F>
    decltype(auto) update(F&& f);
    // Runs `f(App&)` at the end of the current update cycle, after what was queued before it.
    void defer(std::function<void(App&)> f);

    // --- Entities ----------------------------------------------------------------------------
    // A new entity holding `build(Context<T>&)`; the context already names the new entity.
    template <class T, class Build>
    requires std::invocable < Build&, Context<T>
    & > Entity<T> new_entity(Build&& build);
    template <class T>
    Entity<std::remove_cvref_t<T>> new_entity(T&& value);

    // Tells the entity's observers at the end of the update and marks the windows that show it for
    // a redraw. An id of an entity that is gone is ignored.
    void notify(EntityId entity);
    // The entity is alive (or queued for release at the end of this update).
    bool entity_exists(EntityId entity) const;
    // `f(Entity<E>, App&)` after each notify of `entity`; ends when `entity` is released.
    template <class E, class F>
    Subscription observe(const Entity<E>& entity, F f);
    // `f(Entity<E>, const Event&, App&)` for each Event that `entity` emits.
    template <class Event, class E, class F>
    Subscription subscribe(const Entity<E>& entity, F f);
    // Queues an event of `emitter` for its subscribers.
    template <class Event>
    void emit(EntityId emitter, Event event);

    // --- Globals -----------------------------------------------------------------------------
    // A window whose last frame read a global (present or not) draws again when it is set, updated
    // or removed, once per update cycle; a change made while a window draws redraws nothing.
    // Stores the one value of type G; returns the value it replaces. Observers are told.
    template <class G>
    std::optional<G> set_global(G value);
    // Stops the program when there is none (or while it is being updated).
    template <class G>
    const G& global() const;
    template <class G>
    const G* try_global() const;
    template <class G>
    bool has_global() const;
    // The global, created with its default value when missing.
    template <class G>
    const G& ensure_global();
    // Runs `f(G&, App&)` with the global leased out for change; observers are told afterwards.
    template <class G, class F>
    decltype(auto) update_global(F&& f);
    // Takes the global out (observers are not told).
    template <class G>
    std::optional<G> remove_global();
    // `f(App&)` after each change of the global G.
    template <class G, class F>
    Subscription observe_global(F f);

    // --- Tasks and time ----------------------------------------------------------------------
    ForegroundExecutor& foreground_executor() { return foreground_; }
    BackgroundExecutor& background_executor() { return background_; }
    // A foreground task `f(App&) -> Task<R>`, or a lazy Task as it is.
    template <class F>
    requires TaskType<std::invoke_result_t<F&, App&>>
    auto spawn(F f);
    template <class T>
    Task<T> spawn(Task<T> task) {
        return foreground_.spawn(std::move(task));
    }
    // A foreground task bound to `window`, cancelled when it closes: `f(AnyWindowHandle, App&)`.
    template <class F>
    auto spawn_in(AnyWindowHandle window, F f);
    // A background task `f() -> Task<R>` (it must not touch the App).
    template <class F>
    auto background_spawn(F f) {
        return background_.spawn(std::move(f));
    }
    Clock& clock() { return platform_->clock(); }
    Timer timer(Duration duration) { return Timer(clock(), duration); }

    // --- Windows -----------------------------------------------------------------------------
    // Opens a window whose root view is `build_root_view(Window&, App&) -> Entity<V>`.
    template <class F>
    auto open_window(const WindowOptions& options, F build_root_view);
    // Open windows in the order they were opened (those closing at the end of this update too).
    std::vector<AnyWindowHandle> windows() const;
    std::optional<AnyWindowHandle> active_window() const;
    // The window, or nullptr once it is gone.
    Window* find_window(WindowId id) const;
    // `f(App&, WindowId)` after any window has closed.
    template <class F>
    Subscription on_window_closed(F f);
    // Marks every window for a redraw.
    void refresh_windows();

    // --- Platform services -------------------------------------------------------------------
    Platform& platform() { return *platform_; }
    void activate(bool ignoring_other_apps) { platform_->activate(ignoring_other_apps); }
    std::vector<Display> displays() const { return platform_->displays(); }
    std::optional<Display> primary_display() const { return platform_->primary_display(); }
    Appearance window_appearance() const { return platform_->appearance(); }
    // The system's preference; the App never copies it into reduced_motion() by itself.
    bool prefers_reduced_motion() const { return platform_->prefers_reduced_motion(); }
    std::expected<void, PlatformError> open_url(std::string_view url) { return platform_->open_url(url); }
    OneshotReceiver<PathPromptAnswer> prompt_for_paths(const PathPromptOptions& options) {
        return platform_->prompt_for_paths(options);
    }

    // The application's reduced-motion flag (set by the theme). A change redraws every window.
    bool reduced_motion() const { return reduced_motion_; }
    void set_reduced_motion(bool reduced);

    // --- Assets ------------------------------------------------------------------------------
    AssetCache& asset_cache() { return asset_cache_; }
    // Where the application's own resources are read from; until one is set, a source that has
    // none. Hand the pointer to background work: the source itself may be read from any thread.
    void set_asset_source(std::shared_ptr<const AssetSource> source) { asset_source_ = std::move(source); }
    std::shared_ptr<const AssetSource> asset_source() const {
        static const auto none = std::make_shared<const EmbeddedAssetSource>();
        return asset_source_ ? asset_source_ : none;
    }
    // The shared result for (A, key), starting its load `start(App&) -> Task<Output>` as a
    // foreground task when there is none. While it is pending, the view being rendered is notified
    // when it completes.
    template <Asset A, class Start>
    Shared<typename A::Output> load_asset(const AssetKey<A>& key, Start start);

    // --- Actions -----------------------------------------------------------------------------
    // Every registered action type, read from the start-up list when the App was made.
    const ActionRegistry& action_registry() const { return action_registry_; }
    // A new action of the type registered under `name`, from its JSON arguments.
    std::expected<BoxedAction, ActionBuildError> build_action(std::string_view name,
                                                              nlohmann::json&& value) const {
        return action_registry_.build_action(name, std::move(value));
    }
    const Keymap& keymap() const { return keymap_; }
    // Appends `bindings`, in their order, after every binding added before.
    void bind_keys(std::vector<KeyBinding> bindings);
    // An application-wide handler of actions of type A: `f(const Action&, DispatchPhase, App&)`,
    // called in the capture phase before the focus path's listeners and in the bubble phase after
    // them. A bubble-phase call stops propagation unless the handler calls propagate().
    template <class A, class F>
    void on_action(F f) {
        global_action_handlers_.push_back(
            {action_type_id<A>, std::function<void(const Action&, DispatchPhase, App&)>(std::move(f))});
    }
    // During an action or event dispatch: let the next handler have it too, or stop it here.
    void propagate() { propagate_event_ = true; }
    void stop_propagation() { propagate_event_ = false; }
    bool is_propagating() const { return propagate_event_; }
    // Runs the application-wide handlers of `action` (capture, then bubble) when no window is the
    // target. True when one stopped it.
    bool dispatch_global_action(const Action& action);

    // --- Text and animation time ---------------------------------------------------------------
    TextSystem& text_system() { return platform_->text_system(); }
    // The clock that element animations and compositor layers read (the platform's, at a speed).
    AnimationClock& animation_clock() { return *animation_clock_; }

    // --- For the framework's own templates ---------------------------------------------------
    // Entity values are boxed; these are the untyped doors to them.
    struct EntityValue {
        virtual ~EntityValue() = default;
        virtual void* get() = 0;
    };
    const void* read_entity(const AnyEntity& entity, TypeId type);
    void adopt_subscription(EntityId owner, Subscription subscription);
    AnyWeakEntity weak_handle(EntityId id, TypeId type) { return AnyWeakEntity::make(*refs_, id, type); }

  private:
    friend class Window;
    template <class T>
    friend class Context;
    template <class T>
    friend class Entity;

    struct ValueSlot {
        std::unique_ptr<EntityValue> value;  // null while leased out, being built, or free
        TypeId type;
        std::uint32_t version = 0;  // 0: free
        bool leased = false;
        bool notify_pending = false;
        std::vector<Subscription> owned;  // detached subscriptions this entity made
    };
    template <class T>
    struct EntityValueOf final : EntityValue {
        template <class Build>
        EntityValueOf(Build& build, Context<T>& cx) : value(std::invoke(build, cx)) {}
        void* get() override { return &value; }
        T value;
    };
    struct GlobalValue {
        virtual ~GlobalValue() = default;
        virtual void* get() = 0;
    };
    template <class G>
    struct GlobalValueOf final : GlobalValue {
        explicit GlobalValueOf(G g) : value(std::move(g)) {}
        void* get() override { return &value; }
        G value;
    };
    struct EventCallback {
        TypeId type;
        std::function<bool(const void*, App&)> call;
    };

    // Keeps an update open; the outermost one serves the effects when it ends.
    class UpdateScope {
      public:
        explicit UpdateScope(App& app);
        ~UpdateScope();
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;

      private:
        App& app_;
    };
    // Takes an entity's value out of its slot for the length of an update.
    class Lease {
      public:
        Lease(App& app, const AnyEntity& entity, TypeId type);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        void* get() const { return value_->get(); }

      private:
        App& app_;
        EntityId id_;
        std::unique_ptr<EntityValue> value_;
    };

    // PlatformHandler
    void on_launch() override;
    void on_wake() override;
    void run_until_parked() override;

    void check_ui_thread(std::string_view what) const;
    void flush_effects();
    void apply(Effect& effect);
    void queue(Effect effect);
    bool release_dropped_entities();
    // Empties an entity's slot (its handles are already freed) and forgets its observers and
    // subscribers; then destroys what it owned and its value.
    void free_slot(EntityId id);
    bool remove_closed_windows();
    void tear_down();

    // Entities
    EntityId reserve_entity(TypeId type);
    void place_entity(EntityId id, std::unique_ptr<EntityValue> value);
    void record_access(EntityId id);
    void check_handle(const AnyEntity& entity) const;
    void queue_event(EntityId emitter, TypeId type, std::unique_ptr<EventBox> event);
    Subscription insert_observer(EntityId entity, std::function<bool(App&)> callback);
    Subscription insert_event_subscriber(EntityId entity, TypeId type,
                                         std::function<bool(const void*, App&)> callback);

    // Globals
    GlobalValue* find_global(TypeId type) const;
    std::unique_ptr<GlobalValue> take_global(TypeId type, bool for_update);
    void put_global(TypeId type, std::unique_ptr<GlobalValue> value, bool after_update);
    // Windows whose last frame read the global draw again.
    void global_changed(TypeId type);
    Subscription insert_global_observer(TypeId type, std::function<bool(App&)> callback);

    // Actions (window dispatch calls these around its focus path)
    struct GlobalActionHandler {
        ActionTypeId type;
        std::function<void(const Action&, DispatchPhase, App&)> handler;
    };
    bool run_global_action_handlers(const Action& action, DispatchPhase phase);

    // Windows
    std::expected<Window*, PlatformError> create_window(const WindowOptions& options);
    void window_state_changed(WindowId id, Effect::Kind kind);
    void draw_window(Window& window);
    void add_window_task(WindowId window, TaskCore& task);

    // Declared first so that they are destroyed last: tasks end before the values they reach.
    std::unique_ptr<Platform> platform_;
    Parker parker_;
    ForegroundExecutor foreground_;
    BackgroundExecutor background_;

    EntityRefs* refs_;
    std::vector<ValueSlot> values_;
    std::vector<EntityId> dropped_;
    EffectQueue effects_;
    std::unordered_map<TypeId, std::unique_ptr<GlobalValue>, TypeIdHash> globals_;
    std::vector<TypeId> leased_globals_;
    SubscriberSet<EntityId, std::function<bool(App&)>, EntityIdHash> observers_;
    SubscriberSet<EntityId, EventCallback, EntityIdHash> event_subscribers_;
    SubscriberSet<TypeId, std::function<bool(App&)>, TypeIdHash> global_observers_;
    SubscriberSet<int, std::function<bool(App&, WindowId)>> window_closed_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::uint64_t next_window_id_ = 1;
    Window* drawing_window_ = nullptr;
    AssetCache asset_cache_;
    std::shared_ptr<const AssetSource> asset_source_;
    std::unique_ptr<AnimationClock> animation_clock_;
    ActionRegistry action_registry_;
    Keymap keymap_;
    std::vector<GlobalActionHandler> global_action_handlers_;
    bool propagate_event_ = true;
    std::function<void(App&)> on_started_;
    int pending_updates_ = 0;
    bool flushing_ = false;
    bool quitting_ = false;
    bool reduced_motion_ = false;
};

}  // namespace ui

#include "ui/runtime/app_templates.hpp"
#include "ui/window/window_templates.hpp"

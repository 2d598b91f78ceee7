/*
 * Holds the state of a running UI (entities, globals, windows, subscriptions) and orders the
 * changes made to it on the UI thread. Changes queue effects; when the outermost UpdateScope
 * closes, flush_effects() applies them, frees dropped entities and removes closed windows until no
 * work is left. pending_updates_ and flushing_ together keep a flush from starting inside an
 * update or another flush. Values being updated are moved out of their storage, which is how
 * nested access is detected. Callbacks may change nearly everything here, so state is detached or
 * reset before foreign code runs.
 */
#include "ui/runtime/app.hpp"

// Sections: construction and teardown · running · the update cycle · entities · globals ·
// subscriptions · reduced motion

#include <algorithm>
#include <string>

#include "ui/actions/builtin_actions.hpp"

namespace ui {

// --- Construction and teardown ---------------------------------------------------------------------

App::App(std::unique_ptr<Platform> platform)
    : platform_(std::move(platform)),
      foreground_([this] { platform_->wake(); }, parker_),
      background_(parker_),
      refs_(new EntityRefs()) {
    // Must hold before the next line dereferences platform_.
    expect(platform_ != nullptr, "an App needs a platform");
    animation_clock_ = std::make_unique<AnimationClock>(platform_->clock());
    detail::link_builtin_actions();
    action_registry_ = ActionRegistry::from_startup_list();
    // Attached last, so the platform receives an App whose clock and action registry are already
    // set.
    platform_->attach(*this);
}

App::~App() {
    tear_down();
}

// flushing_ is set and not reset here, so from then on queue() only stores effects, a closing
// UpdateScope doesn't flush and on_wake() runs no tasks. Destructors may therefore still call into
// the App while it is emptied.
void App::tear_down() {
    quitting_ = true;
    // Effects are no longer served: what is queued is dropped, and nothing new is flushed.
    flushing_ = true;
    // All windows are marked before the first is torn down, so code run by one teardown finds the
    // others already closing.
    for (auto& window : windows_) {
        window->closing_ = true;
    }
    while (!windows_.empty()) {
        // Taken off the list before its teardown runs, so a walk over windows_ from there doesn't
        // meet a half-dismantled window.
        std::unique_ptr<Window> window = std::move(windows_.back());
        windows_.pop_back();
        window->tear_down();
    }
    // Values may hold tasks, tasks may hold values: go round until nothing is left.
    for (bool any = true; any;) {
        any = false;
        effects_.clear();
        while (!globals_.empty()) {
            // The node leaves the map first and its value dies at the end of the loop body, so a
            // destructor that looks at globals_ finds a consistent map.
            auto node = globals_.extract(globals_.begin());
            any = true;
        }
        asset_cache_.clear();
        // Goes by index and rereads the size, because a value's destructor may add slots and move
        // the vector. Version 0 marks a free slot.
        for (std::uint32_t index = 0; index < values_.size(); ++index) {
            ValueSlot& slot = values_[index];
            if (slot.version == 0) {
                continue;
            }
            const EntityId id{index, slot.version};
            refs_->free_unconditionally(id);
            free_slot(id);
            any = true;
        }
        refs_->take_dropped(dropped_);
        // Asked before the shutdown below: tasks found here force another round, since destroying
        // them may release values or queue more work.
        if (foreground_.live_tasks() != 0 || foreground_.has_pending()) {
            any = true;
        }
        foreground_.shut_down();
        background_.shut_down();
    }
    effects_.clear();
    refs_->release_table();
    refs_ = nullptr;
}

// --- Running ---------------------------------------------------------------------------------------

void App::run(std::function<void(App&)> on_started) {
    check_ui_thread("App::run");
    on_started_ = std::move(on_started);
    platform_->run();
}

void App::quit() {
    quitting_ = true;
    platform_->quit();
}

// Running inside update() holds back the effects of the start callback until it has returned. The
// callback is moved out first, so a second launch finds none and does nothing.
void App::on_launch() {
    update([this](App&) {
        if (on_started_) {
            auto on_started = std::move(on_started_);
            on_started(*this);
        }
    });
}

void App::on_wake() {
    // Tasks must not run in the middle of an update or a flush, where entities may be leased.
    if (pending_updates_ == 0 && !flushing_) {
        foreground_.run_pending();
    }
}

// Alternates between running foreground tasks and waiting for background work, and returns once
// neither has anything to do.
void App::run_until_parked() {
    check_ui_thread("run_until_parked");
    expect(pending_updates_ == 0 && !flushing_, "run_until_parked() was called inside an update");
    for (;;) {
        if (foreground_.run_pending()) {
            continue;
        }
        parker_.wait_until([this] { return foreground_.has_pending() || background_.is_idle(); });
        // The wait can end with both conditions true, when a background job posts a foreground
        // task as it finishes. Only an empty foreground queue means parked; otherwise the loop
        // runs the new task.
        if (!foreground_.has_pending()) {
            return;
        }
    }
}

void App::check_ui_thread(std::string_view what) const {
    if (!foreground_.is_ui_thread()) {
        fatal(std::string(what) + " was called off the UI thread");
    }
}

// --- The update cycle ------------------------------------------------------------------------------

App::UpdateScope::UpdateScope(App& app) : app_(app) {
    app_.check_ui_thread("an App update");
    ++app_.pending_updates_;
}

// Only the outermost scope flushes: with two nested updates the count goes 2, 1, 0 and the flush
// happens at 0. An update opened by an effect's callback also reaches 0, but flushing_ is set
// then, and the running loop picks up its effects.
App::UpdateScope::~UpdateScope() {
    if (--app_.pending_updates_ == 0 && !app_.flushing_) {
        app_.flush_effects();
    }
}

// Outside an update the effect is applied before this returns, so callers must finish their own
// state changes before queueing.
void App::queue(Effect effect) {
    effects_.push(std::move(effect));
    if (pending_updates_ == 0 && !flushing_) {
        flush_effects();
    }
}

void App::defer(std::function<void(App&)> f) {
    check_ui_thread("App::defer");
    Effect effect;
    effect.kind = Effect::Kind::Defer;
    effect.callback = std::move(f);
    queue(std::move(effect));
}

// Each round takes the first kind of work available, then starts again at the effects. Entities
// are thus released only when the effect queue is empty, and closed windows removed only when no
// dropped entity waits either.
void App::flush_effects() {
    flushing_ = true;
    for (;;) {
        if (!effects_.empty()) {
            // Popped before it is applied, as its callback may push further effects onto the same
            // queue.
            Effect effect = effects_.pop();
            apply(effect);
            continue;
        }
        if (release_dropped_entities()) {
            continue;
        }
        if (remove_closed_windows()) {
            continue;
        }
        break;
    }
    flushing_ = false;
}

void App::apply(Effect& effect) {
    switch (effect.kind) {
        case Effect::Kind::Notify: {
            // The entity may have been freed between queueing and now; its observers went with it.
            if (!entity_exists(effect.entity)) {
                return;
            }
            // Cleared before the observers run, so one that notifies the same entity again queues
            // a new effect instead of being swallowed as a duplicate.
            values_[effect.entity.index].notify_pending = false;
            observers_.emit(effect.entity,
                            [this](std::function<bool(App&)>& callback) { return callback(*this); });
            return;
        }
        case Effect::Kind::Emit: {
            if (!entity_exists(effect.entity)) {
                return;
            }
            // The box belongs to the effect, so the event pointer is valid only during this emit.
            const void* event = effect.event->get();
            const TypeId type = effect.type;
            event_subscribers_.emit(effect.entity, [&](EventCallback& callback) {
                // One list per emitter holds subscribers of several event types; those of another
                // type answer true without being called.
                return callback.type != type || callback.call(event, *this);
            });
            return;
        }
        case Effect::Kind::Defer:
            effect.callback(*this);
            return;
        case Effect::Kind::GlobalChanged:
            global_observers_.emit(effect.type,
                                   [this](std::function<bool(App&)>& callback) { return callback(*this); });
            return;
        case Effect::Kind::WindowActivation:
        case Effect::Kind::WindowVisibility:
        case Effect::Kind::WindowAppearance:
        case Effect::Kind::WindowBounds: {
            // Looked up by id when applied, because the window may have closed since the effect
            // was queued.
            Window* window = find_window(effect.window);
            if (window == nullptr) {
                return;
            }
            if (effect.kind == Effect::Kind::WindowActivation) {
                window->emit_activation();
            } else if (effect.kind == Effect::Kind::WindowVisibility) {
                window->emit_visibility();
            } else if (effect.kind == Effect::Kind::WindowAppearance) {
                window->emit_appearance();
            } else {
                window->emit_bounds();
            }
            return;
        }
        case Effect::Kind::WindowClosed: {
            const WindowId id = effect.window;
            // These observers watch no particular window, so all share key 0 and receive the id as
            // an argument.
            window_closed_.emit(
                0, [&](std::function<bool(App&, WindowId)>& callback) { return callback(*this, id); });
            return;
        }
    }
}

// --- Entities --------------------------------------------------------------------------------------

EntityId App::reserve_entity(TypeId type) {
    check_ui_thread("new_entity");
    const EntityId id = refs_->allocate();
    // Growing may move all slots, so a ValueSlot reference must not be kept across the creation of
    // an entity. Index 7 with five slots grows the vector to eight.
    if (id.index >= values_.size()) {
        values_.resize(id.index + 1);
    }
    ValueSlot& slot = values_[id.index];
    slot = ValueSlot{};
    slot.type = type;
    slot.version = id.version;
    // The value stays null until place_entity(), so reading or updating the entity from its own
    // constructor code ends in a fatal error.
    slot.leased = true;  // being built
    return id;
}

void App::place_entity(EntityId id, std::unique_ptr<EntityValue> value) {
    ValueSlot& slot = values_[id.index];
    slot.value = std::move(value);
    slot.leased = false;
}

// The version tells apart successive users of one slot: if index 3 is taken again at version 2, an
// old id with version 1 no longer matches. Freed slots are reset, so they match no live id.
bool App::entity_exists(EntityId id) const {
    return !id.is_none() && id.index < values_.size() && values_[id.index].version == id.version;
}

void App::check_handle(const AnyEntity& entity) const {
    expect(static_cast<bool>(entity), "an empty entity handle was used");
    // The reference table identifies the App, so a handle from another App can't index into this
    // one's slots.
    expect(entity.refs() == refs_, "an entity handle was used with an App it does not belong to");
}

void App::record_access(EntityId id) {
    // Noted only during a draw; notify() later asks each window whether it depends on the changed
    // entity.
    if (drawing_window_ != nullptr) {
        drawing_window_->accessing_.push_back(id);
    }
}

const void* App::read_entity(const AnyEntity& entity, TypeId type) {
    check_ui_thread("Entity::read");
    check_handle(entity);
    const ValueSlot& slot = values_[entity.id().index];
    // The value is handed out as a void pointer, so this check is what makes the caller's cast
    // correct.
    expect(slot.type == type, "an entity was read as a type it does not hold");
    if (slot.value == nullptr) {
        fatal(std::string("an entity of type ").append(type.name()) +
              " was read while it is being updated (or built); read it after that update returns");
    }
    record_access(entity.id());
    return slot.value->get();
}

// Moves the value out of its slot for the length of the update. A nested read or update of the
// same entity then finds null and stops, and the value keeps its address even if new entities make
// the slots move.
App::Lease::Lease(App& app, const AnyEntity& entity, TypeId type) : app_(app), id_(entity.id()) {
    app_.check_handle(entity);
    ValueSlot& slot = app_.values_[id_.index];
    expect(slot.type == type, "an entity was updated as a type it does not hold");
    if (slot.value == nullptr) {
        fatal(std::string("an entity of type ").append(type.name()) +
              " was updated while it is already being updated (or built): updates of one entity can't nest");
    }
    value_ = std::move(slot.value);
    slot.leased = true;
    app_.record_access(id_);
}

App::Lease::~Lease() {
    // Found again by index, since the update may have created entities and moved the slots.
    ValueSlot& slot = app_.values_[id_.index];
    slot.value = std::move(value_);
    slot.leased = false;
}

void App::notify(EntityId id) {
    check_ui_thread("notify");
    if (!entity_exists(id)) {
        return;
    }
    // Done before the duplicate check below, because a window may have become clean again while an
    // earlier notification is still queued.
    for (auto& window : windows_) {
        if (!window->dirty_ && window->depends_on(id)) {
            window->refresh();
        }
    }
    ValueSlot& slot = values_[id.index];
    // Repeated calls before the effect is applied collapse into one: three in one update run the
    // observers once.
    if (slot.notify_pending) {
        return;
    }
    slot.notify_pending = true;
    Effect effect;
    effect.kind = Effect::Kind::Notify;
    effect.entity = id;
    queue(std::move(effect));
}

// Events are not merged as notifications are: two emits deliver two events, in order. Whether the
// emitter still exists is checked on delivery.
void App::queue_event(EntityId emitter, TypeId type, std::unique_ptr<EventBox> event) {
    check_ui_thread("emit");
    Effect effect;
    effect.kind = Effect::Kind::Emit;
    effect.entity = emitter;
    effect.type = type;
    effect.event = std::move(event);
    queue(std::move(effect));
}

// Returns true whenever candidates were waiting, even if none could be freed, so the flush loop
// goes round again and sees handles dropped meanwhile.
bool App::release_dropped_entities() {
    refs_->take_dropped(dropped_);
    if (dropped_.empty()) {
        return false;
    }
    std::vector<EntityId> dropped;
    // Works on a local list, since destructors run by free_slot() may call back into the App.
    dropped.swap(dropped_);
    for (EntityId id : dropped) {
        if (!entity_exists(id) || !refs_->free_if_unreferenced(id)) {
            continue;  // a weak handle was upgraded since, or it went already
        }
        expect(!values_[id.index].leased, "an entity was released while it was being updated");
        free_slot(id);  // may drop further handles; the next round releases them
    }
    dropped.clear();
    // Hands the emptied buffer back, so its capacity serves the next round without a new
    // allocation.
    if (dropped_.capacity() < dropped.capacity()) {
        dropped_.swap(dropped);
    }
    return true;
}

// Moves the contents out and resets the slot before destroying them. The slot reference must not
// be used after that, as destructors may create entities and move the vector. Owned subscriptions
// end before the value itself dies.
void App::free_slot(EntityId id) {
    ValueSlot& slot = values_[id.index];
    auto value = std::move(slot.value);
    auto owned = std::move(slot.owned);
    slot = ValueSlot{};
    observers_.remove_key(id);
    event_subscribers_.remove_key(id);
    // Last, with the slot already free: they may drop handles or queue work of their own.
    owned.clear();
    value.reset();
}

// --- Globals ---------------------------------------------------------------------------------------

App::GlobalValue* App::find_global(TypeId type) const {
    if (drawing_window_ != nullptr) {
        drawing_window_->record_global_read(type);  // a read of a missing global counts too
    }
    const auto found = globals_.find(type);
    return found != globals_.end() ? found->second.get() : nullptr;
}

// Takes the global out of the map; put_global() must follow to end an update. With for_update a
// missing global is fatal, otherwise it gives null.
std::unique_ptr<App::GlobalValue> App::take_global(TypeId type, bool for_update) {
    check_ui_thread("a global's change");
    // A global under update is absent from the map, so without this list a nested change would
    // look like a global that was never set.
    const bool leased =
        std::find(leased_globals_.begin(), leased_globals_.end(), type) != leased_globals_.end();
    if (leased) {
        fatal(std::string("the global ").append(type.name()) +
              " was changed while it is being updated: updates of one global can't nest");
    }
    auto node = globals_.extract(type);
    if (node.empty()) {
        if (for_update) {
            fatal(std::string("update_global of ").append(type.name()) + ", which is not set");
        }
        return nullptr;
    }
    if (for_update) {
        leased_globals_.push_back(type);
    }
    return std::move(node.mapped());
}

void App::global_changed(TypeId type) {
    // A change made while a window draws is a provider swapping a global in and back around its
    // content: it redraws nothing (else two windows with providers would draw each other forever).
    if (drawing_window_ != nullptr) {
        return;
    }
    for (auto& window : windows_) {
        if (!window->dirty_ && window->depends_on_global(type)) {
            window->refresh();
        }
    }
}

// The value is back in the map before windows or observers hear of it, because queue() may flush
// at once and an observer may read it. The effect is queued even during a draw, where
// global_changed() refreshes nothing.
void App::put_global(TypeId type, std::unique_ptr<GlobalValue> value, bool after_update) {
    std::erase(leased_globals_, type);
    globals_[type] = std::move(value);
    if (after_update) {
        global_changed(type);
        Effect effect;
        effect.kind = Effect::Kind::GlobalChanged;
        effect.type = type;
        queue(std::move(effect));
    }
}

// --- Subscriptions ---------------------------------------------------------------------------------

Subscription App::insert_observer(EntityId entity, std::function<bool(App&)> callback) {
    check_ui_thread("observe");
    return observers_.insert(entity, std::move(callback));
}

Subscription App::insert_event_subscriber(EntityId entity, TypeId type,
                                          std::function<bool(const void*, App&)> callback) {
    check_ui_thread("subscribe");
    return event_subscribers_.insert(entity, EventCallback{type, std::move(callback)});
}

Subscription App::insert_global_observer(TypeId type, std::function<bool(App&)> callback) {
    check_ui_thread("observe_global");
    return global_observers_.insert(type, std::move(callback));
}

// Ties the subscription to the owner's slot, so free_slot() ends it with the entity. A strong
// count of zero means the owner is dropped though its slot isn't freed yet, and counts as gone.
void App::adopt_subscription(EntityId owner, Subscription subscription) {
    if (!entity_exists(owner) || refs_->strong_count(owner) == 0) {
        return;  // the owner is gone: the subscription ends here
    }
    values_[owner.index].owned.push_back(std::move(subscription));
}

void Subscription::detach() && {
    if (app_ != nullptr && !owner_.is_none()) {
        // app_ is nulled before the move, so the adopted subscription no longer carries the App
        // pointer.
        App* app = std::exchange(app_, nullptr);
        app->adopt_subscription(owner_, std::move(*this));
        return;
    }
    // With no owner to adopt it, the unsubscribe function is discarded uncalled and the callback
    // stays registered.
    unsubscribe_ = {};
}

// --- Reduced motion --------------------------------------------------------------------------------

void App::set_reduced_motion(bool reduced) {
    // Setting the same value again must not redraw the windows.
    if (reduced == reduced_motion_) {
        return;
    }
    reduced_motion_ = reduced;
    refresh_windows();
}

}  // namespace ui

namespace ui {

// --- Actions ---------------------------------------------------------------------------------------

void App::bind_keys(std::vector<KeyBinding> bindings) {
    check_ui_thread("bind_keys");
    keymap_.add_bindings(std::move(bindings));
}

// Runs the matching handlers in the order they were added and returns true as soon as one stops
// the action. In the capture phase a handler must clear propagate_event_ to stop it; in the bubble
// phase it must set the flag to let it pass. If the first of two bubble handlers propagates and
// the second does nothing, both run and the result is true.
bool App::run_global_action_handlers(const Action& action, DispatchPhase phase) {
    const ActionTypeId type = action.type_id();
    // Handlers added while dispatching wait for the next action.
    const std::size_t count = global_action_handlers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (global_action_handlers_[i].type != type) {
            continue;
        }
        // Copied: a handler may add handlers, which moves the list.
        auto handler = global_action_handlers_[i].handler;
        if (phase == DispatchPhase::Bubble) {
            propagate_event_ = false;  // handled unless the handler asks to propagate
        }
        handler(action, phase, *this);
        if (!propagate_event_) {
            return true;
        }
    }
    return false;
}

bool App::dispatch_global_action(const Action& action) {
    check_ui_thread("dispatch_global_action");
    // Both phases share one update, so effects queued by handlers wait until the dispatch is over.
    return update([&](App&) {
        // The previous dispatch may have left this false, which would make the first capture
        // handler appear to stop the action.
        propagate_event_ = true;
        if (run_global_action_handlers(action, DispatchPhase::Capture)) {
            return true;
        }
        return run_global_action_handlers(action, DispatchPhase::Bubble);
    });
}

}  // namespace ui

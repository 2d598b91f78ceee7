/*
 * Folds the focus and visibility of the registered windows into two application-wide answers, kept
 * in the Focus global, and tells the query client's listeners when they change. Each registered
 * window has a watcher entity whose two observers update that window's entry. Later changes run as
 * steps through with_focus, which collects their effects in an Outcome and acts on it after the
 * global is released. Loss of focus takes effect only after a grace period, while visibility
 * changes at once.
 */
#include "vemo_ui/query/src/focus.hpp"

#include <algorithm>

#include "vemo_ui/query/src/client.hpp"

namespace vemo_query::focus {

namespace {

// What one step changed, gathered while Focus is leased out and acted on after it is back: the
// listeners are told, and the task and watcher handles dropped, with the global in place, so that
// their code may use the layer again.
struct Outcome {
    bool focus_returned = false;
    // Empty when the answer did not change, otherwise the new answer.
    std::optional<bool> visibility;
    std::optional<ui::Task<void>> dropped_task;
    std::optional<ui::Entity<WindowWatcher>> dropped_watcher;
};

// With no windows left this is false, as is any_visible, so closing the last window counts as
// losing both.
bool any_focused(const Focus& focus) {
    return std::any_of(focus.windows.begin(), focus.windows.end(),
                       [](const auto& entry) { return entry.second.focused; });
}

bool any_visible(const Focus& focus) {
    return std::any_of(focus.windows.begin(), focus.windows.end(),
                       [](const auto& entry) { return entry.second.visible; });
}

void store_focused(Focus& focus, bool value, Outcome& out) {
    if (value == focus.focused) {
        return;
    }
    focus.focused = value;
    out.focus_returned = value;  // a loss is never told
}

void store_visible(Focus& focus, bool value, Outcome& out) {
    if (value == focus.visible) {
        return;
    }
    focus.visible = value;
    out.visibility = value;
}

// If window A is deactivated and B activated 10 ms later, the first call starts the grace and the
// second drops it; focused stays true throughout and no listener is told.
void focus_changed(Focus& focus, ui::App& app, Outcome& out) {
    if (any_focused(focus)) {
        if (focus.pending_blur) {
            out.dropped_task = std::move(focus.pending_blur);
            // A moved-from optional still counts as holding a value. Without the reset the test
            // for a running grace would stay true and no later loss of focus could start one.
            focus.pending_blur.reset();
        }
        store_focused(focus, true, out);
        return;
    }
    // A running grace is never restarted: its 50 ms count from the first deactivation.
    if (!focus.focused || focus.pending_blur) {
        return;
    }
    ui::Timer timer = app.timer(kBlurGrace);
    focus.pending_blur = app.spawn([timer = std::move(timer)](ui::App& a) mutable -> ui::Task<void> {
        co_await std::move(timer);
        blur_after_grace(a);
    });
}

void tell(ui::App& app, const Outcome& out) {
    if (!out.focus_returned && !out.visibility) {
        return;
    }
    // With no client installed the change is not kept for later; the stored answers have moved on
    // all the same.
    const auto* client = app.try_global<QueryClient>();
    if (client == nullptr || client->state == nullptr) {
        return;
    }
    // A handle of its own keeps the state alive through both calls, even if a listener replaces
    // the QueryClient global.
    const std::shared_ptr<QueryClientState> state = client->state;
    if (out.focus_returned) {
        notify_listeners(state, app, FocusHook{});
    }
    if (out.visibility) {
        notify_listeners(state, app, VisibilityHook{*out.visibility});
    }
}

// Runs `step(Focus&, App&, Outcome&)` on the global (created with its defaults when `create`),
// then tells and drops what the step gathered.
template <class Step>
void with_focus(ui::App& app, bool create, Step step) {
    if (create) {
        (void)app.ensure_global<Focus>();
    }
    // Declared outside the update so that handles moved into it survive the step and are destroyed
    // only after the lease has ended.
    Outcome out;
    app.update_global<Focus>([&](Focus& focus, ui::App& a) { step(focus, a, out); });
    out.dropped_task.reset();
    out.dropped_watcher.reset();
    tell(app, out);
}

// Returns false once the watcher is gone and true otherwise. A window without an entry changes
// nothing in the map, but the application-wide answer is still worked out again.
bool on_window_activation(const ui::WeakEntity<WindowWatcher>& weak, ui::WindowId id, ui::Window& window,
                          ui::App& app) {
    auto watcher = weak.upgrade();
    if (!watcher) {
        return false;
    }
    watcher->update(app, [&](WindowWatcher&, ui::Context<WindowWatcher>& cx) {
        const bool active = window.is_active();
        with_focus(cx, /*create=*/false, [&](Focus& focus, ui::App& a, Outcome& out) {
            if (auto entry = focus.windows.find(id); entry != focus.windows.end()) {
                entry->second.focused = active;
            }
            focus_changed(focus, a, out);
        });
    });
    return true;
}

bool on_window_visibility(const ui::WeakEntity<WindowWatcher>& weak, ui::WindowId id,
                          bool hidden_or_minimized, ui::App& app) {
    auto watcher = weak.upgrade();
    if (!watcher) {
        return false;
    }
    watcher->update(app, [&](WindowWatcher&, ui::Context<WindowWatcher>& cx) {
        with_focus(cx, /*create=*/false, [&](Focus& focus, ui::App&, Outcome& out) {
            if (auto entry = focus.windows.find(id); entry != focus.windows.end()) {
                entry->second.visible = !hidden_or_minimized;
            }
            // With two windows shown, minimizing one leaves the answer true and nobody is told;
            // minimizing the second tells false at once.
            store_visible(focus, any_visible(focus), out);
        });
    });
    return true;
}

}  // namespace

void subscribe_query_focus(ui::Window& window, ui::App& app) {
    const ui::WindowId id = window.id();
    (void)app.ensure_global<Focus>();
    if (app.global<Focus>().windows.contains(id)) {
        return;  // registered already
    }
    // One close observer serves all windows, so only the first registration installs it. It lives
    // in Focus and lasts as long as that holds it.
    if (!app.global<Focus>().window_closed) {
        auto subscription =
            app.on_window_closed([](ui::App& a, ui::WindowId closed) { on_window_closed(a, closed); });
        app.update_global<Focus>(
            [&](Focus& focus, ui::App&) { focus.window_closed = std::move(subscription); });
    }
    auto watcher = app.new_entity<WindowWatcher>([&](ui::Context<WindowWatcher>& cx) {
        WindowWatcher w;
        // The watcher owns this subscription, so a strong handle in the callback would make the
        // watcher keep itself alive.
        w.activation = window.observe_activation([weak = cx.weak_entity(), id](ui::Window& win, ui::App& a) {
            return on_window_activation(weak, id, win, a);
        });
        w.visibility =
            window.observe_visibility([weak = cx.weak_entity(), id](bool hidden, ui::Window&, ui::App& a) {
                return on_window_visibility(weak, id, hidden, a);
            });
        return w;
    });
    const bool active = window.is_active();
    const bool hidden = window.is_hidden_or_minimized();
    // Nothing is recomputed and nobody is told: the application-wide answers wait for a change.
    app.update_global<Focus>([&](Focus& focus, ui::App&) {
        focus.windows.emplace(id, WindowEntry{std::move(watcher), active, !hidden});
    });
}

void on_window_closed(ui::App& app, ui::WindowId id) {
    if (!app.has_global<Focus>()) {
        return;
    }
    with_focus(app, /*create=*/false, [&](Focus& focus, ui::App& a, Outcome& out) {
        auto entry = focus.windows.find(id);
        if (entry == focus.windows.end()) {
            return;
        }
        // Moved out before the erase, which would otherwise destroy the watcher and its
        // subscriptions while Focus is leased.
        out.dropped_watcher = std::move(entry->second.watcher);
        focus.windows.erase(entry);
        // Has to follow the erase, or the closing window would still count as visible. Closing the
        // only focused window starts the grace like a deactivation.
        const bool visible = any_visible(focus);
        focus_changed(focus, a, out);
        store_visible(focus, visible, out);
    });
}

void on_window_focus_changed(ui::App& app) {
    with_focus(app, /*create=*/false,
               [](Focus& focus, ui::App& a, Outcome& out) { focus_changed(focus, a, out); });
}

// Sets the answer without touching the window entries or a running grace. After set_focused(false)
// with a window still focused, the next focus_changed turns it back to true and tells the
// listeners.
void set_focused(bool value, ui::App& app) {
    with_focus(app, /*create=*/true,
               [&](Focus& focus, ui::App&, Outcome& out) { store_focused(focus, value, out); });
}

void set_visible(bool value, ui::App& app) {
    with_focus(app, /*create=*/true,
               [&](Focus& focus, ui::App&, Outcome& out) { store_visible(focus, value, out); });
}

void blur_after_grace(ui::App& app) {
    with_focus(app, /*create=*/true, [](Focus& focus, ui::App&, Outcome& out) {
        if (focus.pending_blur) {
            out.dropped_task = std::move(focus.pending_blur);  // the task's own handle
            focus.pending_blur.reset();
        }
        // A window registered as active during the grace does not cancel it, since registration
        // recomputes nothing. This check sees that window's entry and keeps the focus.
        if (any_focused(focus)) {
            return;
        }
        store_focused(focus, false, out);
    });
}

}  // namespace vemo_query::focus

#include "ui/runtime/app.hpp"

// Keyboard input and actions: key listeners along the focus path, the keymap with pending
// multi-chord sequences, action dispatch (application handlers around the focus path), and the
// framework's own Tab handling.

#include <chrono>

namespace ui {

namespace {
// How long the first chords of a sequence wait for the next one.
constexpr std::chrono::milliseconds kKeystrokeSequenceTimeout{1000};
}  // namespace

bool Window::dispatch_key(const PlatformInput& event, std::size_t kind) {
    const auto path = rendered_frame_.dispatch_tree.focus_path(focused());
    app_.propagate();
    default_prevented_ = false;
    const auto run = [&](DispatchPhase phase) {
        const auto visit = [&](std::size_t node_index) {
            const auto& listeners = rendered_frame_.dispatch_tree.node(node_index).key_listeners;
            for (std::size_t i = 0; i < listeners.size(); ++i) {
                if (listeners[i].kind != kind) {
                    continue;
                }
                listeners[i].listener(event, phase, *this, app_);
                if (!app_.is_propagating()) {
                    return true;
                }
            }
            return false;
        };
        if (phase == DispatchPhase::Capture) {
            for (const std::size_t node : path) {
                if (visit(node)) {
                    return true;
                }
            }
            return false;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (visit(*it)) {
                return true;
            }
        }
        return false;
    };
    if (run(DispatchPhase::Capture)) {
        return true;
    }
    const auto* down = std::get_if<KeyDownEvent>(&event);
    if (down != nullptr && dispatch_keystroke(down->keystroke, path)) {
        return true;
    }
    app_.propagate();
    if (run(DispatchPhase::Bubble)) {
        return true;
    }
    // The framework's own keys: Tab and Shift-Tab move the focus when nothing took them.
    if (down != nullptr && down->keystroke.key == "tab" && !down->keystroke.modifiers.control &&
        !down->keystroke.modifiers.alt && !down->keystroke.modifiers.platform) {
        if (down->keystroke.modifiers.shift) {
            focus_previous();
        } else {
            focus_next();
        }
        return true;
    }
    return default_prevented_;
}

void Window::clear_pending_keystrokes() {
    pending_keystrokes_.clear();
    pending_fallback_.clear();
    pending_timeout_ = Task<void>();
}

bool Window::dispatch_keystroke(const Keystroke& keystroke, const std::vector<std::size_t>& path) {
    const Keymap& keymap = app_.keymap();
    const std::vector<KeyContext> chain = rendered_frame_.dispatch_tree.context_chain(path);
    std::vector<Keystroke> typed = pending_keystrokes_;
    typed.push_back(keystroke);
    Keymap::Ranked ranked = keymap.bindings_for_input(typed, chain);
    if (!pending_keystrokes_.empty() && !ranked.pending && ranked.matched.empty()) {
        // The sequence broke off: what its first chords matched on their own runs, and this chord
        // counts by itself.
        std::vector<BoxedAction> fallback = std::move(pending_fallback_);
        clear_pending_keystrokes();
        for (const BoxedAction& action : fallback) {
            if (dispatch_action_on_path(*action, path)) {
                break;
            }
        }
        typed.assign(1, keystroke);
        ranked = keymap.bindings_for_input(typed, chain);
    }
    std::vector<BoxedAction> actions;
    actions.reserve(ranked.matched.size());
    for (const KeyBinding* binding : ranked.matched) {
        actions.push_back(binding->boxed_action());
    }
    if (ranked.pending) {
        pending_keystrokes_ = std::move(typed);
        pending_fallback_ = std::move(actions);
        start_pending_timeout();
        return true;
    }
    clear_pending_keystrokes();
    // The best-ranked binding first; when its action reaches nobody who stops it, the next one.
    for (const BoxedAction& action : actions) {
        if (dispatch_action_on_path(*action, path)) {
            return true;
        }
    }
    return false;
}

void Window::start_pending_timeout() {
    pending_timeout_ = app_.spawn_in(handle(), [](AnyWindowHandle window, App& app) -> Task<void> {
        Timer timer = app.timer(kKeystrokeSequenceTimeout);  // bound first: GCC 12 and co_await temporaries
        co_await timer;
        (void)window.update(app, [](Window& w, App&) {
            std::vector<BoxedAction> fallback = std::move(w.pending_fallback_);
            w.pending_keystrokes_.clear();
            w.pending_fallback_.clear();
            const auto path = w.rendered_frame_.dispatch_tree.focus_path(w.focused());
            for (const BoxedAction& action : fallback) {
                if (w.dispatch_action_on_path(*action, path)) {
                    break;
                }
            }
        });
    });
}

bool Window::dispatch_action_on_path(const Action& action, const std::vector<std::size_t>& path) {
    const ActionTypeId type = action.type_id();
    app_.propagate();
    // Application handlers in the capture phase, then the focus path from the root...
    if (app_.run_global_action_handlers(action, DispatchPhase::Capture)) {
        return true;
    }
    const auto& tree = rendered_frame_.dispatch_tree;
    for (const std::size_t node : path) {
        const auto& listeners = tree.node(node).action_listeners;
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i].type != type || listeners[i].phase != DispatchPhase::Capture) {
                continue;
            }
            listeners[i].listener(action, *this, app_);
            if (!app_.is_propagating()) {
                return true;
            }
        }
    }
    // ...back from the focused element (a bubble-phase listener stops the action unless it asks to
    // propagate), then the application handlers in the bubble phase.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const auto& listeners = tree.node(*it).action_listeners;
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i].type != type || listeners[i].phase != DispatchPhase::Bubble) {
                continue;
            }
            app_.stop_propagation();
            listeners[i].listener(action, *this, app_);
            if (!app_.is_propagating()) {
                return true;
            }
        }
    }
    return app_.run_global_action_handlers(action, DispatchPhase::Bubble);
}

bool Window::dispatch_action(const Action& action) {
    return app_.update([&](App&) {
        return dispatch_action_on_path(action, rendered_frame_.dispatch_tree.focus_path(focused()));
    });
}

}  // namespace ui

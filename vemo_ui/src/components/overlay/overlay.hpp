#pragma once

// What an overlay (a modal, a confirm dialog) needs beyond its own drawing:
//
//   presence       use_presence: whether the overlay is drawn while it opens and while it
//                  animates away, and which transition its motion uses
//   open flag      modal_open_state, chain_callback: the open flag owned by the overlay, by its
//                  caller or by a binding, and the one setter every opening and closing path calls
//   focus          use_overlay_focus, track_overlay_focus: focus moves in when the overlay opens
//                  and back when it closes; with the trap on, Tab and Shift-Tab stay inside
//
// Each is called while a view renders, with the window and the App. Their state is element state
// under the id the caller passes, taken below the current element (the Modal calls them inside
// its own id); nothing here is global. Frames that render no view keep that state. Focus moves
// run after the frame that asked for them (Window::defer) and are dropped with the window.
// UI thread only.

#include <optional>

#include "ui/elements/div.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/input/focus.hpp"
#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/controllable/controllable.hpp"
#include "vemo_ui/src/components/motion/transition.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::overlay {

// --- Presence -------------------------------------------------------------------------------------

// What use_presence keeps under its id.
struct PresenceState {
    // When the transition started by the last change of the open flag has settled, on the
    // animation clock; absent while nothing runs.
    std::optional<ui::Instant> deadline;
    // The open flag of the last render. A new state takes the flag of its first render, so that
    // render never animates: created open shows at once, created closed stays unmounted.
    bool open = false;
};

// One render's answer.
struct Presence {
    // What the overlay's motion uses: the standard ease-out over the effective duration, or None
    // (values jump) when that is zero. Never a zero-length tween.
    motion::Transition transition;
    // 1 settled open, 0 settled closed, 0.5 while a transition runs: a marker, not a sampled value.
    float progress = 0;
    // Draw the overlay: open, or closed with its exit still running.
    bool mounted = false;
    bool open = false;
    // The open flag rose on this render: the overlay's motion restarts from its hidden values.
    bool entered = false;
};

// Whether the overlay `id` is drawn, given this render's `open` flag. The effective duration is
// `duration` when `animate` holds and motion is enabled (theme::motion_enabled), else zero. Each
// change of the flag restarts the deadline with the whole effective duration from now, so a
// reversal half-way lasts the full duration again; while a deadline runs, the view is rendered
// again when it passes (a wake-up under the child "settle" of `id`). A duration that takes the
// deadline past the clock's range stops the program.
Presence use_presence(const ui::ElementId& id, bool open, ui::Duration duration, bool animate,
                      ui::Window& window, ui::App& app);

// --- The open flag --------------------------------------------------------------------------------

using OpenBinding = controllable::ValueBinding<bool>;
using OpenCallback = controllable::ValueCallback<bool>;  // (bool, Window&, App&); may be empty

// A flag and its handler, before the overlay's own state is looked at.
struct ChainedCallback {
    std::optional<bool> value;  // absent: neither bound nor controlled
    OpenCallback callback;      // may be empty
};

// With a binding that can read: its value now, and a handler that writes through the binding and
// then calls `on_open_change`. Otherwise `open` and `on_open_change` unchanged.
ChainedCallback chain_callback(const std::optional<OpenBinding>& binding, std::optional<bool> open,
                               OpenCallback on_open_change, ui::App& app);

struct OpenState {
    bool open = false;
    // The setter for every opening and closing path. An equal flag does nothing. The overlay's own
    // flag is stored (and the window drawn again) before the handler hears of it; a controlled or
    // bound flag only reports the wish, and the next render shows what its owner decided.
    OpenCallback set_open;
};

// The open flag of the overlay `id`: a binding wins over the controlled `open`, which wins over the
// overlay's own flag (kept under the child "value" of `id`, made from `default_open` on the first
// render; a later default changes nothing).
OpenState modal_open_state(const ui::ElementId& id, std::optional<bool> open,
                           const std::optional<OpenBinding>& binding, bool default_open,
                           OpenCallback on_open_change, ui::Window& window, ui::App& app);

// --- Focus ----------------------------------------------------------------------------------------

// What use_overlay_focus keeps under its id.
struct OverlayFocus {
    // Where focus goes back when the overlay closes. Held weakly: an element whose handles are all
    // gone is no longer there to take focus.
    std::optional<ui::WeakFocusHandle> restore;
    // The overlay's own handle; the element that tracks it is where focus moves on opening.
    ui::FocusHandle focus = ui::FocusHandle::create();
    // The open flag of the last render; false at first, so an overlay created open is opening.
    bool was_open = false;
};

// Keeps focus with the overlay `id` and returns its focus handle (for track_overlay_focus).
// Opening remembers `restore_to`, else the focused element, and (with `autofocus`) focuses the
// overlay after this frame. Closing focuses the remembered element again after this frame when
// focus was inside the overlay or nowhere, and is still where it was then; focus that the user
// moved to another element outside the overlay is left there. The autofocus scrolls the overlay
// into view keeping `reveal_margin` pixels around it where the scroll containers allow.
ui::FocusHandle use_overlay_focus(const ui::ElementId& id, bool open, bool autofocus,
                                  const std::optional<ui::FocusHandle>& restore_to, ui::Window& window,
                                  ui::App& app, float reveal_margin = 0);

// Makes `element` the target of `focus` (key dispatch passes through it while focus is inside).
// With `trap`, the two focus actions (Tab and Shift-Tab by default) that reach it bubbling up are
// stopped there and cycle focus among the focusable elements inside it.
ui::Div track_overlay_focus(ui::Div element, const ui::FocusHandle& focus, bool trap);

}  // namespace vemo_ui::components::overlay

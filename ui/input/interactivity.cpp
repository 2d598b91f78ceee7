/*
 * Gives an element its interactive behaviour, first while a frame is built and then as input
 * arrives. refine_style comes first and fetches the record kept for the element between frames;
 * prepaint then inserts the hitbox, and paint registers handlers with the window if the hitbox or
 * a dispatch node calls for them. The handlers run the element's listeners and write hover, press
 * and pending clicks into that record, which the next refine_style reads back. They capture this
 * object by pointer, so it must outlive their registration.
 */
#include "ui/input/interactivity.hpp"

#include "ui/runtime/app.hpp"

namespace ui {

namespace {
// Pixels per line of a wheel that turns in lines.
constexpr float kWheelLinePixels = kRemPixels;
}  // namespace

// Falls back to one shared empty set, so callers can loop over the lists without a null test and
// an element without listeners allocates none.
const Interactivity::Listeners& Interactivity::listeners() const {
    static const Listeners none;
    return listeners_ ? *listeners_ : none;
}

// The refinements are applied in the order hover, active, focus-visible, so a later one is laid
// over an earlier one.
void Interactivity::refine_style(Style& style, Window& window) {
    const Listeners& l = listeners();
    // These are the behaviours that must remember something from one event or frame to the next.
    // Plain mouse, wheel and key listeners need no record.
    const bool stateful =
        !l.hover.empty() || hover_style || active_style || !l.click.empty() || !l.aux_click.empty();
    // Handlers and paint take a null state to mean that nothing is tracked, so a record from an
    // earlier call must not linger.
    state.reset();
    // The id is taken from the window's current id path, so this must run while that path ends at
    // this element. It is made even without state, because prepaint uses it for the bounds, the
    // hitbox and the scroll handle.
    if (element_id && !global_id) {
        global_id = std::make_shared<const GlobalElementId>(window.current_global_id());
    }
    if (stateful) {
        // The record is looked up by global_id, which is null without an element id and is
        // dereferenced just below.
        expect(element_id.has_value(), "an element with hover, active or click behaviour needs an id");
        // The shared pointer is copied out, so the element and the window's store hold the same
        // record and a change made by a handler is seen in the next frame.
        state = window.with_element_state<std::shared_ptr<InteractiveState>>(
            *global_id, [] { return std::make_shared<InteractiveState>(); },
            [](std::shared_ptr<InteractiveState>& s) { return s; });
    }
    if (state && hover_style && state->hovered) {
        style.refine(*hover_style);
    }
    if (state && active_style && state->pressed) {
        style.refine(*active_style);
    }
    if (focus_visible_style && focus && window.is_focus_visible(focus.id())) {
        style.refine(*focus_visible_style);
    }
}

// Focus counts because a mouse press moves the focus. The test is on the listener set itself, so
// an element with key listeners alone gets a hitbox too.
bool Interactivity::needs_hitbox(const Style& style) const {
    return listeners_ != nullptr || hover_style || active_style || focus || style.cursor ||
           style.is_scroll_container() || window_control_area || hitbox_behavior != HitboxBehavior::Normal;
}

// Without a node paint skips register_key_listeners. A click listener needs no node by itself; its
// keyboard form requires a focus handle, which is counted here.
bool Interactivity::needs_dispatch_node() const {
    const Listeners& l = listeners();
    return key_context || focus || !l.key_down.empty() || !l.key_up.empty() || !l.text_input.empty() ||
           !l.actions.empty();
}

// --- Prepaint ----------------------------------------------------------------------------------------

void Interactivity::prepaint(Bounds bounds, const Style& style, LayoutId layout, Window& window,
                             FunctionRef<void()> children) {
    if (global_id) {
        window.record_element_bounds(global_id, bounds);
    }
    // paint registers mouse handlers if a hitbox is present, so last frame's must go when this
    // frame needs none.
    hitbox.reset();
    if (needs_hitbox(style)) {
        // Inserted before the children are prepainted: later hitboxes lie above earlier ones, so
        // those of the children end up over this one.
        hitbox = window.insert_hitbox(bounds, hitbox_behavior, global_id);
        if (style.cursor) {
            window.set_cursor_style(*style.cursor, *hitbox);
        }
        if (window_control_area) {
            window.set_window_control_area(*window_control_area, *hitbox);
        }
        if (listeners_ != nullptr) {
            const Listeners& l = *listeners_;
            if (!l.click.empty() || !l.aux_click.empty() || !l.mouse_down.empty() || !l.mouse_up.empty()) {
                window.set_hitbox_pressable(*hitbox);
            }
        }
    }
    if (focus) {
        window.reveal_if_requested(focus.id(), bounds);
    }
    // A scroll container without a handle of its own keeps one as its state (it needs an id).
    if (style.is_scroll_container() && !scroll_handle && global_id) {
        scroll_handle = window.with_element_state<ScrollHandle>(
            *global_id, [] { return ScrollHandle(); }, [](ScrollHandle& h) { return h; });
    }
    // Wraps the children for both exits below, so scrolling works the same with and without an
    // accessibility node.
    const auto inside = [&] {
        if (!style.is_scroll_container() || !scroll_handle) {
            children();
            return;
        }
        const Size content = window.layout_content_size(layout);
        // The second argument is how far the content exceeds the bounds: content of 300 by 1000 in
        // bounds of 300 by 400 gives 0 by 600. This comes before offset() is read below, so the
        // offset is taken after the handle has learnt the new layout.
        scroll_handle->update_layout(
            bounds, {content.width - bounds.size.width, content.height - bounds.size.height});
        const Edges border = style.border_widths();
        // The border stays outside the scrolled area: a border of 1 on each side of a 100 by 50
        // box leaves a viewport of 98 by 48.
        const Bounds viewport = bounds.inset(border.top, border.right, border.bottom, border.left);
        window.with_scroll_container(*scroll_handle, viewport,
                                     [&] { window.with_element_offset(scroll_handle->offset(), children); });
    };
    if (accessibility) {
        // The focus id is passed on for tab stops alone. An empty handle answers false to
        // is_tab_stop, so it needs no test of its own there.
        window.with_accessibility_node(*accessibility, bounds, focus && focus.is_focused(window), global_id,
                                       focus.is_tab_stop() ? std::optional(focus.id()) : std::nullopt,
                                       inside);
        return;
    }
    inside();
}

// --- Paint --------------------------------------------------------------------------------------------

void Interactivity::paint(Bounds bounds, const Style& style, Window& window, FunctionRef<void()> children) {
    if (hitbox) {
        register_mouse_listeners(style, window);
    }
    if (!needs_dispatch_node()) {
        children();
        return;
    }
    // The callback runs with this element's node as the current one, so the key listeners
    // registered inside belong to it and the children's nodes are parented to it.
    window.with_key_dispatch(key_context, focus ? &focus : nullptr, [&] {
        register_key_listeners(bounds, window);
        children();
    });
}

void Interactivity::register_mouse_listeners(const Style& style, Window& window) {
    const Listeners& L = listeners();
    // Copied because scroll_event runs after paint has returned, when the style is no longer at
    // hand.
    scroll_x_ = style.overflow_x == Overflow::Scroll;
    scroll_y_ = style.overflow_y == Overflow::Scroll;
    restrict_scroll_ = style.restrict_scroll_to_axis;
    const bool tracks_hover = state && (hover_style || !L.hover.empty());
    const bool presses = state && (active_style || !L.click.empty() || !L.aux_click.empty());
    // A focus handle or a click listener needs the press even if the element has no mouse-down
    // listener.
    if (!L.mouse_down.empty() || !L.mouse_down_out.empty() || presses || focus) {
        window.on_mouse_event<MouseDownEvent>([this](const MouseDownEvent& e, DispatchPhase phase, Window& w,
                                                     App& a) { mouse_down_event(e, phase, w, a); });
    }
    if (!L.mouse_up.empty() || presses) {
        window.on_mouse_event<MouseUpEvent>([this](const MouseUpEvent& e, DispatchPhase phase, Window& w,
                                                   App& a) { mouse_up_event(e, phase, w, a); });
    }
    if (!L.mouse_move.empty() || tracks_hover) {
        window.on_mouse_event<MouseMoveEvent>([this](const MouseMoveEvent& e, DispatchPhase phase, Window& w,
                                                     App& a) { mouse_move_event(e, phase, w, a); });
    }
    // Leaving the window need not be followed by a move, so hover is checked again on exit as
    // well.
    if (tracks_hover) {
        window.on_mouse_event<MouseExitEvent>(
            [this](const MouseExitEvent&, DispatchPhase phase, Window& w, App& a) {
                if (phase == DispatchPhase::Capture) {
                    track_hover(w, a);
                }
            });
    }
    if (!L.scroll_wheel.empty() || (style.is_scroll_container() && scroll_handle)) {
        window.on_mouse_event<ScrollWheelEvent>([this](const ScrollWheelEvent& e, DispatchPhase phase,
                                                       Window& w, App& a) { scroll_event(e, phase, w, a); });
    }
}

// The element's own listeners, in the order they were added; stopping propagation ends the rest.
#define UI_RUN_LISTENERS(list, condition, ...) \
    for (const auto& entry : list) {           \
        if (condition) {                       \
            entry.listener(__VA_ARGS__);       \
            if (!app.is_propagating()) {       \
                return;                        \
            }                                  \
        }                                      \
    }

void Interactivity::mouse_down_event(const MouseDownEvent& e, DispatchPhase phase, Window& window, App& app) {
    const Listeners& L = listeners();
    const bool hovered = hitbox->is_hovered(window);
    if (phase == DispatchPhase::Capture) {
        for (const auto& listener : L.mouse_down_out) {
            // Asks by position and not by `hovered`, which is also false when another hitbox
            // occludes this one; a press on such a cover is not outside for that reason.
            if (!window.hitbox_contains(*hitbox, e.position)) {
                listener(e, window, app);
                if (!app.is_propagating()) {
                    return;
                }
            }
        }
        // The macro returns from the whole handler once a listener stops propagation, and it
        // expects a variable named `app` in scope.
        UI_RUN_LISTENERS(L.mouse_down, hovered && entry.phase == DispatchPhase::Capture, e, window, app)
        return;
    }
    if (!hovered) {
        return;
    }
    if (state) {
        const bool primary = e.button == MouseButton::Left;
        // The frame is requested on the change alone, so that refine_style can apply the active
        // style.
        if (primary && active_style && !state->pressed) {
            state->pressed = true;
            window.request_animation_frame();
        }
        // Remembers the press for mouse_up_event, and just when a listener could use it: a right
        // press on an element with on_click alone stores nothing. It is stored before the
        // element's bubble listeners run, so their stopping the event does not cancel the click.
        if ((primary && !L.click.empty()) || (!primary && !L.aux_click.empty())) {
            state->pending_click = e;
        }
    }
    // A press focuses the innermost focusable element under the pointer.
    if (focus && !window.default_prevented()) {
        window.focus(focus);
        // Marks the press as used, so an outer focusable element that hears it later finds
        // default_prevented() true and leaves the focus alone. A listener further in can keep the
        // focus from moving in the same way.
        window.prevent_default();
    }
    UI_RUN_LISTENERS(L.mouse_down,
                     entry.phase == DispatchPhase::Bubble && (!entry.button || *entry.button == e.button), e,
                     window, app)
}

void Interactivity::mouse_up_event(const MouseUpEvent& e, DispatchPhase phase, Window& window, App& app) {
    const Listeners& L = listeners();
    const bool hovered = hitbox->is_hovered(window);
    if (phase == DispatchPhase::Capture) {
        // Not tied to `hovered` or to the button, since a release away from the element must end
        // the pressed look too.
        if (state && state->pressed) {
            state->pressed = false;  // any release ends the press
            window.request_animation_frame();
        }
        UI_RUN_LISTENERS(L.mouse_up, hovered && entry.phase == DispatchPhase::Capture, e, window, app)
        return;
    }
    // A click: the press and the release over the element.
    if (state && state->pending_click && state->pending_click->button == e.button) {
        // Copied and cleared before any listener runs, so one press gives at most one click. A
        // release outside also uses it up.
        const MouseDownEvent down = *state->pending_click;
        state->pending_click.reset();
        // During a press is_hovered keeps the answer from the moment of the press, so it would
        // accept a release elsewhere. This asks where the pointer is now.
        if (hitbox->contains_pointer(window)) {
            const ClickEvent click_event{down, e, false};
            for (const auto& listener : down.button == MouseButton::Left ? L.click : L.aux_click) {
                listener(click_event, window, app);
            }
            // Checked after the loop: each click listener of the element runs, and a stop then
            // holds back its mouse-up listeners.
            if (!app.is_propagating()) {
                return;
            }
        }
    }
    UI_RUN_LISTENERS(
        L.mouse_up,
        hovered && entry.phase == DispatchPhase::Bubble && (!entry.button || *entry.button == e.button), e,
        window, app)
}

// Requires `state`; both callers check it. Listeners hear changes, not moves, and propagation is
// not consulted between them.
void Interactivity::track_hover(Window& window, App& app) {
    const Listeners& L = listeners();
    const bool now = hitbox->is_hovered(window);
    if (now == state->hovered) {
        return;
    }
    state->hovered = now;
    if (hover_style) {
        window.request_animation_frame();  // restyled in the next frame, without a render
    }
    for (const auto& listener : L.hover) {
        listener(now, window, app);
    }
}

void Interactivity::mouse_move_event(const MouseMoveEvent& e, DispatchPhase phase, Window& window, App& app) {
    const Listeners& L = listeners();
    if (phase == DispatchPhase::Capture) {
        // Hover is updated in the capture phase, so a listener that stops the move while it
        // bubbles cannot leave the hover out of date.
        if (state && (hover_style || !L.hover.empty())) {
            track_hover(window, app);
        }
        return;
    }
    UI_RUN_LISTENERS(L.mouse_move, hitbox->is_hovered(window), e, window, app)
}

void Interactivity::scroll_event(const ScrollWheelEvent& e, DispatchPhase phase, Window& window, App& app) {
    const Listeners& L = listeners();
    const bool hovered = hitbox->is_hovered(window);
    if (phase == DispatchPhase::Capture) {
        UI_RUN_LISTENERS(L.scroll_wheel, hovered && entry.phase == DispatchPhase::Capture, e, window, app)
        return;
    }
    if (!hovered) {
        return;
    }
    // The framework's scroll comes before the element's own bubble-phase wheel listeners; it takes
    // the wheel from outer containers only when it moved.
    if (scroll_handle && (scroll_x_ || scroll_y_) && !window.default_prevented()) {
        Point delta = e.delta.pixels(kWheelLinePixels);
        // With a delta of (0, -3) lines, x becomes -3 lines too and y is dropped below because
        // scroll_y_ is false. A touchpad delta with its own x is left as it is.
        if (!restrict_scroll_ && scroll_x_ && !scroll_y_ && delta.x == 0) {
            delta.x = delta.y;  // a plain wheel scrolls a horizontal-only container sideways
        }
        const Point before = scroll_handle->offset();
        scroll_handle->set_offset(
            {before.x + (scroll_x_ ? delta.x : 0), before.y + (scroll_y_ ? delta.y : 0)});
        // The offset is read back from the handle, so a request that the handle did not follow
        // counts as no move and the wheel is left to an outer container.
        if (scroll_handle->offset() != before) {
            // This holds back the scrolling of outer containers but not propagation, so wheel
            // listeners still hear the event.
            window.prevent_default();
            window.request_animation_frame();
        }
    }
    UI_RUN_LISTENERS(L.scroll_wheel, entry.phase == DispatchPhase::Bubble, e, window, app)
}

void Interactivity::register_key_listeners(Bounds bounds, Window& window) {
    const Listeners& L = listeners();
    // Kept for key_up_event, which places the keyboard click at the centre of these bounds.
    bounds_ = bounds;
    const bool keyboard_click = state && focus && !L.click.empty();
    if (keyboard_click || !L.key_down.empty()) {
        window.on_key_event<KeyDownEvent>([this](const KeyDownEvent& e, DispatchPhase phase, Window& w,
                                                 App& a) { key_down_event(e, phase, w, a); });
    }
    if (keyboard_click || !L.key_up.empty()) {
        window.on_key_event<KeyUpEvent>([this](const KeyUpEvent& e, DispatchPhase phase, Window& w, App& a) {
            key_up_event(e, phase, w, a);
        });
    }
    if (!L.text_input.empty()) {
        window.on_key_event<TextInputEvent>(
            [this](const TextInputEvent& e, DispatchPhase phase, Window& w, App& a) {
                if (phase != DispatchPhase::Bubble) {
                    return;
                }
                for (const auto& listener : listeners().text_input) {
                    listener(e, w, a);
                    if (!a.is_propagating()) {
                        return;
                    }
                }
            });
    }
    for (const auto& entry : L.actions) {
        // Points into the element's own list instead of copying the listener, so that list must
        // stay unchanged while the registration lives. The phase is handed to the window, so it is
        // not tested here.
        window.on_action(entry.type, entry.phase,
                         [listener = &entry.listener](const Action& action, Window& w, App& a) {
                             (*listener)(action, w, a);
                         });
    }
}

void Interactivity::key_down_event(const KeyDownEvent& e, DispatchPhase phase, Window& window, App& app) {
    const Listeners& L = listeners();
    // The keyboard click: Enter or Space pressed and released without modifiers while focused.
    if (phase == DispatchPhase::Bubble && state && focus && !L.click.empty()) {
        const bool key = e.keystroke.key == "enter" || e.keystroke.key == "space";
        // Keys pressed in a focused descendant bubble through here as well; the focus test keeps
        // Enter in a nested field from clicking this element.
        if (key && !e.keystroke.modifiers.any() && !e.is_held && focus.is_focused(window)) {
            state->keyboard_click_key = e.keystroke.key;
        } else {
            // Any other key down cancels the click, and so does an auto-repeat: holding Enter
            // stores "enter" on the first event and clears it on the second, so the release does
            // not click.
            state->keyboard_click_key.reset();
        }
    }
    UI_RUN_LISTENERS(L.key_down, entry.phase == phase, e, window, app)
}

void Interactivity::key_up_event(const KeyUpEvent& e, DispatchPhase phase, Window& window, App& app) {
    const Listeners& L = listeners();
    // An empty keyboard_click_key equals no key, so a release without its matching press is passed
    // over.
    if (phase == DispatchPhase::Bubble && state && focus && !L.click.empty() &&
        state->keyboard_click_key == e.keystroke.key) {
        state->keyboard_click_key.reset();
        // Tested again because the focus or the modifiers may have changed since the key went
        // down.
        if (!e.keystroke.modifiers.any() && focus.is_focused(window)) {
            // Stands in for a single left click: bounds at (10, 20) of size 100 by 40 give the
            // position (60, 40). The `true` in the ClickEvent sets it apart from a mouse click,
            // which passes `false`.
            const MouseDownEvent down{MouseButton::Left, bounds_.center(), {}, 1};
            const MouseUpEvent up{MouseButton::Left, bounds_.center(), {}, 1};
            const ClickEvent click_event{down, up, true};
            for (const auto& listener : L.click) {
                listener(click_event, window, app);
            }
            if (!app.is_propagating()) {
                return;
            }
        }
    }
    // The handler is called for both phases, and comparing each entry's phase lets one list serve
    // capture and bubble listeners.
    UI_RUN_LISTENERS(L.key_up, entry.phase == phase, e, window, app)
}

#undef UI_RUN_LISTENERS

}  // namespace ui

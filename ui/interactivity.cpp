/*
 * Turns an element's listeners, focus handle and conditional styles into a hitbox and window event
 * handlers, renewed for each frame. A frame goes through refine_style, prepaint and paint in that
 * order: the first fetches the state kept under the element's id and applies it to the style, the
 * second inserts the hitbox, the third registers handlers that test it. Handlers write hover,
 * press and click progress into the shared InteractiveState, and a later refine_style reads it
 * back. They also hold pointers to this object and into its listener vectors, so both must stay in
 * place and unchanged while the window may call them.
 */
#include "ui/interactivity.hpp"

#include "ui/app.hpp"

namespace ui {

namespace {
// Pixels per line of a wheel that turns in lines.
constexpr float kWheelLinePixels = kRemPixels;
}  // namespace

// Reads what event handlers recorded since the last frame, so a hover or press shows in the style
// a frame after the event. The refinements go on in the order hover, pressed, focus-visible, which
// matters where they set the same property.
void Interactivity::refine_style(Style& style, Window& window) {
    // Focus-visible styling is absent from this test because it asks the window by focus id and
    // needs no record of its own.
    const bool stateful =
        !hover.empty() || hover_style || active_style || !click.empty() || !aux_click.empty();
    if (stateful) {
        expect(element_id.has_value(), "an element with hover, active or click behaviour needs an id");
        // The getter returns a copy of the shared_ptr and handlers capture further copies, so all
        // of them write to one record that outlives the frame.
        state = window.with_element_state<std::shared_ptr<InteractiveState>>(
            window.current_global_id(), [] { return std::make_shared<InteractiveState>(); },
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

// Must name everything that depends on the element's place on screen: paint registers mouse
// handlers only when there is a hitbox, so a listener kind left out here would be stored and not
// called. A focus handle counts because a press can move the focus.
bool Interactivity::needs_hitbox(const Style& style) const {
    return !mouse_down.empty() || !mouse_up.empty() || !mouse_move.empty() || !scroll_wheel.empty() ||
           !mouse_down_out.empty() || !click.empty() || !aux_click.empty() || !hover.empty() || hover_style ||
           active_style || focus || style.cursor || style.is_scroll_container() || window_control_area ||
           hitbox_behavior != HitboxBehavior::Normal;
}

// Click listeners do not count by themselves: the keyboard click also requires a focus handle, and
// that alone already asks for a node.
bool Interactivity::needs_dispatch_node() const {
    return key_context || focus || !key_down.empty() || !key_up.empty() || !text_input.empty() ||
           !actions.empty();
}

// --- Prepaint ----------------------------------------------------------------------------------------

void Interactivity::prepaint(Bounds bounds, const Style& style, LayoutId layout, Window& window,
                             const std::function<void()>& children) {
    if (element_id) {
        window.record_element_bounds(window.current_global_id(), bounds);
    }
    // Without this an element that has stopped needing a hitbox would still get mouse handlers in
    // paint, tested against old bounds.
    hitbox.reset();
    if (needs_hitbox(style)) {
        // Inserted before the children run, so their hitboxes follow this one. The cursor and the
        // control area are tied to the hitbox and can be set only once it exists.
        hitbox = window.insert_hitbox(bounds, hitbox_behavior, element_id.has_value());
        if (style.cursor) {
            window.set_cursor_style(*style.cursor, *hitbox);
        }
        if (window_control_area) {
            window.set_window_control_area(*window_control_area, *hitbox);
        }
    }
    if (focus) {
        window.reveal_if_requested(focus.id(), bounds);
    }
    // A scroll container without a handle of its own keeps one as its state (it needs an id).
    if (style.is_scroll_container() && !scroll_handle && element_id) {
        // The wheel handler in paint changes a copy of this handle, so copies have to share one
        // offset for the scroll to reach the next frame.
        scroll_handle = window.with_element_state<ScrollHandle>(
            window.current_global_id(), [] { return ScrollHandle(); }, [](ScrollHandle& h) { return h; });
    }
    const auto inside = [&] {
        // A scroll container with neither a handle nor an id has nowhere to keep an offset, so its
        // children are simply not scrolled.
        if (!style.is_scroll_container() || !scroll_handle) {
            children();
            return;
        }
        const Size content = window.layout_content_size(layout);
        // The second argument is how far the content exceeds the box: content 500 high in bounds
        // 200 high gives 300. This comes before offset() is read below, so the children are placed
        // by an offset that has seen this frame's sizes.
        scroll_handle->update_layout(
            bounds, {content.width - bounds.size.width, content.height - bounds.size.height});
        const Edges border = style.border_widths();
        // The viewport excludes the borders but keeps the padding, so scrolled content may pass
        // through the padding and stops at the border.
        const Bounds viewport = bounds.inset(border.top, border.right, border.bottom, border.left);
        window.with_scroll_container(*scroll_handle, viewport,
                                     [&] { window.with_element_offset(scroll_handle->offset(), children); });
    };
    // The scroll container nests inside the accessibility node, and the children inside both.
    if (accessibility) {
        window.with_accessibility_node(*accessibility, bounds, focus && focus.is_focused(window), inside);
        return;
    }
    inside();
}

// --- Paint --------------------------------------------------------------------------------------------

void Interactivity::paint(Bounds bounds, const Style& style, Window& window,
                          const std::function<void()>& children) {
    // Registered before children() registers theirs. Bubble-phase handlers run in reverse order of
    // registration, so those of descendants come first; the focus and wheel handling rely on that.
    if (hitbox) {
        register_mouse_listeners(style, window);
    }
    if (!needs_dispatch_node()) {
        children();
        return;
    }
    // Key handlers are registered inside the callback so that they belong to this element's node,
    // and the children's nodes nest in it.
    window.with_key_dispatch(key_context, focus ? &focus : nullptr, [&] {
        register_key_listeners(bounds, window);
        children();
    });
}

void Interactivity::register_mouse_listeners(const Style& style, Window& window) {
    // Handlers run after this method has returned, so they take the hitbox by value. The entries
    // are captured by address: growing one of the vectors afterwards would leave those pointers
    // dangling.
    const Hitbox box = *hitbox;
    for (const auto& entry : mouse_down) {
        window.on_mouse_event<MouseDownEvent>(
            [box, entry = &entry](const MouseDownEvent& e, DispatchPhase phase, Window& w, App& a) {
                if (phase == entry->phase && box.is_hovered(w) &&
                    (!entry->button || *entry->button == e.button)) {
                    entry->listener(e, w, a);
                }
            });
    }
    for (const auto& entry : mouse_up) {
        window.on_mouse_event<MouseUpEvent>(
            [box, entry = &entry](const MouseUpEvent& e, DispatchPhase phase, Window& w, App& a) {
                if (phase == entry->phase && box.is_hovered(w) &&
                    (!entry->button || *entry->button == e.button)) {
                    entry->listener(e, w, a);
                }
            });
    }
    for (const auto& entry : mouse_move) {
        window.on_mouse_event<MouseMoveEvent>(
            [box, entry = &entry](const MouseMoveEvent& e, DispatchPhase phase, Window& w, App& a) {
                if (phase == entry->phase && box.is_hovered(w)) {
                    entry->listener(e, w, a);
                }
            });
    }
    for (const auto& listener : mouse_down_out) {
        window.on_mouse_event<MouseDownEvent>(
            [box, listener = &listener](const MouseDownEvent& e, DispatchPhase phase, Window& w, App& a) {
                // Tests the position of the press rather than hover, so a press on something that
                // covers the element but lies within its hitbox does not count as outside.
                if (phase == DispatchPhase::Capture && !box.contains(e.position)) {
                    (*listener)(e, w, a);
                }
            });
    }
    // Hover: the element's state follows the pointer; a hover refinement restyles it next frame.
    if (state && (hover_style || !hover.empty())) {
        // Shared by the move and exit handlers. It compares the hitbox with the recorded state and
        // acts on a change only, so listeners get one call on entering and one on leaving, not one
        // per move.
        const auto track = [box, state = state, self = this, restyle = hover_style.has_value()](Window& w,
                                                                                                App& a) {
            const bool now = box.is_hovered(w);
            if (now == state->hovered) {
                return;
            }
            state->hovered = now;
            // Hover listeners alone need no new frame; only a hover style changes what is drawn.
            if (restyle) {
                w.request_animation_frame();
            }
            for (const auto& listener : self->hover) {
                listener(now, w, a);
            }
        };
        window.on_mouse_event<MouseMoveEvent>(
            [track](const MouseMoveEvent&, DispatchPhase phase, Window& w, App& a) {
                if (phase == DispatchPhase::Capture) {
                    track(w, a);
                }
            });
        // A pointer that leaves the window may send no further move, so leaving is checked on the
        // exit event too.
        window.on_mouse_event<MouseExitEvent>(
            [track](const MouseExitEvent&, DispatchPhase phase, Window& w, App& a) {
                if (phase == DispatchPhase::Capture) {
                    track(w, a);
                }
            });
    }
    // Pressed: from a primary press on the element to any release.
    if (state && active_style) {
        window.on_mouse_event<MouseDownEvent>(
            [box, state = state](const MouseDownEvent& e, DispatchPhase phase, Window& w, App&) {
                if (phase == DispatchPhase::Bubble && e.button == MouseButton::Left && box.is_hovered(w) &&
                    !state->pressed) {
                    state->pressed = true;
                    w.request_animation_frame();
                }
            });
        window.on_mouse_event<MouseUpEvent>(
            [state = state](const MouseUpEvent&, DispatchPhase phase, Window& w, App&) {
                // Neither the button nor the position is tested: a release outside the element
                // must clear the flag too, or the pressed style would stay on.
                if (phase == DispatchPhase::Capture && state->pressed) {
                    state->pressed = false;
                    w.request_animation_frame();
                }
            });
    }
    // Clicks: a press and a release over the element.
    if (state && (!click.empty() || !aux_click.empty())) {
        window.on_mouse_event<MouseDownEvent>(
            [box, state = state, self = this](const MouseDownEvent& e, DispatchPhase phase, Window& w, App&) {
                if (phase != DispatchPhase::Bubble || !box.is_hovered(w)) {
                    return;
                }
                const bool primary = e.button == MouseButton::Left;
                // Presses of a button that has no listeners are not recorded, so they cannot
                // replace a click in progress.
                if ((primary && !self->click.empty()) || (!primary && !self->aux_click.empty())) {
                    state->pending_click = e;
                }
            });
        window.on_mouse_event<MouseUpEvent>(
            [box, state = state, self = this](const MouseUpEvent& e, DispatchPhase phase, Window& w, App& a) {
                if (phase != DispatchPhase::Bubble || !state->pending_click) {
                    return;
                }
                const MouseDownEvent down = *state->pending_click;
                // Another button's release leaves the click pending: with left held down, pressing
                // and releasing right does not lose the left click.
                if (down.button != e.button) {
                    return;
                }
                // Cleared before the position test, so a release outside the element ends the
                // click instead of leaving it for a later release.
                state->pending_click.reset();
                // The pressed element keeps the pointer captured until the release, so this asks
                // where the pointer really is rather than whether the element is hovered.
                if (!box.contains_pointer(w)) {
                    return;
                }
                const ClickEvent click_event{down, e, false};
                const auto& listeners = down.button == MouseButton::Left ? self->click : self->aux_click;
                for (const auto& listener : listeners) {
                    listener(click_event, w, a);
                }
            });
    }
    // A press focuses the innermost focusable element under the pointer.
    if (focus) {
        window.on_mouse_event<MouseDownEvent>(
            [box, handle = focus](const MouseDownEvent&, DispatchPhase phase, Window& w, App&) {
                // The innermost focusable element runs first and prevents the default, which stops
                // the outer ones here. A descendant's listener that prevents the default keeps the
                // focus from moving at all.
                if (phase == DispatchPhase::Bubble && box.is_hovered(w) && !w.default_prevented()) {
                    w.focus(handle);
                    w.prevent_default();
                }
            });
    }
    for (const auto& entry : scroll_wheel) {
        window.on_mouse_event<ScrollWheelEvent>(
            [box, entry = &entry](const ScrollWheelEvent& e, DispatchPhase phase, Window& w, App& a) {
                if (phase == entry->phase && box.is_hovered(w)) {
                    entry->listener(e, w, a);
                }
            });
    }
    // Registered last, so that in the bubble phase it moves the offset before the element's own
    // wheel listeners run. It takes the wheel from outer containers only when it moved.
    if (style.is_scroll_container() && scroll_handle) {
        const bool scroll_x = style.overflow_x == Overflow::Scroll;
        const bool scroll_y = style.overflow_y == Overflow::Scroll;
        const bool restrict = style.restrict_scroll_to_axis;
        window.on_mouse_event<ScrollWheelEvent>(
            [box, handle = *scroll_handle, scroll_x, scroll_y, restrict](
                const ScrollWheelEvent& e, DispatchPhase phase, Window& w, App&) mutable {
                // A prevented default means that an inner container has already moved by this
                // wheel event.
                if (phase != DispatchPhase::Bubble || w.default_prevented() || !box.is_hovered(w)) {
                    return;
                }
                Point delta = e.delta.pixels(kWheelLinePixels);
                // A wheel delta of (0, -40) becomes (-40, 0) here. Restricting scroll to its axis
                // turns this off, and a delta with an x part of its own is left alone.
                if (!restrict && scroll_x && !scroll_y && delta.x == 0) {
                    delta.x = delta.y;  // a plain wheel scrolls a horizontal-only container sideways
                }
                const Point before = handle.offset();
                handle.set_offset({before.x + (scroll_x ? delta.x : 0), before.y + (scroll_y ? delta.y : 0)});
                // The offset is read back because the handle may not take all that was asked for.
                // At the end of its range nothing changes, the default stays allowed and an outer
                // container can scroll.
                if (handle.offset() != before) {
                    w.prevent_default();
                    w.request_animation_frame();
                }
            });
    }
}

void Interactivity::register_key_listeners(Bounds bounds, Window& window) {
    // The keyboard click: Enter or Space pressed and released without modifiers while focused.
    if (state && focus && !click.empty()) {
        window.on_key_event<KeyDownEvent>(
            [state = state, handle = focus](const KeyDownEvent& e, DispatchPhase phase, Window& w, App&) {
                if (phase != DispatchPhase::Bubble) {
                    return;
                }
                const bool key = e.keystroke.key == "enter" || e.keystroke.key == "space";
                // Remembers which key began the click. A press of another key, a modifier or a
                // lost focus takes the other branch and cancels it.
                if (key && !e.keystroke.modifiers.any() && !e.is_held && handle.is_focused(w)) {
                    state->keyboard_click_key = e.keystroke.key;
                } else {
                    state->keyboard_click_key.reset();
                }
            });
        window.on_key_event<KeyUpEvent>([state = state, handle = focus, self = this, bounds](
                                            const KeyUpEvent& e, DispatchPhase phase, Window& w, App& a) {
            // An empty optional differs from any key, so a release whose press was not recorded
            // here, such as one made before the focus arrived, does nothing.
            if (phase != DispatchPhase::Bubble || state->keyboard_click_key != e.keystroke.key) {
                return;
            }
            state->keyboard_click_key.reset();
            // Checked again because the focus or the modifiers may have changed between press and
            // release.
            if (e.keystroke.modifiers.any() || !handle.is_focused(w)) {
                return;
            }
            // Click listeners expect mouse events, so a left press and release with a click count
            // of 1 are made up at the centre of the element.
            MouseDownEvent down{MouseButton::Left, bounds.center(), {}, 1};
            MouseUpEvent up{MouseButton::Left, bounds.center(), {}, 1};
            const ClickEvent click_event{down, up, true};
            for (const auto& listener : self->click) {
                listener(click_event, w, a);
            }
        });
    }
    for (const auto& entry : key_down) {
        window.on_key_event<KeyDownEvent>(
            [entry = &entry](const KeyDownEvent& e, DispatchPhase phase, Window& w, App& a) {
                if (phase == entry->phase) {
                    entry->listener(e, w, a);
                }
            });
    }
    for (const auto& entry : key_up) {
        window.on_key_event<KeyUpEvent>(
            [entry = &entry](const KeyUpEvent& e, DispatchPhase phase, Window& w, App& a) {
                if (phase == entry->phase) {
                    entry->listener(e, w, a);
                }
            });
    }
    for (const auto& listener : text_input) {
        window.on_key_event<TextInputEvent>(
            [listener = &listener](const TextInputEvent& e, DispatchPhase phase, Window& w, App& a) {
                if (phase == DispatchPhase::Bubble) {
                    (*listener)(e, w, a);
                }
            });
    }
    for (const auto& entry : actions) {
        // The window is given the type and phase, so the handler itself tests neither.
        window.on_action(entry.type, entry.phase,
                         [listener = &entry.listener](const Action& action, Window& w, App& a) {
                             (*listener)(action, w, a);
                         });
    }
}

}  // namespace ui

/*
 * Turns platform pointer events into hover sets, listener calls, cursor changes and caption button
 * actions, using the geometry of the last rendered frame. Input enters through one function that
 * stores the pointer state, refreshes the hover sets by hit-testing, then runs the listeners, so a
 * listener asking about hover sees the answer for its own event. A button press freezes the
 * hovered set as the capture, and hover questions are answered from it until a release clears it.
 * The application's propagation flag outlives the listener pass, and caption button handling reads
 * it right afterwards.
 */
#include "ui/runtime/app.hpp"

// Pointer input: hit-testing against the frame on screen, hover and pointer capture, the capture
// and bubble phases of mouse listeners, the cursor, and the title-bar areas of a client-drawn frame
// (its caption buttons act on a left click inside one, unless a listener stopped the click).

#include <algorithm>
#include <utility>

namespace ui {

// --- The platform's test seam, for events without elements ------------------------------------------

std::optional<Bounds> PlatformWindowEvents::element_bounds(const ElementId&) const {
    return std::nullopt;
}

std::vector<Bounds> PlatformWindowEvents::all_element_bounds(const ElementId&) const {
    return {};
}

const AccessibilityTree& PlatformWindowEvents::accessibility_tree() const {
    // A function-local static, because the caller gets a reference that must outlive this call.
    static const AccessibilityTree empty;
    return empty;
}

bool PlatformWindowEvents::focus_tab_stop(std::uint64_t) {
    return false;
}

// --- Hitboxes ---------------------------------------------------------------------------------------

bool Hitbox::contains(Point window_point) const {
    // With a layer transform, bounds and mask are both in the layer's coordinates, so the window
    // point is mapped once and tested against the two.
    const Point p = to_layer ? to_layer->apply(window_point) : window_point;
    return bounds.contains(p) && mask.bounds.contains(p);
}

bool Hitbox::is_hovered(const Window& window) const {
    return window.is_hitbox_hovered(id);
}

bool Hitbox::contains_pointer(const Window& window) const {
    return window.is_hitbox_under_pointer(id);
}

// Binary search, so the frame's hitboxes must stay sorted by ascending id. The result points into
// the rendered frame and is null for an id that frame doesn't have.
const Hitbox* Window::find_hitbox(HitboxId id) const {
    const auto& boxes = rendered_frame_.hitboxes;
    const auto found =
        std::lower_bound(boxes.begin(), boxes.end(), id.value,
                         [](const Hitbox& h, std::uint32_t value) { return h.id.value < value; });
    return found != boxes.end() && found->id == id ? &*found : nullptr;
}

// Prefers the rendered frame's entry with the same id, which also applies the clips of enclosing
// layers. A hitbox absent from that frame is tested with its own geometry alone.
bool Window::hitbox_contains(const Hitbox& hitbox, Point point) const {
    const Hitbox* current = find_hitbox(hitbox.id);
    if (current == nullptr) {
        return hitbox.contains(point);
    }
    return frame_hitbox_contains(static_cast<std::size_t>(current - rendered_frame_.hitboxes.data()), point);
}

bool Window::frame_hitbox_contains(std::size_t index, Point point) const {
    if (!rendered_frame_.hitboxes[index].contains(point)) {
        return false;
    }
    // Inside layers: what enclosed each layer clips it too (its mask is in the layer's coordinates).
    const auto& layered = rendered_frame_.layered_hitboxes;
    // The layered list holds pairs of hitbox index and layer slot, sorted by index. A hitbox
    // without an entry lies in no layer, so its own test was enough.
    const auto found = std::lower_bound(layered.begin(), layered.end(), index,
                                        [](const auto& entry, std::size_t i) { return entry.first < i; });
    if (found == layered.end() || found->first != index) {
        return true;
    }
    const auto& slots = rendered_frame_.layer_slots;
    // Slots are numbered from 1 and 0 means no layer, hence the minus one on lookup. For slot 3
    // with parent 1, the first pass tests slots[2]'s clip with the point mapped through the
    // inverse of slots[0]'s transform; the second tests slots[0]'s clip with the window point
    // itself, as its parent is 0.
    for (std::uint32_t slot = found->second; slot != 0; slot = slots[slot - 1].parent) {
        const detail::LayerSlot& layer = slots[slot - 1];
        const Point in_parent =
            layer.parent == 0 ? point : slots[layer.parent - 1].world.inverse().apply(point);
        if (!layer.clip.bounds.contains(in_parent)) {
            return false;
        }
    }
    return true;
}

bool Window::is_hitbox_under_pointer(HitboxId id) const {
    // During a wheel event the wider scroll set answers, so elements beneath a box that blocks all
    // but scrolling still count as under the pointer.
    const auto& set = dispatching_scroll_ ? hovered_for_scroll_ : hovered_;
    return std::find(set.begin(), set.end(), id) != set.end();
}

bool Window::is_hitbox_hovered(HitboxId id) const {
    if (!pressed_button_) {
        return is_hitbox_under_pointer(id);
    }
    // While a button is held, what was under the pointer at the press keeps it.
    if (std::find(captured_.begin(), captured_.end(), id) != captured_.end()) {
        return true;
    }
    // A frame drawn during the press may give the same element a new hitbox id, so the captured
    // element ids are compared as well. A hitbox that matches neither isn't hovered while the
    // button is held, even with the pointer over it.
    const GlobalElementId* element = hitbox_element(id);
    return element != nullptr && std::find(captured_elements_.begin(), captured_elements_.end(), *element) !=
                                     captured_elements_.end();
}

// Null when the hitbox belongs to no identified element. The pointer refers to data held by the
// rendered frame, so callers that keep the id copy it.
const GlobalElementId* Window::hitbox_element(HitboxId id) const {
    for (const auto& [hitbox, element] : rendered_frame_.hitbox_elements) {
        if (hitbox == id) {
            return element.get();
        }
    }
    return nullptr;
}

void Window::hit_test(Point position, std::vector<HitboxId>& hovered,
                      std::vector<HitboxId>& for_scroll) const {
    hovered.clear();
    for_scroll.clear();
    if (!mouse_in_window_) {
        return;
    }
    bool blocked = false;
    const auto& boxes = rendered_frame_.hitboxes;
    // Walks from the last hitbox to the first, so later ones count as on top and both results are
    // ordered topmost first. With A normal, B blocking all but scroll and C normal, all under the
    // point, the scroll set becomes C, B, A and the hovered set C, B.
    for (std::size_t i = boxes.size(); i-- > 0;) {
        const Hitbox& hitbox = boxes[i];
        if (!frame_hitbox_contains(i, position)) {
            continue;
        }
        for_scroll.push_back(hitbox.id);
        if (!blocked) {
            hovered.push_back(hitbox.id);
        }
        if (hitbox.behavior == HitboxBehavior::BlockMouse) {
            break;
        }
        // Set only after the box itself was added: a blocking box is hovered, and just those below
        // it are shut out.
        if (hitbox.behavior == HitboxBehavior::BlockMouseExceptScroll) {
            blocked = true;
        }
    }
}

void Window::update_hover(bool dispatch) {
    std::vector<HitboxId> hovered;
    std::vector<HitboxId> for_scroll;
    hit_test(mouse_position_, hovered, for_scroll);
    const bool changed = hovered != hovered_;
    // Both sets are stored before the dispatch below, so listeners of the synthetic move already
    // see the new hover.
    hovered_ = std::move(hovered);
    hovered_for_scroll_ = std::move(for_scroll);
    if (changed && dispatch && mouse_in_window_) {
        // Elements moved under a pointer that stood still: their hover listeners hear of it.
        dispatch_mouse(MouseMoveEvent{mouse_position_, pressed_button_, modifiers_});
    }
}

void Window::update_cursor() {
    CursorStyle style = CursorStyle::Arrow;
    // The topmost hovered hitbox that has a cursor decides. If several cursors were registered for
    // that hitbox, the reverse search picks the last one.
    for (const HitboxId id : hovered_) {
        const auto& cursors = rendered_frame_.cursors;
        const auto found = std::find_if(cursors.rbegin(), cursors.rend(),
                                        [&](const detail::HitboxCursor& c) { return c.hitbox == id; });
        if (found != cursors.rend()) {
            style = found->style;
            break;
        }
    }
    // An inactive window leaves the remembered style untouched, so a later call while active still
    // sees the difference and sets the cursor.
    if (style != cursor_ && is_active()) {
        cursor_ = style;
        app_.platform().set_cursor_style(style);
    }
}

std::optional<Window::ControlAreaHit> Window::control_area_hit(Point position) const {
    for (std::size_t i = rendered_frame_.hitboxes.size(); i-- > 0;) {
        const Hitbox& hitbox = rendered_frame_.hitboxes[i];
        if (!frame_hitbox_contains(i, position)) {
            continue;
        }
        // Tested before the blocking check below, so a hitbox that is itself a control area is
        // reported even if it also blocks or takes presses. Plain hitboxes fall through to
        // whatever lies under them.
        for (const auto& area : rendered_frame_.control_areas) {
            if (area.hitbox == hitbox.id) {
                // The element id is copied into the hit, because a pressed hit is kept until the
                // release and the frame may be replaced in between.
                const GlobalElementId* element = hitbox_element(hitbox.id);
                return ControlAreaHit{area.area, hitbox.bounds,
                                      element != nullptr ? std::optional(*element) : std::nullopt};
            }
        }
        // Over an element that takes presses (a button in the bar) or blocks them, the press is
        // the element's: the platform must not move the window for it.
        if (hitbox.behavior != HitboxBehavior::Normal ||
            std::ranges::find(rendered_frame_.pressable_hitboxes, hitbox.id) !=
                rendered_frame_.pressable_hitboxes.end()) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<WindowControlArea> Window::window_control_area_at(Point position) const {
    const auto hit = control_area_hit(position);
    return hit ? std::optional(hit->area) : std::nullopt;
}

void Window::press_caption_button(Point position, bool stopped) {
    // Cleared first, so a press that is stopped or lands elsewhere can't leave an earlier button
    // armed.
    pressed_caption_button_.reset();
    const auto hit = control_area_hit(position);
    if (!stopped && hit && hit->area != WindowControlArea::Drag) {
        pressed_caption_button_ = hit;
    }
}

void Window::release_caption_button(Point position, bool stopped) {
    // Taken out whatever the outcome: one press can trigger at most one action, and releasing
    // elsewhere cancels it. Pressing Close and releasing over Minimize does nothing, as the areas
    // differ.
    const auto pressed = std::exchange(pressed_caption_button_, std::nullopt);
    const auto hit = control_area_hit(position);
    // Released inside the area it was pressed in: the same element, or (unkeyed) the same box, as
    // frames drawn between the two may number hitboxes anew.
    if (stopped || !pressed || !hit || hit->area != pressed->area || hit->element != pressed->element ||
        (!hit->element && hit->bounds != pressed->bounds)) {
        return;
    }
    switch (hit->area) {
        case WindowControlArea::Minimize:
            minimize();
            break;
        case WindowControlArea::Maximize:
            if (options_.is_resizable) {
                zoom();
            }
            break;
        case WindowControlArea::Close:
            close();
            break;
        case WindowControlArea::Drag:
            break;
    }
}

// --- Events --------------------------------------------------------------------------------------------

bool Window::on_input(const PlatformInput& input) {
    if (closing_) {
        return false;
    }
    needs_phases_ = true;  // a listener may change what any element shows without asking for a frame
    return app_.update([&](App&) -> bool {
        const std::size_t kind = input.index();
        if (const auto* move = std::get_if<MouseMoveEvent>(&input)) {
            mouse_position_ = move->position;
            modifiers_ = move->modifiers;
            mouse_in_window_ = true;
            last_input_keyboard_ = false;
            update_hover(false);
            const bool handled = dispatch_mouse(input);
            update_cursor();
            return handled;
        }
        if (const auto* down = std::get_if<MouseDownEvent>(&input)) {
            mouse_position_ = down->position;
            modifiers_ = down->modifiers;
            mouse_in_window_ = true;
            last_input_keyboard_ = false;
            update_hover(false);
            // Set before the listeners run, so their hover checks already go through the capture
            // filled here from the hitboxes under the press point.
            pressed_button_ = down->button;
            captured_ = hovered_;
            captured_elements_.clear();
            for (const HitboxId id : hovered_) {
                if (const GlobalElementId* element = hitbox_element(id)) {
                    captured_elements_.push_back(*element);
                }
            }
            const bool handled = dispatch_mouse(input);
            if (down->button == MouseButton::Left) {
                // The flag still holds what the listeners left, so a click stopped in either phase
                // doesn't arm a caption button.
                press_caption_button(down->position, !app_.is_propagating());
            }
            return handled;
        }
        if (const auto* up = std::get_if<MouseUpEvent>(&input)) {
            mouse_position_ = up->position;
            modifiers_ = up->modifiers;
            last_input_keyboard_ = false;
            // The in-window flag isn't set here as it is for moves and presses: after the pointer
            // has left, a release finds nothing hovered.
            update_hover(false);
            const bool handled = dispatch_mouse(input);
            if (up->button == MouseButton::Left) {
                // After the element's listeners, which may stop it.
                release_caption_button(up->position, !app_.is_propagating());
            }
            // Capture ends only after the listeners have run, so the element that was pressed
            // still counts as hovered while it handles the release.
            pressed_button_.reset();
            captured_.clear();
            captured_elements_.clear();
            update_cursor();
            return handled;
        }
        if (const auto* exit = std::get_if<MouseExitEvent>(&input)) {
            mouse_position_ = exit->position;
            mouse_in_window_ = false;
            // Only hover is dropped. The capture stays, so a held button keeps its element while
            // the pointer is outside the window.
            hovered_.clear();
            hovered_for_scroll_.clear();
            return dispatch_mouse(input);
        }
        if (const auto* wheel = std::get_if<ScrollWheelEvent>(&input)) {
            mouse_position_ = wheel->position;
            modifiers_ = wheel->modifiers;
            mouse_in_window_ = true;
            last_input_keyboard_ = false;
            update_hover(false);
            // Raised just around the dispatch, so hover checks made by wheel listeners use the
            // scroll set and later ones don't.
            dispatching_scroll_ = true;
            const bool handled = dispatch_mouse(input);
            dispatching_scroll_ = false;
            return handled;
        }
        if (const auto* changed = std::get_if<ModifiersChangedEvent>(&input)) {
            modifiers_ = changed->modifiers;
            // Mouse listeners hear of the change too, but their result is ignored: the key
            // dispatch resets propagation and alone decides whether the event was handled.
            dispatch_mouse(input);
            return dispatch_key(input, kind);
        }
        if (const auto* key = std::get_if<KeyDownEvent>(&input)) {
            modifiers_ = key->keystroke.modifiers;
        }
        last_input_keyboard_ = true;
        return dispatch_key(input, kind);
    });
}

// Calls the listeners registered for this event kind in order for the capture phase, then in
// reverse for the bubble phase: with two matching listeners, 0, 1, then 1, 0. Stopping propagation
// ends the whole pass at once, so a stop during capture skips bubbling entirely, and the event
// counts as handled. Otherwise it counts as handled only if the default was prevented during the
// pass.
bool Window::dispatch_mouse(const PlatformInput& event) {
    app_.propagate();
    default_prevented_ = false;
    const std::size_t kind = event.index();
    const auto& listeners = rendered_frame_.mouse_listeners;
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        if (listeners[i].kind != kind) {
            continue;
        }
        listeners[i].listener(event, DispatchPhase::Capture, *this, app_);
        if (!app_.is_propagating()) {
            return true;
        }
    }
    for (std::size_t i = listeners.size(); i-- > 0;) {
        if (listeners[i].kind != kind) {
            continue;
        }
        listeners[i].listener(event, DispatchPhase::Bubble, *this, app_);
        if (!app_.is_propagating()) {
            return true;
        }
    }
    return default_prevented_;
}

}  // namespace ui

#pragma once

// What makes an element interactive: its id, key context, focus handle, listeners, the hover,
// active (pressed) and focus-visible refinements, scrolling, accessibility. Div holds one; the
// Interactive mix-in gives it the builder methods. Private to elements.
//
// Listener semantics:
//   mouse listeners      run when the element's hitbox is hovered (in their phase); the pointer
//                        stays captured by what it pressed until the button is released
//   on_mouse_down_out    a press anywhere outside the element, in the capture phase
//   on_click             the primary button pressed and released over the element (click_count
//                        from the platform), or Enter or Space pressed and released without
//                        modifiers while the element has the focus; needs an id
//   on_aux_click         the same for the other buttons (no keyboard click)
//   on_hover             the pointer came over the element or left it; needs an id
//   key listeners        run while the focus is in the element, along the focus path
//   action listeners     the same, for one action type
//
// The framework's defaults: a press focuses the innermost focusable element under the pointer; a
// scroll container moves its offset by the wheel before the bubble-phase wheel listeners of the
// element run, and an outer container scrolls only when an inner one could not.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/accessibility.hpp"
#include "ui/action.hpp"
#include "ui/dispatch_phase.hpp"
#include "ui/element_id.hpp"
#include "ui/focus.hpp"
#include "ui/hitbox.hpp"
#include "ui/input_event.hpp"
#include "ui/key_context.hpp"
#include "ui/layout_engine.hpp"
#include "ui/scroll_handle.hpp"
#include "ui/style.hpp"

namespace ui {

class App;
class Window;

struct ClickEvent {
    MouseDownEvent down;
    MouseUpEvent up;
    bool keyboard = false;  // Enter or Space on the focused element
    MouseButton button() const { return down.button; }
    int click_count() const { return up.click_count; }
    Modifiers modifiers() const { return up.modifiers; }
};

// The element's own record across frames (kept as element state under its id).
struct InteractiveState {
    bool hovered = false;
    bool pressed = false;
    std::optional<MouseDownEvent> pending_click;
    std::optional<std::string> keyboard_click_key;
};

class Interactivity {
  public:
    template <class Event>
    struct MouseListener {
        DispatchPhase phase;
        std::optional<MouseButton> button;  // none: any
        std::function<void(const Event&, Window&, App&)> listener;
    };
    template <class Event>
    struct KeyListenerEntry {
        DispatchPhase phase;
        std::function<void(const Event&, Window&, App&)> listener;
    };
    struct ActionListenerEntry {
        ActionTypeId type;
        DispatchPhase phase;
        std::function<void(const Action&, Window&, App&)> listener;
    };

    std::optional<ElementId> element_id;
    std::optional<KeyContext> key_context;
    FocusHandle focus;
    std::optional<ScrollHandle> scroll_handle;
    std::optional<StyleRefinement> hover_style;
    std::optional<StyleRefinement> active_style;
    std::optional<StyleRefinement> focus_visible_style;
    std::optional<AccessibilityProperties> accessibility;
    std::optional<WindowControlArea> window_control_area;
    HitboxBehavior hitbox_behavior = HitboxBehavior::Normal;

    std::vector<MouseListener<MouseDownEvent>> mouse_down;
    std::vector<MouseListener<MouseUpEvent>> mouse_up;
    std::vector<MouseListener<MouseMoveEvent>> mouse_move;
    std::vector<MouseListener<ScrollWheelEvent>> scroll_wheel;
    std::vector<std::function<void(const MouseDownEvent&, Window&, App&)>> mouse_down_out;
    std::vector<std::function<void(const ClickEvent&, Window&, App&)>> click;
    std::vector<std::function<void(const ClickEvent&, Window&, App&)>> aux_click;
    std::vector<std::function<void(bool, Window&, App&)>> hover;
    std::vector<KeyListenerEntry<KeyDownEvent>> key_down;
    std::vector<KeyListenerEntry<KeyUpEvent>> key_up;
    std::vector<std::function<void(const TextInputEvent&, Window&, App&)>> text_input;
    std::vector<ActionListenerEntry> actions;

    // --- Per frame ------------------------------------------------------------------------------
    // The element's state, fetched in request_layout when it has an id.
    std::shared_ptr<InteractiveState> state;
    std::optional<Hitbox> hitbox;

    // Request layout: the element's state, and its style for this frame (hover, active and focus
    // refinements applied).
    void refine_style(Style& style, Window& window);
    bool needs_hitbox(const Style& style) const;
    bool needs_dispatch_node() const;
    // Prepaint: the hitbox, cursor, title-bar area; `children()` inside the accessibility node
    // and the scroll container, offset by the scroll.
    void prepaint(Bounds bounds, const Style& style, LayoutId layout, Window& window,
                  const std::function<void()>& children);
    // Paint: listeners, then `children()` inside the key-dispatch node.
    void paint(Bounds bounds, const Style& style, Window& window, const std::function<void()>& children);

  private:
    void register_mouse_listeners(const Style& style, Window& window);
    void register_key_listeners(Bounds bounds, Window& window);
};

}  // namespace ui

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

#include "ui/accessibility/accessibility.hpp"
#include "ui/actions/action.hpp"
#include "ui/actions/key_context.hpp"
#include "ui/core/function_ref.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/elements/scroll_handle.hpp"
#include "ui/input/dispatch_phase.hpp"
#include "ui/input/focus.hpp"
#include "ui/input/hitbox.hpp"
#include "ui/input/input_event.hpp"
#include "ui/layout/layout_engine.hpp"
#include "ui/style/style.hpp"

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

    // The element's listeners, kept apart so that a div without any stays small.
    struct Listeners {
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
    };

    std::optional<ElementId> element_id;
    std::optional<KeyContext> key_context;
    FocusHandle focus;
    std::optional<ScrollHandle> scroll_handle;
    std::unique_ptr<StyleRefinement> hover_style;
    std::unique_ptr<StyleRefinement> active_style;
    std::unique_ptr<StyleRefinement> focus_visible_style;
    std::unique_ptr<AccessibilityProperties> accessibility;
    std::optional<WindowControlArea> window_control_area;
    HitboxBehavior hitbox_behavior = HitboxBehavior::Normal;

    Listeners& listeners() {
        if (!listeners_) {
            listeners_ = std::make_unique<Listeners>();
        }
        return *listeners_;
    }
    const Listeners& listeners() const;

    // --- Per frame ------------------------------------------------------------------------------
    // The element's global id and state, fetched in request_layout when it has an id.
    std::shared_ptr<const GlobalElementId> global_id;  // made once: the element keeps its place in the tree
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
                  FunctionRef<void()> children);
    // Paint: listeners, then `children()` inside the key-dispatch node.
    void paint(Bounds bounds, const Style& style, Window& window, FunctionRef<void()> children);

  private:
    // One window listener per event kind, which runs the element's own in order (the window's
    // listeners then capture only `this`: the element outlives the frame that holds them).
    void register_mouse_listeners(const Style& style, Window& window);
    void register_key_listeners(Bounds bounds, Window& window);
    void mouse_down_event(const MouseDownEvent& e, DispatchPhase phase, Window& window, App& app);
    void mouse_up_event(const MouseUpEvent& e, DispatchPhase phase, Window& window, App& app);
    void mouse_move_event(const MouseMoveEvent& e, DispatchPhase phase, Window& window, App& app);
    void scroll_event(const ScrollWheelEvent& e, DispatchPhase phase, Window& window, App& app);
    void track_hover(Window& window, App& app);
    void key_down_event(const KeyDownEvent& e, DispatchPhase phase, Window& window, App& app);
    void key_up_event(const KeyUpEvent& e, DispatchPhase phase, Window& window, App& app);

    std::unique_ptr<Listeners> listeners_;
    // What paint read of the style, for the listeners.
    bool scroll_x_ = false;
    bool scroll_y_ = false;
    bool restrict_scroll_ = false;
    Bounds bounds_;
};

}  // namespace ui

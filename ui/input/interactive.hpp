#pragma once

// Builders for interactive elements (see interactivity.hpp for what each listener hears). A
// mix-in: the element provides `Interactivity& interactivity()` and `StyleRefinement& base_style()`.

#include <utility>

#include "ui/core/contract.hpp"
#include "ui/input/interactivity.hpp"

namespace ui {

template <class D>
class Interactive {
  public:
    D&& id(ElementId id) {
        on().element_id = std::move(id);
        return done();
    }
    // The key context this element adds to the chain: identifiers separated by spaces ("Dock",
    // "CodeEditor showing_completions"). Built-in texts that do not parse stop the program.
    D&& key_context(std::string_view context) {
        auto parsed = KeyContext::parse(context);
        if (!parsed) {
            fatal("a key context does not parse: " + parsed.error().message);
        }
        on().key_context = std::move(*parsed);
        return done();
    }
    D&& key_context(KeyContext context) {
        on().key_context = std::move(context);
        return done();
    }
    // The element is this handle's focus target: a press focuses it, key events reach it.
    D&& track_focus(const FocusHandle& handle) {
        on().focus = handle;
        return done();
    }
    // Scrolls by this handle (instead of a handle kept as the element's state).
    D&& track_scroll(const ScrollHandle& handle) {
        on().scroll_handle = handle;
        return done();
    }
    // The element's hitbox occludes everything below it (or everything but wheel scrolling).
    D&& block_mouse() {
        on().hitbox_behavior = HitboxBehavior::BlockMouse;
        return done();
    }
    D&& block_mouse_except_scroll() {
        on().hitbox_behavior = HitboxBehavior::BlockMouseExceptScroll;
        return done();
    }
    D&& window_control_area(WindowControlArea area) {
        on().window_control_area = area;
        return done();
    }
    D&& accessibility(AccessibilityProperties properties) {
        on().accessibility = std::make_unique<AccessibilityProperties>(std::move(properties));
        return done();
    }

    // --- Refinements the framework applies ------------------------------------------------------
    template <class F>  // f(StyleRefinement&)
    D&& hover(F&& f) {
        return refinement_into(on().hover_style, std::forward<F>(f));
    }
    template <class F>
    D&& active(F&& f) {
        return refinement_into(on().active_style, std::forward<F>(f));
    }
    template <class F>
    D&& focus_visible(F&& f) {
        return refinement_into(on().focus_visible_style, std::forward<F>(f));
    }

    // --- Mouse ------------------------------------------------------------------------------------
    template <class F>  // f(const MouseDownEvent&, Window&, App&)
    D&& on_mouse_down(MouseButton button, F f) {
        on().listeners().mouse_down.push_back({DispatchPhase::Bubble, button, std::move(f)});
        return done();
    }
    template <class F>
    D&& capture_mouse_down(F f) {
        on().listeners().mouse_down.push_back({DispatchPhase::Capture, std::nullopt, std::move(f)});
        return done();
    }
    template <class F>  // f(const MouseUpEvent&, Window&, App&)
    D&& on_mouse_up(MouseButton button, F f) {
        on().listeners().mouse_up.push_back({DispatchPhase::Bubble, button, std::move(f)});
        return done();
    }
    template <class F>
    D&& capture_mouse_up(F f) {
        on().listeners().mouse_up.push_back({DispatchPhase::Capture, std::nullopt, std::move(f)});
        return done();
    }
    template <class F>  // f(const MouseMoveEvent&, Window&, App&)
    D&& on_mouse_move(F f) {
        on().listeners().mouse_move.push_back({DispatchPhase::Bubble, std::nullopt, std::move(f)});
        return done();
    }
    template <class F>  // f(const ScrollWheelEvent&, Window&, App&)
    D&& on_scroll_wheel(F f) {
        on().listeners().scroll_wheel.push_back({DispatchPhase::Bubble, std::nullopt, std::move(f)});
        return done();
    }
    template <class F>
    D&& capture_scroll_wheel(F f) {
        on().listeners().scroll_wheel.push_back({DispatchPhase::Capture, std::nullopt, std::move(f)});
        return done();
    }
    template <class F>  // f(const MouseDownEvent&, Window&, App&)
    D&& on_mouse_down_out(F f) {
        on().listeners().mouse_down_out.push_back(std::move(f));
        return done();
    }
    template <class F>  // f(const ClickEvent&, Window&, App&)
    D&& on_click(F f) {
        on().listeners().click.push_back(std::move(f));
        return done();
    }
    template <class F>
    D&& on_aux_click(F f) {
        on().listeners().aux_click.push_back(std::move(f));
        return done();
    }
    template <class F>  // f(bool hovered, Window&, App&)
    D&& on_hover(F f) {
        on().listeners().hover.push_back(std::move(f));
        return done();
    }

    // --- Keys and actions -------------------------------------------------------------------------
    template <class F>  // f(const KeyDownEvent&, Window&, App&)
    D&& on_key_down(F f) {
        on().listeners().key_down.push_back({DispatchPhase::Bubble, std::move(f)});
        return done();
    }
    template <class F>
    D&& capture_key_down(F f) {
        on().listeners().key_down.push_back({DispatchPhase::Capture, std::move(f)});
        return done();
    }
    template <class F>  // f(const KeyUpEvent&, Window&, App&)
    D&& on_key_up(F f) {
        on().listeners().key_up.push_back({DispatchPhase::Bubble, std::move(f)});
        return done();
    }
    template <class F>
    D&& capture_key_up(F f) {
        on().listeners().key_up.push_back({DispatchPhase::Capture, std::move(f)});
        return done();
    }
    template <class F>  // f(const TextInputEvent&, Window&, App&)
    D&& on_text_input(F f) {
        on().listeners().text_input.push_back(std::move(f));
        return done();
    }
    // Actions of type A reaching this element in the bubble phase: `f(const Action&, Window&, App&)`.
    // The action stops here unless the listener calls app.propagate().
    template <class A, class F>
    D&& on_action(F f) {
        on().listeners().actions.push_back({action_type_id<A>, DispatchPhase::Bubble, std::move(f)});
        return done();
    }
    template <class A, class F>
    D&& capture_action(F f) {
        on().listeners().actions.push_back({action_type_id<A>, DispatchPhase::Capture, std::move(f)});
        return done();
    }

  private:
    D& self() { return static_cast<D&>(*this); }
    Interactivity& on() { return self().interactivity(); }
    D&& done() { return std::move(self()); }
    template <class F>
    D&& refinement_into(std::unique_ptr<StyleRefinement>& slot, F&& f) {
        if (!slot) {
            slot = std::make_unique<StyleRefinement>();
        }
        std::forward<F>(f)(*slot);
        return done();
    }
};

}  // namespace ui

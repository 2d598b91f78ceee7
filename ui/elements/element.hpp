#pragma once

// Elements: the tree a view's render produces each frame. The window lays it out, prepaints it
// (bounds, hitboxes, the accessibility tree, scroll offsets) and paints it (the scene, listeners,
// key contexts and focus), always in three passes over the whole tree:
//
//   request_layout(window, app) -> LayoutId   children first, then the element's own node
//   prepaint(bounds, window, app)             with the bounds the layout gave
//   paint(bounds, window, app)                the same bounds
//
// An element may run its phases more than once over its life: a frame in which only animations
// moved lays out, prepaints and paints the previous frame's tree again without rendering any view,
// so each phase starts from the element's own configuration rather than from what it did last time.
//
// Kinds: div (div.hpp), text (text_element.hpp), image and svg (image_element.hpp,
// svg_element.hpp), deferred and anchored (deferred.hpp, anchored.hpp), custom hooks
// (custom_element.hpp), views (view.hpp) and render-once components (below).

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "ui/core/geometry.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/layout/layout_engine.hpp"

namespace ui {

class App;
class Window;
class AnyView;

class Element {
  public:
    virtual ~Element() = default;
    // The element's id among its siblings, if it has one: while its phases run, the window's current
    // global id ends with it.
    virtual const ElementId* id() const { return nullptr; }
    virtual LayoutId request_layout(Window& window, App& app) = 0;
    virtual void prepaint(Bounds bounds, Window& window, App& app) = 0;
    virtual void paint(Bounds bounds, Window& window, App& app) = 0;
};

class AnyElement;

// A record that renders once into an element: `AnyElement render(Window&, App&) &&`.
template <class C>
concept RenderOnce = !std::derived_from<C, Element> && requires(C component, Window& window, App& app) {
    {std::move(component).render(window, app)};
};

// An owned element of any kind; empty renders nothing (and takes no space).
class AnyElement {
  public:
    AnyElement() = default;
    template <class E>
    requires std::derived_from<std::remove_cvref_t<E>, Element> &&(!std::is_lvalue_reference_v<E>)
        AnyElement(E&& element)  // NOLINT: conversion; an element is moved in, never copied
        : element_(std::make_unique<std::remove_cvref_t<E>>(std::move(element))) {}
    template <RenderOnce C>
    AnyElement(C component);          // NOLINT: conversion
    AnyElement(const AnyView& view);  // NOLINT: a view's element renders the view
    explicit AnyElement(std::unique_ptr<Element> element) : element_(std::move(element)) {}

    bool empty() const { return element_ == nullptr; }
    Element* get() const { return element_.get(); }

    // --- The phases, as the framework runs them ------------------------------------------------
    // Each runs with the element's id on the window's id stack. An empty element answers an invalid
    // LayoutId, which containers skip.
    LayoutId request_layout(Window& window, App& app);
    // With the bounds of its layout (after request_layout and the window's compute_layout).
    void prepaint(Window& window, App& app);
    void paint(Window& window, App& app);
    LayoutId layout_id() const { return layout_id_; }
    // Where prepaint placed it, in window coordinates.
    const Bounds& bounds() const { return bounds_; }

  private:
    std::unique_ptr<Element> element_;
    LayoutId layout_id_;
    Bounds bounds_;
};

namespace detail {
// The element of a render-once component: renders it on its first layout and keeps the result.
template <RenderOnce C>
class ComponentElement final : public Element {
  public:
    explicit ComponentElement(C component) : component_(std::move(component)) {}
    LayoutId request_layout(Window& window, App& app) override {
        if (component_) {
            child_ = AnyElement(std::move(*component_).render(window, app));
            component_.reset();
        }
        return child_.request_layout(window, app);
    }
    void prepaint(Bounds, Window& window, App& app) override { child_.prepaint(window, app); }
    void paint(Bounds, Window& window, App& app) override { child_.paint(window, app); }

  private:
    std::optional<C> component_;
    AnyElement child_;
};
}  // namespace detail

template <RenderOnce C>
AnyElement::AnyElement(C component)
    : element_(std::make_unique<detail::ComponentElement<C>>(std::move(component))) {}

}  // namespace ui

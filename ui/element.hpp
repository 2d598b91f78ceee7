#pragma once

#include <concepts>
#include <memory>
#include <utility>

namespace ui {

// A node of the element tree that a view's render produces each frame. This is the seam on which
// the element layer builds (layout, prepaint and paint join here); the runtime only carries trees
// from render to the window.
class Element {
  public:
    virtual ~Element() = default;
};

// An owned element of any kind; empty renders nothing.
class AnyElement {
  public:
    AnyElement() = default;
    template <std::derived_from<Element> E>
    AnyElement(E element) : element_(std::make_unique<E>(std::move(element))) {}

    bool empty() const { return element_ == nullptr; }
    Element* get() const { return element_.get(); }

  private:
    std::unique_ptr<Element> element_;
};

}  // namespace ui

#pragma once

// id_scope(id, child): `id` added to the path of the child and everything inside it, with no layout
// node and nothing drawn of its own. It gives a piece of a component a place of its own for element
// state and input (pointer capture, presses) where the piece's own id is shared.

#include <utility>

#include "ui/elements/element.hpp"

namespace ui {

class IdScope final : public Element {
  public:
    IdScope(ElementId id, AnyElement child) : id_(std::move(id)), child_(std::move(child)) {}
    IdScope(IdScope&&) noexcept = default;
    IdScope& operator=(IdScope&&) = delete;

    const ElementId* id() const override { return &id_; }
    LayoutId request_layout(Window& window, App& app) override { return child_.request_layout(window, app); }
    void prepaint(Bounds, Window& window, App& app) override { child_.prepaint(window, app); }
    void paint(Bounds, Window& window, App& app) override { child_.paint(window, app); }

  private:
    ElementId id_;
    AnyElement child_;
};

inline IdScope id_scope(ElementId id, AnyElement child) {
    return IdScope(std::move(id), std::move(child));
}

}  // namespace ui

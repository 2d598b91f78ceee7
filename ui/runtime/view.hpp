#pragma once

#include <concepts>

#include "ui/elements/element.hpp"
#include "ui/runtime/entity.hpp"

namespace ui {

class App;
class Window;

// A view is an entity that renders: `AnyElement render(Window&, Context<V>&)` (anything that
// converts to AnyElement will do).
template <class V>
concept View = requires(V& view, Window& window, Context<V>& cx) {
    { view.render(window, cx) } -> std::convertible_to<AnyElement>;
};

// A view of any type: the entity and how to render it.
class AnyView {
  public:
    AnyView() = default;
    template <class V>
    explicit AnyView(Entity<V> entity);

    EntityId entity_id() const { return entity_.id(); }
    const AnyEntity& entity() const { return entity_; }
    explicit operator bool() const { return static_cast<bool>(entity_); }
    // Renders the view, marked as the current view for the duration. Defined with the App.
    AnyElement render(Window& window, App& app) const { return render_(entity_, window, app); }

  private:
    using RenderFn = AnyElement (*)(const AnyEntity&, Window&, App&);
    AnyEntity entity_;
    RenderFn render_ = nullptr;
};

}  // namespace ui

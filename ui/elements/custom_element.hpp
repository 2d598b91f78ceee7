#pragma once

// custom(child, around): hooks around each phase of a child. `around(phase, bounds, window, app,
// run)` runs the child's phase when it calls `run()`, with whatever it sets up before and takes
// down after (a provider pushing its context around its content, for example). `bounds` are the
// child's laid-out bounds in prepaint and paint, and none in request_layout.

#include <functional>
#include <optional>

#include "ui/core/function_ref.hpp"
#include "ui/elements/element.hpp"

namespace ui {

enum class ElementPhase : std::uint8_t { RequestLayout, Prepaint, Paint };

class CustomElement final : public Element {
  public:
    using Around = std::function<void(ElementPhase phase, std::optional<Bounds> bounds, Window& window,
                                      App& app, FunctionRef<void()> run)>;
    CustomElement(AnyElement child, Around around) : child_(std::move(child)), around_(std::move(around)) {}

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

  private:
    AnyElement child_;
    Around around_;
};

inline CustomElement custom(AnyElement child, CustomElement::Around around) {
    return CustomElement(std::move(child), std::move(around));
}

}  // namespace ui

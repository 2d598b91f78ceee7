#pragma once

// deferred(child): the child takes its place in the layout but is drawn after everything else, in
// ascending priority (equal priorities in the order declared), above all other content and outside
// every clip. For dispatch, focus and accessibility it stays where it was declared: key events
// reach it as a descendant of its declaring element.

#include "ui/elements/element.hpp"

namespace ui {

class Deferred final : public Element {
  public:
    explicit Deferred(AnyElement child) : child_(std::move(child)) {}
    Deferred(Deferred&&) noexcept = default;
    Deferred& operator=(Deferred&&) = delete;

    Deferred&& priority(unsigned priority) {
        priority_ = priority;
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

  private:
    AnyElement child_;
    unsigned priority_ = 0;
    std::size_t ticket_ = 0;
};

inline Deferred deferred(AnyElement child) {
    return Deferred(std::move(child));
}

}  // namespace ui

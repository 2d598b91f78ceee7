#pragma once

#include <expected>

#include "ui/runtime/entity.hpp"
#include "ui/window/window_options.hpp"

namespace ui {

class App;

// The window behind a handle has closed.
struct WindowGone {
    bool operator==(const WindowGone&) const = default;
};

// Names a window without keeping it open. Updates through it fail cleanly once the window is gone.
class AnyWindowHandle {
  public:
    AnyWindowHandle() = default;
    explicit AnyWindowHandle(WindowId id) : id_(id) {}

    WindowId window_id() const { return id_; }
    bool operator==(const AnyWindowHandle&) const = default;

    // Runs `f(Window&, App&)` in an update of the window; WindowGone once it has closed.
    template <class F>
    auto update(App& app, F&& f) const;

  private:
    WindowId id_;
};

// A handle to a window whose root view is a V.
template <class V>
class WindowHandle : public AnyWindowHandle {
  public:
    WindowHandle() = default;
    explicit WindowHandle(WindowId id) : AnyWindowHandle(id) {}

    // Runs `f(V&, Window&, Context<V>&)` on the root view; WindowGone once the window has closed.
    template <class F>
    auto update(App& app, F&& f) const;
    std::expected<Entity<V>, WindowGone> root_view(App& app) const;
};

}  // namespace ui

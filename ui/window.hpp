#pragma once

// ui::Window: one open window, owned by the App from open_window until it closes.
//
// A window has a root view, rendered afresh for every frame it draws. It draws when it is dirty:
// when its root view, or an entity that a view read during the window's last frame, is notified,
// or when refresh() asks. Its state comes from the platform window; its subscriptions are told
// after each change, at the end of the update in which the platform reported it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/callback.hpp"
#include "ui/element.hpp"
#include "ui/platform.hpp"
#include "ui/subscriber_set.hpp"
#include "ui/task_core.hpp"
#include "ui/view.hpp"
#include "ui/window_options.hpp"

namespace ui {

class App;
class AnyWindowHandle;

class Window final : private PlatformWindowEvents {
  public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    WindowId id() const { return id_; }
    AnyWindowHandle handle() const;
    const WindowOptions& options() const { return options_; }
    const AnyView& root_view() const { return root_view_; }

    // --- State --------------------------------------------------------------------------------
    Bounds bounds() const { return platform_window_->bounds(); }
    Size viewport_size() const { return platform_window_->viewport_size(); }
    float scale_factor() const { return platform_window_->scale_factor(); }
    bool is_active() const { return platform_window_->is_active(); }
    bool is_hidden_or_minimized() const { return platform_window_->is_hidden_or_minimized(); }
    bool is_maximized() const { return platform_window_->is_maximized(); }
    bool is_fullscreen() const { return platform_window_->is_fullscreen(); }
    Appearance appearance() const { return platform_window_->appearance(); }
    Edges safe_area_insets() const { return platform_window_->safe_area_insets(); }
    LayoutDirection layout_direction() const { return platform_window_->layout_direction(); }
    Decorations decorations() const { return platform_window_->decorations(); }
    WindowControls window_controls() const { return platform_window_->window_controls(); }
    NativeWindowHandle native_handle() const { return platform_window_->native_handle(); }
    // True from close() until the window is gone at the end of the update.
    bool is_closing() const { return closing_; }

    // --- Operations ---------------------------------------------------------------------------
    void activate() { platform_window_->activate(); }
    void minimize() { platform_window_->minimize(); }
    void zoom() { platform_window_->zoom(); }
    // Closes the window at the end of the current update.
    void close();
    void start_window_move() { platform_window_->start_move(); }
    void start_window_resize(ResizeEdge edge) { platform_window_->start_resize(edge); }
    void show_window_menu(Point position) { platform_window_->show_window_menu(position); }
    void titlebar_double_click() { platform_window_->titlebar_double_click(); }
    void set_title(std::string_view title) { platform_window_->set_title(title); }
    void set_icon(std::shared_ptr<const RenderImage> icon) { platform_window_->set_icon(std::move(icon)); }
    void set_client_inset(float inset) { platform_window_->set_client_inset(inset); }
    void set_background(WindowBackground background) { platform_window_->set_background(background); }
    void set_input_region(InputRegion region) { platform_window_->set_input_region(region); }

    // --- Drawing ------------------------------------------------------------------------------
    // Asks for the window to be drawn again.
    void refresh();
    bool is_dirty() const { return dirty_; }
    std::uint64_t frames_drawn() const { return frames_drawn_; }
    // Runs `f(Window&, App&)` at the window's next frame (and asks for that frame).
    void on_next_frame(std::function<void(Window&, App&)> f);
    // Whether notifying `entity` makes this window draw again: it is the root view or was read by
    // a view during the last frame.
    bool depends_on(EntityId entity) const;
    // The element tree of the last frame.
    const AnyElement& rendered() const { return rendered_; }

    // --- Subscriptions ------------------------------------------------------------------------
    // Callbacks may return bool: false ends the subscription.
    template <class F>  // f(Window&, App&)
    Subscription observe_activation(F f) {
        return activation_.insert(
            0, [f = std::move(f)](Window& w, App& a) mutable { return detail::invoke_keep(f, w, a); });
    }
    template <class F>  // f(bool hidden_or_minimized, Window&, App&)
    Subscription observe_visibility(F f) {
        return visibility_.insert(0, [f = std::move(f)](bool hidden, Window& w, App& a) mutable {
            return detail::invoke_keep(f, hidden, w, a);
        });
    }
    template <class F>  // f(Window&, App&)
    Subscription observe_appearance(F f) {
        return appearance_.insert(
            0, [f = std::move(f)](Window& w, App& a) mutable { return detail::invoke_keep(f, w, a); });
    }
    template <class F>  // f(Window&, App&)
    Subscription observe_bounds(F f) {
        return bounds_.insert(
            0, [f = std::move(f)](Window& w, App& a) mutable { return detail::invoke_keep(f, w, a); });
    }

    // Runs `f(Window&, App&)` at the end of the current update cycle, unless the window is gone by
    // then. Defined with the App.
    template <class F>
    void defer(F f);

    App& app() const { return app_; }
    PlatformWindow& platform_window() const { return *platform_window_; }

  private:
    friend class App;
    using WindowCallbacks = SubscriberSet<int, std::function<bool(Window&, App&)>>;

    Window(App& app, WindowId id, WindowOptions options);

    // Draws one frame: the root view renders a fresh element tree.
    void draw();
    // Called by the App when the window goes.
    void tear_down();
    void add_task(TaskCore& task);

    // App: emitting the window's subscriptions.
    void emit_activation();
    void emit_visibility();
    void emit_appearance();
    void emit_bounds();

    // PlatformWindowEvents
    void on_frame() override;
    void on_active_changed(bool active) override;
    void on_hidden_or_minimized_changed(bool hidden_or_minimized) override;
    void on_bounds_changed() override;
    void on_appearance_changed() override;
    void on_close_requested() override;
    bool on_input(const PlatformInput& input) override;
    std::optional<WindowControlArea> window_control_area_at(Point position) const override;

    App& app_;
    WindowId id_;
    WindowOptions options_;
    std::unique_ptr<PlatformWindow> platform_window_;
    AnyView root_view_;
    AnyElement rendered_;
    bool dirty_ = false;
    bool closing_ = false;
    bool drawing_ = false;
    std::uint64_t frames_drawn_ = 0;
    // Entities read during the last frame (sorted), and those read during the frame being drawn.
    std::vector<EntityId> accessed_;
    std::vector<EntityId> accessing_;
    std::vector<std::function<void(Window&, App&)>> next_frame_;
    std::vector<TaskRef> tasks_;  // tasks spawned in this window; cancelled when it closes
    WindowCallbacks activation_;
    SubscriberSet<int, std::function<bool(bool, Window&, App&)>> visibility_;
    WindowCallbacks appearance_;
    WindowCallbacks bounds_;
};

}  // namespace ui

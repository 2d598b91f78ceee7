/*
 * Carries a window's lifecycle: redraw requests, queued frame callbacks, owned tasks, teardown,
 * and the passing on of platform events. The platform event handlers do their work inside
 * App::update; for a state change they mark the window dirty and hand the App an effect kind, and
 * the matching emit method later runs the subscribers. Closing only sets a flag that on_frame and
 * refresh check, while tear_down releases what the window holds.
 */
#include "ui/window/window.hpp"

#include <algorithm>

#include "ui/runtime/app.hpp"
#include "ui/runtime/render_state.hpp"

namespace ui {

Window::Window(App& app, WindowId id, WindowOptions options)
    : app_(app), id_(id), options_(std::move(options)) {}

Window::~Window() = default;

AnyWindowHandle Window::handle() const {
    return AnyWindowHandle(id_);
}

void Window::close() {
    app_.update([this](App&) { closing_ = true; });
}

void Window::refresh() {
    // Only the change from clean to dirty asks for a frame: three calls in a row on a clean window
    // make one request. Without a platform window, or while closing, the flag is set and nothing
    // is requested.
    const bool was_dirty = dirty_;
    dirty_ = true;
    if (!was_dirty && platform_window_ != nullptr && !closing_) {
        platform_window_->request_frame();
    }
}

void Window::on_next_frame(std::function<void(Window&, App&)> f) {
    next_frame_callbacks_.push_back(std::move(f));
    if (platform_window_ != nullptr) {
        platform_window_->request_frame();
    }
}

void Window::after_next_frame(std::function<void(Window&, App&)> f) {
    after_frame_callbacks_.push_back(std::move(f));
}

bool Window::depends_on(EntityId entity) const {
    // The binary search relies on accessed_ being sorted. The root view counts even when it is not
    // in that list.
    return root_view_.entity_id() == entity || std::binary_search(accessed_.begin(), accessed_.end(), entity);
}

bool Window::depends_on_global(TypeId type) const {
    return std::find(accessed_globals_.begin(), accessed_globals_.end(), type) != accessed_globals_.end();
}

void Window::add_task(TaskCore& task) {
    // Finished tasks are dropped on each addition, so the list does not keep growing in a
    // long-lived window.
    std::erase_if(tasks_, [](const TaskRef& t) { return t->is_completed() || t->is_cancelled(); });
    tasks_.emplace_back(&task);
}

void Window::tear_down() {
    closing_ = true;
    // Cancelling walks a local list, so a change to tasks_ meanwhile cannot invalidate the loop.
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& task : tasks) {
        task->cancel();
    }
    tasks.clear();
    next_frame_callbacks_.clear();
    after_frame_callbacks_.clear();
    pending_timeout_ = Task<void>();
    // The frames first: their listeners borrow the tree's elements.
    rendered_frame_.clear();
    next_frame_.clear();
    layout_.clear();  // its nodes point at the tree's text
    rendered_ = AnyElement();
    element_states_.clear();
    root_view_ = AnyView();
    platform_window_.reset();
}

// --- Subscriptions ---------------------------------------------------------------------------------

void Window::emit_activation() {
    activation_.emit(0, [this](auto& callback) { return callback(*this, app_); });
}

void Window::emit_visibility() {
    // Read once, so every subscriber in this round gets the same value.
    const bool hidden = is_hidden_or_minimized();
    visibility_.emit(0, [this, hidden](auto& callback) { return callback(hidden, *this, app_); });
}

void Window::emit_appearance() {
    appearance_.emit(0, [this](auto& callback) { return callback(*this, app_); });
}

void Window::emit_bounds() {
    bounds_.emit(0, [this](auto& callback) { return callback(*this, app_); });
}

// --- PlatformWindowEvents --------------------------------------------------------------------------

void Window::on_frame() {
    if (closing_) {
        return;
    }
    // Held in locals because the check after the update must not touch a member of a window that
    // may be destroyed.
    App& app = app_;
    const WindowId id = id_;
    app.update([this](App&) {
        // Taken out before running: a callback that calls on_next_frame again queues for the
        // following frame instead of extending this loop.
        auto callbacks = std::move(next_frame_callbacks_);
        next_frame_callbacks_.clear();
        needs_phases_ = needs_phases_ || !callbacks.empty();
        for (auto& callback : callbacks) {
            callback(*this, app_);
        }
    });
    // A callback that closed the window has it removed when the update ends: this is gone then.
    if (app.find_window(id) != this) {
        return;
    }
    // Tested after the callbacks, so a refresh() made by one of them is drawn in this same frame.
    if ((dirty_ || render_requested_ || animation_frame_requested_) && !closing_) {
        app_.draw_window(*this);
    }
}

void Window::on_active_changed(bool) {
    app_.update([this](App& app) {
        refresh();
        app.window_state_changed(id_, Effect::Kind::WindowActivation);
    });
}

void Window::on_hidden_or_minimized_changed(bool) {
    app_.update([this](App& app) {
        refresh();
        app.window_state_changed(id_, Effect::Kind::WindowVisibility);
    });
}

void Window::on_bounds_changed() {
    app_.update([this](App& app) {
        refresh();
        app.window_state_changed(id_, Effect::Kind::WindowBounds);
    });
}

void Window::on_appearance_changed() {
    app_.update([this](App& app) {
        refresh();
        app.window_state_changed(id_, Effect::Kind::WindowAppearance);
    });
}

void Window::on_close_requested() {
    app_.update([this](App&) { close(); });
}

}  // namespace ui

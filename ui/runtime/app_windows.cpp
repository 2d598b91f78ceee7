/*
 * Owns the App's windows in a list kept in opening order and searched by id. A window joins it
 * once its platform window exists and leaves it in remove_closed_windows, some time after it was
 * marked closing. In between it can still be found, so code that gives it work checks is_closing()
 * as well. Changes of state are queued as effects that carry the id, not a pointer.
 */
#include "ui/runtime/app.hpp"

// The App's side of windows: opening, the list, drawing, closing.

namespace ui {

std::expected<Window*, PlatformError> App::create_window(const WindowOptions& options) {
    check_ui_thread("open_window");
    Bounds bounds = options.bounds.bounds;
    if (options.bounds.placement == WindowBounds::Placement::CenteredOnPrimaryDisplay) {
        const auto display = platform_->primary_display();
        // Without a primary display the window keeps its requested size and goes to the origin.
        bounds = display ? Bounds::centered_in(display->bounds, bounds.size) : Bounds{{0, 0}, bounds.size};
    }
    const WindowId id{next_window_id_++};
    std::unique_ptr<Window> window(new Window(*this, id, options));
    // The platform is handed the Window itself, so that must be built first. If opening fails, it
    // is destroyed on return and its id is not used again.
    auto platform_window = platform_->open_window(id, options, bounds, *window);
    if (!platform_window) {
        return std::unexpected(std::move(platform_window.error()));
    }
    window->platform_window_ = std::move(*platform_window);
    windows_.push_back(std::move(window));
    return windows_.back().get();
}

Window* App::find_window(WindowId id) const {
    for (const auto& window : windows_) {
        if (window->id() == id) {
            return window.get();
        }
    }
    return nullptr;
}

std::vector<AnyWindowHandle> App::windows() const {
    std::vector<AnyWindowHandle> handles;
    handles.reserve(windows_.size());
    for (const auto& window : windows_) {
        handles.emplace_back(window->id());
    }
    return handles;
}

std::optional<AnyWindowHandle> App::active_window() const {
    for (const auto& window : windows_) {
        if (window->is_active()) {
            return AnyWindowHandle(window->id());
        }
    }
    return std::nullopt;
}

void App::refresh_windows() {
    check_ui_thread("refresh_windows");
    for (auto& window : windows_) {
        window->refresh();
    }
}

void App::window_state_changed(WindowId id, Effect::Kind kind) {
    Effect effect;
    effect.kind = kind;
    effect.window = id;
    queue(std::move(effect));
}

void App::draw_window(Window& window) {
    UpdateScope scope(*this);
    Window* const previous = drawing_window_;
    // The previous value is restored afterwards, so a draw nested in another leaves the outer
    // window current.
    drawing_window_ = &window;
    window.draw();
    drawing_window_ = previous;
}

void App::add_window_task(WindowId id, TaskCore& task) {
    Window* window = find_window(id);
    if (window == nullptr || window->is_closing()) {
        task.cancel();  // its window is gone: it never runs
        return;
    }
    window->add_task(task);
}

bool App::remove_closed_windows() {
    bool removed = false;
    for (std::size_t i = 0; i < windows_.size();) {
        if (!windows_[i]->closing_) {
            ++i;
            continue;
        }
        // The index stays put after an erase: with windows 0 and 1 closing, both are removed at i
        // = 0. Leaving the list before tear_down() means lookups during it no longer find the
        // window.
        std::unique_ptr<Window> window = std::move(windows_[i]);
        windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(i));
        const WindowId id = window->id();
        window->tear_down();
        window.reset();
        window_state_changed(id, Effect::Kind::WindowClosed);
        removed = true;
    }
    // Requiring a removal keeps an App that has not opened a window yet from quitting.
    if (removed && windows_.empty() && !quitting_) {
        quit();
    }
    return removed;
}

}  // namespace ui

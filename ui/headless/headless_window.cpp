/*
 * Plays the desktop's part for a window with no screen behind it: calls change plain fields and
 * report through events_ at once, on the caller's stack. The setters that tests drive return early
 * when the value is unchanged and store the new one before reporting, so a handler that reads the
 * window back sees the new state. Operations asked by the framework are appended to operations_;
 * activate, minimize and zoom then carry on through set_active and set_maximized. Hidden and
 * minimised are separate flags reported as one state, so their event fires only when the
 * combination flips.
 */
#include "ui/headless/headless_window.hpp"

#include "ui/headless/headless_platform.hpp"

namespace ui {

// A window created hidden starts inactive even when focus was asked for. The initial title goes
// straight into title_, so no SetTitle operation is recorded for it.
HeadlessWindow::HeadlessWindow(HeadlessPlatform& platform, WindowId id, const WindowOptions& options,
                               Bounds bounds, float scale_factor, Appearance appearance,
                               PlatformWindowEvents& events)
    : platform_(platform),
      id_(id),
      options_(options),
      events_(events),
      bounds_(bounds),
      restored_bounds_(bounds),
      scale_factor_(scale_factor),
      appearance_(appearance),
      decorations_{options.decorations, {}},
      active_(options.focus && options.show),
      hidden_(!options.show) {
    if (options.titlebar && options.titlebar->title) {
        title_ = *options.titlebar->title;
    }
}

HeadlessWindow::~HeadlessWindow() {
    // Runs in the destructor body, while the members are still alive, so the platform can still
    // read this window.
    platform_.window_gone(*this);
}

bool HeadlessWindow::draw_frame(bool force) {
    if (!frame_requested_ && !force) {
        return false;
    }
    // Cleared before the callback: a request_frame made inside on_frame then stays pending for the
    // next call instead of being wiped.
    frame_requested_ = false;
    events_.on_frame();
    return true;
}

void HeadlessWindow::set_active(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        // Activating restores a minimised window, which its owner must hear about as well.
        const bool was = is_hidden_or_minimized();
        minimized_ = false;
        platform_.window_activated(*this);
        if (was != is_hidden_or_minimized()) {
            events_.on_hidden_or_minimized_changed(is_hidden_or_minimized());
        }
    }
    events_.on_active_changed(active);
}

void HeadlessWindow::set_hidden(bool hidden) {
    if (hidden == hidden_) {
        return;
    }
    const bool was = is_hidden_or_minimized();
    hidden_ = hidden;
    // Hiding a minimised window, or showing one that is still minimised, leaves the combined state
    // true and reports nothing.
    if (was != is_hidden_or_minimized()) {
        events_.on_hidden_or_minimized_changed(is_hidden_or_minimized());
    }
}

void HeadlessWindow::set_bounds(Bounds bounds) {
    if (bounds == bounds_) {
        return;
    }
    bounds_ = bounds;
    events_.on_bounds_changed();
}

void HeadlessWindow::set_scale_factor(float scale_factor) {
    if (scale_factor == scale_factor_) {
        return;
    }
    scale_factor_ = scale_factor;
    events_.on_bounds_changed();
}

void HeadlessWindow::set_maximized(bool maximized) {
    if (maximized == maximized_) {
        return;
    }
    maximized_ = maximized;
    if (maximized) {
        // Saved before bounds_ is overwritten: 800x600 maximised onto a visible area of 1920x1040
        // returns to 800x600 later. Bounds set in between are dropped on restore. Without a
        // primary display the bounds stay, yet the change is still reported.
        restored_bounds_ = bounds_;
        if (auto display = platform_.primary_display()) {
            bounds_ = display->visible_bounds;
        }
    } else {
        bounds_ = restored_bounds_;
    }
    events_.on_bounds_changed();
}

void HeadlessWindow::set_appearance(Appearance appearance) {
    if (appearance == appearance_) {
        return;
    }
    appearance_ = appearance;
    events_.on_appearance_changed();
}

void HeadlessWindow::request_close() {
    events_.on_close_requested();
}

// --- Operations ------------------------------------------------------------------------------------

void HeadlessWindow::set_title(std::string_view title) {
    title_ = std::string(title);
    record({.kind = WindowOperation::Kind::SetTitle, .text = title_});
}

void HeadlessWindow::activate() {
    record({.kind = WindowOperation::Kind::Activate});
    // The restore is reported here; set_active then finds minimized_ already false and does not
    // report it again.
    if (minimized_) {
        minimized_ = false;
        if (!hidden_) {
            events_.on_hidden_or_minimized_changed(false);
        }
    }
    set_active(true);
}

void HeadlessWindow::minimize() {
    record({.kind = WindowOperation::Kind::Minimize});
    // A refused request is still on record. Otherwise the visibility event comes first and the
    // activity event second, because set_active(false) runs last.
    if (!options_.is_minimizable || minimized_) {
        return;
    }
    const bool was = is_hidden_or_minimized();
    minimized_ = true;
    if (!was) {
        events_.on_hidden_or_minimized_changed(true);
    }
    set_active(false);
}

void HeadlessWindow::zoom() {
    record({.kind = WindowOperation::Kind::Zoom});
    if (options_.is_resizable) {
        set_maximized(!maximized_);
    }
}

void HeadlessWindow::start_move() {
    record({.kind = WindowOperation::Kind::StartMove});
}

void HeadlessWindow::start_resize(ResizeEdge edge) {
    record({.kind = WindowOperation::Kind::StartResize, .edge = edge});
}

void HeadlessWindow::show_window_menu(Point position) {
    record({.kind = WindowOperation::Kind::ShowWindowMenu, .position = position});
}

void HeadlessWindow::titlebar_double_click() {
    record({.kind = WindowOperation::Kind::TitlebarDoubleClick});
}

void HeadlessWindow::set_icon(std::shared_ptr<const RenderImage> icon) {
    icon_ = std::move(icon);
    // Reads the member because the parameter has been moved from. A null icon clears the old one.
    record({.kind = WindowOperation::Kind::SetIcon, .image_id = icon_ ? icon_->id : 0});
}

// The value lives only in the recorded operation, so clear_operations forgets it too.
void HeadlessWindow::set_client_inset(float inset) {
    record({.kind = WindowOperation::Kind::SetClientInset, .value = inset});
}

void HeadlessWindow::set_background(WindowBackground background) {
    record({.kind = WindowOperation::Kind::SetBackground, .background = background});
}

void HeadlessWindow::set_input_region(InputRegion region) {
    record({.kind = WindowOperation::Kind::SetInputRegion, .region = region});
}

void HeadlessWindow::set_corner_preference(CornerPreference preference) {
    record({.kind = WindowOperation::Kind::SetCornerPreference, .corner = preference});
}

}  // namespace ui

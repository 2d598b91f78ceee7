#pragma once

// Modal: the library's dialog. A panel with an optional title, description, close button, body and
// footer (or one element of the caller's in their place), drawn above the window in a deferred layer
// with a dimming backdrop, scaled and faded in and out, holding keyboard focus while it is open and
// giving it back when it closes. An optional trigger is drawn in place and opens it when clicked.
//
// A render-once record: fill it and hand it to a parent; it renders in the frame that lays it out.
// Its state lives under its id: the open flag ("value", when neither controlled nor bound), presence
// ("presence", with the settle wake-up under it), whether an enter was reported ("transition"),
// focus memory ("focus"), the two motion wrappers ("content-motion", "overlay-motion") and the
// scroll handles of the body and the scrolling overlay ("body", "overlay"). Elements drawn: the root
// (the id itself), "trigger", "content" (the panel), "body", "close", "content-motion", "backdrop",
// "overlay-motion" and "overlay".
//
// The layer is anchored at the window's origin with the viewport's size, painted at priority 1 (a
// toast region's 10 stays above it), and re-enters the provider scope where the Modal is declared,
// so its contents read that locale and those defaults. Callbacks that follow a settled transition
// and focus moves run after the frame (Window::defer) and are dropped with the window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/geometry.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "vemo_ui/src/components/action/appearance.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"
#include "vemo_ui/src/components/overlay/overlay.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::overlay {

using action::ColorRole;

// A callback the Modal runs with the window and the App; may be empty.
using ModalCallback = std::shared_ptr<const std::function<void(ui::Window&, ui::App&)>>;

template <class F>
ModalCallback modal_callback(F f) {
    return std::make_shared<const std::function<void(ui::Window&, ui::App&)>>(std::move(f));
}

// The close button's look. A Modal without one leaves `close` absent.
struct ModalClose {
    std::string icon = "i-lucide-x";
    ColorRole color = ColorRole::Neutral;
    action::ButtonVariant variant = action::ButtonVariant::Transparent;
    // A 32 px square, centred in the 64 px header row.
    action::ButtonSize size = action::ButtonSize::Medium;
};

inline constexpr float kModalDefaultMaxWidth = 512;  // px

struct Modal {
    explicit Modal(ui::ElementId id_) : id(std::move(id_)) {}

    ui::ElementId id;
    // The open flag: bound (wins), controlled, or the Modal's own, made from `default_open`.
    std::optional<bool> open;
    std::optional<OpenBinding> open_binding;
    bool default_open = false;
    OpenCallback on_open_change;  // told each requested change of the flag
    ui::AnyElement trigger;       // drawn in place; a click opens the Modal; empty: none

    // --- The panel's sections -------------------------------------------------------------------
    std::string title;  // also the dialog's accessible name
    std::optional<std::string> description;
    ui::AnyElement header;                 // replaces the title block; no close button with it
    ui::AnyElement header_extra;           // after the title block in the header row
    std::vector<ui::AnyElement> children;  // the body
    bool show_body = false;                // draw the body even without children
    ui::AnyElement footer;
    bool footer_end = false;  // footer content at the end edge
    ui::AnyElement content;   // replaces every section above (and the close button)
    std::optional<ModalClose> close = ModalClose{};
    std::string close_label = "modal.close";  // message key of the close button's label

    // --- Look and behaviour ---------------------------------------------------------------------
    float max_width = kModalDefaultMaxWidth;  // px; negative or NaN counts as 0
    bool animate = true;                      // the 200 ms enter and exit, while motion is enabled
    bool backdrop = true;                     // the tinted backdrop; only with `modal`
    bool modal = true;            // trap focus, and block (and dismiss on) presses outside the panel
    bool dismissible = true;      // Escape and presses outside close it
    bool overlay_scroll = false;  // the whole overlay scrolls; ignored in fullscreen
    bool fullscreen = false;

    ModalCallback on_close;              // after every close, once the flag was set false
    ModalCallback on_dismiss_prevented;  // a dismissal that met `dismissible` false
    ModalCallback on_after_enter;        // once the enter has settled
    ModalCallback on_after_leave;        // once the exit has settled (after a reported enter)

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

// The render body; consumes the record.
ui::AnyElement render_modal(Modal modal, ui::Window& window, ui::App& app);

// --- Closing --------------------------------------------------------------------------------------

// What the closing paths of one render hold.
struct ModalClosers {
    OpenCallback set_open;  // of this render's open state
    ModalCallback on_close;
    ModalCallback on_dismiss_prevented;
    bool dismissible = true;
};

// Asks for the flag to become false, then runs on_close.
void close_modal(const ModalClosers& closers, ui::Window& window, ui::App& app);
// close_modal when dismissible, else on_dismiss_prevented.
void dismiss_modal(const ModalClosers& closers, ui::Window& window, ui::App& app);

// --- The panel's frame ----------------------------------------------------------------------------

// The panel's width in a viewport `viewport_width` wide: 16 px of air on each side, never wider
// than `max_width`, never below 0. A negative or NaN `max_width` counts as 0.
float modal_panel_width(float viewport_width, float max_width);
// The panel's height limit (without `overlay_scroll`): the viewport less 64 px and the top and
// bottom insets, never below 0.
float modal_panel_max_height(float viewport_height, ui::Edges insets);

}  // namespace vemo_ui::components::overlay

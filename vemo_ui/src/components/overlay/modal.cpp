// The Modal's render: its open state, presence, settle callbacks, focus, the panel with its
// listeners and motion, the overlay layers of the standard and the scrolling variant, and the
// window-sized layer box drawn above the window.

#include "vemo_ui/src/components/overlay/modal.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/motion/animated.hpp"
#include "vemo_ui/src/components/overlay/modal_panel.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/components/scrolling/smooth_scroll.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::overlay {

namespace {

using namespace std::chrono_literals;
using motion::animated::AnimatedOptions;
using motion::animated::ChannelValues;

constexpr ui::Duration kModalTransition = 200ms;
constexpr unsigned kModalLayerPriority = 1;
constexpr float kBackdropAlpha = 0.75f;
constexpr float kScrollingAir = 2 * ui::kRemPixels;  // above and below the panel in the scrolling overlay

// Whether an enter was reported, so that a leave follows only a reported enter.
struct SettleReport {
    bool entered = false;
};

void run(const ModalCallback& callback, ui::Window& window, ui::App& app) {
    if (callback && *callback) {
        (*callback)(window, app);
    }
}

// Picks the settle callback this render reports (if any) and defers it to the end of the cycle.
void report_settled(const Modal& modal, bool open, const Presence& presence, ui::Window& window) {
    if (!modal.on_after_enter && !modal.on_after_leave) {
        return;
    }
    const ModalCallback picked = window.with_element_state<SettleReport>(
        window.global_id("transition"), [] { return SettleReport{}; },
        [&](SettleReport& report) -> ModalCallback {
            if (open && !report.entered && presence.progress >= 1.0f) {
                report.entered = true;
                return modal.on_after_enter;
            }
            if (!open && report.entered && presence.progress <= 0.0f) {
                report.entered = false;
                return modal.on_after_leave;
            }
            return nullptr;
        });
    if (picked && *picked) {
        window.defer([picked](ui::Window& w, ui::App& a) { (*picked)(w, a); });
    }
}

// The motion wrapper of one layer: toward `open` or `closed`, starting again from `closed` on an
// opening (also one that interrupts an exit).
ui::AnyElement moving(ui::ElementId id, const Presence& presence, ChannelValues open, ChannelValues closed,
                      ui::AnyElement child) {
    AnimatedOptions options;
    options.id = std::move(id);
    options.transition = presence.transition;
    options.targets = presence.open ? open : closed;
    if (presence.entered) {
        options.start = closed;
        options.restart = true;
    }
    options.child = std::move(child);
    return motion::animated::animated(std::move(options));
}

ui::AnyElement content_motion(const Presence& presence, ui::Div panel) {
    return moving("content-motion", presence, ChannelValues{}, ChannelValues{.scale = 0.95f, .opacity = 0},
                  std::move(panel));
}

ui::AnyElement backdrop_motion(const Presence& presence, ui::AnyElement layer) {
    return moving("overlay-motion", presence, ChannelValues{}, ChannelValues{.opacity = 0}, std::move(layer));
}

ui::Hsla backdrop_color(const theme::Theme& theme) {
    ui::Hsla color = theme.background_raised();
    color.a *= kBackdropAlpha;
    return color;
}

// Pads `layer` by the window's safe-area insets when there are any.
void pad_by_insets(ui::Div& layer, ui::Edges insets) {
    if (!insets.is_zero()) {
        layer.p_t(ui::px(insets.top))
            .p_r(ui::px(insets.right))
            .p_b(ui::px(insets.bottom))
            .p_l(ui::px(insets.left));
    }
}

// A left press on the overlay, while open, dismisses.
ui::Div dismissing_on_press(ui::Div layer, bool open, const ModalClosers& closers) {
    if (open) {
        layer.on_mouse_down(ui::MouseButton::Left, [closers](const ui::MouseDownEvent&, ui::Window& w,
                                                             ui::App& a) { dismiss_modal(closers, w, a); });
    }
    return layer;
}

struct LayerInputs {
    const Modal& modal;
    const Presence& presence;
    const ModalClosers& closers;
    const theme::Theme& theme;
    ui::Edges insets;
};

// The overlay (modal only) under a centring layer that holds the panel.
std::vector<ui::AnyElement> standard_layers(const LayerInputs& in, ui::AnyElement content) {
    std::vector<ui::AnyElement> layers;
    if (in.modal.modal) {
        ui::Div overlay = dismissing_on_press(
            ui::div().id("overlay").absolute().inset(ui::px(0)).block_mouse(), in.presence.open, in.closers);
        if (in.modal.backdrop) {
            overlay.bg(backdrop_color(in.theme));
            layers.push_back(backdrop_motion(in.presence, std::move(overlay)));
        } else {
            layers.emplace_back(std::move(overlay));
        }
    }
    ui::Div centring = ui::div()
                           .absolute()
                           .inset(ui::px(0))
                           .flex()
                           .items_center()
                           .justify_center()
                           .content_center()
                           .snap_children_to_pixels();
    // A fullscreen panel pads itself by the insets, its background reaching under them.
    if (!in.modal.fullscreen) {
        pad_by_insets(centring, in.insets);
    }
    layers.emplace_back(centring.child(std::move(content)));
    return layers;
}

// The backdrop (modal only) under an overlay that scrolls and holds the panel with 2 rem of air.
std::vector<ui::AnyElement> scrolling_layers(const LayerInputs& in, ui::AnyElement content,
                                             ui::Window& window, ui::App& app) {
    std::vector<ui::AnyElement> layers;
    if (in.modal.backdrop && in.modal.modal) {
        layers.push_back(backdrop_motion(
            in.presence,
            ui::div().id("backdrop").absolute().inset(ui::px(0)).size_full().bg(backdrop_color(in.theme))));
    }
    // Whatever `modal` says, the overlay blocks the window and a left press on it dismisses. Its
    // inner container grows with the panel (at least the overlay's height), so the overlay scrolls.
    ui::Div overlay =
        dismissing_on_press(ui::div().id("overlay").absolute().inset(ui::px(0)).flex_col().block_mouse(),
                            in.presence.open, in.closers);
    pad_by_insets(overlay, in.insets);
    overlay.child(ui::div()
                      .min_h(ui::full())
                      .flex_shrink_0()
                      .flex()
                      .items_center()
                      .justify_center()
                      .content_center()
                      .snap_children_to_pixels()
                      .p_y(ui::px(kScrollingAir))
                      .p_x(ui::rems(1))
                      .child(std::move(content)));
    layers.emplace_back(
        scrolling::smooth_scroll(std::move(overlay), scrolling::ScrollAxis::Vertical, window, app));
    return layers;
}

// The trigger's container opens the Modal on a click, and on Enter or Space pressed and released
// without modifiers while focus is inside it: the trigger (a Button) holds the focus, and its own
// keyboard click reaches no listener of the container.
ui::Div trigger_container(ui::AnyElement trigger, const ui::ElementId& modal_id, const OpenCallback& set_open,
                          ui::Window& window) {
    // The key pressed, kept across the frames between the press and the release.
    const auto pressed = window.with_element_id(&modal_id, [&] {
        return window.with_element_state<std::shared_ptr<std::optional<std::string>>>(
            window.global_id("trigger-key"), [] { return std::make_shared<std::optional<std::string>>(); },
            [](const std::shared_ptr<std::optional<std::string>>& key) { return key; });
    });
    return ui::div()
        .id("trigger")
        .flex_none()
        .child(std::move(trigger))
        .on_click([set_open](const ui::ClickEvent& e, ui::Window& w, ui::App& a) {
            if (!e.keyboard) {
                (*set_open)(true, w, a);
            }
        })
        .on_key_down([pressed](const ui::KeyDownEvent& e, ui::Window&, ui::App&) {
            const bool activates = e.keystroke.key == "enter" || e.keystroke.key == "space";
            if (activates && !e.keystroke.modifiers.any() && !e.is_held) {
                *pressed = e.keystroke.key;
            } else {
                pressed->reset();
            }
        })
        .on_key_up([pressed, set_open](const ui::KeyUpEvent& e, ui::Window& w, ui::App& a) {
            if (*pressed == e.keystroke.key) {
                pressed->reset();
                if (!e.keystroke.modifiers.any()) {
                    (*set_open)(true, w, a);
                }
            }
        });
}

}  // namespace

void close_modal(const ModalClosers& closers, ui::Window& window, ui::App& app) {
    if (closers.set_open && *closers.set_open) {
        (*closers.set_open)(false, window, app);
    }
    run(closers.on_close, window, app);
}

void dismiss_modal(const ModalClosers& closers, ui::Window& window, ui::App& app) {
    if (closers.dismissible) {
        close_modal(closers, window, app);
        return;
    }
    run(closers.on_dismiss_prevented, window, app);
}

ui::AnyElement Modal::render(ui::Window& window, ui::App& app) && {
    return render_modal(std::move(*this), window, app);
}

ui::AnyElement render_modal(Modal modal, ui::Window& window, ui::App& app) {
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const OpenState state = modal_open_state(modal.id, modal.open, modal.open_binding, modal.default_open,
                                             std::move(modal.on_open_change), window, app);
    const ModalClosers closers{state.set_open, modal.on_close, modal.on_dismiss_prevented, modal.dismissible};

    ui::Div root = ui::div().id(modal.id);
    if (!modal.trigger.empty()) {
        root.child(trigger_container(std::move(modal.trigger), modal.id, state.set_open, window));
    }

    // The Modal's own state, kept under its id.
    window.with_element_id(&modal.id, [&] {
        const Presence presence =
            use_presence("presence", state.open, kModalTransition, modal.animate, window, app);
        report_settled(modal, state.open, presence, window);
        const bool scrolls = modal.overlay_scroll && !modal.fullscreen;
        // The scrolling overlay's air above a tall panel stays in view when focus moves in.
        const ui::FocusHandle focus = use_overlay_focus("focus", state.open, true, std::nullopt, window, app,
                                                        scrolls ? kScrollingAir : 0.0f);
        if (!presence.mounted) {
            return;
        }

        ui::Div panel = track_overlay_focus(detail::modal_panel(modal, closers, *current, window, app), focus,
                                            modal.modal);
        panel.on_key_down([closers](const ui::KeyDownEvent& e, ui::Window& w, ui::App& a) {
            if (e.keystroke.key == "escape") {
                a.stop_propagation();
                dismiss_modal(closers, w, a);
            }
        });
        // Only the standard variant listens outside the panel: the scrolling overlay already takes
        // (and dismisses on) every press outside it, which would otherwise dismiss twice.
        if (!modal.modal && presence.open && !scrolls) {
            panel.on_mouse_down_out([closers](const ui::MouseDownEvent&, ui::Window& w, ui::App& a) {
                dismiss_modal(closers, w, a);
            });
        }

        const LayerInputs inputs{modal, presence, closers, *current, window.safe_area_insets()};
        ui::AnyElement content = content_motion(presence, std::move(panel));
        std::vector<ui::AnyElement> layers = scrolls
                                                 ? scrolling_layers(inputs, std::move(content), window, app)
                                                 : standard_layers(inputs, std::move(content));

        const ui::Size viewport = window.viewport_size();
        // Exactly the viewport, whatever room the place of declaration leaves the anchored box: its
        // minimum keeps the anchored element as large, so no direction places it off the window.
        const ui::Length width = ui::px(viewport.width);
        const ui::Length height = ui::px(viewport.height);
        ui::Div box = ui::div().relative().flex_none().w(width).min_w(width).h(height).min_h(height);
        box.children(std::move(layers));
        root.child(providers::deferred_in_provider_scope(
            ui::anchored().position({0, 0}).child(std::move(box)), kModalLayerPriority));
    });
    return root;
}

}  // namespace vemo_ui::components::overlay

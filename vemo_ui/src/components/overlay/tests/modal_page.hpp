#pragma once

// What the Modal tests share: a headless page holding a "behind" area that logs the presses that
// reach it, a focusable Button before the Modal, and the Modal the test builds on every render;
// readers for what the last frame shows of the panel (its painted box, the opacity and scale its
// motion layer gives it) and a log of the Modal's callbacks.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/actions/default_keymap.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/components/overlay/modal.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::overlay::testing {

using Log = std::vector<std::string>;

class ModalPage {
  public:
    // `build` makes the Modal of each render; `wrap` may put it (and the page) inside a provider.
    explicit ModalPage(std::function<Modal(ModalPage&)> build, ui::Size size = {640, 540},
                       std::function<ui::AnyElement(ui::AnyElement)> wrap = nullptr,
                       std::unique_ptr<ui::TextSystem> text_system = nullptr)
        : build_(std::move(build)), wrap_(std::move(wrap)) {
        t = std::make_unique<ui::testing::ElementHarness>([this](ui::Window&, ui::App&) { return page(); },
                                                          size, ui::WindowOptions{}, std::move(text_system));
        icon::init_icon_registry(app());
        actions::register_focus_bindings(app());
        t->refresh();
    }

    std::unique_ptr<ui::testing::ElementHarness> t;
    Log log;
    int behind_presses = 0;
    ui::FocusHandle before = ui::FocusHandle::create();

    ui::App& app() { return t->app(); }
    ui::Window& window() { return t->window(); }
    const theme::Theme& theme() { return *theme::theme(app()); }
    int renders() { return t->view().renders; }

    // A callback that appends `what` to the log.
    ModalCallback logging(std::string what) {
        return modal_callback([this, what](ui::Window&, ui::App&) { log.push_back(what); });
    }
    OpenCallback logging_open_change() {
        return controllable::value_callback<bool>([this](const bool& open, ui::Window&, ui::App&) {
            log.push_back(open ? "open-change true" : "open-change false");
        });
    }

    std::optional<ui::Bounds> bounds(const ui::ElementId& id) { return window().element_bounds(id); }
    bool shown() { return bounds("content").has_value(); }
    // The panel's own painted box (its background, over the "content" bounds).
    const ui::Quad* panel_quad() {
        const auto content = bounds("content");
        if (!content) {
            return nullptr;
        }
        for (const ui::Quad& quad : t->scene().quads()) {
            if (quad.bounds == *content && quad.background == theme().background()) {
                return &quad;
            }
        }
        return nullptr;
    }
    // The quad painted over exactly the element's bounds.
    const ui::Quad* quad_of(const ui::ElementId& id) {
        const auto b = bounds(id);
        if (!b) {
            return nullptr;
        }
        for (const ui::Quad& quad : t->scene().quads()) {
            if (quad.bounds == *b) {
                return &quad;
            }
        }
        return nullptr;
    }
    float panel_opacity() { return t->scene().layers()[panel_quad()->layer].world_opacity; }
    float panel_scale() { return t->scene().layers()[panel_quad()->layer].world.a; }
    const ui::AccessibilityNode* node(ui::AccessibilityRole role, std::string_view name = {}) {
        for (const ui::AccessibilityNode& n : window().accessibility_tree().nodes()) {
            if (n.properties.role == role && (name.empty() || n.properties.name == name)) {
                return &n;
            }
        }
        return nullptr;
    }
    std::optional<ui::FocusId> focused() { return window().focused(); }

    void refresh() { t->refresh(); }
    void draw() { t->draw(); }
    void advance(ui::Duration by) {
        t->h.platform.advance_clock(by);
        t->draw();
    }
    void press(const char* chords) {
        t->native().keystrokes(chords);
        t->draw();
    }
    void mouse_down_at(ui::Point at, ui::MouseButton button = ui::MouseButton::Left) {
        t->native().mouse_down(at, button);
        t->native().mouse_up(at, button);
        t->draw();
    }

  private:
    ui::AnyElement page() {
        ui::Div root = ui::div().size_full().relative();
        root.child(ui::div().id("behind").absolute().inset(ui::px(0)).on_mouse_down(
            ui::MouseButton::Left,
            [this](const ui::MouseDownEvent&, ui::Window&, ui::App&) { ++behind_presses; }));
        root.child(ui::div()
                       .flex_row()
                       .gap(ui::px(8))
                       .child(ui::div().id("before").w(ui::px(40)).h(ui::px(20)).track_focus(before))
                       .child(build_(*this)));
        ui::AnyElement content(std::move(root));
        return wrap_ ? wrap_(std::move(content)) : std::move(content);
    }

    std::function<Modal(ModalPage&)> build_;
    std::function<ui::AnyElement(ui::AnyElement)> wrap_;
};

// A Modal with a title, a body line and a footer Button.
inline Modal dialog(const char* id = "dialog") {
    Modal modal{ui::ElementId(id)};
    modal.title = "Install for everyone?";
    modal.description = "Setup will ask for an administrator.";
    modal.children.push_back(ui::div().id("body-line").h(ui::px(20)));
    modal.footer = action::Button(ui::ElementId("ok"), "OK");
    return modal;
}

}  // namespace vemo_ui::components::overlay::testing

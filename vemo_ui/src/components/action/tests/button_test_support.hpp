/*
 * Renders the element a test builds, inside 10 px of padding, in a headless window and lets the
 * test read back what was laid out and painted. A test passes a build function, which runs again
 * on each render, then asks for boxes by element id, quads by box and accessibility nodes by role.
 * The helpers that move the pointer or the clock also draw a frame, so reads after them see the
 * new state.
 */
#pragma once

// What the Button tests share: a headless window showing buttons the test builds, and readers for
// the row's painted quad, its accessibility node and its shadows.

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace ui {
// googletest finds this by argument-dependent lookup, so it has to live in the namespace of the
// type it prints.
inline void PrintTo(const Hsla& c, std::ostream* os) {
    *os << "hsla(" << c.h << ", " << c.s << ", " << c.l << ", " << c.a << ")";
}
}  // namespace ui

namespace vemo_ui::components::action {
inline void PrintTo(const ComponentIcons& c, std::ostream* os) {
    *os << "{" << c.leading.value_or("-") << ", " << c.trailing.value_or("-") << ", " << c.is_leading << ", "
        << c.is_trailing << "}";
}
}  // namespace vemo_ui::components::action

namespace vemo_ui::components::action::testing {

struct ButtonWindow {
    explicit ButtonWindow(std::function<ui::AnyElement()> build, ui::Size size = {400, 300})
        : builder(std::move(build)),
          h([this](ui::Window&, auto&) { return ui::AnyElement(ui::div().p(ui::px(10)).child(builder())); },
            size) {}

    // Must stay declared before h: members are initialised in this order, and the harness's render
    // function calls builder through the captured this, which also ties the object to its address.
    std::function<ui::AnyElement()> builder;
    ui::testing::ElementHarness h;

    ui::App& app() { return h.app(); }
    ui::Window& window() { return h.window(); }
    const theme::Theme& theme() { return *theme::theme(h.app()); }
    ui::Bounds bounds(const char* id) {
        const auto found = h.window().element_bounds(ui::ElementId(id));
        EXPECT_TRUE(found) << id;
        // A missing id fails the test but does not end it; the empty box keeps later reads
        // defined.
        return found.value_or(ui::Bounds{});
    }
    // The quad drawn over exactly the row's bounds (the button's background).
    std::optional<ui::Quad> row_quad(const char* id) {
        const ui::Bounds b = bounds(id);
        for (const ui::Quad& quad : h.scene().quads()) {
            if (quad.bounds == b) {
                return quad;
            }
        }
        return std::nullopt;
    }
    const ui::AccessibilityNode* node(ui::AccessibilityRole role, std::string_view name = {}) {
        for (const ui::AccessibilityNode& n : h.window().accessibility_tree().nodes()) {
            // An empty name matches any node of the role, and the first match is returned.
            if (n.properties.role == role && (name.empty() || n.properties.name == name)) {
                return &n;
            }
        }
        return nullptr;
    }
    float world_opacity(const ui::Quad& quad) { return h.scene().layers()[quad.layer].world_opacity; }
    void hover(const char* id) {
        h.native().mouse_move(h.center_of(ui::ElementId(id)));
        h.draw_once();
    }
    void leave() {
        h.native().mouse_move({399, 299});
        h.draw_once();
    }
    void advance(ui::Duration by) {
        h.h.platform.advance_clock(by);
        h.draw_once();
    }
    int renders() { return h.view().renders; }
};

// Equal within `tolerance` on every straight RGBA channel.
inline void expect_color_near(ui::Hsla actual, ui::Hsla expected, const char* what, float tolerance = 1e-4f) {
    // Compared as RGBA because different HSL values can name one colour: at lightness 0 the hue
    // does not matter.
    const ui::Rgba a = ui::to_rgba(actual);
    const ui::Rgba e = ui::to_rgba(expected);
    EXPECT_NEAR(a.r, e.r, tolerance) << what;
    EXPECT_NEAR(a.g, e.g, tolerance) << what;
    EXPECT_NEAR(a.b, e.b, tolerance) << what;
    EXPECT_NEAR(a.a, e.a, tolerance) << what;
}

inline Button button(const char* id, std::string label = "OK") {
    return Button(ui::ElementId(id), std::move(label));
}

}  // namespace vemo_ui::components::action::testing

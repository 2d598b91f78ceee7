#pragma once

// One component drawn in a column of a given width on the headless platform, with the built-in
// icons registered, and what the feedback tests read of the frame.

#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback::testing {

struct ComponentHarness {
    std::function<ui::AnyElement()> make;
    ui::testing::ElementHarness harness;

    ComponentHarness(float width, std::function<ui::AnyElement()> build)
        : make(std::move(build)),
          harness([this, width](ui::Window&, ui::Context<ui::testing::TreeView>&) -> ui::AnyElement {
              return ui::div().w(ui::px(width)).child(make());
          }) {
        icon::init_icon_registry(harness.app());
        harness.refresh();
    }
    ui::Window& window() { return harness.window(); }
    const ui::Scene& scene() { return harness.scene(); }
    std::shared_ptr<const theme::Theme> theme() { return theme::theme(harness.app()); }
    const ui::AccessibilityNode* find(ui::AccessibilityRole role) {
        return window().accessibility_tree().find(role);
    }
    // The SVG icons drawn, in paint order.
    std::vector<const ui::MonochromeSprite*> icons() {
        std::vector<const ui::MonochromeSprite*> found;
        for (const ui::MonochromeSprite& sprite : scene().monochrome_sprites()) {
            if (std::holds_alternative<ui::SvgSpriteKey>(sprite.key)) {
                found.push_back(&sprite);
            }
        }
        return found;
    }
    // The top of the first glyph painted in `color`; -1 when there is none.
    float glyph_top(ui::Hsla color) {
        for (const ui::MonochromeSprite& sprite : scene().monochrome_sprites()) {
            if (std::holds_alternative<ui::GlyphSpriteKey>(sprite.key) && sprite.color == color) {
                return sprite.bounds.origin.y;
            }
        }
        return -1;
    }
};

}  // namespace vemo_ui::components::feedback::testing

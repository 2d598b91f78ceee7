#pragma once

// What the chrome tests look for in a drawn frame: glyphs by code point, quads by place, nodes.

#include <optional>
#include <vector>

#include "ui/scene/scene.hpp"
#include "ui/window/window.hpp"

namespace vemo_ui::components::window::testing {

// The colour of the first glyph with `code_point` in the window's last frame (the fixed text
// system's glyph id is the code point).
inline std::optional<ui::Hsla> glyph_color(const ui::Window& window, std::uint32_t code_point) {
    for (const ui::MonochromeSprite& sprite : window.last_scene().monochrome_sprites()) {
        if (const auto* glyph = std::get_if<ui::GlyphSpriteKey>(&sprite.key)) {
            if (glyph->glyph_id == code_point) {
                return sprite.color;
            }
        }
    }
    return std::nullopt;
}

// The background of the last quad drawn exactly over `bounds`, if any.
inline std::optional<ui::Hsla> quad_at(const ui::Window& window, ui::Bounds bounds) {
    std::optional<ui::Hsla> found;
    for (const ui::Quad& quad : window.last_scene().quads()) {
        if (quad.bounds == bounds) {
            found = quad.background;
        }
    }
    return found;
}

inline ui::Point center(ui::Bounds bounds) {
    return {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
}

}  // namespace vemo_ui::components::window::testing

#pragma once

// Reading what a headless frame shows, for the feedback tests: the window-space extent that quads
// of one colour leave visible after their layers' transforms and their clips, and the text glyphs
// of one colour spell (the fixed text system's glyph id is the code point).

#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include "ui/scene/scene.hpp"

namespace vemo_ui::components::feedback::testing {

// [start, end] along one axis; empty when nothing of the colour shows.
struct Extent {
    float start = 0;
    float end = 0;
    bool empty() const { return end <= start; }
};

inline ui::Bounds world_bounds(const ui::Scene& scene, ui::LayerIndex layer, ui::Bounds bounds) {
    const ui::Transform2D& world = scene.layers()[layer].world;
    const ui::Point a = world.apply(bounds.origin);
    const ui::Point b = world.apply({bounds.origin.x + bounds.size.width, bounds.origin.y + bounds.size.height});
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

// The union of the visible parts of the quads painted in `color`, along x (or y).
inline Extent visible_extent(const ui::Scene& scene, ui::Hsla color, bool vertical = false) {
    std::optional<Extent> all;
    for (const ui::Quad& quad : scene.quads()) {
        if (!(quad.background == color)) {
            continue;
        }
        const ui::Bounds box = world_bounds(scene, quad.layer, quad.bounds);
        ui::Bounds clip = world_bounds(scene, quad.layer, quad.clip.bounds);
        // The layers' own clips, each in its parent's coordinates.
        for (ui::LayerIndex layer = quad.layer; layer != 0; layer = scene.layers()[layer].parent) {
            if (const auto& own = scene.layers()[layer].clip) {
                clip = clip.intersect(world_bounds(scene, scene.layers()[layer].parent, *own));
            }
        }
        const float box_start = vertical ? box.origin.y : box.origin.x;
        const float box_end = box_start + (vertical ? box.size.height : box.size.width);
        const float clip_start = vertical ? clip.origin.y : clip.origin.x;
        const float clip_end = clip_start + (vertical ? clip.size.height : clip.size.width);
        const Extent shown{std::max(box_start, clip_start), std::min(box_end, clip_end)};
        if (shown.empty()) {
            continue;
        }
        if (!all) {
            all = shown;
        } else {
            all->start = std::min(all->start, shown.start);
            all->end = std::max(all->end, shown.end);
        }
    }
    return all.value_or(Extent{});
}

// The first quad painted in `color`.
inline const ui::Quad* find_quad(const ui::Scene& scene, ui::Hsla color) {
    for (const ui::Quad& quad : scene.quads()) {
        if (quad.background == color) {
            return &quad;
        }
    }
    return nullptr;
}

// The glyphs painted in `color`, in paint order (spaces have no sprite).
inline std::string glyph_text(const ui::Scene& scene, ui::Hsla color) {
    std::string text;
    for (const ui::MonochromeSprite& sprite : scene.monochrome_sprites()) {
        const auto* glyph = std::get_if<ui::GlyphSpriteKey>(&sprite.key);
        if (glyph != nullptr && sprite.color == color && glyph->glyph_id < 0x80) {
            text.push_back(static_cast<char>(glyph->glyph_id));
        }
    }
    return text;
}

inline std::string all_glyph_text(const ui::Scene& scene) {
    std::string text;
    for (const ui::MonochromeSprite& sprite : scene.monochrome_sprites()) {
        const auto* glyph = std::get_if<ui::GlyphSpriteKey>(&sprite.key);
        if (glyph != nullptr && glyph->glyph_id < 0x80) {
            text.push_back(static_cast<char>(glyph->glyph_id));
        }
    }
    return text;
}

}  // namespace vemo_ui::components::feedback::testing

/*
 * Maps byte offsets to pen positions and back by scanning a shaped line's glyphs, falling back to
 * the line's end.
 */
#include "ui/text/text_system.hpp"

#include <cmath>

namespace ui {

float LineLayout::x_for_index(std::size_t index) const {
    for (const ShapedRun& run : runs) {
        for (const ShapedGlyph& glyph : run.glyphs) {
            // In left-to-right text an index inside a ligature gets the next glyph's x.
            if (glyph.index >= index) {
                return glyph.position.x;
            }
        }
    }
    return width;
}

std::size_t LineLayout::closest_index_for_x(float x) const {
    std::size_t best = len;
    float best_distance = std::fabs(width - x);
    for (const ShapedRun& run : runs) {
        for (const ShapedGlyph& glyph : run.glyphs) {
            const float distance = std::fabs(glyph.position.x - x);
            // Strict, so on a tie the line end wins.
            if (distance < best_distance) {
                best_distance = distance;
                best = glyph.index;
            }
        }
    }
    return best;
}

}  // namespace ui

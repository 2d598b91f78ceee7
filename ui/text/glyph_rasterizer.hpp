#pragma once

#include <cstdint>
#include <vector>

#include "ui/scene/scene.hpp"

namespace ui {

// A glyph's coverage, one byte a pixel, placed relative to the pen's device pixel (the pen rounded
// down, the quarter-pixel offset already applied): `left` pixels right of it, `top` pixels above
// the baseline to the first row.
struct GlyphBitmap {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> alpha;
};

// What the renderer asks of a text system for the glyph sprites of a scene.
class GlyphRasterizer {
  public:
    // The glyph's pixels, or null for a glyph without any (a space). The pointer stays valid for
    // the rasteriser's life.
    virtual const GlyphBitmap* rasterize_glyph(const GlyphSpriteKey& key) = 0;

  protected:
    ~GlyphRasterizer() = default;
};

}  // namespace ui

#pragma once

// ui::TextSystem: the seam between the framework and a font stack. The framework asks it for
// faces, metrics and shaped lines; it wraps, truncates and caches lines itself (text_layout.hpp),
// so a text system only shapes single lines. The platform owns it (Platform::text_system());
// every call comes from the UI thread.
//
// Implementations: FixedTextSystem (fixed_text_system.hpp: deterministic metrics for tests) and the
// FreeType/HarfBuzz one of the SDL platform.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/geometry.hpp"
#include "ui/scene/scene.hpp"
#include "ui/text/font.hpp"

namespace ui {

struct TextError {
    std::string message;
    bool operator==(const TextError&) const = default;
};

// Vertical metrics of a face at one size, in logical pixels. `descent` is positive below the
// baseline.
struct LineMetrics {
    float ascent = 0;
    float descent = 0;
    float line_gap = 0;
    float underline_position = 0;  // below the baseline
    float underline_thickness = 1;
    bool operator==(const LineMetrics&) const = default;
};

// `len` bytes of the text set in one face.
struct FontRun {
    std::size_t len = 0;
    FontId font;
    bool operator==(const FontRun&) const = default;
};

struct ShapedGlyph {
    std::uint32_t id = 0;
    Point position;         // pen position on the baseline, from the line's start (y: 0 on the baseline)
    std::size_t index = 0;  // byte offset of the cluster in the line's text
    bool is_emoji = false;  // drawn in colour (a polychrome glyph)
    bool operator==(const ShapedGlyph&) const = default;
};

// Glyphs of one face (a fallback face gets runs of its own).
struct ShapedRun {
    FontId font;
    std::vector<ShapedGlyph> glyphs;
    bool operator==(const ShapedRun&) const = default;
};

// One shaped line of text, with no breaks inside.
struct LineLayout {
    float font_size = 0;
    float width = 0;    // the advance of the whole line
    float ascent = 0;   // the largest of the faces used
    float descent = 0;  // the largest of the faces used
    std::vector<ShapedRun> runs;
    std::size_t len = 0;  // bytes of text

    // The pen position before the glyph at byte `index` (the line's width at the end).
    float x_for_index(std::size_t index) const;
    // The byte index of the glyph boundary nearest to `x`.
    std::size_t closest_index_for_x(float x) const;
};

// Where a glyph is drawn from its shaped pen position (logical pixels): the pen snaps to whole
// device pixels vertically and to the nearest quarter of one horizontally. The glyph's bitmap is
// rasterised `subpixel_x` quarters right of `pen`, which lies on a whole device pixel, so that the
// glyph's origin ends within an eighth of a device pixel of where it was shaped.
struct GlyphPen {
    Point pen;
    std::uint8_t subpixel_x = 0;
};

inline GlyphPen snap_glyph_pen(Point origin, float scale) {
    const float quarters = std::round(origin.x * scale * 4);
    const float whole = std::floor(quarters / 4);
    return {{whole / scale, std::round(origin.y * scale) / scale},
            static_cast<std::uint8_t>(std::clamp(quarters - whole * 4, 0.0f, 3.0f))};
}

class TextSystem {
  public:
    virtual ~TextSystem() = default;

    // Adds faces from font files in memory (TrueType, OpenType; WOFF2 where supported). Either
    // every face is added or none, with an error naming the one that failed. Added faces are also
    // the first fallback: a character a text's face lacks comes from the first added face that has
    // it, and only then from the system's fonts (so a program can carry a face for a script).
    virtual std::expected<void, TextError> add_fonts(
        std::span<const std::shared_ptr<const std::vector<std::uint8_t>>> fonts) = 0;
    // The families it knows, added or installed.
    virtual std::vector<std::string> font_families() const = 0;
    // The face closest to `font`; an unknown family falls back to the default one. Never fails.
    virtual FontId resolve_font(const Font& font) = 0;
    virtual LineMetrics metrics(FontId font, float font_size) = 0;
    // Shapes one line: `runs` cover the text's bytes in order. Characters a face lacks come from
    // fallback faces.
    virtual LineLayout layout_line(std::string_view text, float font_size, std::span<const FontRun> runs) = 0;
    // Where a glyph's pixels lie relative to its snapped pen (`GlyphPen::pen`, logical pixels), the
    // bitmap's quarter-pixel shift included; none for a glyph without pixels (a space).
    virtual std::optional<Bounds> glyph_raster_bounds(const GlyphSpriteKey& key) = 0;
    // Whether a face of `font`'s very family (not a fallback) draws `character`, so that a caller
    // can draw something else where it would be a missing-glyph box. A system without faces of its
    // own draws every character alike.
    virtual bool has_glyph(const Font& font, char32_t character) {
        (void)font;
        (void)character;
        return true;
    }
};

}  // namespace ui

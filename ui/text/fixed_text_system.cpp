/*
 * Gives text a predictable layout without reading font files: each distinct font asked for becomes
 * an entry in faces_, and its id is that position plus one. Layout walks the text one code point
 * at a time, takes the face from the run covering the byte offset, and places glyphs at equal
 * steps.
 */
#include "ui/text/fixed_text_system.hpp"

#include <algorithm>

#include "ui/core/contract.hpp"
#include "ui/core/utf8.hpp"

namespace ui {

std::expected<void, TextError> FixedTextSystem::add_fonts(
    std::span<const std::shared_ptr<const std::vector<std::uint8_t>>> fonts) {
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i] == nullptr || fonts[i]->empty()) {
            return std::unexpected(TextError{"font " + std::to_string(i) + " is empty"});
        }
    }
    return {};
}

std::vector<std::string> FixedTextSystem::font_families() const {
    std::vector<std::string> families;
    for (const Font& face : faces_) {
        if (std::find(families.begin(), families.end(), face.family) == families.end()) {
            families.push_back(face.family);
        }
    }
    return families;
}

FontId FixedTextSystem::resolve_font(const Font& font) {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        // An equal font asked for again gets its first id back; ids start at 1, so 0 is not given
        // out here.
        if (faces_[i] == font) {
            return FontId{static_cast<std::uint32_t>(i + 1)};
        }
    }
    faces_.push_back(font);
    return FontId{static_cast<std::uint32_t>(faces_.size())};
}

const Font& FixedTextSystem::font(FontId id) const {
    expect(id.value >= 1 && id.value <= faces_.size(), "FixedTextSystem::font: an id it never gave out");
    return faces_[id.value - 1];
}

LineMetrics FixedTextSystem::metrics(FontId, float font_size) {
    return {0.8f * font_size, 0.2f * font_size, 0, 0.1f * font_size, 0.05f * font_size};
}

LineLayout FixedTextSystem::layout_line(std::string_view text, float font_size,
                                        std::span<const FontRun> runs) {
    LineLayout line;
    line.font_size = font_size;
    line.len = text.size();
    line.ascent = 0.8f * font_size;
    line.descent = 0.2f * font_size;
    const float advance = advance_em_ * font_size;
    float x = 0;
    std::size_t at = 0;
    std::size_t run_index = 0;
    std::size_t run_end = runs.empty() ? text.size() : runs[0].len;
    while (at < text.size()) {
        // Moves on to the run that covers this byte, passing empty runs; the last run also covers
        // any text beyond its end. With lengths 2 and 3, offset 2 selects the second run and
        // run_end becomes 5.
        while (run_index + 1 < runs.size() && at >= run_end) {
            ++run_index;
            run_end += runs[run_index].len;
        }
        const FontId face = runs.empty() ? FontId{} : runs[run_index].font;
        if (line.runs.empty() || line.runs.back().font != face) {
            line.runs.push_back(ShapedRun{face, {}});
        }
        const utf8::Decoded decoded = utf8::decode(text, at);
        line.runs.back().glyphs.push_back(
            ShapedGlyph{static_cast<std::uint32_t>(decoded.code_point), {x, 0}, at});
        // A two-byte character moves x by one advance but the offset by 2, since glyphs record
        // byte positions.
        x += advance;
        at += decoded.length;
    }
    line.width = x;
    return line;
}

std::optional<Bounds> FixedTextSystem::glyph_raster_bounds(const GlyphSpriteKey& key) {
    if (key.glyph_id <= 0x20 || key.glyph_id == 0x7F) {
        return std::nullopt;
    }
    // At size 10 and 0.5 em the box is 5 wide and reaches from 8 above the baseline to 2 below it.
    return Bounds{{0, -0.8f * key.font_size}, {advance_em_ * key.font_size, key.font_size}};
}

}  // namespace ui

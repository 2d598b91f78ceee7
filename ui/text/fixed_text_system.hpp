#pragma once

// FixedTextSystem: a TextSystem with fixed metrics, so that text lays out the same everywhere and a
// test can compute where every glyph lands.
//
//   faces     every family name resolves; one id per (family, weight, style) in order of first use
//   advance   `advance_em` × the font size per code point (0.5 by default), whatever the face
//   metrics   ascent 0.8 em, descent 0.2 em, no line gap; underline 0.1 em below, 0.05 em thick
//   glyphs    the glyph id is the code point; a space or a control character has no pixels
//   add_fonts accepts any bytes that are not empty (it keeps no faces)

#include <vector>

#include "ui/text/text_system.hpp"

namespace ui {

class FixedTextSystem final : public TextSystem {
  public:
    explicit FixedTextSystem(float advance_em = 0.5f) : advance_em_(advance_em) {}

    std::expected<void, TextError> add_fonts(
        std::span<const std::shared_ptr<const std::vector<std::uint8_t>>> fonts) override;
    std::vector<std::string> font_families() const override;
    FontId resolve_font(const Font& font) override;
    LineMetrics metrics(FontId font, float font_size) override;
    LineLayout layout_line(std::string_view text, float font_size, std::span<const FontRun> runs) override;
    std::optional<Bounds> glyph_raster_bounds(const GlyphSpriteKey& key) override;

    // The face behind an id (for tests that check which face a run used).
    const Font& font(FontId id) const;

  private:
    float advance_em_;
    std::vector<Font> faces_;
};

}  // namespace ui

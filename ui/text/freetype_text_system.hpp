#pragma once

// FreeTypeTextSystem: the TextSystem of real windows.
//
//   faces      added from memory (TrueType, OpenType, collections, WOFF and WOFF2 through
//              FreeType's zlib and brotli support) or files; installed families through the
//              platform's SystemFonts
//   resolve    the closest weight (and style) among the faces of the asked family: added faces
//              first, then installed ones; an unknown family falls back to the default family
//              (the first one added, else the system's sans-serif face)
//   shaping    HarfBuzz, with its OpenType functions reading the tables through FreeType, unhinted,
//              so positions scale linearly with the size and match at every scale factor;
//              ligatures and kerning on (HarfBuzz's defaults)
//   fallback   characters the run's face lacks take the first face that has them: added faces in
//              order, then the system's fallback (fontconfig on Linux, the font folder on Windows)
//   glyphs     rasterised by FreeType at font size × scale factor device pixels, with light
//              hinting and the pen's quarter-pixel offset; kept in a cache for the life of the
//              system (the renderer copies them into its atlas)
//
// UI thread only, like every TextSystem.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/text/glyph_rasterizer.hpp"
#include "ui/text/system_fonts.hpp"
#include "ui/text/text_system.hpp"

namespace ui {

struct GlyphSpriteKeyHash {
    std::size_t operator()(const GlyphSpriteKey& key) const;
};

class FreeTypeTextSystem final : public TextSystem, public GlyphRasterizer {
  public:
    explicit FreeTypeTextSystem(std::unique_ptr<SystemFonts> system_fonts = make_system_fonts());
    ~FreeTypeTextSystem() override;
    FreeTypeTextSystem(const FreeTypeTextSystem&) = delete;
    FreeTypeTextSystem& operator=(const FreeTypeTextSystem&) = delete;

    // --- TextSystem -----------------------------------------------------------------------------
    std::expected<void, TextError> add_fonts(
        std::span<const std::shared_ptr<const std::vector<std::uint8_t>>> fonts) override;
    std::vector<std::string> font_families() const override;
    FontId resolve_font(const Font& font) override;
    LineMetrics metrics(FontId font, float font_size) override;
    LineLayout layout_line(std::string_view text, float font_size, std::span<const FontRun> runs) override;
    std::optional<Bounds> glyph_raster_bounds(const GlyphSpriteKey& key) override;
    bool has_glyph(const Font& font, char32_t character) override;

    // --- Beyond the seam ------------------------------------------------------------------------
    // Reads font files and adds their faces, as add_fonts does for bytes.
    std::expected<void, TextError> add_font_files(std::span<const std::filesystem::path> files);
    // The glyph's pixels, or null for a glyph without any (a space). Cached.
    const GlyphBitmap* rasterize_glyph(const GlyphSpriteKey& key) override;
    // The family and weight of a face (tests, the accessibility dump).
    std::string family_of(FontId font) const;
    std::uint16_t weight_of(FontId font) const;

  private:
    struct Face;
    Face& face(FontId font);
    const Face& face(FontId font) const;
    std::expected<std::vector<std::unique_ptr<Face>>, std::string> load(
        const std::shared_ptr<const std::vector<std::uint8_t>>& bytes, bool installed);
    std::optional<FontId> load_system_face(const SystemFontFile& file);
    std::optional<FontId> closest_face(std::string_view family, FontWeight weight, FontStyle style) const;
    FontId default_face();
    FontId resolve_uncached(const Font& font);
    FontId face_for_char(FontId primary, char32_t code_point);
    void shape(std::string_view text, std::size_t start, std::size_t length, FontId font, float font_size,
               float& pen_x, LineLayout& line);

    struct Library;
    std::unique_ptr<Library> library_;
    std::unique_ptr<SystemFonts> system_fonts_;
    std::vector<std::unique_ptr<Face>> faces_;              // FontId n is faces_[n - 1]
    std::vector<std::string> added_families_;               // in the order added
    std::unordered_map<std::string, FontId> system_files_;  // path#index → its face
    std::unordered_map<char32_t, FontId> fallbacks_;        // 0: none found
    std::optional<FontId> default_face_;
    std::unordered_map<Font, FontId, FontHash> resolved_;
    std::unordered_map<GlyphSpriteKey, std::optional<GlyphBitmap>, GlyphSpriteKeyHash> glyphs_;
};

}  // namespace ui
